// Frame scripts: actions run inside numbered C2D2_Sync calls through the layer's sync callback.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "c2d2.h"
#include "key_events.h"
#include "test_support.h"

namespace {
// Keeps one process-wide script that drives a test from inside the sync callback. Each callback
// advances the frame counter, runs the every-frame actions and then the actions stored under that
// frame number. The scheduling functions only fill this state, so InstallScript must have set the
// callback before anything scheduled can run. A test listener restores the defaults before each
// test.
struct {
    int frame;
    int limit = 200000;
    std::multimap<int, std::function<void()>> actions;
    std::vector<std::function<void(int)>> everyFrame;
} script;

void OnSync() {
    // Counted up before anything runs, so after a reset the first sync is frame 1 and an action
    // stored under 0 is not reached.
    script.frame++;
    if (script.frame > script.limit) {
        fprintf(stderr, "frame script: more than %d frames, the screen seems hung\n", script.limit);
        fflush(nullptr);
        // _Exit flushes no streams and runs no destructors, hence the fflush of every stream just
        // before it.
        _Exit(3);
    }
    for (auto& action : script.everyFrame) action(script.frame);
    auto range = script.actions.equal_range(script.frame);
    for (auto it = range.first; it != range.second; ++it) it->second();
}
}  // namespace

namespace tst {

void InstallScript() {
    C2D2_SetSyncCallback(OnSync);
}

// The frame limit and the installed callback stay as they are.
void ResetScript() {
    script.frame = 0;
    script.actions.clear();
    script.everyFrame.clear();
}

int FrameNumber() {
    return script.frame;
}

void AtFrame(int frame, std::function<void()> action) {
    script.actions.emplace(frame, std::move(action));
}

void EveryFrame(std::function<void(int)> action) {
    script.everyFrame.push_back(std::move(action));
}

void PushKey(SDLKey key, bool down) {
    PushKeyEvent(key, down);
}

void TapKey(int frame, SDLKey key) {
    AtFrame(frame, [key] { PushKey(key, true); });
    AtFrame(frame + 1, [key] { PushKey(key, false); });
}

void PushQuit() {
    SDL_Event event = {};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

void SetFrameLimit(int frames) {
    script.limit = frames;
}

}  // namespace tst

namespace {
// Every test starts with an empty script, no sync callback and the real clock, also when several tests
// share one process.
class ScriptResetter : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        tst::ResetScript();
        tst::SetFrameLimit(200000);
        tst::UseFakeClock(false);
        C2D2_SetSyncCallback(nullptr);
    }
};

// Initialised before main, so the listener is in place without a test asking for it; the list
// takes ownership of the object.
const bool scriptResetterInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScriptResetter);
    return true;
}();
}  // namespace
