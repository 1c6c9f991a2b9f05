// The software display backend: start-up, shutdown, clearing, clipping and frame pacing on a plain SDL surface.
#include <cstdio>

#include "c2d2_state.h"

unsigned C2D2SW_CarregaSPriteset(const char* fileName, int frameWidth, int frameHeight);
void C2D2SW_FreeSpriteset(unsigned id);
bool C2D2SW_DrawSprite(unsigned id, unsigned frame, int x, int y);
bool C2D2SW_DrawSpriteEffect(unsigned id, unsigned frame, const int xs[4], const int ys[4], uint8_t r, uint8_t g,
                             uint8_t b, uint8_t a);

static void C2D2SW_Shutdown();
static void C2D2SW_Sync(uint8_t fps);
static void C2D2SW_ClearScreen();
static void C2D2SW_SetClearColor(uint8_t r, uint8_t g, uint8_t b);
static void C2D2SW_SetClip(int x, int y, int width, int height);
static void C2D2SW_ResetClip();

// Fills every dispatch slot with the software implementation.
static void C2D2SW_FillDisplayTable(C2D2_DisplayTable& table) {
    table.shutdown = C2D2SW_Shutdown;
    table.sync = C2D2SW_Sync;
    table.clearScreen = C2D2SW_ClearScreen;
    table.setClearColor = C2D2SW_SetClearColor;
    table.setClip = C2D2SW_SetClip;
    table.resetClip = C2D2SW_ResetClip;
    table.loadSpriteset = C2D2SW_CarregaSPriteset;
    table.freeSpriteset = C2D2SW_FreeSpriteset;
    table.drawSprite = C2D2SW_DrawSprite;
    table.drawSpriteEffect = C2D2SW_DrawSpriteEffect;
}

// Opens a plain SDL video surface and fills the dispatch table with the software implementations.
bool C2D2SW_Start(int width, int height, int screenMode, const char* caption) {
    if (c2d2.started) return false;
    C2D2_ResetSlots();
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return false;
    c2d2.closing = false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
        printf("A Dazid2D 2 não conseguiu iniciar a SDL. Mensagem do sistema: %s\n", SDL_GetError());
        return false;
    }
    printf("Iniciando o modo de vídeo: %ix%ix32bpp\n", width, height);
    Uint32 flags = SDL_HWSURFACE | SDL_DOUBLEBUF;
    if (screenMode == C2D2_SCREEN_WINDOW) {
        puts("A aplicação requisitou um modo de vídeo em janela.");
    } else if (screenMode == C2D2_SCREEN_FULL) {
        puts("A aplicação requisitou um modo de vídeo em tela cheia.");
        flags |= SDL_FULLSCREEN;
    } else {
        puts("A aplicação requisitou um modo de vídeo inválido. Por segurança, será utilizado um modo em janela.");
    }
    puts("A Dazid2DLite vai verificar a disponibilidade do modo de vídeo requisitado.");
    if (SDL_VideoModeOK(width, height, 32, flags) == 0) {
        printf("O modo de vídeo não é suportado pelo hardware. Encerrando.");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    puts("O sistema indica que o modo é suportado. Tenta iniciar.");
    c2d2.screen = SDL_SetVideoMode(width, height, 32, flags);
    if (c2d2.screen == nullptr) {
        printf("Não foi possível iniciar o modo de vídeo requisitado. Encerrando.");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    puts("Modo de vídeo iniciado com sucesso!");
    SDL_WM_SetCaption(caption, nullptr);
    SDL_ShowCursor(SDL_DISABLE);
    C2D2SW_FillDisplayTable(c2d2.display);
    c2d2.started = true;
    return true;
}

static void C2D2SW_Shutdown() {
    if (!c2d2.started) return;
    c2d2.closing = true;
    puts("Apagando os spritesets e fontes do sistema.");
    for (unsigned id = 1; id <= C2D2_MAX_FONTS; id++) C2D2_FreeFont(id);
    for (unsigned id = 1; id <= C2D2_MAX_SPRITESETS; id++) C2D2_FreeSpriteset(id);
    puts("Encerrando a SDL.");
    if (c2d2.screen != nullptr) SDL_FreeSurface(c2d2.screen);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    puts("Encerrou a SDL.");
    c2d2.screen = nullptr;
    c2d2.started = false;
}

static void C2D2SW_Sync(uint8_t fps) {
    if (c2d2.syncCallback) c2d2.syncCallback();
    uint32_t budget = 1000u / (fps == 0 ? 1u : fps);
    uint32_t now = SDL_GetTicks();
    int32_t wait = int32_t(budget - now + c2d2.sw.lastTick);
    if (wait > 0) SDL_Delay(uint32_t(wait));
    c2d2.sw.lastTick = SDL_GetTicks();
    if (c2d2.screen != nullptr) SDL_Flip(c2d2.screen);
    C2D2_PumpEvents();
}

// The fill covers the surface's clip rectangle, so a clip limits the clear as it limits the blits.
// The slots outlive a shutdown; without a screen there is nothing to clear, present or map to.
static void C2D2SW_ClearScreen() {
    if (c2d2.screen != nullptr) SDL_FillRect(c2d2.screen, nullptr, c2d2.sw.clearPixel);
}

// The colour is mapped to the screen's pixel format once, here, rather than at every clear.
static void C2D2SW_SetClearColor(uint8_t r, uint8_t g, uint8_t b) {
    if (c2d2.screen == nullptr) return;
    c2d2.sw.clearPixel = SDL_MapRGB(c2d2.screen->format, r, g, b);
}

// One edge of the clip on one axis: the requested range cut to the surface, empty when they do not meet.
static void ClipRange(int start, int length, int surfaceSize, Sint16& outStart, Uint16& outLength) {
    long long low = start;
    long long high = low + length;
    if (low < 0) low = 0;
    if (high > surfaceSize) high = surfaceSize;
    if (high < low) high = low;
    outStart = Sint16(low > surfaceSize ? surfaceSize : low);
    outLength = Uint16(high - low);
}

// The rectangle is cut to the surface here, in full integers, so that a position or size beyond the
// 16-bit fields of an SDL rectangle cannot wrap around onto the screen, and a negative size clips
// everything away instead of reaching to the far edge. Within range this is the rectangle SDL would keep.
static void C2D2SW_SetClip(int x, int y, int width, int height) {
    SDL_Surface* surface = SDL_GetVideoSurface();
    if (surface == nullptr) return;
    SDL_Rect rect;
    ClipRange(x, width, surface->w, rect.x, rect.w);
    ClipRange(y, height, surface->h, rect.y, rect.h);
    SDL_SetClipRect(surface, &rect);
}

static void C2D2SW_ResetClip() {
    SDL_Surface* surface = SDL_GetVideoSurface();
    if (surface != nullptr) SDL_SetClipRect(surface, nullptr);
}
