// Runs the whole game, scripted through every screen, and measures it. Two modes:
//   game_bench frames opengl|software  fake clock (pauses and pacing waits cost nothing): the whole game
//                                      played twice, with frame reuse on and off, and the CPU and wall time
//                                      of the frames of every screen side by side with plain frames (clear,
//                                      full-screen background, present) drawn in turns with the game's,
//                                      then the peak resident memory of the runs with where it goes;
//   game_bench pacing opengl|software  real clock: the intervals between 600 presented title frames beside
//                                      those of 600 empty frames of a bare loop on the same grid, in turns,
//                                      with a measure of how busy the machine was meanwhile
//                                      (CORVANE_BENCH_DUMP=FILE writes each interval, present length and
//                                      present start spacing as CSV);
//   game_bench floor opengl|software   fake clock, no game: what presenting an empty frame, a cleared one and
//                                      one with the full-screen background costs through the layer, the part
//                                      of a level frame that any drawing of this scene pays on this renderer.
// Run under an X server (bench/run.sh uses xvfb-run) with SDL_AUDIODRIVER=dummy. The game plays from a
// temporary folder that links the checkout's assets, so no high-score file of the checkout is touched.
#include <GL/gl.h>
#include <SDL.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_table.h"
#include "ca2_state.h"
#include "core/c2d2_state.h"
#include "key_events.h"
#include "level_holds.h"
#include "resources.h"
#include "title.h"

// The real functions behind the link-time wrappers (bench/CMakeLists.txt). RunLevel, RunLevelSelect and
// C2D2_DrawSpriteEffect are C++ functions, wrapped under their mangled names.
extern "C" Uint32 __real_SDL_GetTicks(void);
extern "C" void __real_SDL_Delay(Uint32 ms);
extern "C" void __real_SDL_GL_SwapBuffers(void);
extern "C" int __real_SDL_Flip(SDL_Surface* screen);
extern "C" int __real__Z8RunLeveli(int level);
extern "C" void __real__Z14RunLevelSelectv(void);
extern "C" bool __real__Z21C2D2_DrawSpriteEffectjjPKiS0_hhhh(unsigned id, unsigned frame, const int* xs,
                                                             const int* ys, uint8_t r, uint8_t g, uint8_t b,
                                                             uint8_t a);
extern "C" bool __real__Z15C2D2_DrawSpritejjii(unsigned id, unsigned frame, int x, int y);
extern "C" bool __real__Z13C2D2_DrawTextjiiPKci(unsigned font, int x, int y, const char* text, int alignment);

namespace {

const double BUDGET_MS = 16;
const int PACING_FRAMES = 600;
// The baseline's turns: after every TURN_EVERY frames of the game, TURN_FRAMES frames of the baseline loop
// in the same window and on the same 16 ms grid, so that both see the same load of the machine.
const int PACING_TURN_EVERY = 30, PACING_TURN_FRAMES = 30;
const int FRAMES_TURN_EVERY = 40, FRAMES_TURN_FRAMES = 8;
// Targets, as ratios to the baseline measured in turns in the same run (docs/bench.md says why these).
const double PACING_MEAN_TARGET = 1.02, PACING_P99_TARGET = 1.25;
// A frame's CPU time against the plain frame's: on OpenGL, where frame reuse copies a picture instead of
// drawing, at most half of it; on the software backend, whose blits are cheap, at most half again.
const double FRAME_COST_TARGET_OPENGL = 0.5, FRAME_COST_TARGET_SOFTWARE = 1.5;
const int SYNC_LIMIT = 20000;

enum Screen { TITLE, SELECT, LEVEL };

// What a presented frame showed; BASELINE for a frame of the baseline loop drawn in a turn.
enum Kind { TITLE_MENU, CREDITS, LEVEL_SELECTION, AIM_UP, AIM_LEFT, AIM_OTHER, FLIGHT, WIN, BASELINE };

// What a frame of the baseline loop draws: nothing (the pacing's bare loop), or the plain frame of the
// game's scene, a clear and the full-screen background drawn straight by the backend (no frame reuse).
enum Turns { NO_TURNS, EMPTY_FRAMES, PLAIN_FRAMES };

// One presented frame: what it showed and what it cost since the previous frame was presented.
struct Frame {
    Kind kind;
    int level;
    int screenFrame;  // 0 for the first frame of a screen
    double processCpuMs, threadCpuMs, wallMs;
    double presentedAt;   // CLOCK_MONOTONIC ms when the present returned
    double presentMs;     // how long the present call itself took
    double startsMs;      // from the start of the previous present call to the start of this one
    uint32_t shownAt;     // the game's clock when it was presented
    double shownMs;       // how long the game's clock ran until the next present (its showing)
    int turnsBefore = 0;  // the baseline's turns run before it (for a baseline frame: before its turn)
};

struct {
    bool fakeClock;
    uint32_t fakeNow;
    // The script: actions run inside numbered syncs, before the frame is presented and the events pumped.
    int syncs;
    std::multimap<int, std::function<void()>> actions;
    int levelsPassed;
    bool pacing;
    // What the current frame draws, the key held, the screen's frames so far and the clocks at the last
    // present.
    Screen screen = TITLE;
    int level;
    bool drewAim, drewArrow, drewCredits, drewWin;
    SDLKey holding;
    int screenFrames;
    double lastProcessCpu, lastThreadCpu, lastWall, lastPresentStart;
    std::vector<Frame> frames;
    // The baseline loop's turns: what its frames draw, every how many game frames and how many, the game's
    // syncs at the last turn, whether one is running, and its frames.
    Turns turns;
    int turnEvery, turnFrames, syncsAtTurn, turnsDone;
    bool inTurn;
    std::vector<Frame> baseline;
    // The slot tables' bytes, taken once everything is loaded.
    bool memoryTaken;
    std::vector<std::string> memoryRows;
    double imageMiB, textureMiB;  // of the slot tables' image surfaces and textures
    // VmRSS, RssAnon, RssFile and RssShmem of /proc/self/status once everything is loaded, in MiB.
    double resident[4];
    std::string renderer;
} run;

// --- The clock and the present stamps ------------------------------------------------------------------

// What the frame just drawn showed.
Kind FrameKind() {
    if (run.screen == TITLE) return run.drewCredits ? CREDITS : TITLE_MENU;
    if (run.screen == SELECT) return LEVEL_SELECTION;
    // The level-passed message is drawn over the flight's last frame.
    if (run.drewWin) return WIN;
    if (run.drewArrow) return FLIGHT;
    return run.holding == SDLK_UP ? AIM_UP : run.holding == SDLK_LEFT ? AIM_LEFT : AIM_OTHER;
}

// A new screen begins: its first frame is the next one presented.
void ScreenBegins(Screen screen) {
    run.screen = screen;
    run.screenFrames = 0;
}

// Starts the clocks a frame's costs are measured from.
void StartClocks() {
    run.lastProcessCpu = bench::ProcessCpuMs();
    run.lastThreadCpu = bench::ThreadCpuMs();
    run.lastWall = run.lastPresentStart = bench::WallMs();
}

// Records the frame just presented by a present call that started at presentStart.
void FramePresented(double presentStart) {
    double cpu = bench::ProcessCpuMs(), thread = bench::ThreadCpuMs(), wall = bench::WallMs();
    const double starts = presentStart - run.lastPresentStart;
    run.lastPresentStart = presentStart;
    if (run.inTurn) {
        run.baseline.push_back({BASELINE, 0, 0, cpu - run.lastProcessCpu, thread - run.lastThreadCpu,
                                wall - run.lastWall, wall, wall - presentStart, starts, SDL_GetTicks(),
                                BUDGET_MS, run.turnsDone});
        run.lastProcessCpu = cpu;
        run.lastThreadCpu = thread;
        run.lastWall = wall;
        return;
    }
    // The credits and the title menu after them are screens of their own.
    if (run.drewCredits || (run.screen == TITLE && !run.frames.empty() && run.frames.back().kind == CREDITS))
        run.screenFrames = 0;
    if (!run.frames.empty()) run.frames.back().shownMs = double(SDL_GetTicks() - run.frames.back().shownAt);
    run.frames.push_back({FrameKind(), run.level, run.screenFrames++, cpu - run.lastProcessCpu,
                          thread - run.lastThreadCpu, wall - run.lastWall, wall, wall - presentStart, starts,
                          SDL_GetTicks(), BUDGET_MS, run.turnsDone});
    run.drewAim = run.drewArrow = run.drewCredits = run.drewWin = false;
    run.lastProcessCpu = cpu;
    run.lastThreadCpu = thread;
    run.lastWall = wall;
}

// Whether a turn of the baseline loop is due after the frame just presented: the game has presented its
// frames since the last turn, and no key of the script waits in the queue, which the baseline's event
// pumps would take from the game.
bool TurnDue() {
    if (run.turns == NO_TURNS || run.inTurn || run.syncs - run.syncsAtTurn < run.turnEvery) return false;
    if (run.actions.count(run.syncs) != 0) return false;
    if (run.turns == PLAIN_FRAMES && imgBackground == 0) return false;
    return !(run.pacing && run.baseline.size() >= size_t(PACING_FRAMES));
}

// A turn of the baseline loop, right after a game frame is presented: frames through the backend's own
// table, so that frame reuse sees none of them, each synced by the backend as the game's are (the same
// wait of the same clock, the same present). On the fake clock the turn takes none of the game's time.
void RunTurn() {
    run.inTurn = true;
    run.syncsAtTurn = run.syncs;
    const bool opengl = c2d2.screen != nullptr && (c2d2.screen->flags & SDL_OPENGL);
    uint32_t& lastTick = opengl ? c2d2.gl.lastTick : c2d2.sw.lastTick;
    const uint32_t now = run.fakeNow, tick = lastTick;
    for (int i = 0; i < run.turnFrames; i++) {
        if (run.turns == PLAIN_FRAMES) {
            c2d2.display.clearScreen();
            c2d2.display.drawSprite(imgBackground, 0, 0, 0);
        }
        c2d2.display.sync(60);
    }
    if (run.fakeClock) {
        run.fakeNow = now;
        lastTick = tick;
    }
    run.turnsDone++;
    run.inTurn = false;
}

// Records a game frame's present and runs the baseline's turn when one is due.
void GamePresented(double presentStart) {
    FramePresented(presentStart);
    if (TurnDue()) RunTurn();
}

}  // namespace

extern "C" Uint32 __wrap_SDL_GetTicks(void) {
    return run.fakeClock ? run.fakeNow : __real_SDL_GetTicks();
}

extern "C" void __wrap_SDL_Delay(Uint32 ms) {
    if (run.fakeClock)
        run.fakeNow += ms;
    else
        __real_SDL_Delay(ms);
}

extern "C" void __wrap_SDL_GL_SwapBuffers(void) {
    double start = bench::WallMs();
    __real_SDL_GL_SwapBuffers();
    GamePresented(start);
}

extern "C" int __wrap_SDL_Flip(SDL_Surface* screen) {
    double start = bench::WallMs();
    int result = __real_SDL_Flip(screen);
    GamePresented(start);
    return result;
}

// --- The script ---------------------------------------------------------------------------------------

namespace {

void At(int sync, std::function<void()> action) {
    run.actions.emplace(sync, std::move(action));
}

void PushKey(SDLKey key, bool down) {
    tst::PushKeyEvent(key, down);
}

// A key held for exactly n passes from the pass after sync `from`; returns the first sync after the key-up.
int Hold(int from, SDLKey key, int n) {
    At(from, [key] {
        PushKey(key, true);
        run.holding = key;
    });
    At(from + n, [key] {
        PushKey(key, false);
        run.holding = SDLKey(0);
    });
    return from + n + 1;
}

// One press, seen by the pass after sync `from`.
int Tap(int from, SDLKey key) {
    return Hold(from, key, 1);
}

// The title menu with the cursor on play: down to the quit entry and confirm.
void ScheduleQuit(int from) {
    int next = Tap(from, SDLK_DOWN);
    next = Tap(next, SDLK_DOWN);
    Tap(next, SDLK_RETURN);
}

// The title menu, back from the level selection: the credits, then the quit entry.
void ScheduleCreditsAndQuit(int from) {
    int next = Tap(from, SDLK_DOWN);
    next = Tap(next, SDLK_RETURN);
    next = Tap(next + 1, SDLK_DOWN);
    Tap(next, SDLK_RETURN);
}

// Frames each menu screen shows before its key comes, so that its steady frames are measured too.
const int MENU_FRAMES = 40;

// On the level selection screen: the next level, or back to the title menu when all four are passed.
void ScheduleNextLevel(int from) {
    if (run.levelsPassed < 4)
        Tap(from + MENU_FRAMES, SDLKey(SDLK_1 + run.levelsPassed));
    else
        Tap(from + MENU_FRAMES, SDLK_ESCAPE);
}

// Bytes the slot tables hold: image surfaces, textures, bitmasks and the effects' samples.
void TakeMemory() {
    double images = 0, textures = 0, masks = 0, effects = 0;
    int spritesets = 0;
    for (const C2D2_Spriteset& slot : c2d2.spritesets) {
        if (slot.image == nullptr) continue;
        spritesets++;
        images += double(slot.image->pitch) * slot.image->h;
        if (slot.textureValid) textures += double(slot.textureWidth) * slot.textureHeight * 4;
        if (slot.masks != nullptr) {
            int count = slot.framesAcross * slot.framesDown;
            masks += double(count) * sizeof(C2D2_Bitmask*);
            for (int i = 0; i < count; i++)
                masks +=
                    sizeof(C2D2_Bitmask) + double(slot.masks[i]->wordsPerRow) * slot.masks[i]->height * 4;
        }
    }
    for (const CA2_EffectSlot& slot : ca2.effects)
        if (slot.chunk != nullptr) effects += slot.chunk->alen;
    const double MiB = 1024.0 * 1024.0;
    run.imageMiB = images / MiB;
    run.textureMiB = textures / MiB;
    run.memoryRows = {
        bench::Format("%.1f MiB in %d spritesets (pitch x height)", images / MiB, spritesets),
        bench::Format("%.1f MiB (width x height x 4, held by the driver)", textures / MiB),
        bench::Format("%.2f MiB (words x 4 and records)", masks / MiB),
        bench::Format("%.2f MiB (decoded samples)", effects / MiB),
    };
    std::ifstream status("/proc/self/status");
    std::string line;
    const char* fields[] = {"VmRSS:", "RssAnon:", "RssFile:", "RssShmem:"};
    while (std::getline(status, line))
        for (int i = 0; i < 4; i++)
            if (line.compare(0, std::strlen(fields[i]), fields[i]) == 0)
                run.resident[i] = std::atof(line.c_str() + std::strlen(fields[i])) / 1024.0;
    run.memoryTaken = true;
}

void OnSync() {
    if (run.inTurn) return;
    run.syncs++;
    if (run.syncs > SYNC_LIMIT) {
        std::fprintf(stderr, "game_bench: more than %d frames, the script lost its way\n", SYNC_LIMIT);
        _Exit(3);
    }
    if (run.syncs == 1 && c2d2.screen != nullptr && (c2d2.screen->flags & SDL_OPENGL)) {
        const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        run.renderer = name != nullptr ? name : "";
    }
    if (run.pacing) {
        // Title frames until 600 intervals are seen, then down to the quit entry.
        if (run.syncs == PACING_FRAMES + 2) ScheduleQuit(run.syncs + 1);
    } else if (run.syncs == 1) {
        Tap(MENU_FRAMES, SDLK_RETURN);  // play
    }
    auto range = run.actions.equal_range(run.syncs);
    for (auto it = range.first; it != range.second; ++it) it->second();
}

}  // namespace

extern "C" int __wrap__Z8RunLeveli(int level) {
    ScreenBegins(LEVEL);
    run.level = level;
    // The first aiming frame ends with the next sync; the holds start there, as a player would press them.
    const tst::LevelHolds& holds = tst::LEVEL_HOLDS[level - 1];
    int next = Hold(run.syncs + 1, SDLK_UP, holds.upFrames);
    next = Hold(next, SDLK_LEFT, holds.leftFrames);
    Tap(next, SDLK_SPACE);
    // A shot that misses brings the aiming back; leave the level then rather than aim forever.
    At(next + holds.flightFrames + 60, [] { PushKey(SDLK_ESCAPE, true); });
    At(next + holds.flightFrames + 61, [] { PushKey(SDLK_ESCAPE, false); });
    int result = __real__Z8RunLeveli(level);
    run.actions.erase(run.actions.upper_bound(run.syncs), run.actions.end());
    run.holding = SDLKey(0);
    ScreenBegins(SELECT);
    run.level = 0;
    if (result == 1) run.levelsPassed++;
    ScheduleNextLevel(run.syncs + 1);
    return result;
}

extern "C" void __wrap__Z14RunLevelSelectv(void) {
    ScreenBegins(SELECT);
    if (!run.memoryTaken) TakeMemory();
    ScheduleNextLevel(run.syncs + 1);
    __real__Z14RunLevelSelectv();
    ScreenBegins(TITLE);
    ScheduleCreditsAndQuit(run.syncs + MENU_FRAMES);
}

extern "C" bool __wrap__Z15C2D2_DrawSpritejjii(unsigned id, unsigned frame, int x, int y) {
    if (id == imgCredits && id != 0) run.drewCredits = true;
    return __real__Z15C2D2_DrawSpritejjii(id, frame, x, y);
}

extern "C" bool __wrap__Z13C2D2_DrawTextjiiPKci(unsigned font, int x, int y, const char* text,
                                                int alignment) {
    if (run.screen == LEVEL && std::strcmp(text, "Voce passou de nivel!") == 0) run.drewWin = true;
    return __real__Z13C2D2_DrawTextjiiPKci(font, x, y, text, alignment);
}

extern "C" bool __wrap__Z21C2D2_DrawSpriteEffectjjPKiS0_hhhh(unsigned id, unsigned frame, const int* xs,
                                                             const int* ys, uint8_t r, uint8_t g, uint8_t b,
                                                             uint8_t a) {
    if (run.screen == LEVEL && frame == 1) run.drewAim = true;
    if (run.screen == LEVEL && frame == 3) run.drewArrow = true;
    return __real__Z21C2D2_DrawSpriteEffectjjPKiS0_hhhh(id, frame, xs, ys, r, g, b, a);
}

namespace {

// --- The game's folder ------------------------------------------------------------------------------------

// A temporary folder whose files/ links every asset of the checkout but the high-score file; entered.
std::string EnterGameFolder() {
    char name[] = "/tmp/corvane-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) return "";
    std::string dir = name;
    mkdir((dir + "/files").c_str(), 0755);
    std::string assets = std::string(CORVANE_SOURCE_DIR) + "/files";
    if (DIR* d = opendir(assets.c_str())) {
        while (dirent* entry = readdir(d)) {
            std::string file = entry->d_name;
            if (file == "." || file == ".." || file == "highscore.bsc") continue;
            if (symlink((assets + "/" + file).c_str(), (dir + "/files/" + file).c_str()) != 0)
                perror("symlink");
        }
        closedir(d);
    }
    if (chdir(dir.c_str()) != 0) return "";
    return dir;
}

void RemoveGameFolder(const std::string& dir) {
    if (DIR* d = opendir((dir + "/files").c_str())) {
        while (dirent* entry = readdir(d)) {
            std::string file = entry->d_name;
            if (file != "." && file != "..") unlink((dir + "/files/" + file).c_str());
        }
        closedir(d);
    }
    rmdir((dir + "/files").c_str());
    rmdir(dir.c_str());
}

// --- The machine's noise ------------------------------------------------------------------------------

// Jiffies of all CPUs from /proc/stat: busy (steal included), stolen by the hypervisor, and in all.
struct Jiffies {
    double busy = 0, steal = 0, total = 0;
};

Jiffies CpuJiffies() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    Jiffies j;
    j.total = user + nice + system + idle + iowait + irq + softirq + steal;
    j.busy = j.total - idle - iowait;
    j.steal = steal;
    return j;
}

// How busy the machine was between two readings, and how much of its time the hypervisor took, in words.
std::string MachineNoise(const Jiffies& before, const Jiffies& after, int cpus) {
    const double total = after.total - before.total;
    if (total <= 0) return "machine load unknown";
    return bench::Format(
        "machine %.0f %% busy over %d CPUs during the run, %.1f %% of all CPU time stolen by the "
        "hypervisor",
        100 * (after.busy - before.busy) / total, cpus, 100 * (after.steal - before.steal) / total);
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0;
    in >> one >> five;
    return bench::Format("%.2f (1 min), %.2f (5 min)", one, five);
}

// Sleeps 1 ms again and again on its own thread and keeps how late each wake-up came: the scheduler noise
// the game's pacing sleeps meet at the same time.
class NoiseProbe {
  public:
    void Start() {
        worker_ = std::thread([this] {
            while (!stop_) {
                double before = bench::WallMs();
                timespec oneMs = {0, 1000000};
                nanosleep(&oneMs, nullptr);
                lateMs_.push_back(bench::WallMs() - before - 1.0);
            }
        });
    }
    std::vector<double> Stop() {
        stop_ = true;
        worker_.join();
        return lateMs_;
    }

  private:
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::vector<double> lateMs_;
};

// --- Reports -------------------------------------------------------------------------------------------

std::vector<Frame> Select(const std::vector<Frame>& frames, const std::function<bool(const Frame&)>& keep) {
    std::vector<Frame> chosen;
    for (const Frame& f : frames)
        if (keep(f)) chosen.push_back(f);
    return chosen;
}

std::vector<double> Column(const std::vector<Frame>& frames, double Frame::*field) {
    std::vector<double> values;
    for (const Frame& f : frames) values.push_back(f.*field);
    return values;
}

// One row per kind of frame (per level in a level): the median CPU time with reuse on, beside the same
// frames with reuse off, as a ratio to the median plain frame (clear, full-screen background, present,
// drawn by the backend) drawn in turns with them in the same run, the least any frame of this scene pays
// on this renderer. A frame shown for longer than a frame's budget (the credits and the win frame, each
// shown once for five seconds) is judged over its whole showing: its CPU time per millisecond shown
// against the plain frame's per 16 ms.
bool ReportFrames(const std::string& backend, const std::vector<Frame>& on, const std::vector<Frame>& off,
                  const std::vector<Frame>& plainOn, const std::vector<Frame>& plainOff, int levelsPassed) {
    const double limit = backend == "OpenGL" ? FRAME_COST_TARGET_OPENGL : FRAME_COST_TARGET_SOFTWARE;
    const std::string target = bench::Format("target <= %.1fx", limit);
    if (plainOn.empty()) {
        bench::Row(backend + " plain frames in turns with the game's", "none drawn", "-", "-", false);
        return false;
    }
    const double plain = bench::Median(Column(plainOn, &Frame::processCpuMs));
    // The median plain frame of each turn, and for a game frame the mean of the turns before and after it.
    std::vector<std::vector<double>> turns;
    for (const Frame& f : plainOn) {
        if (size_t(f.turnsBefore) >= turns.size()) turns.resize(size_t(f.turnsBefore) + 1);
        turns[size_t(f.turnsBefore)].push_back(f.processCpuMs);
    }
    std::vector<double> turnMs;
    for (const std::vector<double>& turn : turns) turnMs.push_back(bench::Median(turn));
    const auto PlainNear = [&turnMs](const Frame& f) {
        const size_t after = std::min(size_t(f.turnsBefore), turnMs.size() - 1);
        const size_t before = f.turnsBefore > 0 ? size_t(f.turnsBefore) - 1 : after;
        return (turnMs[before] + turnMs[after]) / 2;
    };
    bench::Row(
        bench::Format("%s plain frame: clear + background + present, by the backend (median of %zu)",
                      backend.c_str(), plainOn.size()),
        bench::Format("%.3f ms CPU (main thread %.3f, wall %.3f)", plain,
                      bench::Median(Column(plainOn, &Frame::threadCpuMs)),
                      bench::Median(Column(plainOn, &Frame::wallMs))),
        bench::Format("in turns of %d after every %d game frames", FRAMES_TURN_FRAMES, FRAMES_TURN_EVERY),
        "-", std::string("info"));
    bench::Note(bench::Format(
        "%s plain frame: median %.3f ms CPU in the run with reuse on, %.3f ms in the run "
        "with it off (%zu frames)",
        backend.c_str(), plain, bench::Median(Column(plainOff, &Frame::processCpuMs)), plainOff.size()));
    struct RowKind {
        std::string name;
        std::function<bool(const Frame&)> keep;
    };
    std::vector<RowKind> rows = {
        {"title menu", [](const Frame& f) { return f.kind == TITLE_MENU; }},
        {"credits", [](const Frame& f) { return f.kind == CREDITS; }},
        {"level selection", [](const Frame& f) { return f.kind == LEVEL_SELECTION; }},
    };
    for (int level = 1; level <= 4; level++) {
        const struct {
            Kind kind;
            const char* name;
        } kinds[] = {{AIM_LEFT, "aiming, Left held"}, {AIM_UP, "aiming, Up held"}, {FLIGHT, "flight"}};
        for (const auto& k : kinds) {
            const Kind kind = k.kind;
            rows.push_back({bench::Format("level %d %s", level, k.name),
                            [level, kind](const Frame& f) { return f.kind == kind && f.level == level; }});
        }
    }
    rows.push_back({"win frame", [](const Frame& f) { return f.kind == WIN; }});
    rows.push_back({"a screen's first 8 frames", [](const Frame& f) { return f.screenFrame < 8; }});
    bool allMet = true;
    for (const RowKind& row : rows) {
        const std::vector<Frame> withReuse = Select(on, row.keep), without = Select(off, row.keep);
        const std::string figure =
            bench::Format("%s %s (median of %zu)", backend.c_str(), row.name.c_str(), withReuse.size());
        if (withReuse.empty() || without.empty()) {
            bench::Row(figure, "no frames seen", "plain frame; " + target, "-", false);
            allMet = false;
            continue;
        }
        const double cpu = bench::Median(Column(withReuse, &Frame::processCpuMs));
        const double cpuOff = bench::Median(Column(without, &Frame::processCpuMs));
        const double shown = std::max(BUDGET_MS, bench::Median(Column(withReuse, &Frame::shownMs)));
        // Each frame against the plain frames of the turns either side of it, which met the same load.
        std::vector<double> ratios;
        for (const Frame& f : withReuse)
            ratios.push_back((f.processCpuMs / std::max(BUDGET_MS, f.shownMs)) / (PlainNear(f) / BUDGET_MS));
        const double ratio = bench::Median(ratios);
        const bool met = ratio <= limit;
        allMet = allMet && met;
        bench::Row(figure,
                   bench::Format("reuse on %.3f ms CPU (main thread %.3f), off %.3f ms (%.1fx)", cpu,
                                 bench::Median(Column(withReuse, &Frame::threadCpuMs)), cpuOff,
                                 cpu > 0 ? cpuOff / cpu : 0.0),
                   shown > BUDGET_MS
                       ? bench::Format("plain frame per 16 ms, this shown %.0f ms; %s", shown, target.c_str())
                       : "plain frame; " + target,
                   bench::Format("%.2fx", ratio), met);
        bench::Note(bench::Format(
            "%s %s, reuse on: %.1f %% of %s; CPU p95 %.3f ms, max %.3f ms; wall median %.3f ms, p95 %.3f ms",
            backend.c_str(), row.name.c_str(), 100 * cpu / shown,
            shown > BUDGET_MS ? "its showing" : "the 16 ms budget",
            bench::Percentile(Column(withReuse, &Frame::processCpuMs), 95),
            bench::Percentile(Column(withReuse, &Frame::processCpuMs), 100),
            bench::Median(Column(withReuse, &Frame::wallMs)),
            bench::Percentile(Column(withReuse, &Frame::wallMs), 95)));
    }
    for (int n = 0; n < 3; n++) {
        const auto keep = [n](const Frame& f) { return f.screenFrame == n; };
        bench::Note(bench::Format("%s frame %d of a screen: median %.3f ms CPU with reuse, %.3f ms without",
                                  backend.c_str(), n + 1,
                                  bench::Median(Column(Select(on, keep), &Frame::processCpuMs)),
                                  bench::Median(Column(Select(off, keep), &Frame::processCpuMs))));
    }
    if (levelsPassed != 8) {
        bench::Row(backend + " scripted runs", bench::Format("%d of 2 x 4 levels passed", levelsPassed),
                   "all four in both", "-", false);
        allMet = false;
    }
    return allMet;
}

// The peak resident memory of the scripted runs as a ratio to the least the design lets it take: the bare
// window, context and audio device of this backend (CORVANE_BENCH_BARE_MIB, measured by startup_baseline
// in the same bench run), every decoded picture, and on OpenGL every texture beside it, which a CPU
// renderer keeps in the process. Target: at most 1.3 x that floor, which leaves out the decoders' libraries
// and buffers, the bitmasks, the samples and the game's own heap (about 8 MiB on the software backend).
bool ReportMemory(const std::string& backend) {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double peak = double(usage.ru_maxrss) / 1024.0;
    const char* bareText = std::getenv("CORVANE_BENCH_BARE_MIB");
    const double bare = bareText != nullptr ? std::atof(bareText) : 0;
    const double floor = bare + run.imageMiB + (backend == "OpenGL" ? run.textureMiB : 0);
    const std::string figure = "peak resident memory, whole game run (" + backend + ")";
    bool met = false;
    if (bare <= 0) {
        bench::Row(figure, bench::Format("%.1f MiB", peak),
                   "no bare window measured (CORVANE_BENCH_BARE_MIB)", "-", false);
    } else {
        met = peak <= 1.3 * floor;
        bench::Row(figure, bench::Format("%.1f MiB", peak),
                   bench::Format("floor %.1f MiB (bare %.1f + pictures%s); target <= 1.3x", floor, bare,
                                 backend == "OpenGL" ? " + textures" : ""),
                   bench::Format("%.2fx", peak / floor), met);
    }
    const char* parts[] = {"  of which image surfaces", "  of which textures", "  of which bitmasks",
                           "  of which effects"};
    for (size_t i = 0; i < run.memoryRows.size(); i++)
        if (i != 1 || backend == "OpenGL") bench::InfoRow(parts[i], run.memoryRows[i]);
    bench::InfoRow("  resident once everything is loaded", bench::Format("%.1f MiB", run.resident[0]));
    bench::InfoRow("    anonymous: heap, surfaces, driver", bench::Format("%.1f MiB", run.resident[1]));
    bench::InfoRow("    mapped files: libraries", bench::Format("%.1f MiB", run.resident[2]));
    bench::InfoRow("    shared memory: X images", bench::Format("%.1f MiB", run.resident[3]));
    return met;
}

// The intervals between presents of a loop's frames, each from the present before it (the other loop's, at
// a turn), with how long the present calls took and how far apart they began.
struct Intervals {
    std::vector<double> between, presents, starts;
};

Intervals Spacing(std::vector<Frame>::const_iterator first, std::vector<Frame>::const_iterator last) {
    Intervals spacing;
    for (auto f = first; f != last; ++f) {
        spacing.between.push_back(f->wallMs);
        spacing.presents.push_back(f->presentMs);
        spacing.starts.push_back(f->startsMs);
    }
    return spacing;
}

// The title loop's intervals as ratios to those of the bare loop that presented empty frames on the same
// grid in turns with it: mean and 99th percentile.
bool ReportPacing(const std::string& backend, const std::vector<double>& late, const std::string& noise,
                  const std::string& loadBefore, const std::string& loadAfter) {
    // Present 1 is the black frame of the display start-up, present 2 the first title frame, whose
    // interval runs from the start-up.
    const size_t first = std::min<size_t>(2, run.frames.size());
    const Intervals game =
        Spacing(run.frames.begin() + long(first),
                run.frames.begin() + long(std::min(run.frames.size(), first + size_t(PACING_FRAMES))));
    const Intervals bare = Spacing(run.baseline.begin(), run.baseline.end());
    if (const char* dump = std::getenv("CORVANE_BENCH_DUMP")) {
        if (FILE* out = std::fopen(dump, "w")) {
            std::fprintf(out, "loop,interval_ms,present_ms,start_interval_ms\n");
            for (const Intervals* loop : {&game, &bare})
                for (size_t i = 0; i < loop->between.size(); i++)
                    std::fprintf(out, "%s,%.3f,%.3f,%.3f\n", loop == &game ? "title" : "bare",
                                 loop->between[i], loop->presents[i], loop->starts[i]);
            std::fclose(out);
        }
    }
    const bool complete =
        game.between.size() == size_t(PACING_FRAMES) && bare.between.size() == size_t(PACING_FRAMES);
    const double mean = bench::Mean(game.between), bareMean = bench::Mean(bare.between);
    const double p99 = bench::Percentile(game.between, 99), bareP99 = bench::Percentile(bare.between, 99);
    const double meanRatio = bareMean > 0 ? mean / bareMean : 0, p99Ratio = bareP99 > 0 ? p99 / bareP99 : 0;
    const bool meanMet = complete && meanRatio > 0 && meanRatio <= PACING_MEAN_TARGET;
    const bool p99Met = complete && p99Ratio > 0 && p99Ratio <= PACING_P99_TARGET;
    const std::string bareFrames =
        bench::Format("%zu empty frames of a bare loop, in turns", bare.between.size());
    bench::Row(
        bench::Format("%s pacing, mean interval of %zu title frames", backend.c_str(), game.between.size()),
        bench::Format("%.3f ms", mean),
        bench::Format("%.3f ms over %s; target <= %.2fx", bareMean, bareFrames.c_str(), PACING_MEAN_TARGET),
        bench::Format("%.3fx", meanRatio), meanMet);
    bench::Row(bench::Format("%s pacing, 99th percentile interval", backend.c_str()),
               bench::Format("%.3f ms", p99),
               bench::Format("%.3f ms over the bare loop's; target <= %.2fx", bareP99, PACING_P99_TARGET),
               bench::Format("%.3fx", p99Ratio), p99Met);
    for (const Intervals* loop : {&game, &bare})
        bench::Note(bench::Format(
            "%s pacing, %s: intervals %.3f..%.3f ms; the present call took %.3f ms (median), %.3f ms (p99); "
            "the present calls began %.3f ms apart on average, %.3f ms at the 99th percentile",
            backend.c_str(), loop == &game ? "title loop" : "bare loop", bench::Percentile(loop->between, 0),
            bench::Percentile(loop->between, 100), bench::Median(loop->presents),
            bench::Percentile(loop->presents, 99), bench::Mean(loop->starts),
            bench::Percentile(loop->starts, 99)));
    bench::Note(bench::Format(
        "%s pacing: %s; load average %s before, %s after; 1 ms sleeps woke late by "
        "%.3f ms (median), %.3f ms (p99), %.3f ms (max) over %zu sleeps",
        backend.c_str(), noise.c_str(), loadBefore.c_str(), loadAfter.c_str(), bench::Median(late),
        bench::Percentile(late, 99), bench::Percentile(late, 100), late.size()));
    return meanMet && p99Met;
}

// Frames through the layer without the game, warmUp of them first, which warm the driver up (a renderer
// may compile its drawing code at first use) and give frame reuse its picture: cleared or not, with the
// game's full-screen background or not, then that many small steady draws, the last one moving. Returns
// the frames after the warm-up.
std::vector<Frame> FloorFrames(bool clear, bool background, int draws, unsigned backgroundId,
                               unsigned cursorId, int frames, int warmUp) {
    size_t first = run.frames.size();
    for (int i = 0; i < frames + warmUp; i++) {
        if (clear) C2D2_ClearScreen();
        if (background) C2D2_DrawSprite(backgroundId, 0, 0, 0);
        for (int d = 0; d < draws; d++)
            C2D2_DrawSprite(cursorId, 0, d * 37 % 760, d / 20 * 12 % 600 + (d == draws - 1 ? i % 8 : 0));
        C2D2_Sync(60);
    }
    return std::vector<Frame>(run.frames.begin() + long(first) + warmUp, run.frames.end());
}

// Frame reuse on or off from the next frame, as a start of the layer with C2D2_FRAME_REUSE so set does.
void SwitchReuse(bool on) {
    if (on)
        unsetenv("C2D2_FRAME_REUSE");
    else
        setenv("C2D2_FRAME_REUSE", "0", 1);
    C2D2_StartReuse();
}

// Frames through the layer without the game: presents alone, cleared frames, and cleared frames with the
// game's full-screen background, one info row each. Then frames of 1000, 1024, 1100 and 4000 small
// steady draws over the background, either side of the most draws frame reuse holds back (1024), with
// reuse on and off in turns in the same window, so that both meet the same load: with reuse on, a draw
// past those held back must cost no more than one drawn with reuse off (target: the extra CPU time per
// draw from 1100 to 4000 draws at most 1.25 x that with reuse off), and no frame of them may cost more
// than 1.25 x what it costs with reuse off.
bool MeasureFloor(const std::string& backend, bool opengl) {
    const int renderer = opengl ? C2D2_RENDERER_OPENGL : C2D2_RENDERER_SOFTWARE;
    const int COUNTS[] = {1000, 1024, 1100, 4000};
    const int COUNT_KINDS = int(sizeof COUNTS / sizeof COUNTS[0]);
    // Turns of 20 frames, 16 for each count and setting, after 5 that warm up (reuse holds a draw back from
    // its third steady frame on): 320 frames of each. Each turn with reuse on is judged against the turn
    // with it off right after it, which met the same load, and the rows give the median of those ratios.
    const int TURNS = 16, TURN_FRAMES = 20, TURN_WARM_UP = 5;
    unsetenv("C2D2_FRAME_REUSE");
    if (!C2D2_Init(800, 640, C2D2_SCREEN_WINDOW, renderer, "Corvane")) return false;
    unsigned background = C2D2_CarregaSPriteset("./files/fundo.jpg", 800, 640);
    unsigned cursor = C2D2_CarregaSPriteset("./files/splashMenu.png", 0, 0);
    const struct {
        const char* name;
        bool clear, background;
    } floors[] = {{"present only", false, false},
                  {"clear + present", true, false},
                  {"clear + background + present", true, true}};
    for (const auto& f : floors) {
        const std::vector<Frame> frames = FloorFrames(f.clear, f.background, 0, background, cursor, 200, 20);
        const double cpu = bench::Median(Column(frames, &Frame::processCpuMs));
        bench::Row(bench::Format("%s floor: %s (median of %zu)", backend.c_str(), f.name, frames.size()),
                   bench::Format("%.3f ms CPU (main thread %.3f, wall %.3f)", cpu,
                                 bench::Median(Column(frames, &Frame::threadCpuMs)),
                                 bench::Median(Column(frames, &Frame::wallMs))),
                   "16 ms budget", bench::Format("%.1f %%", 100 * cpu / BUDGET_MS), std::string("info"));
    }
    std::vector<double> cpu[COUNT_KINDS][2];                 // [count][reuse on]: every frame's CPU time
    double turnMs[TURNS][COUNT_KINDS][2];                    // and each turn's median
    std::vector<double> ratios[COUNT_KINDS], perDrawRatios;  // on against off, turn by turn
    for (int turn = 0; turn < TURNS; turn++) {
        for (int k = 0; k < COUNT_KINDS; k++) {
            for (int reuse = 1; reuse >= 0; reuse--) {
                SwitchReuse(reuse == 1);
                const std::vector<double> frames =
                    Column(FloorFrames(true, true, COUNTS[k], background, cursor, TURN_FRAMES, TURN_WARM_UP),
                           &Frame::processCpuMs);
                cpu[k][reuse].insert(cpu[k][reuse].end(), frames.begin(), frames.end());
                turnMs[turn][k][reuse] = bench::Median(frames);
            }
            ratios[k].push_back(turnMs[turn][k][1] / turnMs[turn][k][0]);
        }
        // The extra CPU time per draw from 1100 to 4000 draws, on against off.
        perDrawRatios.push_back((turnMs[turn][3][1] - turnMs[turn][2][1]) /
                                (turnMs[turn][3][0] - turnMs[turn][2][0]));
    }
    SwitchReuse(true);
    C2D2_Shutdown();
    double withReuse[COUNT_KINDS], without[COUNT_KINDS];
    bool met = true;
    for (int k = 0; k < COUNT_KINDS; k++) {
        withReuse[k] = bench::Median(cpu[k][1]);
        without[k] = bench::Median(cpu[k][0]);
        const double ratio = bench::Median(ratios[k]);
        const bool cheaper = ratio <= 1.25;
        met = met && cheaper;
        bench::Row(bench::Format("%s floor: clear + background + %d small draws (median of %zu)",
                                 backend.c_str(), COUNTS[k], cpu[k][1].size()),
                   bench::Format("reuse on %.3f ms CPU, off %.3f ms", withReuse[k], without[k]),
                   "reuse off, turn by turn; target on <= 1.25 x off", bench::Format("%.2fx", ratio),
                   cheaper);
    }
    const double perDrawOn = (withReuse[3] - withReuse[2]) / (COUNTS[3] - COUNTS[2]);
    const double perDrawOff = (without[3] - without[2]) / (COUNTS[3] - COUNTS[2]);
    const double perDrawRatio = bench::Median(perDrawRatios);
    const bool flat = perDrawRatio <= 1.25;
    bench::Row(
        bench::Format("%s floor: CPU per draw past those held back (1100 to 4000 draws)", backend.c_str()),
        bench::Format("reuse on %.2f us, off %.2f us", 1000 * perDrawOn, 1000 * perDrawOff),
        "reuse off, turn by turn; target on <= 1.25 x off", bench::Format("%.2fx", perDrawRatio), flat);
    return met && flat;
}

// Plays the whole game once from the start of the script; 0 when it started and ended.
int PlayGame(bool opengl) {
    run.syncs = 0;
    run.actions.clear();
    run.levelsPassed = 0;
    run.frames.clear();
    run.baseline.clear();
    run.syncsAtTurn = run.turnsDone = 0;
    run.holding = SDLKey(0);
    run.level = 0;
    ScreenBegins(TITLE);
    StartClocks();
    if (opengl) return RunGame();
    if (!C2D2_Init(800, 640, C2D2_SCREEN_WINDOW, C2D2_RENDERER_SOFTWARE, "Corvane")) return -1;
    return RunGameScreens();
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    std::string backendName = argc > 2 ? argv[2] : "opengl";
    if ((mode != "frames" && mode != "pacing" && mode != "floor") ||
        (backendName != "opengl" && backendName != "software")) {
        std::fprintf(stderr, "usage: %s frames|pacing|floor opengl|software\n", argv[0]);
        return 2;
    }
    bool opengl = backendName == "opengl";
    std::string backend = opengl ? "OpenGL" : "software";
    // The game's log goes to /dev/null; the rows go to the original standard output.
    FILE* rows = fdopen(dup(1), "w");
    if (rows == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr) return 2;
    bench::UseOutput(rows);
    std::string dir = EnterGameFolder();
    if (dir.empty()) return 2;

    if (mode == "floor") {
        run.fakeClock = true;
        StartClocks();
        bool done = MeasureFloor(backend, opengl);
        if (chdir("/") != 0) perror("chdir");
        RemoveGameFolder(dir);
        return done ? 0 : 1;
    }
    run.pacing = mode == "pacing";
    run.fakeClock = !run.pacing;
    run.turns = run.pacing ? EMPTY_FRAMES : PLAIN_FRAMES;
    run.turnEvery = run.pacing ? PACING_TURN_EVERY : FRAMES_TURN_EVERY;
    run.turnFrames = run.pacing ? PACING_TURN_FRAMES : FRAMES_TURN_FRAMES;
    C2D2_SetSyncCallback(OnSync);

    NoiseProbe probe;
    std::string loadBefore = LoadAverage();
    if (run.pacing) probe.Start();
    const Jiffies before = CpuJiffies();
    // The pacing runs once with reuse as set; the frames run with it on, then off.
    int result = PlayGame(opengl);
    std::vector<Frame> withReuse = run.frames, withoutReuse, plainWithReuse = run.baseline, plainWithout;
    int levelsPassed = run.levelsPassed;
    if (!run.pacing && result == 0) {
        setenv("C2D2_FRAME_REUSE", "0", 1);
        result = PlayGame(opengl);
        unsetenv("C2D2_FRAME_REUSE");
        withoutReuse = run.frames;
        plainWithout = run.baseline;
        levelsPassed += run.levelsPassed;
        run.frames = withReuse;
    }
    const Jiffies after = CpuJiffies();
    std::vector<double> late;
    if (run.pacing) late = probe.Stop();
    const std::string noise = MachineNoise(before, after, int(std::thread::hardware_concurrency()));
    std::string loadAfter = LoadAverage();
    if (chdir("/") != 0) perror("chdir");
    RemoveGameFolder(dir);
    if (result != 0) {
        bench::Row(backend + " game run", "did not start or end", "-", "-", false);
        return 1;
    }
    if (!run.renderer.empty()) bench::Note(backend + " renderer: " + run.renderer);

    bool met = true;
    if (run.pacing) {
        met = ReportPacing(backend, late, noise, loadBefore, loadAfter);
    } else {
        bench::Note(backend + " frames: " + noise + "; load average " + loadBefore + " before, " + loadAfter +
                    " after");
        met = ReportFrames(backend, withReuse, withoutReuse, plainWithReuse, plainWithout, levelsPassed);
        met = ReportMemory(backend) && met;
    }
    return met ? 0 : 1;
}
