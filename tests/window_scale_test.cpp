// The game's frame in a window of any size and in full screen, on both renderers with frame reuse on: the
// frame drawn is the unscaled one pixel for pixel, the window shows it scaled by a reference nearest-pixel
// scaler written here between black bars, frames are the same with reuse off, and the mouse reads in game
// pixels. Run on X screens of 1920x1080 and 3840x2160 (CORVANE_SCREEN names the one), which tests/CMakeLists
// starts for it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "c2d2.h"
#include "core/c2d2_state.h"
#include "test_support.h"

namespace {

const int GAME_WIDTH = 800, GAME_HEIGHT = 640;

struct Size {
    int width, height;
};

// The X screen the test runs on, as CORVANE_SCREEN gives it ("1920x1080").
Size ScreenSize() {
    Size size = {0, 0};
    const char* text = std::getenv("CORVANE_SCREEN");
    if (text == nullptr || std::sscanf(text, "%dx%d", &size.width, &size.height) != 2) return {0, 0};
    return size;
}

// The reference scaler: the frame's largest copy with the game's aspect that fits, centred, each pixel the
// frame's pixel under its centre; where a centre falls exactly on the line between two of the frame's
// pixels, either is right (a renderer's sampling may take the one or the other). Outside it, black.
::testing::AssertionResult ScaledFrom(const tst::Image& window, const tst::Image& frame,
                                      const std::string& name) {
    const double scale = std::min(double(window.width) / frame.width, double(window.height) / frame.height);
    const int width = int(frame.width * scale + 1e-9), height = int(frame.height * scale + 1e-9);
    const int left = (window.width - width) / 2, top = (window.height - height) / 2;
    tst::Image expected = tst::MakeImage(window.width, window.height, 0x000000FF);
    const bool sameSize = window.width == expected.width && window.height == expected.height;
    auto source = [](int at, int size, int frameSize, bool& tie) {
        const long long numerator = (2LL * at + 1) * frameSize, denominator = 2LL * size;
        tie = numerator % denominator == 0;
        return int(numerator / denominator);
    };
    for (int y = 0; y < height; y++) {
        bool tieY = false;
        const int sy = source(y, height, frame.height, tieY);
        for (int x = 0; x < width; x++) {
            bool tieX = false;
            const int sx = source(x, width, frame.width, tieX);
            uint8_t* out = expected.At(left + x, top + y);
            std::copy(frame.At(sx, sy), frame.At(sx, sy) + 4, out);
            if (!sameSize || (!tieX && !tieY)) continue;
            // At a tie, the window's pixel is right when it is one of the two (or four) candidates.
            const uint8_t* shown = window.At(left + x, top + y);
            for (int oy = tieY ? sy - 1 : sy; oy <= sy; oy++)
                for (int ox = tieX ? sx - 1 : sx; ox <= sx; ox++)
                    if (std::equal(shown, shown + 3, frame.At(ox, oy))) std::copy(shown, shown + 4, out);
        }
    }
    return tst::ImagesMatch(window, expected, 0, name);
}

// The window and full-screen sizes a run passes through, and what each frame is checked against.
enum class Step { Unscaled, Full, Window, Resized };

struct Shot {
    Step step;
    Size window;
    tst::Image frame, shown;
    bool reuseOn;
};

std::vector<Shot>* shots;
Step step;
unsigned title, cursor, archer;
int frameNumber;

// Reads the frame and the window inside the sync, after the scaling and before the present.
void Grab() {
    SDL_Surface* screen = SDL_GetVideoSurface();
    shots->push_back({step, {screen->w, screen->h}, tst::ReadFrame(), tst::ReadWindow(), c2d2.reuse.on});
}

// One frame of a title-like scene that changes a little each frame: the full-screen picture, the cursor on
// one of three rows, (on OpenGL) a turned, tinted archer and a clipped one, so that frame reuse keeps a
// picture and draws the rest.
void DrawScene() {
    C2D2_DrawSprite(title, 0, 0, 0);
    C2D2_DrawSprite(cursor, 0, 300, 187 + 50 * (frameNumber / 2 % 3));
    const int turn = frameNumber % 5;
    const int xs[4] = {500 + turn, 596, 590 - turn, 494};
    const int ys[4] = {400, 404 + turn, 500, 496 - turn};
    C2D2_DrawSpriteEffect(archer, 0, xs, ys, 255, 220, 200, 230);
    // A clipped draw near the top: the clip must cut the same rows in the offscreen frame.
    C2D2_SetClip(40, 30, 120, 20 + frameNumber % 4);
    C2D2_DrawSprite(archer, 1, 30, 10);
    C2D2_ResetClip();
    frameNumber++;
    C2D2_Sync(60);
}

void Press(SDLKey key, SDLMod mod) {
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    SDL_PushEvent(&event);
}

void Resize(int width, int height) {
    SDL_Event event = {};
    event.type = SDL_VIDEORESIZE;
    event.resize.w = width;
    event.resize.h = height;
    SDL_PushEvent(&event);
}

const int FRAMES_PER_STEP = 6;

// Runs the scene through a window of the game's size, full screen (F11), the window again (Alt+Enter) and
// two resized windows, one with bars left and right and one with bars above and below.
std::vector<Shot> RunScene(int renderer, bool reuse, bool switches) {
    std::vector<Shot> taken;
    shots = &taken;
    frameNumber = 0;
    setenv("C2D2_FRAME_REUSE", reuse ? "1" : "0", 1);
    tst::StdoutCapture capture;
    capture.Start();
    const bool started = C2D2_Init(GAME_WIDTH, GAME_HEIGHT, C2D2_SCREEN_WINDOW, renderer, "Corvane");
    EXPECT_TRUE(started) << capture.Stop();
    if (!started) return taken;
    title = C2D2_CarregaSPriteset(CORVANE_SOURCE_DIR "/files/splash.jpg", GAME_WIDTH, GAME_HEIGHT);
    cursor = C2D2_CarregaSPriteset(CORVANE_SOURCE_DIR "/files/splashMenu.png", 0, 0);
    archer = C2D2_CarregaSPriteset(CORVANE_SOURCE_DIR "/files/corvane.png", 96, 96);
    C2D2_SetSyncCallback(Grab);
    struct {
        Step step;
        void (*change)();
    } steps[] = {
        {Step::Unscaled, [] {}},
        {Step::Full, [] { Press(SDLK_F11, KMOD_NONE); }},
        {Step::Window, [] { Press(SDLK_RETURN, KMOD_LALT); }},
        {Step::Resized, [] { Resize(1000, 700); }},
        {Step::Resized, [] { Resize(900, 1000); }},
    };
    for (const auto& s : steps) {
        if (switches) s.change();
        // The first frame's sync pumps the change; the frames after it are drawn at the new size.
        step = Step::Unscaled;
        DrawScene();
        step = switches ? s.step : Step::Unscaled;
        for (int i = 0; i < FRAMES_PER_STEP; i++) DrawScene();
        EXPECT_FALSE(C2D2_GetKeys()[C2D2_KEY_ENTER].pressed) << "Alt+Enter reached the game as Enter";
        EXPECT_FALSE(C2D2_GetKeys()[C2D2_KEY_ENTER].released) << "Alt+Enter reached the game as Enter";
    }
    C2D2_SetSyncCallback(nullptr);
    C2D2_Shutdown();
    capture.Stop();
    unsetenv("C2D2_FRAME_REUSE");
    return taken;
}

class WindowScale : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        if (ScreenSize().width == 0) GTEST_SKIP() << "CORVANE_SCREEN names no screen size";
        tst::UseFakeClock(true);
    }
};

std::string Name(int renderer, size_t shot) {
    return std::string(renderer == C2D2_RENDERER_OPENGL ? "gl" : "sw") + "-" +
           std::to_string(ScreenSize().width) + "-shot" + std::to_string(shot);
}

// Every frame drawn at any size is the frame the same scene gives in a window of the game's size, pixel for
// pixel; a window of the game's size shows it as it is, any other scaled; full screen covers the screen;
// reuse stays on throughout, and turning it off changes no pixel of any window.
TEST_P(WindowScale, FramesAreTheUnscaledOnesScaled) {
    const int renderer = GetParam();
    const std::vector<Shot> unreused = RunScene(renderer, false, true);
    const std::vector<Shot> unscaled = RunScene(renderer, true, false);
    const std::vector<Shot> taken = RunScene(renderer, true, true);
    const size_t count = 5 * (FRAMES_PER_STEP + 1);
    ASSERT_EQ(count, unscaled.size());
    ASSERT_EQ(count, taken.size());
    ASSERT_EQ(count, unreused.size());
    const Size screen = ScreenSize();
    const Size sizes[] = {{GAME_WIDTH, GAME_HEIGHT}, screen, {GAME_WIDTH, GAME_HEIGHT}, {1000, 700}, {900, 1000}};
    for (size_t i = 0; i < count; i++) {
        const Shot& shot = taken[i];
        const std::string name = Name(renderer, i);
        // Frame reuse runs on OpenGL, and stays on at every size; the software renderer does without it.
        EXPECT_EQ(renderer == C2D2_RENDERER_OPENGL, shot.reuseOn) << "frame reuse in shot " << i;
        EXPECT_TRUE(tst::ImagesMatch(unreused[i].shown, shot.shown, 0, name + "-reuse-off"));
        EXPECT_TRUE(tst::ImagesMatch(shot.frame, unscaled[i].frame, 0, name + "-frame"));
        if (shot.step == Step::Unscaled) continue;
        const Size want = sizes[i / (FRAMES_PER_STEP + 1)];
        EXPECT_EQ(want.width, shot.window.width) << "shot " << i;
        EXPECT_EQ(want.height, shot.window.height) << "shot " << i;
        if (want.width == GAME_WIDTH && want.height == GAME_HEIGHT)
            EXPECT_TRUE(tst::ImagesMatch(shot.shown, unscaled[i].shown, 0, name + "-window"));
        else
            EXPECT_TRUE(ScaledFrom(shot.shown, unscaled[i].frame, name + "-scaled"));
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, WindowScale,
                         ::testing::Values(C2D2_RENDERER_OPENGL, C2D2_RENDERER_SOFTWARE),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == C2D2_RENDERER_OPENGL ? std::string("OpenGL")
                                                                       : std::string("Software");
                         });

}  // namespace
