// Tests of the software display backend under the dummy video driver, read back from the screen surface.
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "c2d2.h"
#include "core/c2d2_state.h"
#include "game_images.h"
#include "test_support.h"

namespace {

// Exercises the software backend through the C2D2 calls and checks three things: pixels read back
// from SDL's screen surface, the exact text printed, and fields of the global c2d2 state. A test
// normally starts the layer and shuts it down again, since a second start is refused while one is
// up. Helpers write fixture images to a temporary folder, paint a known background and capture
// output. The mask tests and one clear-colour test also run the OpenGL backend, in turn with this
// one, and therefore need an X display.
const char* const MODE_CHECK_LINES =
    "A Dazid2DLite vai verificar a disponibilidade do modo de vídeo requisitado.\n"
    "O sistema indica que o modo é suportado. Tenta iniciar.\n"
    "Modo de vídeo iniciado com sucesso!\n";
const char* const SHUTDOWN_LINES =
    "Apagando os spritesets e fontes do sistema.\n"
    "Encerrando a SDL.\n"
    "Encerrou a SDL.\n";

// Laid out as 0xRRGGBBAA, so this is magenta at full alpha; the colours given to PaintScreen and
// PixelNear are 0xRRGGBB.
const uint32_t MAGENTA = 0xFF00FFFF;

// Starts the software backend on the dummy driver, capturing the start-up log.
std::string StartSW(int width = 200, int height = 120, int renderer = C2D2_RENDERER_SOFTWARE,
                    int screenMode = C2D2_SCREEN_WINDOW) {
    // SDL reads this variable when its video subsystem starts, so it has to be set before
    // C2D2_Init. It stays set afterwards, which is why the OpenGL tests unset it first.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    tst::StdoutCapture capture;
    capture.Start();
    bool ok = C2D2_Init(width, height, screenMode, renderer, "test");
    // Standard output is restored before the expectation below, so a failure message from it
    // reaches the test log and not the captured text.
    std::string log = capture.Stop();
    EXPECT_TRUE(ok) << log;
    return log;
}

// Runs an action and returns what it printed.
template <typename Action>
std::string Printed(Action action) {
    // A failed EXPECT inside the action prints to standard output as well, so its message ends up
    // in the returned string; the failure itself still counts for the test.
    tst::StdoutCapture capture;
    capture.Start();
    action();
    return capture.Stop();
}

// Fills the whole screen with a color directly, so that a later clear or blit shows what it changed.
void PaintScreen(uint32_t rgb) {
    SDL_Surface* screen = SDL_GetVideoSurface();
    // SDL_FillRect respects the clip rectangle, so a clip set earlier would leave part of the old
    // picture standing. The clip is not put back afterwards.
    SDL_SetClipRect(screen, nullptr);
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF));
}

// Writes an image without an alpha channel as a 24-bit BMP file.
bool WriteRgbBmp(const tst::Image& image, const std::string& path) {
    // The masks put red in the lowest byte, which on a little-endian machine is the byte order of
    // the image data, so the loop can copy channels 0 to 2 without swapping. The alpha mask of 0
    // is what makes the file one without an alpha channel.
    SDL_Surface* surface =
        SDL_CreateRGBSurface(SDL_SWSURFACE, image.width, image.height, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    if (surface == nullptr) return false;
    SDL_LockSurface(surface);
    for (int y = 0; y < image.height; y++) {
        // Rows of three-byte pixels may be padded, so each row starts at a multiple of pitch and
        // not of width * 3.
        uint8_t* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < image.width; x++) {
            for (int c = 0; c < 3; c++) row[x * 3 + c] = image.At(x, y)[c];
        }
    }
    SDL_UnlockSurface(surface);
    bool ok = SDL_SaveBMP(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

// Writes an 8-bit paletted BMP: each pixel is the index of its color in the palette (0xRRGGBB entries).
bool WritePalettedBmp(int width, int height, const std::vector<uint32_t>& palette,
                      const std::vector<uint8_t>& indexes, const std::string& path) {
    // Eight bits per pixel with masks of 0 gives an indexed surface, whose pixels are palette
    // positions.
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 8, 0, 0, 0, 0);
    if (surface == nullptr) return false;
    std::vector<SDL_Color> colors;
    // The casts keep the low byte of each shift: 0xC800C8 splits into 0xC8, 0x00 and 0xC8.
    for (uint32_t rgb : palette) colors.push_back({Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb), 0});
    SDL_SetColors(surface, colors.data(), 0, int(colors.size()));
    SDL_LockSurface(surface);
    for (int y = 0; y < height; y++) {
        uint8_t* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        // The indexes lie row after row without padding, so the vector must hold at least width *
        // height entries, while the surface rows follow pitch.
        for (int x = 0; x < width; x++) row[x] = indexes[size_t(y) * width + x];
    }
    SDL_UnlockSurface(surface);
    bool ok = SDL_SaveBMP(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

// Fills a rectangle of a fixture image with one 0xRRGGBBAA color.
void FillRect(tst::Image& image, int x0, int y0, int width, int height, uint32_t rgba) {
    for (int y = y0; y < y0 + height; y++)
        for (int x = x0; x < x0 + width; x++) tst::SetPixel(image, x, y, rgba);
}

// A 64 x 32 RGBA sheet of two 32 x 32 frames. Frame 0 holds four 16 x 16 quarters: opaque red (top
// left), blue at alpha 128 (top right), green at alpha 0 (bottom left), opaque magenta (bottom right).
// Frame 1 is opaque yellow with one pixel of alpha 1 at its top-left corner.
tst::Image AlphaSheet() {
    tst::Image image = tst::MakeImage(64, 32, 0);
    FillRect(image, 0, 0, 16, 16, 0xFF0000FF);
    FillRect(image, 16, 0, 16, 16, 0x0000FF80);
    FillRect(image, 0, 16, 16, 16, 0x00FF0000);
    FillRect(image, 16, 16, 16, 16, MAGENTA);
    FillRect(image, 32, 0, 32, 32, 0xFFFF00FF);
    // Alpha 1 is the smallest value that is not fully transparent: next to nothing when blended,
    // yet solid in the mask. This one pixel tells the drawing rule and the mask rule apart.
    tst::SetPixel(image, 32, 0, 0xFFFF0001);
    return image;
}

// How many pixels of a frame are not black.
int LitPixels(const tst::Image& frame) {
    int lit = 0;
    // Four bytes make a pixel and alpha is left out, so opaque black counts as unlit. A result of
    // 0 proves that nothing was drawn only when the screen was painted black first and the sprite
    // has no black in it.
    for (size_t i = 0; i < frame.rgba.size(); i += 4)
        lit += (frame.rgba[i] | frame.rgba[i + 1] | frame.rgba[i + 2]) != 0;
    return lit;
}

// The solid pixels of one frame's mask, row by row, read only inside the frame's width.
std::vector<bool> MaskBits(const C2D2_Bitmask* mask) {
    // Pixel (x, y) lands at index y * width + x. Leaving out the spare bits beyond the width lets
    // masks from two backends be compared as plain vectors.
    std::vector<bool> bits;
    for (int y = 0; y < mask->height; y++)
        for (int x = 0; x < mask->width; x++) bits.push_back(C2D2_GetBitmaskBit(mask, x, y));
    return bits;
}

}  // namespace

TEST(SWStart, RenderersOtherThanOpenGLStartThisBackendWithItsLines) {
    struct Case {
        int renderer;
        int screenMode;
        const char* modeLine;
    };
    const Case cases[] = {
        {0, C2D2_SCREEN_WINDOW, "A aplicação requisitou um modo de vídeo em janela.\n"},
        {2, 7,
         "A aplicação requisitou um modo de vídeo inválido. Por segurança, será utilizado um modo em "
         "janela.\n"},
        {-1, C2D2_SCREEN_FULL, "A aplicação requisitou um modo de vídeo em tela cheia.\n"},
    };
    tst::UseFakeClock(true);
    for (const Case& c : cases) {
        c2d2.sw.clearPixel = 0x123456;
        std::string log = StartSW(800, 640, c.renderer, c.screenMode);
        EXPECT_EQ(std::string("Iniciando o modo de vídeo: 800x640x32bpp\n") + c.modeLine + MODE_CHECK_LINES,
                  log)
            << "renderer " << c.renderer;
        ASSERT_TRUE(c2d2.started);
        SDL_Surface* screen = SDL_GetVideoSurface();
        ASSERT_NE(nullptr, screen);
        EXPECT_EQ(screen, c2d2.screen);
        EXPECT_EQ(0u, screen->flags & SDL_OPENGL) << "renderer " << c.renderer;
        // The game draws 800x640 whatever the window; full screen covers the whole screen.
        EXPECT_EQ(800, c2d2.sw.frame->w);
        EXPECT_EQ(640, c2d2.sw.frame->h);
        const bool full = c.screenMode == C2D2_SCREEN_FULL;
        EXPECT_EQ(full ? SDL_GetVideoInfo()->current_w : 800, screen->w) << "screen mode " << c.screenMode;
        EXPECT_EQ(full ? SDL_GetVideoInfo()->current_h : 640, screen->h) << "screen mode " << c.screenMode;
        EXPECT_EQ(32, screen->format->BitsPerPixel);
        EXPECT_EQ(0x123456u, c2d2.sw.clearPixel) << "the start-up leaves the clear color alone";

        // A loaded spriteset, twice, is released by the shutdown whatever its count.
        tst::TempDir dir;
        std::string path = dir.Path() + "/a.png";
        ASSERT_TRUE(tst::WritePng(tst::MakeImage(8, 8, 0xFFFFFFFF), path));
        unsigned id = C2D2_CarregaSPriteset(path.c_str(), 0, 0);
        EXPECT_EQ(id, C2D2_CarregaSPriteset(path.c_str(), 0, 0));

        std::string rest = Printed([] {
            EXPECT_FALSE(C2D2_Init(800, 640, 0, 0, "again")) << "a second start while up";
            EXPECT_FALSE(C2D2_Init(800, 640, 0, 1, "again")) << "nor OpenGL while this backend is up";
            C2D2_Shutdown();
            C2D2_Shutdown();
        });
        EXPECT_EQ(SHUTDOWN_LINES, rest) << "a second start and a second shutdown print nothing";
        EXPECT_FALSE(c2d2.started);
        EXPECT_TRUE(c2d2.closing);
        EXPECT_EQ(nullptr, c2d2.spritesets[id - 1].image);
        EXPECT_EQ(nullptr, c2d2.spritesets[id - 1].masks);
        EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_VIDEO));

        // The slots keep this backend after the shutdown; calling them then does no harm.
        EXPECT_EQ("", Printed([] {
                      C2D2_SetClearColor(1, 2, 3);
                      C2D2_ClearScreen();
                      C2D2_SetClip(0, 0, 10, 10);
                      C2D2_ResetClip();
                      C2D2_Sync(60);
                      EXPECT_FALSE(C2D2_DrawSprite(1, 0, 0, 0));
                  }));
        EXPECT_EQ(0x123456u, c2d2.sw.clearPixel);
    }
}

// Makes the start fail at two stages and then succeed. The first driver name does not exist, so
// SDL itself cannot start; in the second try the dummy driver comes up but the huge mode is
// refused, so the layer has to quit SDL's video again.
TEST(SWStart, FailuresAreReportedAndLeaveTheVideoSubsystemDown) {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    std::string log = Printed([] { EXPECT_FALSE(C2D2_Init(200, 100, 0, 0, "test")); });
    const std::string prefix = "A Dazid2D 2 não conseguiu iniciar a SDL. Mensagem do sistema: ";
    // A find result of 0 means the log begins with the prefix. What follows is SDL's own wording,
    // so it is not compared.
    EXPECT_EQ(0u, log.find(prefix)) << log;
    // If the first line break is also the last character, the log holds exactly one line.
    EXPECT_EQ(log.size() - 1, log.find('\n')) << "one line only: " << log;
    EXPECT_FALSE(c2d2.started);

    // A mode the driver rejects: the message ends without a line break.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    log = Printed([] { EXPECT_FALSE(C2D2_Init(100000, 100000, 0, 0, "test")); });
    EXPECT_EQ(std::string("Iniciando o modo de vídeo: 100000x100000x32bpp\n"
                          "A aplicação requisitou um modo de vídeo em janela.\n"
                          "A Dazid2DLite vai verificar a disponibilidade do modo de vídeo requisitado.\n"
                          "O modo de vídeo não é suportado pelo hardware. Encerrando."),
              log);
    EXPECT_FALSE(c2d2.started);
    EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_VIDEO)) << "the video subsystem is quit again";
    StartSW();
    EXPECT_TRUE(c2d2.started) << "and the layer can start after the failures";
    Printed([] { C2D2_Shutdown(); });
}

// Draws one picture from two files, a PNG with alpha and a BMP without, so that the magenta key
// can be seen both beside blending and on its own. Screen pixels, mask bits and collision results
// are then checked from the same two spritesets, because all three have to agree on what is
// transparent.
TEST(SWBlit, PerPixelAlphaBlendsAndTheKeyAndAlphaZeroStayOut) {
    StartSW();
    tst::TempDir dir;
    // The same picture with and without an alpha channel in the file: only opaque magenta is keyed there.
    std::string png = dir.Path() + "/sheet.png";
    std::string bmp = dir.Path() + "/sheet.bmp";
    tst::Image sheet = AlphaSheet();
    ASSERT_TRUE(tst::WritePng(sheet, png));
    ASSERT_TRUE(WriteRgbBmp(sheet, bmp));
    unsigned withAlpha = C2D2_CarregaSPriteset(png.c_str(), 32, 32);
    unsigned withoutAlpha = C2D2_CarregaSPriteset(bmp.c_str(), 32, 32);
    ASSERT_NE(0u, withAlpha);
    ASSERT_NE(0u, withoutAlpha);
    const C2D2_Spriteset& slot = c2d2.spritesets[withAlpha - 1];
    EXPECT_EQ(64, slot.image->w);
    EXPECT_EQ(32, slot.image->h);
    EXPECT_EQ(0xFF000000u, slot.image->format->Amask) << "kept in the display format with alpha";
    EXPECT_EQ(2, slot.framesAcross);
    EXPECT_EQ(1, slot.framesDown);

    const uint32_t GREY = 0x404040;
    // No pixel of the sheet has this colour, so an untouched pixel can be told from a drawn one.
    PaintScreen(GREY);
    EXPECT_TRUE(C2D2_DrawSprite(withAlpha, 0, 10, 20));
    EXPECT_TRUE(C2D2_DrawSprite(withAlpha, 1, 50, 20));
    EXPECT_TRUE(C2D2_DrawSprite(withoutAlpha, 0, 100, 20));
    tst::Image frame = tst::ReadFrame();
    struct Probe {
        const char* what;
        int x, y;
        uint32_t rgb;
        int tolerance;
    };
    // Each coordinate is the draw position plus an offset inside the 32 x 32 frame. For blue at
    // alpha 128 over grey 0x40, the blue channel is about (255 * 128 + 64 * 127) / 255 = 160, or
    // 0xA0, while red and green drop to about 64 * 127 / 255 = 32, or 0x20. The tolerance of 3
    // leaves room for the rounding of the blend.
    const Probe probes[] = {
        {"opaque red", 10 + 5, 20 + 5, 0xFF0000, 0},
        {"blue at alpha 128 over grey", 10 + 20, 20 + 5, 0x2020A0, 3},
        {"green at alpha 0", 10 + 5, 20 + 20, GREY, 0},
        {"opaque magenta", 10 + 20, 20 + 20, GREY, 0},
        {"left of the sprite", 9, 25, GREY, 0},
        {"frame 1 is the right half", 50 + 10, 20 + 10, 0xFFFF00, 0},
        {"alpha 1 is all but invisible", 50, 20, GREY, 1},
        {"below frame 1", 60, 52, GREY, 0},
        {"no alpha channel: red", 100 + 5, 20 + 5, 0xFF0000, 0},
        {"no alpha channel: blue drawn opaque", 100 + 20, 20 + 5, 0x0000FF, 0},
        {"no alpha channel: green drawn opaque", 100 + 5, 20 + 20, 0x00FF00, 0},
        {"no alpha channel: magenta keyed", 100 + 20, 20 + 20, GREY, 0},
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(tst::PixelNear(frame, p.x, p.y, p.rgb, p.tolerance))
            << p.what << ": got " << std::hex << frame.Rgb(p.x, p.y) << ", expected " << p.rgb;
    }

    // The masks come from the converted image: keyed and alpha-0 pixels are clear, any other alpha is solid.
    struct Bit {
        unsigned id;
        int frame, x, y;
        bool solid;
    };
    // Pixel (20, 5) has alpha 128 and pixel (0, 0) of frame 1 has alpha 1, and both must be solid.
    // The green at (5, 20) is clear in the PNG but solid in the BMP, which carries no alpha.
    const Bit bits[] = {
        {withAlpha, 0, 5, 5, true},       {withAlpha, 0, 20, 5, true},     {withAlpha, 0, 5, 20, false},
        {withAlpha, 0, 20, 20, false},    {withAlpha, 1, 0, 0, true},      {withoutAlpha, 0, 5, 20, true},
        {withoutAlpha, 0, 20, 20, false}, {withoutAlpha, 1, 31, 31, true},
    };
    for (const Bit& b : bits) {
        const C2D2_Bitmask* mask = c2d2.spritesets[b.id - 1].masks[b.frame];
        EXPECT_EQ(b.solid, C2D2_GetBitmaskBit(mask, b.x, b.y))
            << "spriteset " << b.id << " frame " << b.frame << " at " << b.x << "," << b.y;
    }

    // The collision tests read the same masks: a solid 32 x 32 frame laid over one quarter of frame 0.
    const struct {
        const char* quarter;
        int x, y;
        bool collide;
    } overlaps[] = {{"red", -24, -24, true},
                    {"blue at alpha 128", 24, -24, true},
                    {"green at alpha 0", -24, 24, false},
                    {"magenta", 24, 24, false}};
    // At -24 the second frame covers only columns or rows 0 to 7 of the first, and at 24 only 24
    // to 31. Each pair of offsets thus overlaps an 8 x 8 corner that lies in a single quarter, so
    // the result depends on that quarter alone.
    for (const auto& o : overlaps) {
        EXPECT_EQ(o.collide, C2D2_SpritesCollide(withAlpha, 0, 0, 0, withoutAlpha, 1, o.x, o.y)) << o.quarter;
    }
    C2D2_Shutdown();
}

// The draw call returns true in every case, because the spriteset is loaded, so its result cannot
// show whether a tile appeared. The test therefore looks at the screen, which must stay black for
// positions and frames out of range.
TEST(SWBlit, PositionsBeyondSixteenBitsAndFramesPastTheLastDrawNothing) {
    StartSW();
    tst::TempDir dir;
    std::string path = dir.Path() + "/tiles.png";
    // Two 16 x 16 frames side by side, red and green, so a frame row that wrapped back to 0 would show.
    tst::Image tiles = tst::MakeImage(32, 16, 0xFF0000FF);
    FillRect(tiles, 16, 0, 16, 16, 0x00FF00FF);
    ASSERT_TRUE(tst::WritePng(tiles, path));
    unsigned id = C2D2_CarregaSPriteset(path.c_str(), 16, 16);
    ASSERT_NE(0u, id);

    struct Case {
        const char* what;
        unsigned frame;
        int x, y;
        int seenX, seenY;  // a pixel that shows red when the frame lands there, or -1 when nothing may show
    };
    // The values are chosen so that arithmetic cut to 16 bits would bring a tile back into view:
    // 65636 would become 100, and 65528 would become -8, with half the tile showing. With two
    // frames across, frame 8192 is in row 4096, whose top edge 4096 * 16 = 65536 would become 0.
    // At (-8, -8) the tile covers pixels up to (7, 7), the last one that can be seen.
    const Case cases[] = {
        {"on the screen", 0, 100, 50, 100, 50},
        {"partly off the top-left corner", 0, -8, -8, 7, 7},
        {"x one turn of 16 bits to the right", 0, 65536 + 100, 50, -1, -1},
        {"y one turn of 16 bits down", 0, 100, 65536 + 50, -1, -1},
        {"x one turn to the left", 0, -65536 + 100, 50, -1, -1},
        {"x that would wrap to just off the left edge", 0, 65536 - 8, 50, -1, -1},
        {"the largest int", 0, INT_MAX, 50, -1, -1},
        {"the smallest int", 0, 100, INT_MIN, -1, -1},
        {"the frame after the last", 2, 100, 50, -1, -1},
        {"a frame whose row would wrap to row 0", 2 * 4096, 100, 50, -1, -1},
    };
    for (const Case& c : cases) {
        // Painted again for each case, so a tile left by the case before cannot be counted.
        PaintScreen(0x000000);
        EXPECT_TRUE(C2D2_DrawSprite(id, c.frame, c.x, c.y)) << c.what;
        tst::Image frame = tst::ReadFrame();
        if (c.seenX < 0) {
            EXPECT_EQ(0, LitPixels(frame)) << c.what << ": nothing may be drawn";
        } else {
            EXPECT_TRUE(tst::PixelNear(frame, c.seenX, c.seenY, 0xFF0000, 0)) << c.what;
        }
    }
    C2D2_Shutdown();
}

// Changes the clear colour between steps so that each clear can be told from the one before. Blue
// fills the whole screen first, and the area outside the clip must keep it through a red clear, a
// white sprite, a sync and a green clear, until the clip is reset.
TEST(SWClip, LimitsBlitsAndClearsAndDrawsNothingItself) {
    StartSW(200, 120);
    tst::TempDir dir;
    std::string path = dir.Path() + "/big.png";
    ASSERT_TRUE(tst::WritePng(tst::MakeImage(200, 120, 0xFFFFFFFF), path));
    unsigned white = C2D2_CarregaSPriteset(path.c_str(), 0, 0);
    ASSERT_NE(0u, white);

    // 200 is 0xC8, the channel value the probes below look for.
    C2D2_SetClearColor(0, 0, 200);
    C2D2_ClearScreen();
    // The arguments are a position and a size, so this clip spans columns 50 to 149 and rows 40 to
    // 99. The probes sit on the pixels directly on either side of these edges.
    C2D2_SetClip(50, 40, 100, 60);
    tst::Image frame = tst::ReadFrame();
    EXPECT_TRUE(tst::PixelNear(frame, 60, 50, 0x0000C8, 0)) << "setting a clip paints nothing";

    C2D2_SetClearColor(200, 0, 0);
    C2D2_ClearScreen();
    frame = tst::ReadFrame();
    const struct {
        const char* what;
        int x, y;
        uint32_t rgb;
    } afterClear[] = {
        {"top-left pixel of the clip", 50, 40, 0xC80000},
        {"bottom-right pixel", 149, 99, 0xC80000},
        {"left of the clip", 49, 40, 0x0000C8},
        {"right of the clip", 150, 99, 0x0000C8},
        {"above the clip", 50, 39, 0x0000C8},
        {"below the clip", 149, 100, 0x0000C8},
    };
    for (const auto& p : afterClear) EXPECT_TRUE(tst::PixelNear(frame, p.x, p.y, p.rgb, 0)) << p.what;

    EXPECT_TRUE(C2D2_DrawSprite(white, 0, 0, 0));
    frame = tst::ReadFrame();
    EXPECT_TRUE(tst::PixelNear(frame, 50, 40, 0xFFFFFF, 0)) << "the blit reaches the clip";
    EXPECT_TRUE(tst::PixelNear(frame, 149, 99, 0xFFFFFF, 0));
    EXPECT_TRUE(tst::PixelNear(frame, 49, 40, 0x0000C8, 0)) << "and is cut at its edges";
    EXPECT_TRUE(tst::PixelNear(frame, 150, 100, 0x0000C8, 0));

    // The clip lasts across frames; after a reset the whole screen clears again.
    tst::UseFakeClock(true);
    // With the fake clock on, waiting out the frame's time costs no real time.
    C2D2_Sync(60);
    C2D2_SetClearColor(0, 200, 0);
    C2D2_ClearScreen();
    frame = tst::ReadFrame();
    EXPECT_TRUE(tst::PixelNear(frame, 100, 70, 0x00C800, 0));
    EXPECT_TRUE(tst::PixelNear(frame, 10, 10, 0x0000C8, 0)) << "still clipped after a sync";
    C2D2_ResetClip();
    C2D2_ClearScreen();
    frame = tst::ReadFrame();
    EXPECT_TRUE(tst::PixelNear(frame, 10, 10, 0x00C800, 0));
    EXPECT_TRUE(tst::PixelNear(frame, 199, 119, 0x00C800, 0));

    // Rectangles that do not fit the 16-bit fields, or have a negative size, are cut to the screen
    // and never wrap onto it.
    struct Case {
        const char* what;
        int x, y, width, height;
        int insideX, insideY;    // a pixel that the white sprite must reach, or -1 for none
        int outsideX, outsideY;  // a pixel that it must not reach
    };
    // On the 200 x 120 screen, a clip from -20 with width 60 ends at column 39, and one from -30
    // with height 50 ends at row 19, so (39, 19) is the last pixel inside and (40, 20) is outside.
    // A width of 65556 must reach the right edge at 199, where a 16-bit field would hold only 20.
    // An x of 65546 would become 10 in such a field and put the clip back on the screen.
    const Case cases[] = {
        {"partly off the top-left", -20, -30, 60, 50, 39, 19, 40, 20},
        {"x one 16-bit turn to the right", 65536 + 10, 10, 50, 50, -1, -1, 20, 20},
        {"y one 16-bit turn up", 10, -65536 + 10, 50, 50, -1, -1, 20, 20},
        {"a width beyond 16 bits", 10, 10, 65536 + 20, 20, 199, 20, 20, 40},
        {"negative width", 100, 10, -20, 50, -1, -1, 90, 20},
        {"negative height", 10, 100, 50, -20, -1, -1, 20, 90},
        {"empty", 30, 30, 0, 0, -1, -1, 30, 30},
    };
    for (const Case& c : cases) {
        C2D2_ResetClip();
        PaintScreen(0x000000);
        C2D2_SetClip(c.x, c.y, c.width, c.height);
        C2D2_DrawSprite(white, 0, 0, 0);
        frame = tst::ReadFrame();
        if (c.insideX >= 0) {
            EXPECT_TRUE(tst::PixelNear(frame, c.insideX, c.insideY, 0xFFFFFF, 0)) << c.what;
        } else {
            EXPECT_EQ(0, LitPixels(frame)) << c.what << ": nothing may be drawn";
        }
        // For a negative size this point lies where a rectangle running backwards would be: x 100
        // with width -20 would cover columns 80 to 99, and the probe is at column 90.
        EXPECT_TRUE(tst::PixelNear(frame, c.outsideX, c.outsideY, 0x000000, 0)) << c.what;
    }
    C2D2_Shutdown();
}

TEST(SWClearColor, BlackUntilSetThenMappedOnce) {
    c2d2.sw.clearPixel = 0;  // as at program start, should another test have run in this process
    StartSW();
    PaintScreen(0x808080);
    C2D2_ClearScreen();
    EXPECT_TRUE(tst::PixelNear(tst::ReadFrame(), 100, 60, 0x000000, 0)) << "black before any color is set";
    C2D2_SetClearColor(10, 20, 30);
    EXPECT_EQ(SDL_MapRGB(c2d2.screen->format, 10, 20, 30), c2d2.sw.clearPixel);
    C2D2_ClearScreen();
    tst::Image frame = tst::ReadFrame();
    EXPECT_TRUE(tst::PixelNear(frame, 0, 0, 0x0A141E, 0));
    EXPECT_TRUE(tst::PixelNear(frame, 199, 119, 0x0A141E, 0));
    C2D2_Shutdown();
}

TEST(SWClearColor, StillBlackAfterAnOpenGLRunThatSetItsOwn) {
    c2d2.sw.clearPixel = 0;  // as at program start
    ASSERT_NE(nullptr, getenv("DISPLAY")) << "the OpenGL part needs an X server (run under xvfb-run)";
    unsetenv("SDL_VIDEODRIVER");
    std::string glLog = Printed([] { EXPECT_TRUE(C2D2_Init(200, 100, 0, C2D2_RENDERER_OPENGL, "gl")); });
    ASSERT_TRUE(c2d2.started) << glLog;
    EXPECT_EQ("", Printed([] { EXPECT_FALSE(C2D2_Init(200, 100, 0, 0, "sw")); }))
        << "this backend does not start while OpenGL is up";
    C2D2_SetClearColor(250, 120, 60);
    C2D2_ClearScreen();
    Printed([] { C2D2_Shutdown(); });

    StartSW();
    PaintScreen(0x808080);
    C2D2_ClearScreen();
    EXPECT_TRUE(tst::PixelNear(tst::ReadFrame(), 100, 60, 0x000000, 0))
        << "the OpenGL clear color does not reach this backend";
    C2D2_Shutdown();
}

// The table of cases keeps reusing the first slot: a loaded image is freed before the next case
// and a refused one takes no slot, so every success must return id 1. The later parts cover
// unreadable files, names that are too long and loads of the same file twice.
TEST(SWLoader, RefusalsMessagesAndFrameGrids) {
    StartSW();
    tst::TempDir dir;
    // The pictures are opaque white, so every mask bit must be solid, down to the last pixel of
    // the last frame.
    auto write = [&](const std::string& name, int width, int height) {
        std::string path = dir.Path() + "/" + name;
        EXPECT_TRUE(tst::WritePng(tst::MakeImage(width, height, 0xFFFFFFFF), path));
        return path;
    };
    const std::string multiple = "A altura e largura da imagem deve ser múltiplos do tamanho do sprite.\n";
    struct Case {
        const char* what;
        int width, height;            // of the image
        int frameWidth, frameHeight;  // asked for
        bool loads;
        int framesAcross, framesDown;  // when loaded
    };
    // A frame size of zero or less in either direction makes the whole image one frame, so 20 x -1
    // gives a single frame although 20 divides 100. Otherwise both sides must divide evenly: 100
    // by 32 leaves 4 and 70 by 32 leaves 6, and both are refused.
    const Case cases[] = {
        {"96 x 64 in 32 x 32 frames", 96, 64, 32, 32, true, 3, 2},
        {"100 x 64: width not a multiple", 100, 64, 32, 32, false, 0, 0},
        {"96 x 70: height not a multiple", 96, 70, 32, 32, false, 0, 0},
        {"frame size 0 x 0", 100, 60, 0, 0, true, 1, 1},
        {"frame size 0 x 32", 100, 60, 0, 32, true, 1, 1},
        {"frame size 32 x 0", 100, 60, 32, 0, true, 1, 1},
        {"negative frame sizes", 100, 60, -5, -7, true, 1, 1},
        {"one negative frame size", 100, 60, 20, -1, true, 1, 1},
        {"a side that is no power of two, kept unpadded", 300, 20, 100, 20, true, 3, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path = write("img" + std::to_string(n++) + ".png", c.width, c.height);
        unsigned id = 0;
        std::string log =
            Printed([&] { id = C2D2_CarregaSPriteset(path.c_str(), c.frameWidth, c.frameHeight); });
        if (!c.loads) {
            EXPECT_EQ(0u, id) << c.what;
            EXPECT_EQ("Erro ao carregar a imagem " + path + ". " + multiple, log) << c.what;
            EXPECT_EQ(nullptr, c2d2.spritesets[0].image) << c.what << ": the slot stays free";
            EXPECT_EQ('\0', c2d2.spritesets[0].fileName[0]) << c.what;
            continue;
        }
        ASSERT_EQ(1u, id) << c.what << ": " << log;
        EXPECT_EQ("", log) << c.what;
        const C2D2_Spriteset& slot = c2d2.spritesets[0];
        EXPECT_EQ(c.framesAcross, slot.framesAcross) << c.what;
        EXPECT_EQ(c.framesDown, slot.framesDown) << c.what;
        EXPECT_EQ(c.width / c.framesAcross, slot.frameWidth) << c.what;
        EXPECT_EQ(c.height / c.framesDown, slot.frameHeight) << c.what;
        EXPECT_EQ(c.width, slot.image->w) << c.what;
        EXPECT_EQ(c.height, slot.image->h) << c.what;
        EXPECT_EQ(path, slot.fileName) << c.what;
        ASSERT_NE(nullptr, slot.masks) << c.what;
        // There is one mask per frame, so 3 x 2 frames end at masks[5]. Its bottom-right bit
        // stands for the image's last pixel, which shows that the grid was cut through to the end.
        const C2D2_Bitmask* last = slot.masks[c.framesAcross * c.framesDown - 1];
        EXPECT_EQ(slot.frameWidth, last->width) << c.what;
        EXPECT_TRUE(C2D2_GetBitmaskBit(last, slot.frameWidth - 1, slot.frameHeight - 1)) << c.what;
        // The image was loaded once, so one free releases it. The slot variable refers to the
        // global table and not to the image, which is why it can still be read afterwards.
        C2D2_FreeSpriteset(id);
        EXPECT_EQ(nullptr, slot.image) << c.what;
        EXPECT_EQ(nullptr, slot.masks) << c.what;
    }

    // A file that cannot be read names itself and SDL's reason.
    std::string missing = dir.Path() + "/missing.png";
    // Starts at 1 so that the 0 of a refused load cannot be confused with the initial value.
    unsigned id = 1;
    std::string log = Printed([&] { id = C2D2_CarregaSPriteset(missing.c_str(), 0, 0); });
    EXPECT_EQ(0u, id);
    const std::string head =
        "A função C2D2_CarregaSPriteset falhou ao carregar o arquivo " + missing + ". Erro: ";
    EXPECT_EQ(0u, log.find(head)) << log;
    // The 2 stands for the closing full stop and line break, so a log longer than that has some
    // error text in between.
    EXPECT_GT(log.size(), head.size() + 2) << "SDL's error text follows: " << log;
    EXPECT_EQ(".\n", log.substr(log.size() - 2)) << log;
    EXPECT_EQ(nullptr, c2d2.spritesets[0].image);

    // A name too long for the slot is not loaded.
    std::string longName = dir.Path() + "/" + std::string(C2D2_FILENAME_SIZE, 'x') + ".png";
    // The run of x characters alone is C2D2_FILENAME_SIZE long, so the path cannot fit, whatever
    // the length of the temporary folder's name.
    EXPECT_EQ(0u, C2D2_CarregaSPriteset(longName.c_str(), 0, 0));

    // The same file twice shares a slot, even with another frame size; the first free only counts down.
    std::string shared = write("shared.png", 64, 32);
    unsigned first = C2D2_CarregaSPriteset(shared.c_str(), 32, 32);
    unsigned second = C2D2_CarregaSPriteset(shared.c_str(), 16, 16);
    ASSERT_NE(0u, first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(2u, c2d2.spritesets[first - 1].useCount);
    EXPECT_EQ(32, c2d2.spritesets[first - 1].frameWidth) << "the first load's frame size stays";
    // Each successful load needs a free of its own: the count goes from 2 to 1 here, and the image
    // stays until the second call.
    C2D2_FreeSpriteset(first);
    EXPECT_TRUE(C2D2_DrawSprite(first, 1, 0, 0)) << "still loaded after one free";
    C2D2_FreeSpriteset(first);
    EXPECT_FALSE(C2D2_DrawSprite(first, 1, 0, 0)) << "released by the second free";
    C2D2_Shutdown();
}

TEST(SWLoader, AFullTableRefusesSilently) {
    StartSW();
    tst::TempDir dir;
    std::string path = dir.Path() + "/dot.png";
    ASSERT_TRUE(tst::WritePng(tst::MakeImage(1, 1, 0xFFFFFFFF), path));
    // One file under 1025 spellings of its path: each spelling is a file name of its own.
    auto spelling = [&](int n) { return dir.Path() + std::string(size_t(n) + 1, '/') + "dot.png"; };
    // Spelling n puts n + 1 slashes before the file name. The system treats them as one separator,
    // while the loader takes each string for another file and gives it a slot. Slots are filled
    // from the lowest, so load n must return id n + 1.
    for (int n = 0; n < C2D2_MAX_SPRITESETS; n++) {
        ASSERT_EQ(unsigned(n + 1), C2D2_CarregaSPriteset(spelling(n).c_str(), 0, 0)) << spelling(n);
    }
    unsigned id = 1;
    std::string log =
        Printed([&] { id = C2D2_CarregaSPriteset(spelling(C2D2_MAX_SPRITESETS).c_str(), 0, 0); });
    EXPECT_EQ(0u, id);
    EXPECT_EQ("", log);
    // A slot in the middle of the table, so getting 500 back shows that the search finds a gap
    // anywhere. The spelling refused above loads now, so that refusal came from the full table and
    // not from the length of the name.
    C2D2_FreeSpriteset(500);
    EXPECT_EQ(500u, C2D2_CarregaSPriteset(spelling(C2D2_MAX_SPRITESETS).c_str(), 0, 0))
        << "a freed slot is reused";
    C2D2_Shutdown();
}

TEST(SWDraw, BadIdsFreeSlotsAndTheEffectSlot) {
    StartSW();
    tst::TempDir dir;
    std::string path = dir.Path() + "/white.png";
    ASSERT_TRUE(tst::WritePng(tst::MakeImage(32, 32, 0xFFFFFFFF), path));
    unsigned id = C2D2_CarregaSPriteset(path.c_str(), 0, 0);
    ASSERT_EQ(1u, id);
    struct Case {
        unsigned id;
        std::string log;
    };
    // Valid ids run from 1 to 1024. An id outside that range is reported, while one inside it
    // whose slot is free makes the call return false without a word.
    const Case cases[] = {
        {1025, "Erro ao tentar desenhar o spriteset 1025. Este índice é inválido.\n"},
        {0, "Erro ao tentar desenhar o spriteset 0. Este índice é inválido.\n"},
        {2, ""},     // a free slot
        {1024, ""},  // the last slot, free
    };
    for (const Case& c : cases) {
        // Set to true first, so that false can only have come from the call.
        bool drawn = true;
        EXPECT_EQ(c.log, Printed([&] { drawn = C2D2_DrawSprite(c.id, 0, 0, 0); })) << "id " << c.id;
        EXPECT_FALSE(drawn) << "id " << c.id;
    }

    // The effect slot draws nothing and says so, even for a loaded spriteset at full color.
    PaintScreen(0x000000);
    // The corners of a square from (10, 10) to (60, 60), in the order top left, top right, bottom
    // right, bottom left. The probe at (30, 30) lies well inside it.
    const int xs[4] = {10, 60, 60, 10};
    const int ys[4] = {10, 10, 60, 60};
    bool drawn = true;
    EXPECT_EQ("", Printed([&] { drawn = C2D2_DrawSpriteEffect(id, 0, xs, ys, 255, 255, 255, 255); }));
    EXPECT_FALSE(drawn);
    EXPECT_TRUE(tst::PixelNear(tst::ReadFrame(), 30, 30, 0x000000, 0)) << "the effect slot drew something";
    C2D2_Shutdown();
}

// Builds a font with a single glyph whose measures can be worked out by hand. An image of 320
// pixels with 20-pixel cells has 16 cells each way, so code 65 sits in column 65 % 16 = 1 and row
// 65 / 16 = 4, with its corner at pixel (20, 80).
TEST(SWFont, TwentyPixelGlyphsOnA320Image) {
    StartSW();
    tst::TempDir dir;
    std::string path = dir.Path() + "/font20.png";
    // Code 65 (cell column 1, row 4) holds ink in its columns 3 to 10; every other cell is empty.
    tst::Image font = tst::MakeImage(320, 320, 0);
    // The ink starts 3 columns and 2 rows into the cell and is 8 wide and 16 high, so it fills
    // columns 3 to 10 and rows 2 to 17.
    FillRect(font, 20 + 3, 80 + 2, 8, 16, 0xFFFFFFFF);
    ASSERT_TRUE(tst::WritePng(font, path));
    unsigned fontId = 0;
    std::string log = Printed([&] { fontId = C2D2_LoadFont(path.c_str(), 20); });
    ASSERT_NE(0u, fontId) << log;
    EXPECT_EQ("", log);
    const C2D2_Font& slot = c2d2.fonts[fontId - 1];
    EXPECT_EQ(3, slot.glyphLeft[65]);
    EXPECT_EQ(11 + 1 - 3, slot.glyphAdvance[65]) << "first empty column 11 plus a spacing of 1";
    EXPECT_EQ(20, slot.glyphAdvance[66]) << "an empty cell";
    // This cell is empty like that of code 66, yet the space gets 10, half a cell, instead of the
    // full 20.
    EXPECT_EQ(10, slot.glyphAdvance[32]) << "the space";

    C2D2_ClearScreen();
    // The glyph is drawn from its glyphLeft on, so the three empty columns of its cell take no
    // room and the ink begins exactly at x 100.
    EXPECT_TRUE(C2D2_DrawText(fontId, 100, 50, "A A", C2D2_ALIGN_LEFT));
    tst::Image frame = tst::ReadFrame();
    // Ink at 100..107, then the advance of 9 and the space's 10 put the second glyph at 119..126.
    const struct {
        int x;
        bool ink;
    } columns[] = {{99, false},  {100, true}, {107, true}, {108, false},
                   {118, false}, {119, true}, {126, true}, {127, false}};
    // Text row 50 plus 5 is row 5 of the cell, inside the ink. Columns just outside and just
    // inside each glyph are probed, so an error of one pixel in the position or the advance shows.
    for (const auto& c : columns) {
        EXPECT_EQ(c.ink, tst::PixelNear(frame, c.x, 55, 0xFFFFFF, 0)) << "column " << c.x;
    }
    EXPECT_FALSE(tst::PixelNear(frame, 100, 51, 0xFFFFFF, 0)) << "the glyph's top row is row 2 of its cell";
    EXPECT_TRUE(tst::PixelNear(frame, 100, 52, 0xFFFFFF, 0));
    C2D2_Shutdown();
}

// An image with the frame size it is loaded with.
struct SheetFile {
    const char* name;
    int frameWidth, frameHeight;
};

// The masks of every frame of each image as one backend builds them; an empty entry for a refused load.
std::vector<std::vector<std::vector<bool>>> LoadAllMasks(const std::vector<SheetFile>& images,
                                                         const std::string& folder) {
    // Indexed by image, then by frame, then by bit.
    std::vector<std::vector<std::vector<bool>>> all;
    for (const SheetFile& image : images) {
        std::string path = folder + "/" + image.name;
        std::vector<std::vector<bool>> frames;
        std::string log;
        unsigned id = 0;
        log = Printed([&] { id = C2D2_CarregaSPriteset(path.c_str(), image.frameWidth, image.frameHeight); });
        EXPECT_NE(0u, id) << path << ": " << log;
        if (id != 0) {
            const C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
            // The masks are copied out as plain bits because the shutdown releases the originals
            // before the two backends are compared.
            for (int f = 0; f < slot.framesAcross * slot.framesDown; f++)
                frames.push_back(MaskBits(slot.masks[f]));
        }
        // Added even when the load was refused, so that entry i always belongs to images[i].
        all.push_back(frames);
    }
    return all;
}

// Loads the images with the OpenGL backend, then with this one, and compares every frame's mask bit by bit.
void ExpectSameMasksOnBothBackends(const std::vector<SheetFile>& images, const std::string& folder) {
    // An ASSERT here returns from this helper only; the test that called it goes on with its next
    // statement.
    ASSERT_NE(nullptr, getenv("DISPLAY")) << "the OpenGL part needs an X server (run under xvfb-run)";
    unsetenv("SDL_VIDEODRIVER");
    std::string log = Printed([] { C2D2_Init(800, 640, 0, C2D2_RENDERER_OPENGL, "gl"); });
    ASSERT_TRUE(c2d2.started) << log;
    auto glMasks = LoadAllMasks(images, folder);
    Printed([] { C2D2_Shutdown(); });
    StartSW(800, 640);
    auto swMasks = LoadAllMasks(images, folder);
    Printed([] { C2D2_Shutdown(); });

    // Counted over all images, so the comparison cannot pass merely because both backends gave
    // masks that are entirely solid or entirely clear.
    size_t solid = 0, clear = 0;
    for (size_t i = 0; i < images.size(); i++) {
        ASSERT_EQ(glMasks[i].size(), swMasks[i].size()) << images[i].name << ": frame counts differ";
        for (size_t f = 0; f < glMasks[i].size(); f++) {
            const std::vector<bool>& gl = glMasks[i][f];
            const std::vector<bool>& sw = swMasks[i][f];
            // The loop below uses one index for both vectors, so their lengths must agree first.
            ASSERT_EQ(gl.size(), sw.size()) << images[i].name << " frame " << f;
            size_t differing = 0, firstDiff = 0;
            for (size_t b = 0; b < gl.size(); b++) {
                // The count goes up only when the bits differ, and it is still 0 at the first
                // difference alone, so firstDiff keeps that index. In a frame 20 pixels wide,
                // index 43 means row 2, column 3.
                if (gl[b] != sw[b] && differing++ == 0) firstDiff = b;
                (gl[b] ? solid : clear)++;
            }
            EXPECT_EQ(0u, differing) << images[i].name << " frame " << f << ": " << differing
                                     << " bits differ, the first at index " << firstDiff;
        }
    }
    EXPECT_GT(solid, 0u) << "the images hold solid pixels";
    EXPECT_GT(clear, 0u) << "and transparent ones";
}

TEST(SWMasks, EveryGameImageGetsTheMasksOfTheOpenGLLoader) {
    // Only the name and the frame size are needed. The font image is loaded here as an ordinary
    // spriteset of 32 x 32 frames, and entries of 0 x 0 give one mask for the whole picture.
    std::vector<SheetFile> images;
    for (const tst::GameImage& image : tst::GAME_IMAGES)
        images.push_back({image.file, image.frameWidth, image.frameHeight});
    ExpectSameMasksOnBothBackends(images, std::string(CORVANE_SOURCE_DIR) + "/files");
}

// Compares the backends on four kinds of file: 32-bit with alpha, 24-bit without, and two paletted
// ones, with and without exact magenta. This checks that both loaders decide on transparency in
// the same way whatever the format stored in the file.
TEST(SWMasks, FixturesOfEveryPixelLayoutGetTheMasksOfTheOpenGLLoader) {
    tst::TempDir dir;
    ASSERT_TRUE(tst::WritePng(AlphaSheet(), dir.Path() + "/rgba.png"));
    ASSERT_TRUE(WriteRgbBmp(AlphaSheet(), dir.Path() + "/rgb.bmp"));
    // Paletted, 20-pixel frames (spare bits in every mask word): one with magenta in its palette, and one
    // whose nearest color to magenta is a purple that must stay solid.
    std::vector<uint8_t> indexes(40 * 20);
    // Fills the picture with 5 x 5 blocks in diagonal bands of three colours: the block's column
    // plus its row, modulo 3. Pixel (5, 0) is in block column 1 and row 0, so it gets palette
    // entry 1, the purple probed at the end.
    for (size_t i = 0; i < indexes.size(); i++) indexes[i] = uint8_t((i % 40 / 5 + i / 40 / 5) % 3);
    ASSERT_TRUE(WritePalettedBmp(40, 20, {0xFF0000, 0xFF00FF, 0x00FF00}, indexes, dir.Path() + "/pal.bmp"));
    ASSERT_TRUE(
        WritePalettedBmp(40, 20, {0xFF0000, 0xC800C8, 0x00FF00}, indexes, dir.Path() + "/purple.bmp"));
    std::vector<SheetFile> images = {
        {"rgba.png", 32, 32}, {"rgb.bmp", 32, 32}, {"pal.bmp", 20, 20}, {"purple.bmp", 20, 20}};
    ExpectSameMasksOnBothBackends(images, dir.Path());

    // The purple image is solid everywhere and drawn whole on this backend too.
    StartSW();
    std::string purple = dir.Path() + "/purple.bmp";
    unsigned id = C2D2_CarregaSPriteset(purple.c_str(), 20, 20);
    ASSERT_NE(0u, id);
    std::vector<bool> bits = MaskBits(c2d2.spritesets[id - 1].masks[0]);
    // The expected vector has the same length and is all true, so a single clear bit fails the
    // comparison.
    EXPECT_EQ(std::vector<bool>(bits.size(), true), bits);
    PaintScreen(0x000000);
    C2D2_DrawSprite(id, 0, 0, 0);
    EXPECT_TRUE(tst::PixelNear(tst::ReadFrame(), 5, 0, 0xC800C8, 0)) << "the purple is drawn, not keyed";
    C2D2_Shutdown();
}

// A truecolor PNG whose tRNS chunk names its transparent color keeps that color transparent, and
// opaque magenta too: both keys hold, as on OpenGL.
TEST(SWLoader, APngsOwnTransparentColorAndMagentaAreBothKeyed) {
    StartSW();
    tst::TempDir dir;
    const uint32_t KEY = 0x00FF00;
    tst::Image image = tst::MakeImage(24, 8, 0xC00000FFu);  // red, but for two patches
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            tst::SetPixel(image, x, y, KEY << 8 | 0xFF);   // the file's own key
            tst::SetPixel(image, 16 + x, y, 0xFF00FFFFu);  // magenta
        }
    const std::string path = dir.Path() + "/keyed.png";
    ASSERT_TRUE(tst::WriteKeyedRgbPng(image, KEY, path));
    const unsigned id = C2D2_CarregaSPriteset(path.c_str(), 0, 0);
    ASSERT_NE(0u, id);
    const uint32_t GREY = 0x404040;
    PaintScreen(GREY);
    EXPECT_TRUE(C2D2_DrawSprite(id, 0, 10, 10));
    const tst::Image frame = tst::ReadFrame();
    const struct {
        const char* what;
        int x;
        uint32_t rgb;
        bool solid;
    } probes[] = {
        {"the file's key", 3, GREY, false}, {"red", 11, 0xC00000, true}, {"magenta", 19, GREY, false}};
    for (const auto& p : probes) {
        EXPECT_TRUE(tst::PixelNear(frame, 10 + p.x, 13, p.rgb, 0))
            << p.what << ": got " << std::hex << frame.Rgb(10 + p.x, 13) << ", expected " << p.rgb;
        EXPECT_EQ(p.solid, C2D2_GetBitmaskBit(c2d2.spritesets[id - 1].masks[0], p.x, 3)) << p.what;
    }
    C2D2_Shutdown();
}
