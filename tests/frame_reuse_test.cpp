// Frame reuse on both backends: every presented frame must be the same, pixel for pixel, as when every
// draw is issued in turn, while most frames of a steady screen are actually made from the kept picture.
#include <cmath>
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
    uint64_t pictures = 0;               // pictures made
    std::vector<uint32_t> pictureDraws;  // draws the picture holds after each frame
};

// Reads back every frame of a run (before it is presented) with frame reuse allowed or not.
void WatchFrames(Presented& run, bool keepImages) {
    tst::EveryFrame([&run, keepImages](int) {
        tst::Image frame = tst::ReadFrame();
        run.fingerprints.push_back(Fingerprint(frame));
        if (keepImages) run.images.push_back(std::move(frame));
        run.reusedFrames = c2d2.reuse.reusedFrames;
        run.pictures = c2d2.reuse.builds;
        run.pictureDraws.push_back(c2d2.reuse.keptCount);
    });
}

const char* Name(int renderer) {
    return renderer == C2D2_RENDERER_OPENGL ? "OpenGL" : "software";
}

// The whole game through every level with the holds that pass them, then the quit. The game starts the
// layer on OpenGL itself; on the software backend the layer is started first and the screens run on it.
Presented PlayEveryLevel(bool reuse, int renderer) {
    tst::ResetScript();
    c2d2.reuseOff = !reuse;
    tst::GameDir dir;
    EXPECT_TRUE(tst::WriteFile("files/highscore.bsc", "2\n2\n2\n0\n"));
    Presented run;
    WatchFrames(run, false);
    EXPECT_EQ(
        0,
        tst::RunGameWith([](tst::KeyScript& keys) { keys.PassEveryLevelAndQuit(); }, renderer, 20000).result);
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
    unsigned background = 0, translucent = 0, block = 0, glyphs = 0, bar = 0, corner = 0;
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

// A translucent bar drawn under a row of five blocks, on which the first picture is made, moves right and
// uncovers them one by one, six frames apart, then leaves the screen.
void DrawUncoveringFrame(Scene& scene, int f) {
    C2D2_ClearScreen();
    C2D2_DrawSprite(scene.background, 0, 0, 0);
    C2D2_DrawSprite(scene.bar, 0, 10 + 7 * f, 100);
    for (int k = 0; k < 5; k++) C2D2_DrawSprite(scene.block, 0, 40 + 42 * k, 100);
}

// A translucent disc moves right under a block drawn after it, two pixels a frame, across and past it.
void DrawCrossingFrame(Scene& scene, int f) {
    C2D2_ClearScreen();
    C2D2_DrawSprite(scene.background, 0, 0, 0);
    C2D2_DrawSprite(scene.translucent, 0, 60 + 2 * f, 100);
    C2D2_DrawSprite(scene.block, 0, 150, 100);
}

// A translucent disc circles for ever while a glyph apart from it changes every frame until frame 20 and
// then stays: too small a draw to pay for a new picture while the disc is drawn anyway.
void DrawSmallSteadyFrame(Scene& scene, int f) {
    C2D2_ClearScreen();
    C2D2_DrawSprite(scene.background, 0, 0, 0);
    const double angle = 10 * f * 3.14159265358979 / 180;
    C2D2_DrawSprite(scene.translucent, 0, int(std::lround(136 + 40 * std::cos(angle))),
                    int(std::lround(96 + 40 * std::sin(angle))));
    C2D2_DrawSprite(scene.glyphs, f < 20 ? unsigned(f % 2) : 0u, 280, 200);
}

// Two 24x24 frames whose only visible pixels are a 6x6 patch at their top-left corner each approach a block
// drawn after them, one pixel a frame: one moving right (on OpenGL turned by -14 to 14 degrees, 7 more
// each frame), one moving down. A frame's rectangle reaches its block well before its patch does, so the
// blocks stay in the picture meanwhile only by the narrowed boxes; a box narrowed a pixel too far would
// leave a block in the picture, drawn under the patch, in the frame where the patch reaches it.
void DrawApproachFrame(Scene& scene, int f) {
    C2D2_ClearScreen();
    C2D2_DrawSprite(scene.background, 0, 0, 0);
    const double cx = 80 + f, cy = 50, angle = (7 * (f % 5) - 14) * 3.14159265358979 / 180;
    if (c2d2.screen->flags & SDL_OPENGL) {
        int xs[4], ys[4];
        const double cornerX[4] = {-12, 12, 12, -12}, cornerY[4] = {-12, -12, 12, 12};
        for (int i = 0; i < 4; i++) {
            xs[i] = int(std::lround(cx + cornerX[i] * std::cos(angle) - cornerY[i] * std::sin(angle)));
            ys[i] = int(std::lround(cy + cornerX[i] * std::sin(angle) + cornerY[i] * std::cos(angle)));
        }
        C2D2_DrawSpriteEffect(scene.corner, 0, xs, ys, 255, 255, 255, 255);
    } else {
        C2D2_DrawSprite(scene.corner, 0, int(cx) - 12, int(cy) - 12);
    }
    C2D2_DrawSprite(scene.corner, 0, 48, 52 + f);
    C2D2_DrawSprite(scene.block, 0, 110, 30);
    C2D2_DrawSprite(scene.block, 0, 40, 100);
}

Presented RunScene(bool reuse, int renderer, const tst::TempDir& dir, void (*drawFrame)(Scene&, int),
                   int frames) {
    tst::ResetScript();
    c2d2.reuseOff = !reuse;
    Presented run;
    WatchFrames(run, true);
    tst::UseFakeClock(true);
    tst::InstallScript();
    const bool started = C2D2_Init(320, 240, C2D2_SCREEN_WINDOW, renderer, "reuse");
    EXPECT_TRUE(started) << "the layer starts on " << Name(renderer) << " (reuse " << (reuse ? "on" : "off")
                         << ")";
    Scene scene;
    scene.blockFile = dir.Path() + "/block.png";
    scene.otherBlockFile = dir.Path() + "/other.png";
    scene.background = C2D2_CarregaSPriteset((dir.Path() + "/background.png").c_str(), 0, 0);
    scene.translucent = C2D2_CarregaSPriteset((dir.Path() + "/translucent.png").c_str(), 0, 0);
    scene.block = C2D2_CarregaSPriteset(scene.blockFile.c_str(), 0, 0);
    scene.glyphs = C2D2_CarregaSPriteset((dir.Path() + "/glyphs.png").c_str(), 16, 16);
    scene.bar = C2D2_CarregaSPriteset((dir.Path() + "/bar.png").c_str(), 0, 0);
    scene.corner = C2D2_CarregaSPriteset((dir.Path() + "/corner.png").c_str(), 0, 0);
    EXPECT_NE(0u,
              scene.background * scene.translucent * scene.block * scene.glyphs * scene.bar * scene.corner)
        << "fixtures load";
    for (int f = 0; f < frames; f++) {
        drawFrame(scene, f);
        C2D2_Sync(60);
    }
    C2D2_Shutdown();
    c2d2.reuseOff = false;
    return run;
}

// Writes the scenes' images: an opaque gradient, a half-transparent disc, two blocks, two glyphs, a
// half-transparent bar and a frame visible only in a corner.
void WriteSceneFixtures(const tst::TempDir& dir) {
    tst::Image background = tst::MakeImage(320, 240);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            tst::SetPixel(background, x, y, uint32_t(x % 256) << 24 | uint32_t(y) << 16 | 0x40ff);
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
    tst::Image corner = tst::MakeImage(24, 24);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) tst::SetPixel(corner, x, y, 0xe0ff40c0u);
    ASSERT_TRUE(tst::WritePng(corner, dir.Path() + "/corner.png"));
}

// Runs a scene without and then with frame reuse and compares the two frame by frame, exactly, saving both
// images of the first frame that differs; returns the run with reuse.
Presented ReusedAsPlain(int renderer, void (*drawFrame)(Scene&, int), int frames, const std::string& scene) {
    tst::TempDir dir;
    WriteSceneFixtures(dir);
    Presented plain = RunScene(false, renderer, dir, drawFrame, frames);
    Presented reused = RunScene(true, renderer, dir, drawFrame, frames);
    EXPECT_EQ(size_t(frames), plain.images.size());
    EXPECT_EQ(size_t(frames), reused.images.size());
    for (size_t i = 0; i < plain.images.size() && i < reused.images.size(); i++) {
        const std::string name = scene + "-" + Name(renderer) + "-frame-" + std::to_string(i + 1);
        const ::testing::AssertionResult same = tst::ImagesMatch(reused.images[i], plain.images[i], 0, name);
        if (!same) {
            ADD_FAILURE() << "frame " << i + 1
                          << " differs from drawing every draw in turn: " << same.message();
            break;
        }
    }
    EXPECT_EQ(0u, plain.reusedFrames) << "without reuse no frame comes from the picture";
    return reused;
}

TEST_P(FrameReuse, FramesThatDepartFromTheLastAreStillTheFramesOfEveryDrawInTurn) {
    Presented reused = ReusedAsPlain(GetParam(), DrawSceneFrame, 60, "reuse");
    EXPECT_GT(reused.reusedFrames, 20u) << "the steady stretches are made from the picture";
}

TEST_P(FrameReuse, DrawsUncoveredByAMovingSpriteJoinThePictureOnceAllAreClear) {
    Presented reused = ReusedAsPlain(GetParam(), DrawUncoveringFrame, 70, "uncover");
    ASSERT_FALSE(reused.pictureDraws.empty());
    EXPECT_EQ(7u, reused.pictureDraws.back()) << "the last picture holds every draw but the moving bar";
    EXPECT_EQ(2u, reused.pictures) << "one picture over the covered row, one once the last block is clear";
    EXPECT_GT(reused.reusedFrames, 55u) << "frames made from the picture";
}

// The block is kept; while the disc's edge passes under it the frames repair the overlap, and once that
// covers a sixty-fourth of the screen (about frame 41; the boxes differ by a pixel between the backends)
// a new picture leaves the block out. When the disc has passed, the block joins again.
TEST_P(FrameReuse, ARepairAsLargeAsANewPictureIsWorthMakesOne) {
    Presented reused = ReusedAsPlain(GetParam(), DrawCrossingFrame, 90, "crossing");
    EXPECT_EQ(3u, reused.pictures) << "pictures made";
    ASSERT_EQ(90u, reused.pictureDraws.size());
    EXPECT_EQ(3u, reused.pictureDraws[29])
        << "frame 30, the overlap repaired: clear, background and block kept";
    size_t left = 0;
    while (left < reused.pictureDraws.size() && (left < 30 || reused.pictureDraws[left] != 2)) left++;
    EXPECT_TRUE(left >= 37 && left <= 44)
        << "the first frame whose picture leaves the block out: " << left + 1;
    EXPECT_EQ(3u, reused.pictureDraws.back()) << "once the disc has passed, the block is back in the picture";
}

TEST_P(FrameReuse, ASmallDrawThatBecomesSteadyBesideAMovingOneMakesNoNewPicture) {
    Presented reused = ReusedAsPlain(GetParam(), DrawSmallSteadyFrame, 60, "small");
    EXPECT_EQ(1u, reused.pictures) << "pictures made";
    EXPECT_GT(reused.reusedFrames, 45u) << "frames made from the picture";
}

TEST_P(FrameReuse, ASpriteNearADrawWithItsFrameButNotItsPixelsLeavesThatDrawInThePicture) {
    Presented reused = ReusedAsPlain(GetParam(), DrawApproachFrame, 110, "approach");
    // Frame 26: both rectangles overlap their blocks, neither patch has come within 4 pixels of them.
    ASSERT_GE(reused.pictureDraws.size(), 26u);
    EXPECT_EQ(4u, reused.pictureDraws[25]) << "the picture holds the clear, the background and both blocks";
}

// Each frame's measured box of visible pixels, on both backends: opaque magenta counts as transparent,
// one faint pixel counts, and a frame without any is empty.
TEST_P(FrameReuse, EachFramesBoxHoldsExactlyItsPixelsWithAlpha) {
    tst::TempDir dir;
    tst::Image image = tst::MakeImage(64, 16);
    tst::SetPixel(image, 5, 5, 0xff00ffffu);  // frame 0: only opaque magenta
    for (int y = 0; y < 16; y++)
        for (int x = 16; x < 32; x++) tst::SetPixel(image, x, y, 0x808080ffu);  // frame 1: all opaque
    tst::SetPixel(image, 47, 15, 0x10203001u);  // frame 2: one faint pixel in its last corner
    tst::SetPixel(image, 48, 3, 0xffffffffu);   // frame 3: two pixels spanning [0, 10) x [0, 4)
    tst::SetPixel(image, 57, 0, 0x00ff0080u);
    ASSERT_TRUE(tst::WritePng(image, dir.Path() + "/frames.png"));
    tst::ResetScript();
    ASSERT_TRUE(C2D2_Init(320, 240, C2D2_SCREEN_WINDOW, GetParam(), "boxes"));
    const unsigned id = C2D2_CarregaSPriteset((dir.Path() + "/frames.png").c_str(), 16, 16);
    ASSERT_NE(0u, id);
    const C2D2_FrameBox* boxes = c2d2.spritesets[id - 1].visible;
    ASSERT_NE(nullptr, boxes) << "a 32-bit image with alpha has its boxes measured";
    EXPECT_TRUE(boxes[0].right <= boxes[0].left || boxes[0].bottom <= boxes[0].top)
        << "frame 0 is empty, got [" << boxes[0].left << ", " << boxes[0].right << ") x [" << boxes[0].top
        << ", " << boxes[0].bottom << ")";
    const struct {
        int frame, left, top, right, bottom;
    } expected[] = {{1, 0, 0, 16, 16}, {2, 15, 15, 16, 16}, {3, 0, 0, 10, 4}};
    for (const auto& e : expected) {
        const C2D2_FrameBox& got = boxes[e.frame];
        EXPECT_TRUE(got.left == e.left && got.top == e.top && got.right == e.right && got.bottom == e.bottom)
            << "frame " << e.frame << ": expected [" << e.left << ", " << e.right << ") x [" << e.top << ", "
            << e.bottom << "), got [" << got.left << ", " << got.right << ") x [" << got.top << ", "
            << got.bottom << ")";
    }
    C2D2_FreeSpriteset(id);
    EXPECT_EQ(nullptr, c2d2.spritesets[id - 1].visible) << "freed with the slot";
    C2D2_Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Backends, FrameReuse,
                         ::testing::Values(C2D2_RENDERER_OPENGL, C2D2_RENDERER_SOFTWARE),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(Name(info.param));
                         });

}  // namespace
