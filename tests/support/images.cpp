// Test images: frame read-back, BMP writing and comparison with a tolerance.
#include <GL/gl.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/c2d2_state.h"
#include "test_support.h"

namespace tst {

namespace {

// Reads width x height pixels of the OpenGL framebuffer bound for reading, top row first: the last row in
// OpenGL's terms unless the framebuffer lies upside down.
Image ReadBound(int width, int height, bool upsideDown) {
    Image image = MakeImage(width, height);
    std::vector<uint8_t> raw(image.rgba.size());
    // Keeps rows tightly packed as raw expects. With an alignment of 8, a row 3 pixels wide would
    // take 16 bytes instead of 12 and run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    size_t rowBytes = size_t(width) * 4;
    // For a height of 640, output row 0 comes from raw row 639, or from raw row 0 when the
    // framebuffer lies upside down.
    for (int y = 0; y < height; y++)
        std::memcpy(&image.rgba[size_t(y) * rowBytes], &raw[size_t(upsideDown ? y : height - 1 - y) * rowBytes],
                    rowBytes);
    return image;
}

}  // namespace

// Returns the frame at the game's own size whatever the window size. Unscaled, the window already
// holds that frame, so ReadWindow does the work; scaled, it comes from the software frame surface
// or the offscreen framebuffer. Without a video surface the image is empty.
Image ReadFrame() {
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (screen == nullptr) return Image();
    if (!c2d2.view.scaled) return ReadWindow();
    if ((screen->flags & SDL_OPENGL) == 0) return scr::FromSurface(c2d2.sw.frame);
    // The offscreen frame is the framebuffer bound while the game draws; it lies upside down.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return ReadBound(c2d2.view.gameWidth, c2d2.view.gameHeight, true);
}

// Returns what the window holds, at the window's size. In OpenGL this must run before the buffers
// are swapped, because it reads the back buffer, whose contents are undefined after a swap.
Image ReadWindow() {
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (screen == nullptr) return Image();
    if ((screen->flags & SDL_OPENGL) == 0) return scr::FromSurface(screen);
    auto bindRead = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    // Framebuffer 0 is the window. GL_BACK is not a valid read buffer while an offscreen
    // framebuffer is bound, so the switch comes first.
    if (bound != 0) bindRead(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    Image image = ReadBound(screen->w, screen->h, false);
    // Puts the earlier binding back, so a ReadFrame that follows still reads the offscreen frame.
    if (bound != 0) bindRead(GL_READ_FRAMEBUFFER, GLuint(bound));
    return image;
}

bool WriteBmp(const Image& image, const std::string& path) {
    // These masks put alpha in the top byte, then red, green and blue, and the packing below must
    // agree: red 255, green 128, blue 0, alpha 255 becomes 0xFFFF8000.
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, image.width, image.height, 32, 0x00FF0000,
                                                0x0000FF00, 0x000000FF, 0xFF000000);
    if (surface == nullptr) return false;
    SDL_LockSurface(surface);
    for (int y = 0; y < image.height; y++) {
        // The pitch counts bytes and may exceed width * 4, so the row start is computed on a byte
        // pointer.
        uint32_t* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < image.width; x++) {
            const uint8_t* p = image.At(x, y);
            row[x] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    SDL_UnlockSurface(surface);
    bool ok = SDL_SaveBMP(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

// Takes rgb as 0xRRGGBB and ignores alpha. The tolerance is inclusive: for 0x804020 and tolerance
// 2, a red of 126 passes and 125 fails. A position outside the image counts as a mismatch.
bool PixelNear(const Image& image, int x, int y, uint32_t rgb, int tolerance) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
    const uint8_t* p = image.At(x, y);
    int want[3] = {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
    for (int c = 0; c < 3; c++)
        if (std::abs(int(p[c]) - want[c]) > tolerance) return false;
    return true;
}

namespace {

// How far a pixel lies from the expected one: the largest color channel difference.
int PixelDistance(const Image& actual, const Image& expected, int x, int y) {
    // Channels are not summed: (10, 20, 30) against (12, 15, 30) gives 5. Alpha plays no part.
    int worst = 0;
    for (int c = 0; c < 3; c++)
        worst = std::max(worst, std::abs(int(actual.At(x, y)[c]) - int(expected.At(x, y)[c])));
    return worst;
}

}  // namespace

::testing::AssertionResult FramesMatch(const Image& actual, const Image& expected, const MatchRules& rules,
                                       const std::string& name) {
    std::string failure;
    // Takes the expected size. When the sizes differ no pixels are compared, and the saved diff is
    // just this fill.
    Image diff = MakeImage(expected.width, expected.height, 0x000000FF);
    if (actual.width != expected.width || actual.height != expected.height) {
        failure = "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
                  ", expected " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
    } else {
        long bad = 0;
        int worst = 0, worstX = 0, worstY = 0;
        // The box starts inside out so that the first bad pixel sets all four edges. A single bad
        // pixel at (5, 7) gives (5, 7) to (5, 7).
        int x0 = actual.width, y0 = actual.height, x1 = -1, y1 = -1;
        for (int y = 0; y < actual.height; y++) {
            for (int x = 0; x < actual.width; x++) {
                bool turned = false;
                // Box edges are inclusive on both sides, and lying in one box is enough for the
                // turned tolerance to apply.
                for (const Box& b : rules.turned) turned |= x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
                int d = PixelDistance(actual, expected, x, y);
                if (d <= (turned ? rules.turnedTolerance : rules.tolerance)) continue;
                bad++;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                // The strict comparison keeps the first of equally bad pixels, in row order.
                if (d > worst) worst = d, worstX = x, worstY = y;
                SetPixel(diff, x, y, 0xFF0000FF | uint32_t(std::min(255, 64 + d)) << 24);
            }
        }
        // A match returns here, before anything is written to the output folder.
        if (bad == 0) return ::testing::AssertionSuccess();
        const uint8_t* a = actual.At(worstX, worstY);
        const uint8_t* e = expected.At(worstX, worstY);
        char text[300];
        snprintf(text, sizeof text,
                 "%ld pixels differ by more than %d inside the box (%d, %d) to (%d, %d); the worst by %d at "
                 "(%d, %d): got %u,%u,%u expected %u,%u,%u",
                 bad, rules.tolerance, x0, y0, x1, y1, worst, worstX, worstY, a[0], a[1], a[2], e[0], e[1],
                 e[2]);
        failure = text;
    }
    // Both kinds of failure, wrong size and wrong pixels, end here and leave three pictures that
    // share this base name.
    std::string base = OutputDir() + "/" + name;
    WritePng(actual, base + "-actual.png");
    WritePng(expected, base + "-expected.png");
    WritePng(diff, base + "-diff.png");
    return ::testing::AssertionFailure() << name << ": " << failure << " (saved " << base << "-actual.png, "
                                         << base << "-expected.png and " << base << "-diff.png)";
}

::testing::AssertionResult ImagesMatch(const Image& actual, const Image& expected, int tolerance,
                                       const std::string& name) {
    // The other rules keep the defaults of MatchRules.
    MatchRules rules;
    rules.tolerance = tolerance;
    return FramesMatch(actual, expected, rules, name);
}

}  // namespace tst
