// Frame reuse on both backends: every presented frame must be the same, pixel for pixel, as when every
// draw is issued in turn, while most frames of a steady screen are actually made from the kept picture.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "c2d2.h"
#include "c2d2_state.h"
#include "key_script.h"
#include "test_support.h"
#include "title.h"

namespace {

// A 64-bit hash of the pixels, taken eight bytes at a time (the rows are a whole number of pixels).
uint64_t Fingerprint(const tst::Image& image) {
    uint64_t hash = 1469598103934665603ull;
    const size_t words = image.rgba.size() / 8;
    for (size_t i = 0; i < words; i++) {
        uint64_t word;
        std::memcpy(&word, &image.rgba[i * 8], 8);
        hash = (hash ^ word) * 1099511628211ull;
        hash ^= hash >> 29;
    }
    for (size_t i = words * 8; i < image.rgba.size(); i++) hash = (hash ^ image.rgba[i]) * 1099511628211ull;
    return hash;
}

// What one run presented, frame by frame, and how many frames reuse made from its picture.
struct Presented {
    std::vector<uint64_t> fingerprints;
    std::vector<tst::Image> images;  // kept only when asked for
    uint64_t reusedFrames = 0;
    uint64_t pictures = 0;      // pictures made
    uint32_t pictureDraws = 0;  // draws the last picture holds
};

// Reads back every frame of a run (before it is presented) with frame reuse allowed or not.
void WatchFrames(Presented& run, bool keepImages) {
    tst::EveryFrame([&run, keepImages](int) {
        tst::Image frame = tst::ReadFrame();
        run.fingerprints.push_back(Fingerprint(frame));
        if (keepImages) run.images.push_back(std::move(frame));
        run.reusedFrames = c2d2.reuse.reusedFrames;
        run.pictures = c2d2.reuse.builds;
        run.pictureDraws = c2d2.reuse.keptCount;
    });
}

const char* Name(int renderer) { return renderer == C2D2_RENDERER_OPENGL ? "OpenGL" : "software"; }

// The whole game through every level with the holds that pass them, then the quit. The game starts the
// layer on OpenGL itself; on the software backend the layer is started first and the screens run on it.
Presented PlayEveryLevel(bool reuse, int renderer) {
    tst::ResetScript();
    c2d2.reuseOff = !reuse;
    tst::GameDir dir;
    EXPECT_TRUE(tst::WriteFile("files/highscore.bsc", "2\n2\n2\n0\n"));
    tst::KeyScript keys;
    keys.Tap(SDLK_RETURN);
    for (int level = 1; level <= 4; level++) {
        keys.Tap(SDLKey(SDLK_0 + level));
        keys.PassLevel(level);
    }
    keys.Tap(SDLK_ESCAPE);
    keys.Tap(SDLK_DOWN);
    keys.Tap(SDLK_DOWN);
    keys.Tap(SDLK_RETURN);
    Presented run;
    WatchFrames(run, false);
    tst::UseFakeClock(true);
    tst::InstallScript();
    tst::SetFrameLimit(20000);
    tst::StdoutCapture capture;
    capture.Start();
    if (renderer == C2D2_RENDERER_OPENGL) {
        EXPECT_EQ(0, RunGame());
    } else {
        // The dummy video driver presents without a window, so the long run costs only its drawing.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        EXPECT_TRUE(C2D2_Init(800, 640, C2D2_SCREEN_WINDOW, C2D2_RENDERER_SOFTWARE, "Corvane"));
        EXPECT_EQ(0, RunGameScreens());
        unsetenv("SDL_VIDEODRIVER");
    }
    capture.Stop();
    c2d2.reuseOff = false;
    EXPECT_EQ("1\n1\n1\n1\n", tst::ReadFile("files/highscore.bsc")) << "every level was passed";
    return run;
}

class FrameReuse : public ::testing::TestWithParam<int> {};

TEST_P(FrameReuse, EveryFrameOfTheWholeGameIsTheFrameOfEveryDrawInTurn) {
    Presented plain = PlayEveryLevel(false, GetParam());
    Presented reused = PlayEveryLevel(true, GetParam());
    ASSERT_EQ(plain.fingerprints.size(), reused.fingerprints.size()) << "both runs present as many frames";
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < plain.fingerprints.size(); i++) {
        if (plain.fingerprints[i] == reused.fingerprints[i]) continue;
        if (differing++ == 0) first = i + 1;
    }
    EXPECT_EQ(0u, differing) << "frames that differ from drawing every draw; the first is frame " << first;
    EXPECT_EQ(0u, plain.reusedFrames) << "without reuse no frame comes from the picture";
    EXPECT_GT(reused.reusedFrames * 10, uint64_t(reused.fingerprints.size()) * 8)
        << "frames made from the picture: " << reused.reusedFrames << " of " << reused.fingerprints.size();
}

// Draws of the scene below, frame by frame, on a 320x240 window.
struct Scene {
    unsigned background = 0, translucent = 0, block = 0, glyphs = 0, bar = 0;
    std::string blockFile, otherBlockFile;
};

// Frame f of a script that exercises every way a frame can depart from the last: a sprite moving under
// and over steady ones, a steady translucent quad, a reloaded image under a reused id, a clip in the
// middle of a frame, a new clear colour and a frame drawn without a clear.
void DrawSceneFrame(Scene& scene, int f) {
    if (f == 30) {
        C2D2_FreeSpriteset(scene.block);
        scene.block = C2D2_CarregaSPriteset(scene.otherBlockFile.c_str(), 0, 0);
    }
    if (f == 40) C2D2_SetClearColor(40, 80, 120);
    if (f != 50) C2D2_ClearScreen();
    C2D2_DrawSprite(scene.background, 0, 0, 0);
    C2D2_DrawSprite(scene.block, 0, 20, 20);
    // Moves right 6 pixels a frame until frame 25, then rests on top of the steady block drawn after it.
    const int x = f < 25 ? f * 6 : 150;
    C2D2_DrawSprite(scene.translucent, 0, x, 110);
    C2D2_DrawSprite(scene.block, 0, 160, 100);
    const int xs[4] = {200, 260, 250, 190}, ys[4] = {30, 40, 90, 80};
    C2D2_DrawSpriteEffect(scene.translucent, 0, xs, ys, 255, 200, 200, 160);
    if (f >= 44 && f < 48) C2D2_SetClip(0, 0, 200, 150);
    C2D2_DrawSprite(scene.glyphs, f % 2, 280, 200);
    C2D2_ResetClip();
}

// A translucent bar drawn under a row of six glyphs, on which the first picture is made, moves right and
// uncovers them one by one, six frames apart, then leaves the screen.
void DrawUncoveringFrame(Scene& scene, int f) {
    C2D2_ClearScreen();
    C2D2_DrawSprite(scene.background, 0, 0, 0);
    C2D2_DrawSprite(scene.bar, 0, 90 + 4 * f, 100);
    for (int k = 0; k < 6; k++) C2D2_DrawSprite(scene.glyphs, unsigned(k % 2), 100 + 24 * k, 110);
}

Presented RunScene(bool reuse, int renderer, const tst::TempDir& dir, void (*drawFrame)(Scene&, int), int frames) {
    tst::ResetScript();
    c2d2.reuseOff = !reuse;
    Presented run;
    WatchFrames(run, true);
    tst::UseFakeClock(true);
    tst::InstallScript();
    const bool started = C2D2_Init(320, 240, C2D2_SCREEN_WINDOW, renderer, "reuse");
    EXPECT_TRUE(started) << "the layer starts on " << Name(renderer) << " (reuse " << (reuse ? "on" : "off") << ")";
    Scene scene;
    scene.blockFile = dir.Path() + "/block.png";
    scene.otherBlockFile = dir.Path() + "/other.png";
    scene.background = C2D2_CarregaSPriteset((dir.Path() + "/background.png").c_str(), 0, 0);
    scene.translucent = C2D2_CarregaSPriteset((dir.Path() + "/translucent.png").c_str(), 0, 0);
    scene.block = C2D2_CarregaSPriteset(scene.blockFile.c_str(), 0, 0);
    scene.glyphs = C2D2_CarregaSPriteset((dir.Path() + "/glyphs.png").c_str(), 16, 16);
    scene.bar = C2D2_CarregaSPriteset((dir.Path() + "/bar.png").c_str(), 0, 0);
    EXPECT_NE(0u, scene.background * scene.translucent * scene.block * scene.glyphs * scene.bar) << "fixtures load";
    for (int f = 0; f < frames; f++) {
        drawFrame(scene, f);
        C2D2_Sync(60);
    }
    C2D2_Shutdown();
    c2d2.reuseOff = false;
    return run;
}

// Writes the scenes' images: an opaque gradient, a half-transparent disc, two blocks, two glyphs and a
// half-transparent bar.
void WriteSceneFixtures(const tst::TempDir& dir) {
    tst::Image background = tst::MakeImage(320, 240);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) tst::SetPixel(background, x, y, uint32_t(x % 256) << 24 | uint32_t(y) << 16 | 0x40ff);
    tst::Image translucent = tst::MakeImage(48, 48);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 48; x++) {
            const int dx = x - 24, dy = y - 24;
            if (dx * dx + dy * dy < 400) tst::SetPixel(translucent, x, y, 0xf0d02080u + uint32_t(x));
        }
    tst::Image block = tst::MakeImage(40, 40, 0x2060a0ffu), other = tst::MakeImage(40, 40, 0xa0602080u);
    tst::Image glyphs = tst::MakeImage(32, 16);
    for (int y = 2; y < 14; y++) {
        tst::SetPixel(glyphs, 4 + y / 2, y, 0xffffffffu);
        tst::SetPixel(glyphs, 24, y, 0xffff00ffu);
    }
    ASSERT_TRUE(tst::WritePng(background, dir.Path() + "/background.png"));
    ASSERT_TRUE(tst::WritePng(translucent, dir.Path() + "/translucent.png"));
    ASSERT_TRUE(tst::WritePng(block, dir.Path() + "/block.png"));
    ASSERT_TRUE(tst::WritePng(other, dir.Path() + "/other.png"));
    ASSERT_TRUE(tst::WritePng(glyphs, dir.Path() + "/glyphs.png"));
    ASSERT_TRUE(tst::WritePng(tst::MakeImage(160, 40, 0x30c05090u), dir.Path() + "/bar.png"));
}

// Compares two runs of a scene frame by frame, exactly, saving both images of the first frame that differs.
void ExpectSameFrames(const Presented& plain, const Presented& reused, size_t frames, const std::string& scene) {
    ASSERT_EQ(frames, plain.images.size());
    ASSERT_EQ(frames, reused.images.size());
    for (size_t i = 0; i < plain.images.size(); i++)
        ASSERT_TRUE(tst::ImagesMatch(reused.images[i], plain.images[i], 0,
                                     scene + "-frame-" + std::to_string(i + 1)))
            << "frame " << i + 1;
    EXPECT_EQ(0u, plain.reusedFrames);
}

TEST_P(FrameReuse, FramesThatDepartFromTheLastAreStillTheFramesOfEveryDrawInTurn) {
    tst::TempDir dir;
    WriteSceneFixtures(dir);
    Presented plain = RunScene(false, GetParam(), dir, DrawSceneFrame, 60);
    Presented reused = RunScene(true, GetParam(), dir, DrawSceneFrame, 60);
    ExpectSameFrames(plain, reused, 60, std::string("reuse-") + Name(GetParam()));
    EXPECT_GT(reused.reusedFrames, 20u) << "the steady stretches are made from the picture";
}

TEST_P(FrameReuse, DrawsUncoveredByAMovingSpriteJoinThePictureOnceAllAreClear) {
    tst::TempDir dir;
    WriteSceneFixtures(dir);
    Presented plain = RunScene(false, GetParam(), dir, DrawUncoveringFrame, 70);
    Presented reused = RunScene(true, GetParam(), dir, DrawUncoveringFrame, 70);
    ExpectSameFrames(plain, reused, 70, std::string("uncover-") + Name(GetParam()));
    EXPECT_EQ(8u, reused.pictureDraws) << "the last picture holds every draw but the moving bar";
    EXPECT_EQ(2u, reused.pictures) << "one picture over the covered row, one once the last glyph is clear";
    EXPECT_GT(reused.reusedFrames, 55u) << "frames made from the picture";
}

INSTANTIATE_TEST_SUITE_P(Backends, FrameReuse, ::testing::Values(C2D2_RENDERER_OPENGL, C2D2_RENDERER_SOFTWARE),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(Name(info.param)); });

}  // namespace
