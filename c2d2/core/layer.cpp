// The graphics layer's core: its global state, start-up choice, dispatch wrappers, input and time.
#include <cstdio>
#include <cstring>

#include "core/c2d2_state.h"

C2D2_State c2d2;

bool C2D2_CopyFileName(char (&field)[C2D2_FILENAME_SIZE], const char* fileName) {
    size_t length = std::strlen(fileName);
    if (length >= C2D2_FILENAME_SIZE) return false;
    std::memcpy(field, fileName, length + 1);
    return true;
}

bool C2D2_Init(int width, int height, int screenMode, int renderer, const char* caption) {
    const bool started = renderer == C2D2_RENDERER_OPENGL ? C2D2GL_Start(width, height, screenMode, caption)
                                                          : C2D2SW_Start(width, height, screenMode, caption);
    if (started) C2D2_StartReuse();
    return started;
}

C2D2_Button* C2D2_GetKeys() {
    return c2d2.keys;
}

C2D2_Mouse* C2D2_GetMouse() {
    return &c2d2.mouse;
}

void C2D2_Pause(unsigned milliseconds) {
    // Everything printed so far goes out first: an end signal during the pause ends the process at once.
    std::fflush(stdout);
    c2d2.signals.waiting = 1;
    // A signal that came before the flag was set ends the process here.
    C2D2_EndIfSignalled();
    SDL_Delay(milliseconds);
    c2d2.signals.waiting = 0;
    C2D2_EndIfSignalled();
}

uint32_t C2D2_GetTicks() {
    return SDL_GetTicks();
}

void C2D2_SetSyncCallback(void (*callback)()) {
    c2d2.syncCallback = callback;
}

void C2D2_ResetSlots() {
    for (C2D2_Spriteset& slot : c2d2.spritesets) {
        slot.fileName[0] = '\0';
        slot.image = nullptr;
        slot.useCount = 0;
        slot.masks = nullptr;
        slot.texture = 0;
        slot.textureValid = false;
    }
    for (C2D2_Font& font : c2d2.fonts) {
        font.fileName[0] = '\0';
        font.glyphSpriteset = 0;
        font.useCount = 0;
    }
}

void C2D2_ButtonDown(C2D2_Button& button) {
    button.pressed = 1;
    button.held = 1;
    button.released = 0;
}

void C2D2_ButtonUp(C2D2_Button& button) {
    button.pressed = 0;
    button.held = 0;
    button.released = 1;
}

namespace {

// Key index of an SDL key symbol, or -1 for a key outside the table.
int KeyIndex(SDLKey symbol) {
    switch (symbol) {
        case SDLK_UP:
            return C2D2_KEY_UP;
        case SDLK_DOWN:
            return C2D2_KEY_DOWN;
        case SDLK_RIGHT:
            return C2D2_KEY_RIGHT;
        case SDLK_LEFT:
            return C2D2_KEY_LEFT;
        case SDLK_ESCAPE:
            return C2D2_KEY_ESCAPE;
        case SDLK_F1:
            return C2D2_KEY_F1;
        case SDLK_F2:
            return C2D2_KEY_F2;
        case SDLK_F3:
            return C2D2_KEY_F3;
        case SDLK_F4:
            return C2D2_KEY_F4;
        case SDLK_RETURN:
            return C2D2_KEY_ENTER;
        case SDLK_SPACE:
            return C2D2_KEY_SPACE;
        case SDLK_LALT:
            return C2D2_KEY_LALT;
        case SDLK_RALT:
            return C2D2_KEY_RALT;
        case SDLK_LCTRL:
            return C2D2_KEY_LCTRL;
        case SDLK_RCTRL:
            return C2D2_KEY_RCTRL;
        case SDLK_LSHIFT:
            return C2D2_KEY_LSHIFT;
        case SDLK_RSHIFT:
            return C2D2_KEY_RSHIFT;
        default:
            break;
    }
    if (symbol >= SDLK_a && symbol <= SDLK_z) return int(symbol) - 88;
    if (symbol >= SDLK_0 && symbol <= SDLK_9) return int(symbol) - 13;
    return -1;
}

// Mouse record index of an SDL button number, or -1 for the wheel and others.
int MouseIndex(uint8_t button) {
    switch (button) {
        case 1:
            return C2D2_MOUSE_LEFT;
        case 3:
            return C2D2_MOUSE_RIGHT;
        case 2:
            return C2D2_MOUSE_MIDDLE;
        default:
            return -1;
    }
}

}  // namespace

void C2D2_PumpEvents() {
    for (C2D2_Button& key : c2d2.keys) key.pressed = key.released = 0;
    for (C2D2_Button& button : c2d2.mouse.buttons) button.pressed = button.released = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (C2D2_ViewEvent(event)) continue;
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                int index = KeyIndex(event.key.keysym.sym);
                if (index < 0) break;
                if (event.type == SDL_KEYDOWN)
                    C2D2_ButtonDown(c2d2.keys[index]);
                else
                    C2D2_ButtonUp(c2d2.keys[index]);
                break;
            }
            case SDL_MOUSEMOTION:
                C2D2_WindowToGame(event.motion.x, event.motion.y, c2d2.mouse.x, c2d2.mouse.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                C2D2_WindowToGame(event.button.x, event.button.y, c2d2.mouse.x, c2d2.mouse.y);
                int index = MouseIndex(event.button.button);
                if (index < 0) break;
                if (event.type == SDL_MOUSEBUTTONDOWN)
                    C2D2_ButtonDown(c2d2.mouse.buttons[index]);
                else
                    C2D2_ButtonUp(c2d2.mouse.buttons[index]);
                break;
            }
            case SDL_QUIT:
                C2D2_ButtonDown(c2d2.keys[C2D2_KEY_QUIT]);
                break;
            default:
                break;
        }
    }
    C2D2_EndIfSignalled();
}

// The dispatch wrappers: callers name the operation, the running backend's table answers. Clears and
// draws go through frame reuse, and every call that changes what later draws do tells it first.
void C2D2_Shutdown() {
    if (!c2d2.display.shutdown) return;
    C2D2_StopReuse();
    c2d2.display.shutdown();
}

void C2D2_Sync(uint8_t fps) {
    if (!c2d2.display.sync) return;
    C2D2_ReuseEndFrame();
    c2d2.display.sync(fps);
}

void C2D2_ClearScreen() {
    if (!c2d2.display.clearScreen) return;
    C2D2_DrawRecord clear = {};
    clear.kind = C2D2_DRAW_CLEAR;
    if (C2D2_ReuseTakes(clear.kind))
        C2D2_ReuseDraw(clear);
    else
        c2d2.display.clearScreen();
}

void C2D2_SetClearColor(uint8_t r, uint8_t g, uint8_t b) {
    if (!c2d2.display.setClearColor) return;
    C2D2_ReuseSetClearColor();
    c2d2.display.setClearColor(r, g, b);
}

void C2D2_SetClip(int x, int y, int width, int height) {
    if (!c2d2.display.setClip) return;
    C2D2_ReuseSetClip(true);
    c2d2.display.setClip(x, y, width, height);
}

void C2D2_ResetClip() {
    if (!c2d2.display.resetClip) return;
    C2D2_ReuseSetClip(false);
    c2d2.display.resetClip();
}

unsigned C2D2_CarregaSPriteset(const char* fileName, int frameWidth, int frameHeight) {
    if (!c2d2.display.loadSpriteset) return 0;
    C2D2_ReuseBarrier();
    return c2d2.display.loadSpriteset(fileName, frameWidth, frameHeight);
}

void C2D2_FreeSpriteset(unsigned id) {
    if (!c2d2.display.freeSpriteset) return;
    C2D2_ReuseBarrier();
    c2d2.display.freeSpriteset(id);
}

namespace {

// Fills the record of a draw of a loaded slot's frame; false for a draw that cannot touch a pixel (a bad id,
// a free slot or a frame past the last) and for a kind frame reuse refuses. Those go to the backend at
// once, which answers them as it does.
bool Recordable(unsigned id, unsigned frame, C2D2_DrawRecord& draw, uint8_t kind) {
    if (id == 0 || id > C2D2_MAX_SPRITESETS) return false;
    const C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
    if (slot.image == nullptr || frame >= unsigned(slot.framesAcross * slot.framesDown)) return false;
    if (!C2D2_ReuseTakes(kind)) return false;
    draw = {};
    draw.kind = kind;
    draw.id = id;
    draw.generation = slot.generation;
    draw.frame = frame;
    return true;
}

}  // namespace

bool C2D2_DrawSprite(unsigned id, unsigned frame, int x, int y) {
    if (!c2d2.display.drawSprite) return false;
    C2D2_DrawRecord draw;
    if (!Recordable(id, frame, draw, C2D2_DRAW_SPRITE)) return c2d2.display.drawSprite(id, frame, x, y);
    draw.xs[0] = x;
    draw.ys[0] = y;
    return C2D2_ReuseDraw(draw);
}

bool C2D2_DrawSpriteEffect(unsigned id, unsigned frame, const int xs[4], const int ys[4], uint8_t r,
                           uint8_t g, uint8_t b, uint8_t a) {
    if (!c2d2.display.drawSpriteEffect) return false;
    C2D2_DrawRecord draw;
    if (!Recordable(id, frame, draw, C2D2_DRAW_EFFECT))
        return c2d2.display.drawSpriteEffect(id, frame, xs, ys, r, g, b, a);
    for (int i = 0; i < 4; i++) {
        draw.xs[i] = xs[i];
        draw.ys[i] = ys[i];
    }
    draw.r = r;
    draw.g = g;
    draw.b = b;
    draw.a = a;
    return C2D2_ReuseDraw(draw);
}

unsigned C2D2_FindSpriteset(const char* fileName) {
    for (unsigned i = 0; i < C2D2_MAX_SPRITESETS; i++) {
        const C2D2_Spriteset& slot = c2d2.spritesets[i];
        if (slot.image != nullptr && std::strcmp(slot.fileName, fileName) == 0) return i + 1;
    }
    return 0;
}
