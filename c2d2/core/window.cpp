// The game's frame in the window: its place there, the switches between a window and full screen, resizes,
// and the mouse's positions in the game's pixels.
#include <cstdio>

#include "core/c2d2_state.h"

namespace {

C2D2_ViewState& view = c2d2.view;

// The frame's rectangle in the window: the largest with the game's aspect that fits, centred, at least a
// pixel each way.
void PlaceRectangle() {
    const int64_t w = view.windowWidth, h = view.windowHeight, gw = view.gameWidth, gh = view.gameHeight;
    int64_t width = w, height = h;
    if (w * gh <= h * gw)
        height = w * gh / gw;
    else
        width = h * gw / gh;
    view.width = int32_t(width < 1 ? 1 : width);
    view.height = int32_t(height < 1 ? 1 : height);
    view.left = int32_t((w - view.width) / 2);
    view.top = int32_t((h - view.height) / 2);
}

// Opens a window of width x height, or full screen, with the backend's flags, and points the drawing at it.
// Full screen is a window the desktop's size turned full screen, and the window comes back from it the same
// way: the display mode never changes, and the video flags stay the same, so that no system makes a new
// OpenGL context (which would lose every texture). The desktop's size is given as such: an open window
// asked for 0 x 0 (the desktop's size to SDL) keeps its size.
bool Open(int width, int height, bool full) {
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (screen != nullptr && (screen->flags & SDL_FULLSCREEN) != 0 && SDL_WM_ToggleFullScreen(screen) == 0)
        return false;
    const Uint32 flags = view.videoFlags | SDL_RESIZABLE;
    if (full) {
        const SDL_VideoInfo* info = SDL_GetVideoInfo();
        width = info->current_w;
        height = info->current_h;
    }
    if (SDL_VideoModeOK(width, height, 32, flags) == 0) return false;
    screen = SDL_SetVideoMode(width, height, 32, flags);
    if (screen == nullptr) return false;
    if (full) SDL_WM_ToggleFullScreen(screen);
    c2d2.screen = screen;
    view.full = (screen->flags & SDL_FULLSCREEN) != 0;
    view.windowWidth = screen->w;
    view.windowHeight = screen->h;
    if (!view.full) {
        view.restoreWidth = screen->w;
        view.restoreHeight = screen->h;
    }
    PlaceRectangle();
    return c2d2.display.placeFrame();
}

// Resize events that the switch itself caused (a window passing through the desktop's size) are not the
// player's: they are dropped, so that the window keeps the size it was switched to.
void DropResizeEvents() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_VIDEORESIZEMASK) > 0) {
    }
}

}  // namespace

void C2D2_StartView(Uint32 flags, int screenMode) {
    view.gameWidth = view.windowWidth = view.restoreWidth = view.width = c2d2.screen->w;
    view.gameHeight = view.windowHeight = view.restoreHeight = view.height = c2d2.screen->h;
    view.left = view.top = 0;
    view.scaled = view.full = view.enterHeld = false;
    view.videoFlags = flags & ~Uint32(SDL_FULLSCREEN | SDL_RESIZABLE);
    if (screenMode == C2D2_SCREEN_FULL) C2D2_SetWindow(C2D2_SCREEN_FULL, 0, 0);
}

bool C2D2_SetWindow(int screenMode, int width, int height) {
#ifdef __EMSCRIPTEN__
    // In a browser the page scales the canvas, and F11 is the browser's own full screen.
    (void)screenMode, (void)width, (void)height;
    return false;
#endif
    if (!c2d2.started || c2d2.display.placeFrame == nullptr) return false;
    const bool full = screenMode == C2D2_SCREEN_FULL;
    if (full) {
        width = view.restoreWidth;
        height = view.restoreHeight;
    } else if (width < 1 || height < 1) {
        width = view.restoreWidth;
        height = view.restoreHeight;
    }
    if (full == view.full && (full || (width == view.windowWidth && height == view.windowHeight))) return true;
    const bool wasFull = view.full;
    const int oldWidth = view.restoreWidth, oldHeight = view.restoreHeight;
    bool done = Open(width, height, full);
    if (!done) {
        // Back to what there was; where even that fails, to an unscaled window, which every display takes.
        printf("Não foi possível mudar para %s. A imagem fica como estava.\n",
               full ? "a tela cheia" : "a janela pedida");
        if (!Open(oldWidth, oldHeight, wasFull)) Open(view.gameWidth, view.gameHeight, false);
    }
    DropResizeEvents();
    if (view.changed) view.changed();
    return done;
}

void C2D2_GetWindow(int* screenMode, int* width, int* height) {
    if (screenMode) *screenMode = view.full ? C2D2_SCREEN_FULL : C2D2_SCREEN_WINDOW;
    if (width) *width = view.full ? view.restoreWidth : view.windowWidth;
    if (height) *height = view.full ? view.restoreHeight : view.windowHeight;
}

void C2D2_SetWindowCallback(void (*callback)()) {
    view.changed = callback;
}

bool C2D2_ViewEvent(const SDL_Event& event) {
#ifdef __EMSCRIPTEN__
    (void)event;
    return false;
#endif
    switch (event.type) {
        case SDL_VIDEORESIZE:
            // A full screen has one size; a window's new size is taken when the player lets go of its edge.
            if (!view.full) C2D2_SetWindow(C2D2_SCREEN_WINDOW, event.resize.w, event.resize.h);
            return true;
        case SDL_KEYDOWN: {
            const SDLKey key = event.key.keysym.sym;
            const bool altEnter = key == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0;
            if (key != SDLK_F11 && !altEnter) return false;
            // Enter with Alt is the switch, not a confirmation: neither its press nor its release is the game's.
            if (altEnter) view.enterHeld = true;
            C2D2_SetWindow(view.full ? C2D2_SCREEN_WINDOW : C2D2_SCREEN_FULL, 0, 0);
            return true;
        }
        case SDL_KEYUP:
            if (event.key.keysym.sym != SDLK_RETURN || !view.enterHeld) return false;
            view.enterHeld = false;
            return true;
        default:
            return false;
    }
}

void C2D2_ViewBars(C2D2_ViewBar (&bars)[2]) {
    const int right = view.left + view.width, bottom = view.top + view.height;
    if (view.width < view.windowWidth) {
        bars[0] = {0, 0, view.left, view.windowHeight};
        bars[1] = {right, 0, view.windowWidth - right, view.windowHeight};
    } else {
        bars[0] = {0, 0, view.windowWidth, view.top};
        bars[1] = {0, bottom, view.windowWidth, view.windowHeight - bottom};
    }
}

void C2D2_WindowToGame(int x, int y, int32_t& gameX, int32_t& gameY) {
    if (!view.scaled) {
        gameX = x;
        gameY = y;
        return;
    }
    // Floor division of the offset into the frame, then the nearest pixel of the frame's edge for a bar.
    auto map = [](int position, int start, int size, int gameSize) {
        const int64_t offset = int64_t(position) - start;
        if (offset < 0) return 0;
        const int64_t pixel = offset * gameSize / size;
        return int(pixel >= gameSize ? gameSize - 1 : pixel);
    };
    gameX = map(x, view.left, view.width, view.gameWidth);
    gameY = map(y, view.top, view.height, view.gameHeight);
}
