// Tests of spritesets on OpenGL: loading rules, texture surfaces, transparency, bitmasks and drawing.
#include <GL/gl.h>

#include <string>

#include "c2d2.h"
#include "core/c2d2_state.h"
#include "test_support.h"

namespace {

// Each test runs on its own OpenGL window of 256 x 192, opened before the body and shut down after
// it, with what both calls print kept out of the test output. A test builds an image in memory,
// Load writes it to a temporary folder and passes the file to the public loader, and the id that
// comes back is one-based. The checks therefore look into the library's state at spritesets[id -
// 1], or draw the sprite and read the frame back from OpenGL.
class GLSpritesets : public ::testing::Test {
  protected:
    void SetUp() override {
        tst::StdoutCapture capture;
        capture.Start();
        ASSERT_TRUE(C2D2_Init(256, 192, C2D2_SCREEN_WINDOW, C2D2_RENDERER_OPENGL, "test"));
        capture.Stop();
    }
    void TearDown() override {
        tst::StdoutCapture capture;
        capture.Start();
        C2D2_Shutdown();
        capture.Stop();
    }
    std::string Path(const std::string& name) { return dir.Path() + "/" + name; }
    // Writes an image fixture and loads it, capturing the log.
    unsigned Load(const tst::Image& image, const std::string& name, int fw, int fh,
                  std::string* log = nullptr) {
        std::string path = Path(name);
        // The ending picks the format: ".bmp" gives a BMP, anything else a PNG. The length is
        // tested first because size() - 4 is unsigned and would wrap for a shorter name, making
        // substr throw.
        bool written = name.size() > 4 && name.substr(name.size() - 4) == ".bmp" ? tst::WriteBmp(image, path)
                                                                                 : tst::WritePng(image, path);
        EXPECT_TRUE(written) << path;
        tst::StdoutCapture capture;
        capture.Start();
        // The id is returned unchecked, as 0 is the refusal that some tests expect; callers assert
        // on it themselves.
        unsigned id = C2D2_CarregaSPriteset(path.c_str(), fw, fh);
        std::string text = capture.Stop();
        if (log) *log = text;
        return id;
    }
    tst::TempDir dir;
};

// An image whose every pixel has its own color, so read-back can tell which texel landed where.
tst::Image Gradient(int w, int h) {
    // Odd factors do not repeat modulo 256 within 256 steps, so both axes stay distinct up to that
    // size. Pixel (50, 10) gets red 350 % 256 = 94 and green 90, with blue fixed at 128 and full
    // alpha.
    tst::Image image = tst::MakeImage(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            tst::SetPixel(image, x, y, uint32_t(x * 7 % 256) << 24 | uint32_t(y * 9 % 256) << 16 | 0x80FF);
    return image;
}

}  // namespace

TEST_F(GLSpritesets, SharingByFileNameAndUseCounts) {
    tst::Image image = tst::MakeImage(32, 32, 0x336699FF);
    unsigned id = Load(image, "a.png", 0, 0);
    ASSERT_NE(0u, id);
    std::string path = Path("a.png");
    // Asks for 16 x 16 frames on purpose: the name alone finds the slot, so the new frame size is
    // ignored and only the use count rises to 2.
    EXPECT_EQ(id, C2D2_CarregaSPriteset(path.c_str(), 16, 16)) << "same name, same slot";
    EXPECT_EQ(2u, c2d2.spritesets[id - 1].useCount);
    EXPECT_EQ(32, c2d2.spritesets[id - 1].frameWidth) << "the frame size of the first load stays";
    // The "/./" leads to the same file on disk, so a different id shows that the name's text is
    // compared and not the file.
    std::string other = dir.Path() + "/./a.png";
    unsigned second = C2D2_CarregaSPriteset(other.c_str(), 0, 0);
    EXPECT_NE(id, second) << "another spelling of the path is another slot";
    C2D2_FreeSpriteset(id);
    EXPECT_TRUE(C2D2_DrawSprite(id, 0, 0, 0)) << "one free of two keeps it drawable";
    C2D2_FreeSpriteset(id);
    EXPECT_FALSE(C2D2_DrawSprite(id, 0, 0, 0)) << "the second free releases it";
    EXPECT_EQ(nullptr, c2d2.spritesets[id - 1].image);
    EXPECT_EQ(nullptr, c2d2.spritesets[id - 1].masks);
    // The slot of "another spelling" is still in use here, so getting the old id back means the
    // search reuses the freed slot rather than going on to a fresh one.
    EXPECT_EQ(id, Load(image, "b.png", 0, 0)) << "a freed slot is taken again first";
    // No expectation follows, so these two calls only have to return normally for ids that name no
    // slot.
    C2D2_FreeSpriteset(0);
    C2D2_FreeSpriteset(1025);
}

TEST_F(GLSpritesets, RefusalsPrintTheirLinesAndLeaveTheSlotFree) {
    std::string log;
    tst::StdoutCapture capture;
    capture.Start();
    std::string missing = Path("missing.png");
    EXPECT_EQ(0u, C2D2_CarregaSPriteset(missing.c_str(), 0, 0));
    log = capture.Stop();
    // Only the start and the end of this line are compared; the reason between them is left open.
    std::string prefix =
        "A função C2D2_CarregaSPriteset falhou ao carregar o arquivo " + missing + ". Erro: ";
    EXPECT_EQ(0u, log.find(prefix)) << log;
    EXPECT_EQ(".\n", log.substr(log.size() - 2));

    // Neither side divides: 100 % 32 is 4 and 70 % 32 is 6. One side that divides would be enough
    // to load, as wide.png shows below.
    EXPECT_EQ(0u, Load(tst::MakeImage(100, 70, 0xFFFFFFFF), "odd.png", 32, 32, &log));
    // The comparison is exact, and the line break stands before the full stop here, unlike in the
    // message for a failed load.
    EXPECT_EQ("A imagem " + Path("odd.png") + " não pode ser usada como fonte de sprites de tamanho 32x32\n.",
              log);
    // A frame larger than the image on one axis leaves no frame at all, though the other axis divides.
    const struct {
        const char* name;
        int w, h, fw, fh;
    } tooLarge[] = {{"narrow.png", 32, 16, 64, 16}, {"short.png", 32, 16, 16, 32}};
    // For narrow.png 32 / 64 gives 0 frames across although 16 / 16 gives 1 down; short.png has 2
    // across and 16 / 32 = 0 down.
    for (const auto& t : tooLarge) {
        EXPECT_EQ(0u, Load(tst::MakeImage(t.w, t.h, 0xFFFFFFFF), t.name, t.fw, t.fh, &log)) << t.name;
        EXPECT_EQ("A imagem " + Path(t.name) + " não pode ser usada como fonte de sprites de tamanho " +
                      std::to_string(t.fw) + "x" + std::to_string(t.fh) + "\n.",
                  log);
    }
    unsigned wide = Load(tst::MakeImage(100, 64, 0xFFFFFFFF), "wide.png", 32, 32, &log);
    ASSERT_NE(0u, wide) << "one dimension dividing is enough: " << log;
    // 100 / 32 is rounded down to 3, so the last 4 pixel columns belong to no frame.
    EXPECT_EQ(3, c2d2.spritesets[wide - 1].framesAcross);
    EXPECT_EQ(2, c2d2.spritesets[wide - 1].framesDown);

    // The limit is overwritten in the library's state, which makes the refusal independent of the
    // graphics driver. The image is one pixel too wide for it.
    c2d2.maxTextureSize = 1024;
    EXPECT_EQ(0u, Load(tst::MakeImage(1025, 10, 0xFFFFFFFF), "long.png", 0, 0, &log));
    EXPECT_EQ("A imagem excede o limite de 1024x1024 para uma textura OpenGL no sistema.\n", log);
    // Half the side of the next image, so that load would be refused if the limit were applied to
    // it.
    c2d2.maxTextureSize = 512;
    EXPECT_NE(0u, Load(tst::MakeImage(1024, 1024, 0xFFFFFFFF), "big.png", 0, 0, &log))
        << "a 4-byte power-of-two square is used as it is, whatever the limit: " << log;

    std::string longName(2048, 'x');
    EXPECT_EQ(0u, C2D2_CarregaSPriteset(longName.c_str(), 0, 0)) << "a name that does not fit is refused";
    // Runs after all the refusals above: a slot without an image must have no name either, or a
    // later load of that name could match a slot that holds nothing.
    for (const C2D2_Spriteset& slot : c2d2.spritesets)
        if (slot.image == nullptr) {
            EXPECT_EQ('\0', slot.fileName[0]);
        }
}

// The side of the square is the smallest power of two that covers the image's longer side: 800 x
// 640 gives 1024, 40 x 10 gives 64, 3 x 3 gives 4, and 32 x 32 stays as it is.
TEST_F(GLSpritesets, TextureSurfacesArePowerOfTwoSquares) {
    struct Case {
        int w, h, fw, fh;
        const char* name;
        int texture;
        int across, down;
    };
    // In the two "zero" cases a frame size of 0 on either axis makes the whole image one frame,
    // even where the other size is 32 and does not fit the height of 10.
    const Case cases[] = {
        {800, 640, 0, 0, "bg.png", 1024, 1, 1}, {64, 32, 32, 32, "two.png", 64, 2, 1},
        {32, 32, 0, 0, "raw.png", 32, 1, 1},    {3, 3, 0, 0, "tiny.png", 4, 1, 1},
        {256, 256, 0, 0, "rgb.bmp", 256, 1, 1}, {40, 10, 0, 32, "zero.png", 64, 1, 1},
        {40, 10, 32, 0, "zero2.png", 64, 1, 1},
    };
    for (const Case& c : cases) {
        unsigned id = Load(tst::MakeImage(c.w, c.h, 0x102030FF), c.name, c.fw, c.fh);
        ASSERT_NE(0u, id) << c.name;
        const C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
        EXPECT_EQ(c.texture, slot.textureWidth) << c.name;
        EXPECT_EQ(c.texture, slot.textureHeight) << c.name;
        EXPECT_EQ(c.w, slot.imageWidth) << c.name;
        EXPECT_EQ(c.across, slot.framesAcross) << c.name;
        EXPECT_EQ(c.down, slot.framesDown) << c.name;
        EXPECT_EQ(4, slot.image->format->BytesPerPixel) << c.name;
        // Red sits in the lowest byte of the 32-bit pixel, the layout the pixel values in the
        // tests below rely on.
        EXPECT_EQ(0x000000FFu, slot.image->format->Rmask) << c.name;
        // Outside the loaded image the texture surface is transparent black.
        if (c.texture > c.w) {
            SDL_LockSurface(slot.image);
            // The last pixel of the top row, for example 1023 on a 1024 surface holding an
            // 800-pixel image. Being in row 0, its index needs no row pitch.
            uint32_t outside = static_cast<uint32_t*>(slot.image->pixels)[c.texture - 1];
            SDL_UnlockSurface(slot.image);
            EXPECT_EQ(0u, outside) << c.name;
        }
    }
}

TEST_F(GLSpritesets, TransparencyRuleAndBitLayout) {
    // Row 0 holds the cases; a 40-pixel width gives two words per row.
    tst::Image image = tst::MakeImage(40, 2, 0x00000000);
    tst::SetPixel(image, 0, 0, 0xFF00FFFF);   // opaque magenta: transparent
    tst::SetPixel(image, 1, 0, 0xFF00FF80);   // magenta at another alpha: solid
    tst::SetPixel(image, 2, 0, 0x12345601);   // alpha 1: solid
    tst::SetPixel(image, 3, 0, 0xFFFFFF00);   // alpha 0: transparent
    tst::SetPixel(image, 32, 0, 0x000000FF);  // pixel 32: top bit of the second word
    tst::SetPixel(image, 39, 1, 0xFFFFFFFF);
    unsigned id = Load(image, "keys.png", 0, 0);
    ASSERT_NE(0u, id);
    const C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
    const C2D2_Bitmask* mask = slot.masks[0];
    // 40 pixels at 32 to a word round up to 2 words, so bits[0] and bits[1] are row 0 and bits[2]
    // and bits[3] are row 1.
    EXPECT_EQ(2, mask->wordsPerRow);
    // The leftmost pixel is the highest bit: pixels 0 to 3 read 0, 1, 1, 0, which is 6 in the top
    // four bits.
    EXPECT_EQ(0x60000000u, mask->bits[0]) << "pixels 1 and 2 solid";
    // Only pixels 32 to 39 exist in this word, so the lower 24 bits lie past the image's width and
    // are masked out of the check.
    EXPECT_EQ(0x80000000u, mask->bits[1] & 0xFF000000u) << "pixel 32 is the top bit of word 2";
    EXPECT_EQ(0u, mask->bits[2]);
    // Pixel 39 is the eighth of its word, so it lands in bit 31 - 7 = 24.
    EXPECT_EQ(0x01000000u, mask->bits[3] & 0xFF000000u) << "pixel 39 of row 1";
    SDL_LockSurface(slot.image);
    const uint32_t* pixels = static_cast<const uint32_t*>(slot.image->pixels);
    EXPECT_EQ(0u, pixels[0]) << "opaque magenta becomes transparent black";
    // The fixture's colors are written as RRGGBBAA and the surface holds red lowest, so 0xFF00FF80
    // reads back as 0x80FF00FF.
    EXPECT_EQ(0x80FF00FFu, pixels[1]) << "other magenta keeps its value";
    SDL_UnlockSurface(slot.image);
}

TEST_F(GLSpritesets, A32BitBmpInAnotherByteOrderKeepsItsColors) {
    tst::Image image = tst::MakeImage(32, 32, 0x00000000);
    // Red, green and blue all differ in this color, so any swap of channels shows up in the
    // read-back.
    for (int x = 0; x < 16; x++)
        for (int y = 0; y < 32; y++) tst::SetPixel(image, x, y, 0xC0408AFF);
    unsigned id = Load(image, "order.bmp", 0, 0);
    ASSERT_NE(0u, id);
    const C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
    // The image is exactly one word wide, so its 16 solid pixels fill the upper half of the word.
    EXPECT_EQ(0xFFFF0000u, slot.masks[0]->bits[0]) << "left half solid, right half transparent";
    C2D2_ClearScreen();
    // Drawn at (10, 10), so screen pixel (15, 20) is image pixel (5, 10) in the solid half and
    // (35, 20) is column 25 in the transparent half.
    C2D2_DrawSprite(id, 0, 10, 10);
    tst::Image frame = tst::ReadFrame();
    EXPECT_TRUE(tst::PixelNear(frame, 15, 20, 0xC0408A, 2)) << "got " << std::hex << frame.Rgb(15, 20);
    EXPECT_TRUE(tst::PixelNear(frame, 35, 20, 0x000000, 2)) << "the transparent half shows the black clear";
}

TEST_F(GLSpritesets, FramePlacementAndTextureCoordinates) {
    // Three 20 x 16 frames side by side on a 64 x 64 texture; each frame is one color.
    tst::Image image = tst::MakeImage(60, 16);
    const uint32_t colors[3] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF};
    for (int f = 0; f < 3; f++)
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 20; x++) tst::SetPixel(image, f * 20 + x, y, colors[f]);
    unsigned id = Load(image, "frames.png", 20, 16);
    ASSERT_NE(0u, id);
    C2D2_ClearScreen();
    // Frame 1 is the green one and covers x 100 to 119 and y 50 to 65, with red and blue beside it
    // in the texture.
    EXPECT_TRUE(C2D2_DrawSprite(id, 1, 100, 50));
    EXPECT_FALSE(C2D2_DrawSprite(id, 3, 0, 0)) << "one past the last frame";
    EXPECT_FALSE(C2D2_DrawSprite(0, 0, 0, 0));
    EXPECT_FALSE(C2D2_DrawSprite(1025, 0, 0, 0));
    EXPECT_FALSE(C2D2_DrawSprite(id + 1, 0, 0, 0)) << "a free slot";
    tst::Image frame = tst::ReadFrame();
    // Stays one pixel inside the frame, so colors filtered at its border do not count.
    for (int y = 51; y < 65; y++)
        for (int x = 101; x < 119; x++)
            ASSERT_TRUE(tst::PixelNear(frame, x, y, 0x00FF00, 4)) << x << "," << y;
    // One pixel left of the frame, then the first one right of it and the first one below, each
    // with no tolerance: nothing may spill over.
    EXPECT_TRUE(tst::PixelNear(frame, 99, 58, 0x000000, 0));
    EXPECT_TRUE(tst::PixelNear(frame, 120, 58, 0x000000, 0));
    EXPECT_TRUE(tst::PixelNear(frame, 110, 66, 0x000000, 0));

    // Upright drawing of a detailed frame reproduces its texels one to one.
    unsigned gradient = Load(Gradient(100, 40), "gradient.png", 50, 40);
    ASSERT_NE(0u, gradient);
    C2D2_ClearScreen();
    // Frame 1 starts at image column 50, so screen pixel (31, 21) must show texel (51, 1).
    C2D2_DrawSprite(gradient, 1, 30, 20);
    frame = tst::ReadFrame();
    tst::Image expected = Gradient(100, 40);
    for (int y = 1; y < 39; y++)
        for (int x = 1; x < 49; x++)
            ASSERT_TRUE(tst::PixelNear(frame, 30 + x, 20 + y, expected.Rgb(50 + x, y) | 0, 3))
                << "texel (" << 50 + x << ", " << y << ") at " << 30 + x << "," << 20 + y;
}

TEST_F(GLSpritesets, EffectQuadCornerOrderTintAndAlpha) {
    // A 32 x 32 image in four colored quadrants.
    tst::Image image = tst::MakeImage(32, 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            tst::SetPixel(image, x, y,
                          y < 16 ? (x < 16 ? 0xFF0000FF : 0x00FF00FF) : (x < 16 ? 0x0000FFFF : 0xFFFFFFFF));
    unsigned id = Load(image, "quadrants.png", 0, 0);
    ASSERT_NE(0u, id);

    // Points 0..3 get the frame's top-left, top-right, bottom-right, bottom-left: turning the points by a
    // half turn draws the picture upside down.
    C2D2_ClearScreen();
    const int xs[4] = {132, 100, 100, 132};
    const int ys[4] = {132, 132, 100, 100};
    EXPECT_TRUE(C2D2_DrawSpriteEffect(id, 0, xs, ys, 255, 255, 255, 255));
    tst::Image frame = tst::ReadFrame();
    // Each sample lies 8 pixels in from a corner of the quad, the middle of a 16-pixel quadrant,
    // away from blended borders.
    EXPECT_TRUE(tst::PixelNear(frame, 124, 124, 0xFF0000, 4)) << "top-left texel at the bottom-right";
    EXPECT_TRUE(tst::PixelNear(frame, 108, 124, 0x00FF00, 4)) << "top-right texel at the bottom-left";
    EXPECT_TRUE(tst::PixelNear(frame, 108, 108, 0xFFFFFF, 4)) << "bottom-right texel at the top-left";
    EXPECT_TRUE(tst::PixelNear(frame, 124, 108, 0x0000FF, 4)) << "bottom-left texel at the top-right";

    // Tint multiplies each channel; alpha blends over what is there.
    C2D2_SetClearColor(0, 0, 200);
    C2D2_ClearScreen();
    const int ux[4] = {10, 42, 42, 10};
    const int uy[4] = {10, 10, 42, 42};
    C2D2_DrawSpriteEffect(id, 0, ux, uy, 128, 255, 255, 255);
    const int vx[4] = {60, 92, 92, 60};
    C2D2_DrawSpriteEffect(id, 0, vx, uy, 255, 255, 255, 128);
    frame = tst::ReadFrame();
    // The tint gives 255 * 128 / 255 = 128, or 0x80, in red and leaves the other channels alone,
    // so white turns into 0x80FFFF.
    EXPECT_TRUE(tst::PixelNear(frame, 18, 18, 0x800000, 3))
        << "red at r 128: got " << std::hex << frame.Rgb(18, 18);
    EXPECT_TRUE(tst::PixelNear(frame, 34, 34, 0x80FFFF, 3))
        << "white at r 128: got " << std::hex << frame.Rgb(34, 34);
    // Red keeps 128 / 255 of its 255, which is 0x80, and the background keeps the other 127 / 255
    // of its 200, about 100 or 0x64.
    EXPECT_TRUE(tst::PixelNear(frame, 68, 18, 0x800064, 3))
        << "red at alpha 128 over blue 200: got " << std::hex << frame.Rgb(68, 18);
    // The image was loaded whole, so frame 0 is its only frame.
    EXPECT_FALSE(C2D2_DrawSpriteEffect(id, 1, ux, uy, 255, 255, 255, 255));
}

// OpenGL keeps wrap and filter settings with each texture, and so does the state cache: a setting asked
// of one texture is made on it even when another texture was just given the same one.
TEST_F(GLSpritesets, TextureSettingsAreCachedPerTexture) {
    const unsigned a = Load(tst::MakeImage(16, 16, 0x336699FF), "a.png", 0, 0);
    const unsigned b = Load(tst::MakeImage(16, 16, 0x996633FF), "b.png", 0, 0);
    // The product is 0 as soon as either load was refused.
    ASSERT_NE(0u, a * b);
    C2D2_Spriteset& slotA = c2d2.spritesets[a - 1];
    C2D2_Spriteset& slotB = c2d2.spritesets[b - 1];
    // Asks OpenGL itself for the filter, so the answer does not depend on what the cache believes.
    // It binds the texture directly, past C2D2GL_BindTexture.
    auto filterOf = [](const C2D2_Spriteset& slot) {
        GLint mag = 0;
        glBindTexture(GL_TEXTURE_2D, slot.texture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        return mag;
    };
    // OpenGL applies a filter to the texture that is bound, so each setting follows a bind of the
    // same slot's texture.
    C2D2GL_BindTexture(slotA.texture);
    C2D2GL_SetFilter(slotA, GL_NEAREST, GL_NEAREST);
    C2D2GL_BindTexture(slotB.texture);
    C2D2GL_SetFilter(slotB, GL_NEAREST, GL_NEAREST);
    EXPECT_EQ(GL_NEAREST, filterOf(slotA));
    // Read after slotA, so the direct binds end on the texture last bound through
    // C2D2GL_BindTexture. Keep this order when adding checks.
    EXPECT_EQ(GL_NEAREST, filterOf(slotB)) << "the second texture got the setting too";
    C2D2_ClearScreen();
    EXPECT_TRUE(C2D2_DrawSprite(b, 0, 0, 0));
    EXPECT_EQ(GL_LINEAR, filterOf(slotB)) << "a draw sets the filter it needs, after a clear too";
    EXPECT_EQ(GL_NEAREST, filterOf(slotA)) << "the other texture keeps its own";
}
