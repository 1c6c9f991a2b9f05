// The graphics layer's core: its global state, start-up choice, dispatch wrappers, input and time.
#include <cstdio>
#include <cstring>

#include "c2d2_state.h"

// Holds the one state object that the rest of the layer reads and writes, and stands between
// callers and whichever backend was started. C2D2_Init picks the backend, and later drawing calls
// go through the function table in c2d2.display, where a null entry turns the call into a no-op or
// a zero or false result. Input takes another path: C2D2_PumpEvents empties SDL's queue into
// c2d2.keys and c2d2.mouse, which callers read through pointers. Call it once per game step, since
// each call wipes the previous step's presses and releases.
C2D2_State c2d2;

// The length test counts the terminator: a name of C2D2_FILENAME_SIZE - 1 characters is the
// longest that fits. A longer one is refused whole, leaving the field untouched, because a
// truncated name could match another file in C2D2_FindSpriteset.
bool C2D2_CopyFileName(char (&field)[C2D2_FILENAME_SIZE], const char* fileName) {
    size_t length = std::strlen(fileName);
    if (length >= C2D2_FILENAME_SIZE) return false;
    std::memcpy(field, fileName, length + 1);
    return true;
}

// Every value other than C2D2_RENDERER_OPENGL, unknown ones included, goes to C2D2SW_Start.
bool C2D2_Init(int width, int height, int screenMode, int renderer, const char* caption) {
    if (renderer == C2D2_RENDERER_OPENGL) return C2D2GL_Start(width, height, screenMode, caption);
    return C2D2SW_Start(width, height, screenMode, caption);
}

// The pointer is to the live table, so its contents change under the caller at the next
// C2D2_PumpEvents.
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

// Milliseconds in 32 bits wrap to 0 after about 49 days; unsigned subtraction of two readings
// still gives the right interval across the wrap.
uint32_t C2D2_GetTicks() {
    return SDL_GetTicks();
}

void C2D2_SetSyncCallback(void (*callback)()) {
    c2d2.syncCallback = callback;
}

// Forgets the slots without freeing anything: images, masks and textures still owned by a slot
// must be released first, or their last pointers are lost here. Fields not listed keep their
// values.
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

// The last event of a pump decides: a press and release in the same pump leave pressed 0, held 0
// and released 1.
void C2D2_ButtonUp(C2D2_Button& button) {
    button.pressed = 0;
    button.held = 0;
    button.released = 1;
}

// Key index of an SDL key symbol, or -1 for a key outside the table.
static int KeyIndex(SDLKey symbol) {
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
    // SDL's letter and digit symbols are their ASCII codes, so each run maps by one subtraction: a
    // (97) to z (122) give 9 to 34, and 0 (48) to 9 (57) give 35 to 44.
    if (symbol >= SDLK_a && symbol <= SDLK_z) return int(symbol) - 88;
    if (symbol >= SDLK_0 && symbol <= SDLK_9) return int(symbol) - 13;
    return -1;
}

// Mouse record index of an SDL button number, or -1 for the wheel and others.
static int MouseIndex(uint8_t button) {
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

void C2D2_PumpEvents() {
    // Only the one-step flags are cleared; held must survive, as a key kept down may send no
    // further event.
    for (C2D2_Button& key : c2d2.keys) key.pressed = key.released = 0;
    for (C2D2_Button& button : c2d2.mouse.buttons) button.pressed = button.released = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                int index = KeyIndex(event.key.keysym.sym);
                // This break leaves the switch, not the loop, so an unmapped key is skipped and
                // the queue still drains.
                if (index < 0) break;
                if (event.type == SDL_KEYDOWN)
                    C2D2_ButtonDown(c2d2.keys[index]);
                else
                    C2D2_ButtonUp(c2d2.keys[index]);
                break;
            }
            case SDL_MOUSEMOTION:
                c2d2.mouse.x = event.motion.x;
                c2d2.mouse.y = event.motion.y;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // The position is taken before the button is checked, so even a wheel event
                // updates it.
                c2d2.mouse.x = event.button.x;
                c2d2.mouse.y = event.button.y;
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

// The dispatch wrappers: callers name the operation, the running backend's table answers.
void C2D2_Shutdown() {
    if (c2d2.display.shutdown) c2d2.display.shutdown();
}

void C2D2_Sync(uint8_t fps) {
    if (c2d2.display.sync) c2d2.display.sync(fps);
}

void C2D2_ClearScreen() {
    if (c2d2.display.clearScreen) c2d2.display.clearScreen();
}

void C2D2_SetClearColor(uint8_t r, uint8_t g, uint8_t b) {
    if (c2d2.display.setClearColor) c2d2.display.setClearColor(r, g, b);
}

void C2D2_SetClip(int x, int y, int width, int height) {
    if (c2d2.display.setClip) c2d2.display.setClip(x, y, width, height);
}

void C2D2_ResetClip() {
    if (c2d2.display.resetClip) c2d2.display.resetClip();
}

unsigned C2D2_CarregaSPriteset(const char* fileName, int frameWidth, int frameHeight) {
    // 0 can mean failure because ids start at 1.
    return c2d2.display.loadSpriteset ? c2d2.display.loadSpriteset(fileName, frameWidth, frameHeight) : 0;
}

void C2D2_FreeSpriteset(unsigned id) {
    if (c2d2.display.freeSpriteset) c2d2.display.freeSpriteset(id);
}

bool C2D2_DrawSprite(unsigned id, unsigned frame, int x, int y) {
    return c2d2.display.drawSprite ? c2d2.display.drawSprite(id, frame, x, y) : false;
}

bool C2D2_DrawSpriteEffect(unsigned id, unsigned frame, const int xs[4], const int ys[4], uint8_t r,
                           uint8_t g, uint8_t b, uint8_t a) {
    return c2d2.display.drawSpriteEffect ? c2d2.display.drawSpriteEffect(id, frame, xs, ys, r, g, b, a)
                                         : false;
}

// Ids are the slot index plus one: a match in slot 0 returns 1. The image test comes first because
// a slot without an image may still hold an old name. The comparison is case-sensitive, and the
// use count is left alone.
unsigned C2D2_FindSpriteset(const char* fileName) {
    for (unsigned i = 0; i < C2D2_MAX_SPRITESETS; i++) {
        const C2D2_Spriteset& slot = c2d2.spritesets[i];
        if (slot.image != nullptr && std::strcmp(slot.fileName, fileName) == 0) return i + 1;
    }
    return 0;
}
