// The software display backend: start-up, shutdown, clearing, clipping, frame pacing and the scaled
// present on a plain SDL surface.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/c2d2_state.h"

namespace {

void Shutdown();
void Sync(uint8_t fps);
void ClearScreen();
void SetClearColor(uint8_t r, uint8_t g, uint8_t b);
void SetClip(int x, int y, int width, int height);
void ResetClip();
bool PlaceFrame();

// The software implementation of every dispatch slot. It keeps no picture: blits of the game's screens
// already cost a small part of the frame budget, so frame reuse would buy nothing that counts.
const C2D2_DisplayTable SW_DISPLAY = {
    Shutdown,
    Sync,
    ClearScreen,
    SetClearColor,
    SetClip,
    ResetClip,
    C2D2SW_CarregaSPriteset,
    C2D2SW_FreeSpriteset,
    C2D2SW_DrawSprite,
    C2D2SW_DrawSpriteEffect,
    nullptr,
    nullptr,
    PlaceFrame,
};

// SDL 1.2 running on SDL2 presents the video surface through an SDL2 renderer, an accelerated one by
// default: on a machine without a GPU that is a CPU rasteriser doing 3D work in many threads for a plain
// copy, several times the cost of the whole frame. This backend asks for the plain path instead, the
// software renderer onto the window's own framebuffer. Only defaults: a value already set wins.
void PreferPlainPresent() {
    C2D2_SetDefaultEnvironment("SDL_RENDER_DRIVER", "software");
    C2D2_SetDefaultEnvironment("SDL_FRAMEBUFFER_ACCELERATION", "0");
}

}  // namespace

// Opens a plain SDL video surface and fills the dispatch table with the software implementations.
bool C2D2SW_Start(int width, int height, int screenMode, const char* caption) {
    if (c2d2.started) return false;
    C2D2_ResetSlots();
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return false;
    c2d2.closing = false;
    PreferPlainPresent();
    if (!C2D2_StartVideoSubsystem()) return false;
    printf("Iniciando o modo de vídeo: %ix%ix32bpp\n", width, height);
    Uint32 flags = SDL_HWSURFACE | SDL_DOUBLEBUF;
    if (!C2D2_CheckVideoMode(width, height, screenMode, flags)) return false;
    // The window opens at the game's size; full screen follows from there.
    if (!C2D2_SetVideoMode(width, height, (flags & ~Uint32(SDL_FULLSCREEN)) | SDL_RESIZABLE)) return false;
    puts("Modo de vídeo iniciado com sucesso!");
    SDL_WM_SetCaption(caption, nullptr);
    SDL_ShowCursor(SDL_DISABLE);
    c2d2.sw.frame = c2d2.screen;
    c2d2.sw.clipOn = false;
    c2d2.display = SW_DISPLAY;
    c2d2.started = true;
    C2D2_StartView(flags, screenMode);
    return true;
}

namespace {

void Shutdown() {
    if (!c2d2.started) return;
    C2D2_FreeAllSlots();
    if (c2d2.screen != nullptr) SDL_FreeSurface(c2d2.screen);
    if (c2d2.sw.offscreen != nullptr) SDL_FreeSurface(c2d2.sw.offscreen);
    std::free(c2d2.sw.columns);
    c2d2.sw.offscreen = nullptr;
    c2d2.sw.columns = nullptr;
    c2d2.sw.columnCount = 0;
    C2D2_StopVideoSubsystem();
    puts("Encerrou a SDL.");
    c2d2.screen = nullptr;
    c2d2.sw.frame = nullptr;
    c2d2.started = false;
}

// Fills the part of the window outside the frame's rectangle with black.
void ClearBars(SDL_Surface* window) {
    C2D2_ViewBar bars[2];
    C2D2_ViewBars(bars);
    const Uint32 black = SDL_MapRGB(window->format, 0, 0, 0);
    for (const C2D2_ViewBar& bar : bars) {
        if (bar.width <= 0 || bar.height <= 0) continue;
        SDL_Rect rect = {Sint16(bar.x), Sint16(bar.y), Uint16(bar.width), Uint16(bar.height)};
        SDL_FillRect(window, &rect, black);
    }
}

}  // namespace

// Scales the offscreen frame into its rectangle of the window, each window pixel the frame's pixel under
// its centre (nearest pixel), rows that repeat one of the frame's copied whole.
void C2D2SW_PresentFrame() {
    const C2D2_ViewState& view = c2d2.view;
    SDL_Surface* window = c2d2.screen;
    SDL_Surface* frame = c2d2.sw.offscreen;
    ClearBars(window);
    SDL_LockSurface(window);
    SDL_LockSurface(frame);
    const uint8_t* source = static_cast<const uint8_t*>(frame->pixels);
    uint8_t* target = static_cast<uint8_t*>(window->pixels) + size_t(view.top) * window->pitch +
                      size_t(view.left) * sizeof(uint32_t);
    const int32_t* columns = c2d2.sw.columns;
    int64_t lastRow = -1;
    for (int y = 0; y < view.height; y++) {
        uint32_t* out = reinterpret_cast<uint32_t*>(target + size_t(y) * window->pitch);
        const int64_t row = (int64_t(2 * y + 1) * view.gameHeight) / (2 * int64_t(view.height));
        if (row == lastRow) {
            std::memcpy(out, target + size_t(y - 1) * window->pitch, size_t(view.width) * sizeof(uint32_t));
            continue;
        }
        const uint32_t* in = reinterpret_cast<const uint32_t*>(source + size_t(row) * frame->pitch);
        for (int x = 0; x < view.width; x++) out[x] = in[columns[x]];
        lastRow = row;
    }
    SDL_UnlockSurface(frame);
    SDL_UnlockSurface(window);
}

namespace {

// The scaling is done before the wait, like the drawing, so that the present after the time stamp only
// shows the frame.
void Sync(uint8_t fps) {
    if (c2d2.screen != nullptr && c2d2.view.scaled) C2D2SW_PresentFrame();
    C2D2_WaitFrame(fps, c2d2.sw.lastTick);
    if (c2d2.screen != nullptr) SDL_Flip(c2d2.screen);
    C2D2_PumpEvents();
}

// The fill covers the surface's clip rectangle, so a clip limits the clear as it limits the blits.
// The slots outlive a shutdown; without a screen there is nothing to clear, present or map to.
void ClearScreen() {
    if (c2d2.sw.frame != nullptr) SDL_FillRect(c2d2.sw.frame, nullptr, c2d2.sw.clearPixel);
}

// The color is mapped to the screen's pixel format once, here, rather than at every clear.
void SetClearColor(uint8_t r, uint8_t g, uint8_t b) {
    if (c2d2.sw.frame == nullptr) return;
    c2d2.sw.clearPixel = SDL_MapRGB(c2d2.sw.frame->format, r, g, b);
}

// One edge of the clip on one axis: the requested range cut to the surface, empty when they do not meet.
// The field types are SDL's (16-bit in SDL 1.2, int in the browser's SDL).
void ClipRange(int start, int length, int surfaceSize, decltype(SDL_Rect::x)& outStart,
               decltype(SDL_Rect::w)& outLength) {
    long long low = start;
    long long high = low + length;
    if (low < 0) low = 0;
    if (high > surfaceSize) high = surfaceSize;
    if (high < low) high = low;
    outStart = decltype(SDL_Rect::x)(low > surfaceSize ? surfaceSize : low);
    outLength = decltype(SDL_Rect::w)(high - low);
}

// The rectangle is cut to the surface here, in full integers, so that a position or size beyond the
// 16-bit fields of an SDL rectangle cannot wrap around onto the screen, and a negative size clips
// everything away instead of reaching to the far edge. Within range this is the rectangle SDL would keep.
// The clip is kept as asked, so that a new frame surface (the window resized) gets it too.
void ApplyClip() {
    SDL_Surface* surface = c2d2.sw.frame;
    if (surface == nullptr) return;
    if (!c2d2.sw.clipOn) {
        SDL_SetClipRect(surface, nullptr);
        return;
    }
    SDL_Rect rect;
    ClipRange(c2d2.sw.clipX, c2d2.sw.clipWidth, surface->w, rect.x, rect.w);
    ClipRange(c2d2.sw.clipY, c2d2.sw.clipHeight, surface->h, rect.y, rect.h);
    SDL_SetClipRect(surface, &rect);
}

void SetClip(int x, int y, int width, int height) {
    if (c2d2.sw.frame == nullptr) return;
    c2d2.sw.clipOn = true;
    c2d2.sw.clipX = x;
    c2d2.sw.clipY = y;
    c2d2.sw.clipWidth = width;
    c2d2.sw.clipHeight = height;
    ApplyClip();
}

void ResetClip() {
    c2d2.sw.clipOn = false;
    ApplyClip();
}

// A window of the game's size is drawn into straight; any other gets the offscreen frame, in the window's
// own pixel format so that every blit gives the pixels it gives on the window, and a column table for the
// scaling.
bool PlaceFrame() {
    C2D2_ViewState& view = c2d2.view;
    const bool scale = view.windowWidth != view.gameWidth || view.windowHeight != view.gameHeight;
    if (scale && c2d2.sw.offscreen == nullptr) {
        const SDL_PixelFormat* format = c2d2.screen->format;
        c2d2.sw.offscreen = SDL_CreateRGBSurface(SDL_SWSURFACE, view.gameWidth, view.gameHeight, 32,
                                                 format->Rmask, format->Gmask, format->Bmask, format->Amask);
        if (c2d2.sw.offscreen == nullptr) return false;
    }
    if (scale && c2d2.sw.columnCount != view.width) {
        int32_t* columns = static_cast<int32_t*>(std::realloc(c2d2.sw.columns, sizeof(int32_t) * view.width));
        if (columns == nullptr) return false;
        c2d2.sw.columns = columns;
        c2d2.sw.columnCount = view.width;
    }
    for (int x = 0; scale && x < view.width; x++)
        c2d2.sw.columns[x] = int32_t((int64_t(2 * x + 1) * view.gameWidth) / (2 * int64_t(view.width)));
    view.scaled = scale;
    c2d2.sw.frame = scale ? c2d2.sw.offscreen : c2d2.screen;
    ApplyClip();
    return true;
}

}  // namespace
