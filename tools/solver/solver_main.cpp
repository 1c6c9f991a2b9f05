// Prints, for each level, the fewest shots and the key holds that pass it; run from the folder holding
// files/.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "level_progress.h"
#include "solve.h"

namespace {

const char USAGE[] = "usage: corvane-solver [LEVEL]   (LEVEL 1 to 4; all four when left out)\n";

}  // namespace
// The usage names the levels, and a level is one digit.
static_assert(LEVEL_COUNT == 4, "the usage text names the level count");

namespace {

// Prints on stderr how far the search of a level has come, at every tenth of its angle holds.
void ReportProgress(int level, int anglesTried, int angles) {
    int tenths = anglesTried * 10 / angles;
    if (tenths != (anglesTried - 1) * 10 / angles || anglesTried == 1)
        fprintf(stderr, "corvane-solver: level %d: %d%% of the aims tried\n", level, tenths * 10);
}

}  // namespace

int main(int argc, char** argv) {
    // One optional argument, a level number from 1 to LEVEL_COUNT, before anything is loaded.
    int first = 1, last = LEVEL_COUNT;
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(USAGE, stdout);
        return 0;
    }
    if (argc == 2 && strlen(argv[1]) == 1 && argv[1][0] >= '1' && argv[1][0] <= '0' + LEVEL_COUNT) {
        first = last = argv[1][0] - '0';
    } else if (argc > 2) {
        fprintf(stderr, "corvane-solver: one level at most\n%s", USAGE);
        return 2;
    } else if (argc == 2) {
        fprintf(stderr, "corvane-solver: %s %s\n%s",
                argv[1][0] == '-' ? "unknown option" : "no such level:", argv[1], USAGE);
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    FILE* log = stdout;
    stdout = fopen("/dev/null", "w");  // the layer's own start-up lines are not the solver's output
    bool started = SolverStart();
    if (!started) {
        fprintf(stderr, "corvane-solver: could not load the game's images from ./files/\n");
        return 1;
    }
    for (int level = first; level <= last; level++) {
        Solution solution = SolveLevel(level, ReportProgress);
        if (!solution.found) {
            fprintf(log, "level %d: no one-shot solution within the searched holds\n", level);
            continue;
        }
        const ShotHolds& holds = solution.shots.back();
        fprintf(log,
                "level %d: %zu shot(s): hold %s %d frames, then Left %d frames, then Space "
                "(angle %.2f, force %.2f, %d flight frames, %d of 25 neighbouring holds also pass)\n",
                level, solution.shots.size(), holds.angleFrames >= 0 ? "Up" : "Down",
                holds.angleFrames >= 0 ? holds.angleFrames : -holds.angleFrames, holds.forceFrames,
                double(solution.angle), double(solution.force), solution.flightFrames, solution.margin);
    }
    SolverStop();
    return 0;
}
