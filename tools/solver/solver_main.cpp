// Prints, for each level, the fewest shots and the key holds that pass it; run from the folder holding
// files/.
#include <cstdio>
#include <cstdlib>

#include "solve.h"

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    FILE* log = stdout;
    stdout = fopen("/dev/null", "w");  // the layer's own start-up lines are not the solver's output
    bool started = SolverStart();
    if (!started) {
        fprintf(stderr, "corvane-solver: could not load the game's images from ./files/\n");
        return 1;
    }
    int first = argc > 1 ? atoi(argv[1]) : 1;
    int last = argc > 1 ? first : 4;
    for (int level = first; level <= last; level++) {
        Solution solution = SolveLevel(level);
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
