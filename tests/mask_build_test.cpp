// Tests of the word-at-a-time mask building against the per-pixel transparency rule, on every pixel size,
// and of font glyphs measured from cell masks, also over a spriteset first loaded with other frame sizes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/c2d2_state.h"
#include "test_support.h"

namespace {

// A surface of the given depth whose pixels are random values, with the key color and alpha 0 sprinkled in.
SDL_Surface* RandomSurface(int width, int height, int depth, uint32_t seed) {
    SDL_Surface* surface =
        depth == 32 ? SDL_CreateRGBSurface(0, width, height, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)
                    : SDL_CreateRGBSurface(0, width, height, depth, 0, 0, 0, 0);
    if (surface == nullptr) return nullptr;
    std::mt19937 rng(seed);
    uint32_t key = SDL_MapRGBA(surface->format, 255, 0, 255, 255);
    SDL_LockSurface(surface);
    int bytes = surface->format->BytesPerPixel;
    for (int y = 0; y < height; y++) {
        uint8_t* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < width; x++) {
            uint32_t value = rng();
            switch (rng() % 4) {
                case 0:
                    value = key;
                    break;
                case 1:
                    value &= 0x00FFFFFFu;
                    break;  // alpha byte 0
                default:
                    break;
            }
            for (int b = 0; b < bytes; b++) row[x * bytes + b] = uint8_t(value >> (8 * b));
        }
    }
    SDL_UnlockSurface(surface);
    return surface;
}

TEST(MaskBuild, EveryFrameBitFollowsThePixelRuleOnEveryPixelSize) {
    // Frame widths below, at and across word boundaries; an image whose right and bottom strips fit no frame.
    const struct {
        int depth, width, height, frameWidth, frameHeight;
    } cases[] = {
        {32, 100, 70, 40, 35}, {32, 96, 96, 32, 32}, {32, 64, 8, 7, 8},   {32, 1, 1, 1, 1},
        {24, 100, 70, 40, 35}, {16, 66, 33, 33, 11}, {8, 40, 40, 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << "-bit " << c.width << "x" << c.height << " in "
                                        << c.frameWidth << "x" << c.frameHeight << " frames");
        SDL_Surface* surface = RandomSurface(c.width, c.height, c.depth, uint32_t(c.width * 131 + c.depth));
        ASSERT_NE(surface, nullptr);
        C2D2_Bitmask** masks = C2D2_CreateFrameBitmasks(c.frameWidth, c.frameHeight, c.width, c.height);
        ASSERT_NE(masks, nullptr);
        C2D2_BuildFrameBitmasks(surface, c.frameWidth, c.frameHeight, c.width, c.height, masks);
        int across = c.width / c.frameWidth, down = c.height / c.frameHeight;
        int wrong = 0, solid = 0;
        SDL_LockSurface(surface);
        for (int f = 0; f < across * down; f++) {
            for (int y = 0; y < c.frameHeight; y++) {
                for (int x = 0; x < c.frameWidth; x++) {
                    int px = f % across * c.frameWidth + x, py = f / across * c.frameHeight + y;
                    bool expected = !C2D2_IsTransparentPixel(surface, px, py);
                    bool got = C2D2_GetBitmaskBit(masks[f], x, y);
                    if (got != expected && wrong++ == 0)
                        ADD_FAILURE() << "frame " << f << " pixel " << x << "," << y << ": expected "
                                      << expected << ", got " << got;
                    solid += got;
                }
            }
        }
        SDL_UnlockSurface(surface);
        EXPECT_EQ(wrong, 0);
        // Below 32 bits a pixel has no alpha byte, which the rule reads as 0: such surfaces are all
        // transparent.
        if (c.depth == 32 && c.width > 1) {
            EXPECT_GT(solid, 0) << "the fixture has solid pixels";
        }
        for (int f = 0; f < across * down; f++) C2D2_FreeBitmask(masks[f]);
        delete[] masks;
        SDL_FreeSurface(surface);
    }
}

// A 16 x 16 grid of 8-pixel cells: cell n has ink in columns n % 5 to n % 5 + n % 3, in one row.
tst::Image FontImage() {
    tst::Image image = tst::MakeImage(128, 128, 0x00000000);
    for (int code = 0; code < 256; code++) {
        if (code % 7 == 0) continue;  // some cells stay empty
        int left = code % 16 * 8, top = code / 16 * 8;
        for (int x = code % 5; x <= code % 5 + code % 3; x++)
            tst::SetPixel(image, left + x, top + code % 8, 0xFFFFFFFF);
    }
    return image;
}

TEST(MaskBuild, FontOverASpritesetOfOtherFrameSizesMeasuresAsAFreshFont) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    tst::StdoutCapture capture;
    capture.Start();
    ASSERT_TRUE(C2D2_Init(200, 120, C2D2_SCREEN_WINDOW, C2D2_RENDERER_SOFTWARE, "test"));
    tst::TempDir dir;
    std::string shared = dir.Path() + "/shared.png", fresh = dir.Path() + "/fresh.png";
    ASSERT_TRUE(tst::WritePng(FontImage(), shared));
    ASSERT_TRUE(tst::WritePng(FontImage(), fresh));
    // The whole image as one frame first: the font then shares a slot whose masks are not its cells.
    unsigned whole = C2D2_CarregaSPriteset(shared.c_str(), 0, 0);
    unsigned overShared = C2D2_LoadFont(shared.c_str(), 8);
    unsigned own = C2D2_LoadFont(fresh.c_str(), 8);
    std::string log = capture.Stop();
    ASSERT_NE(whole, 0u) << log;
    ASSERT_NE(overShared, 0u) << log;
    ASSERT_NE(own, 0u) << log;
    EXPECT_EQ(c2d2.fonts[overShared - 1].glyphSpriteset, whole);
    const C2D2_Font& a = c2d2.fonts[overShared - 1];
    const C2D2_Font& b = c2d2.fonts[own - 1];
    for (int code = 0; code < 256; code++) {
        EXPECT_EQ(a.glyphLeft[code], b.glyphLeft[code]) << "left of code " << code;
        EXPECT_EQ(a.glyphAdvance[code], b.glyphAdvance[code]) << "advance of code " << code;
    }
    // Spot checks against the drawing: code 4 has ink in columns 4 and 5 (4 % 5 = 4, 4 % 3 = 1).
    EXPECT_EQ(b.glyphLeft[4], 4);
    EXPECT_EQ(b.glyphAdvance[4], 2 + 1) << "two inked columns and a spacing of 1 for sizes below 32";
    EXPECT_EQ(b.glyphLeft[7], 0) << "an empty cell";
    EXPECT_EQ(b.glyphAdvance[7], 8);
    capture.Start();
    C2D2_Shutdown();
    capture.Stop();
}

}  // namespace
