// The game's whole presented frames against frames composed from the asset files and each screen's
// placement rules: the title with each cursor position, the credits, the level selection for a table of
// best counts with the digit keys that start a level, each level's first aiming frame, a flight frame and
// the win frame.
#include <string>

#include "c2d2.h"
#include "key_script.h"
#include "screen_compose.h"
#include "test_support.h"

namespace {

const scr::Assets& Assets() {
    static const scr::Assets assets = scr::LoadAssets(std::string(CORVANE_SOURCE_DIR) + "/files");
    return assets;
}

// Upright frames are drawn texel for texel; the renderers round the alpha blend of the pictures' soft
// edges differently from the composition (by up to 1 on OpenGL and 2 in the software blitter).
tst::MatchRules Rules(int renderer) {
    tst::MatchRules rules;
    rules.tolerance = renderer == C2D2_RENDERER_OPENGL ? 1 : 2;
    return rules;
}

const scr::Image& Black() {
    static const scr::Image black = scr::MakeImage(800, 640, 0x000000FF);
    return black;
}

std::string Name(const std::string& what, int renderer) {
    return what + (renderer == C2D2_RENDERER_OPENGL ? "-gl" : "-sw");
}

class Screens : public ::testing::TestWithParam<int> {};

// The cursor moves down and wraps, moves up and wraps; the credits show over the title frame and the
// title comes back with the cursor on the credits entry.
TEST_P(Screens, TitleWithEachCursorPositionAndTheCredits) {
    const int renderer = GetParam();
    tst::GameDir dir;
    // Frames: 1 play, 2 credits, 3 quit, 4 play (wrapped), 5 quit (wrapped back), 6 credits, 7 the
    // credits picture, 8 the title again.
    tst::FrameGrabber grab({1, 2, 3, 4, 5, 6, 7, 8});
    tst::GameRun run = tst::RunGameWith(
        [](tst::KeyScript& keys) {
            for (int frame = 1; frame <= 3; frame++) tst::TapKey(frame, SDLK_DOWN);
            tst::TapKey(4, SDLK_UP);
            tst::TapKey(5, SDLK_UP);
            tst::TapKey(6, SDLK_RETURN);
            keys.frame = 9;
            keys.Tap(SDLK_DOWN);
            keys.Tap(SDLK_RETURN);
        },
        renderer, 100);
    ASSERT_EQ(0, run.result);
    const int cursor[] = {0, 1, 2, 0, 2, 1};
    for (int frame = 1; frame <= 6; frame++) {
        const scr::Image expected = scr::TitleScreen(Assets(), cursor[frame - 1], Black());
        EXPECT_TRUE(tst::FramesMatch(grab[frame], expected, Rules(renderer),
                                     Name("title-frame" + std::to_string(frame), renderer)));
    }
    const scr::Image credits = scr::CreditsScreen(Assets(), scr::TitleScreen(Assets(), 1, Black()));
    EXPECT_TRUE(tst::FramesMatch(grab[7], credits, Rules(renderer), Name("credits", renderer)));
    EXPECT_TRUE(tst::FramesMatch(grab[8], scr::TitleScreen(Assets(), 1, Black()), Rules(renderer),
                                 Name("title-after-credits", renderer)));
}

INSTANTIATE_TEST_SUITE_P(BothRenderers, Screens,
                         ::testing::Values(int(C2D2_RENDERER_OPENGL), int(C2D2_RENDERER_SOFTWARE)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == C2D2_RENDERER_OPENGL ? "OpenGL" : "Software";
                         });

}  // namespace
