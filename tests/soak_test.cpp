// Soak test: tens of thousands of frames of random keys through every screen of the real game, with
// the fake clock so that pauses cost nothing. The heap in use is taken after every level run and must
// not grow from one run to the next; the sanitizer build checks every frame for memory errors too.
// CORVANE_SOAK_FRAMES and CORVANE_SOAK_SEED change the length and the keys.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "c2d2.h"
#include "key_script.h"
#include "scores.h"
#include "test_support.h"
#include "title.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator counts the bytes handed out and not yet freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

enum Screen { TITLE, SELECT, LEVEL, SCREEN_COUNT };

// Bytes of heap the program holds now: the main arena's chunks in use and the blocks mapped on their
// own (the game allocates on its one thread, so the main arena is where its memory is).
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Fixes the size from which blocks are mapped on their own; left to itself the C library raises it
// after the first such block is freed, and the same images loaded again would then be counted apart.
void FixMmapThreshold() {
#if !defined(__SANITIZE_ADDRESS__)
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

// Resident memory of the process in bytes.
size_t ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(statm);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

struct Soak {
    std::mt19937 random;
    int target = 20000;  // frames before the player winds down and quits
    Screen screen = TITLE;
    int level = 0;
    bool passing = false;  // the solver's holds are playing in this level run
    std::vector<SDLKey> held;
    std::vector<SDLKey> releaseNext;
    // The solver's keys for the level being passed: frame, key, down. Kept here rather than in the frame
    // script, whose actions stay in memory, so that the harness itself holds no more memory as it goes.
    struct PlannedKey {
        int frame;
        SDLKey key;
        bool down;
    };
    std::vector<PlannedKey> plan;
    // Figures.
    int framesOn[SCREEN_COUNT] = {};
    int entered[SCREEN_COUNT] = {};
    int levelRuns[LEVEL_COUNT + 1] = {};
    int levelsPassed = 0;
    int credits = 0;
    std::vector<size_t> heapAfterLevel, residentAfterLevel;

    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    void Tap(SDLKey key) {
        tst::PushKey(key, true);
        releaseNext.push_back(key);
    }
    void ReleaseHeld() {
        for (SDLKey key : held) tst::PushKey(key, false);
        held.clear();
    }

    // One frame of the random player, run inside the frame's sync.
    void Frame(int frame) {
        framesOn[screen]++;
        for (SDLKey key : releaseNext) tst::PushKey(key, false);
        releaseNext.clear();
        if (passing) {
            for (const PlannedKey& planned : plan)
                if (planned.frame == frame) tst::PushKey(planned.key, planned.down);
            return;
        }
        if (frame > target) return WindDown();
        if (screen == TITLE) {
            const SDLKey keys[] = {SDLK_DOWN, SDLK_UP, SDLK_RETURN, SDLK_ESCAPE, SDLK_SPACE};
            if (!Chance(0.3)) return;
            if (Chance(0.02)) return tst::PushQuit();
            SDLKey key = keys[Pick(5)];
            // The quit entry would end the game before the target; the measuring compares level runs of
            // one game run, since each start-up of SDL's video keeps a little of SDL's own memory.
            if (key == SDLK_RETURN && menuChoice == 2) key = SDLK_DOWN;
            if (key == SDLK_RETURN && menuChoice == 1) credits++;
            Tap(key);
        } else if (screen == SELECT) {
            const SDLKey keys[] = {SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_ESCAPE, SDLK_5, SDLK_RETURN};
            if (!Chance(0.3)) return;
            if (Chance(0.03)) return tst::PushQuit();
            Tap(keys[Pick(7)]);
        } else {
            // Aim keys held for stretches, a shot now and then, leaving rarely.
            const SDLKey aim[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT};
            if (Chance(0.08)) {
                SDLKey key = aim[Pick(4)];
                auto it = std::find(held.begin(), held.end(), key);
                tst::PushKey(key, it == held.end());
                if (it == held.end())
                    held.push_back(key);
                else
                    held.erase(it);
            }
            if (Chance(0.01)) Tap(SDLK_SPACE);
            if (Chance(0.005)) Tap(SDLK_ESCAPE);
            if (Chance(0.0005)) tst::PushQuit();
        }
    }

    // Past the target: back to the title and out through the quit entry.
    void WindDown() {
        ReleaseHeld();
        if (screen != TITLE) return Tap(SDLK_ESCAPE);
        Tap(menuChoice == 2 ? SDLK_RETURN : SDLK_DOWN);
    }

    // A level starts: now and then the solver's holds are played, so that levels are passed and opened.
    void LevelStarts(int n) {
        screen = LEVEL;
        entered[LEVEL]++;
        level = n;
        levelRuns[n]++;
        ReleaseHeld();
        passing = tst::FrameNumber() < target && Chance(0.4);
        if (!passing) return;
        const tst::LevelHolds& holds = tst::LEVEL_HOLDS[n - 1];
        int start = tst::FrameNumber() + 1;
        int left = start + holds.upFrames + 1;
        plan = {{start, SDLK_UP, true},
                {start + holds.upFrames, SDLK_UP, false},
                {left, SDLK_LEFT, true},
                {left + holds.leftFrames, SDLK_LEFT, false},
                {left + holds.leftFrames + 1, SDLK_SPACE, true},
                {left + holds.leftFrames + 2, SDLK_SPACE, false}};
    }

    void LevelEnds(int result) {
        levelsPassed += result;
        passing = false;
        plan.clear();
        ReleaseHeld();
        screen = SELECT;
        // The fake clock lists every delay; emptied here (its capacity stays) so that only the game's
        // memory is measured.
        tst::UseFakeClock(true);
        heapAfterLevel.push_back(HeapInUse());
        residentAfterLevel.push_back(ResidentBytes());
    }
};

Soak* soak = nullptr;

int EnvInt(const char* name, int fallback) {
    const char* value = getenv(name);
    return value != nullptr && *value != 0 ? atoi(value) : fallback;
}

size_t Median(std::vector<size_t> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

// The level runner and the level selection, seen from the test (the link wraps the game's calls to them).
extern "C" int __real__Z8RunLeveli(int level);
extern "C" int __wrap__Z8RunLeveli(int level) {
    if (soak) soak->LevelStarts(level);
    int result = __real__Z8RunLeveli(level);
    if (soak) soak->LevelEnds(result);
    return result;
}
extern "C" void __real__Z14RunLevelSelectv();
extern "C" void __wrap__Z14RunLevelSelectv() {
    if (soak) soak->screen = SELECT, soak->entered[SELECT]++;
    __real__Z14RunLevelSelectv();
    if (soak) soak->screen = TITLE, soak->entered[TITLE]++;
}

TEST(Soak, RandomKeysThroughEveryScreenKeepMemoryFlat) {
    tst::GameDir dir;
    Soak state;
    state.target = EnvInt("CORVANE_SOAK_FRAMES", 20000);
    unsigned seed = unsigned(EnvInt("CORVANE_SOAK_SEED", 20261218));
    state.random.seed(seed);
    soak = &state;
    FixMmapThreshold();
    tst::UseFakeClock(true);
    tst::ResetScript();
    tst::InstallScript();
    tst::SetFrameLimit(state.target + 20000);
    tst::EveryFrame([&](int frame) { state.Frame(frame); });

    // The screens run on the software backend with SDL's dummy video driver: the same game code, layer
    // tables and collision masks at a fraction of a frame's cost on a CPU renderer, so that tens of
    // thousands of frames fit in CI, under the sanitizers too. The rotated draws it cannot do return false.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    tst::StdoutCapture capture;
    capture.Start();
    state.entered[TITLE]++;
    int result = -1;
    if (C2D2_Init(800, 640, C2D2_SCREEN_WINDOW, C2D2_RENDERER_SOFTWARE, "Corvane")) result = RunGameScreens();
    std::string log = capture.Stop();
    soak = nullptr;

    int frames = tst::FrameNumber();
    std::string runs;
    for (int level = 1; level <= LEVEL_COUNT; level++)
        runs += (level > 1 ? "/" : "") + std::to_string(state.levelRuns[level]);
    fprintf(stderr,
            "soak: seed %u, %d frames (title %d, level selection %d, levels %d), %d credits, "
            "%d level selections, level runs %s, %d passed\n",
            seed, frames, state.framesOn[TITLE], state.framesOn[SELECT], state.framesOn[LEVEL], state.credits,
            state.entered[SELECT], runs.c_str(), state.levelsPassed);
    EXPECT_EQ(0, result);
    EXPECT_GT(frames, state.target);
    EXPECT_GT(state.framesOn[TITLE], 0);
    EXPECT_GT(state.credits, 0) << "the credits were never shown";
    EXPECT_GT(state.framesOn[SELECT], 0);
    for (int level = 1; level <= LEVEL_COUNT; level++)
        EXPECT_GT(state.levelRuns[level], 0) << "level " << level << " never ran";
    EXPECT_GT(state.levelsPassed, 0);
    for (const char* report : {"Tentou colidir com um sprite invalido", "Erro ao tentar desenhar", "Falhou"})
        EXPECT_EQ(std::string::npos, log.find(report)) << report;

    // The heap after the first level runs (past a few that warm up the driver's caches) against the heap
    // after the last ones: what a level run leaves behind would add up over the runs in between.
    const std::vector<size_t>& heap = state.heapAfterLevel;
    ASSERT_GE(heap.size(), 20u) << "too few level runs to compare";
    size_t quarter = (heap.size() - 4) / 4;
    std::vector<size_t> early(heap.begin() + 4, heap.begin() + 4 + long(quarter));
    std::vector<size_t> late(heap.end() - long(quarter), heap.end());
    long long growth = (long long)Median(late) - (long long)Median(early);
    const std::vector<size_t>& rss = state.residentAfterLevel;
    fprintf(
        stderr,
        "soak: %zu level runs; heap in use after a level run: first %zu, median of runs 5-%zu %zu, median of "
        "the last %zu %zu (growth %lld bytes); resident: first %zu, last %zu bytes\n",
        heap.size(), heap.front(), 4 + quarter, Median(early), quarter, Median(late), growth, rss.front(),
        rss.back());
    std::string series;
    for (size_t bytes : heap) series += " " + std::to_string(bytes / 1024);
    fprintf(stderr, "soak: heap after each level run, KiB:%s\n", series.c_str());
    EXPECT_LE(growth, 64 * 1024) << "the heap grows from level run to level run";
}

// One deterministic run from start-up to quit through every screen: the credits, the level selection,
// level 1 passed and saved, level 2 entered, aimed and left, and the quit entry. Short enough for valgrind
// (tools/valgrind.sh runs it under memcheck).
TEST(WholeRun, StartUpEveryScreenAndQuit) {
    tst::GameDir dir;
    bestCounts[0] = bestCounts[1] = bestCounts[2] = bestCounts[3] = 0;
    tst::GameRun run = tst::RunGameWith(
        [](tst::KeyScript& keys) {
            keys.Tap(SDLK_DOWN);
            keys.Tap(SDLK_RETURN);  // the credits
            keys.Tap(SDLK_UP);
            keys.Tap(SDLK_RETURN);  // the level selection
            keys.Tap(SDLK_1);
            keys.PassLevel(1);
            keys.Tap(SDLK_2);
            keys.Hold(SDLK_DOWN, 5);
            keys.Tap(SDLK_ESCAPE);  // out of level 2, to the title
            keys.QuitFromTitle();
        },
        1, 2000);
    const std::string& log = run.log;
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(run.lastPress, run.frames) << "a screen did not run as the keys asked";
    EXPECT_EQ(1, bestCounts[0]);
    EXPECT_EQ("1\n0\n0\n0\n", tst::ReadFile("files/highscore.bsc"));
    size_t shots = 0;
    for (size_t at = log.find("\nRealizando lancamento..."); at != std::string::npos;
         at = log.find("\nRealizando lancamento...", at + 1))
        shots++;
    EXPECT_EQ(1u, shots) << "one shot, in level 1";
    EXPECT_NE(std::string::npos, log.find("\nangulo_alfa = -1.50")) << "level 2 ran its aiming";
}
