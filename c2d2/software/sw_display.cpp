// The software display backend: start-up, shutdown, clearing, clipping and frame pacing on a plain SDL
// surface.
#include <cstdio>
#include <cstdlib>

#include "core/c2d2_state.h"

namespace {

void Shutdown();
void Sync(uint8_t fps);
void ClearScreen();
void SetClearColor(uint8_t r, uint8_t g, uint8_t b);
void SetClip(int x, int y, int width, int height);
void ResetClip();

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
    if (!C2D2_SetVideoMode(width, height, flags)) return false;
    puts("Modo de vídeo iniciado com sucesso!");
    SDL_WM_SetCaption(caption, nullptr);
    SDL_ShowCursor(SDL_DISABLE);
    c2d2.display = SW_DISPLAY;
    c2d2.started = true;
    return true;
}

namespace {

void Shutdown() {
    if (!c2d2.started) return;
    C2D2_FreeAllSlots();
    if (c2d2.screen != nullptr) SDL_FreeSurface(c2d2.screen);
    C2D2_StopVideoSubsystem();
    puts("Encerrou a SDL.");
    c2d2.screen = nullptr;
    c2d2.started = false;
}

void Sync(uint8_t fps) {
    C2D2_WaitFrame(fps, c2d2.sw.lastTick);
    if (c2d2.screen != nullptr) SDL_Flip(c2d2.screen);
    C2D2_PumpEvents();
}

// The fill covers the surface's clip rectangle, so a clip limits the clear as it limits the blits.
// The slots outlive a shutdown; without a screen there is nothing to clear, present or map to.
void ClearScreen() {
    if (c2d2.screen != nullptr) SDL_FillRect(c2d2.screen, nullptr, c2d2.sw.clearPixel);
}

// The color is mapped to the screen's pixel format once, here, rather than at every clear.
void SetClearColor(uint8_t r, uint8_t g, uint8_t b) {
    if (c2d2.screen == nullptr) return;
    c2d2.sw.clearPixel = SDL_MapRGB(c2d2.screen->format, r, g, b);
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
void SetClip(int x, int y, int width, int height) {
    SDL_Surface* surface = SDL_GetVideoSurface();
    if (surface == nullptr) return;
    SDL_Rect rect;
    ClipRange(x, width, surface->w, rect.x, rect.w);
    ClipRange(y, height, surface->h, rect.y, rect.h);
    SDL_SetClipRect(surface, &rect);
}

void ResetClip() {
    SDL_Surface* surface = SDL_GetVideoSurface();
    if (surface != nullptr) SDL_SetClipRect(surface, nullptr);
}

}  // namespace
