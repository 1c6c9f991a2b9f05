// The clock the tests control: SDL_GetTicks and SDL_Delay are wrapped at link time.
#include <SDL.h>

#include "test_support.h"

// With the fake clock on, a delay returns at once and moves the time forward by its length, so
// code that waits sees time pass; otherwise both calls go to SDL.
extern "C" Uint32 __real_SDL_GetTicks(void);
extern "C" void __real_SDL_Delay(Uint32 ms);

namespace {
struct {
    bool on;
    uint32_t now;
    std::vector<uint32_t> delays;
} clockState;
}  // namespace

extern "C" Uint32 __wrap_SDL_GetTicks(void) {
    return clockState.on ? clockState.now : __real_SDL_GetTicks();
}

extern "C" void __wrap_SDL_Delay(Uint32 ms) {
    if (!clockState.on) {
        __real_SDL_Delay(ms);
        return;
    }
    clockState.delays.push_back(ms);
    clockState.now += ms;
}

namespace tst {

// Switching either way empties the delay list but keeps the time, so a test that needs a known
// start also calls SetFakeNow.
void UseFakeClock(bool on) {
    clockState.on = on;
    clockState.delays.clear();
}

uint32_t FakeNow() {
    return clockState.now;
}

void SetFakeNow(uint32_t ms) {
    clockState.now = ms;
}

void AdvanceFakeClock(uint32_t ms) {
    clockState.now += ms;
}

const std::vector<uint32_t>& FakeDelays() {
    return clockState.delays;
}

}  // namespace tst
