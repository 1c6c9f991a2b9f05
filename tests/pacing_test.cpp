// Frame pacing on both backends: each sync runs the sync callback, waits out what is left of the frame
// budget since its own backend's time stamp, and stamps the time after the wait.
#include <cstdlib>
#include <vector>

#include "c2d2.h"
#include "core/c2d2_state.h"
#include "test_support.h"

namespace {

class Pacing : public ::testing::TestWithParam<int> {};

TEST_P(Pacing, WaitsOutTheBudgetFromItsBackendsTimeStamp) {
    const bool opengl = GetParam() == C2D2_RENDERER_OPENGL;
    if (!opengl) setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(C2D2_Init(200, 120, C2D2_SCREEN_WINDOW, GetParam(), "pacing"));
    uint32_t& stamp = opengl ? c2d2.gl.lastTick : c2d2.sw.lastTick;
    uint32_t& otherStamp = opengl ? c2d2.sw.lastTick : c2d2.gl.lastTick;
    static int calls;
    calls = 0;
    C2D2_SetSyncCallback([] { calls++; });
    struct Case {
        const char* what;
        uint32_t lastTick;
        uint32_t now;
        uint8_t fps;
        std::vector<uint32_t> delays;
    };
    const Case cases[] = {
        {"60 fps, 5 ms of work", 1000, 1005, 60, {11}}, {"60 fps, no work", 1000, 1000, 60, {16}},
        {"fps 0 counts as 1", 1000, 1000, 0, {1000}},   {"30 fps", 1000, 1010, 30, {23}},
        {"late frame: no wait", 1000, 1040, 60, {}},    {"exactly on budget: no wait", 1000, 1016, 60, {}},
        {"tick wrap-around", 0xFFFFFFF8u, 2, 60, {6}},  {"wrap-around, late", 0xFFFFFFF8u, 20, 60, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        stamp = c.lastTick;
        otherStamp = c.now;  // the other backend's time stamp plays no part
        tst::SetFakeNow(c.now);
        tst::UseFakeClock(true);
        C2D2_Sync(c.fps);
        EXPECT_EQ(c.delays, tst::FakeDelays()) << c.what;
        EXPECT_EQ(tst::FakeNow(), stamp) << c.what << ": the time stamp is taken after the wait";
        EXPECT_EQ(++n, calls) << c.what << ": the sync callback runs in every sync";
    }
    C2D2_SetSyncCallback(nullptr);
    C2D2_Shutdown();
    tst::UseFakeClock(false);
    if (!opengl) unsetenv("SDL_VIDEODRIVER");
}

INSTANTIATE_TEST_SUITE_P(Backends, Pacing, ::testing::Values(C2D2_RENDERER_OPENGL, C2D2_RENDERER_SOFTWARE),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == C2D2_RENDERER_OPENGL ? "OpenGL" : "software";
                         });

}  // namespace
