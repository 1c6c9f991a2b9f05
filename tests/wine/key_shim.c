/* A test shim between the game and SDL 1.2 that plays a key script by frame number, as the desktop tests'
 * frame scripts do: frame n is the nth frame that C2D2_Sync presents (the swap at window start-up is not
 * counted), and the events pushed after it are pumped in that same sync, so the pass after frame n sees
 * them. Each line of the file named by CORVANE_KEY_SCRIPT is "FRAME down KEY", "FRAME up KEY" (an SDLKey
 * number) or "FRAME pause": the shim then makes the file SCRIPT.paused and waits until the harness has
 * read the window and removed it. On Windows the shim is built as SDL.dll and forwards every other export
 * to the real one, renamed SDL12.dll; on Linux it is preloaded. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#define SHIM_EXPORT __declspec(dllexport)
static void* RealFunction(const char* name) {
    static HMODULE real;
    if (real == NULL) real = LoadLibraryA("SDL12.dll");
    return real != NULL ? (void*)GetProcAddress(real, name) : NULL;
}
#else
#include <dlfcn.h>
#define SHIM_EXPORT
static void* RealFunction(const char* name) {
    return dlsym(RTLD_NEXT, name);
}
#endif

/* SDL 1.2's keyboard event (SDL_KeyboardEvent), inside an SDL_Event-sized union. */
enum { SHIM_KEYDOWN = 2, SHIM_KEYUP = 3, SHIM_MAX_ACTIONS = 512 };
typedef struct {
    unsigned char scancode;
    int sym;
    int mod;
    unsigned short unicode;
} ShimKeysym;
typedef union {
    struct {
        unsigned char type;
        unsigned char which;
        unsigned char state;
        ShimKeysym keysym;
    } key;
    unsigned char bytes[64];
} ShimEvent;

typedef struct {
    int frame;
    char verb[8];
    int key;
} ShimAction;

static ShimAction actions[SHIM_MAX_ACTIONS];
static int actionCount = -1; /* -1 until the script is read */
static int swaps;

static void ReadScript(void) {
    actionCount = 0;
    const char* path = getenv("CORVANE_KEY_SCRIPT");
    FILE* file = path != NULL ? fopen(path, "r") : NULL;
    if (file == NULL) return;
    ShimAction action = {0, "", 0};
    while (actionCount < SHIM_MAX_ACTIONS && fscanf(file, "%d %7s", &action.frame, action.verb) == 2) {
        action.key = 0;
        if (strcmp(action.verb, "pause") != 0 && fscanf(file, "%d", &action.key) != 1) break;
        actions[actionCount++] = action;
    }
    fclose(file);
}

static void PushKey(int key, int down) {
    static int (*push)(ShimEvent*);
    if (push == NULL) *(void**)&push = RealFunction("SDL_PushEvent");
    ShimEvent event;
    memset(&event, 0, sizeof event);
    event.key.type = down ? SHIM_KEYDOWN : SHIM_KEYUP;
    event.key.state = down ? 1 : 0;
    event.key.keysym.sym = key;
    push(&event);
}

/* Makes SCRIPT.paused holding the frame number and waits until it is gone. */
static void Pause(int frame) {
    static void (*delay)(unsigned);
    if (delay == NULL) *(void**)&delay = RealFunction("SDL_Delay");
    char path[4096];
    snprintf(path, sizeof path, "%s.paused", getenv("CORVANE_KEY_SCRIPT"));
    FILE* file = fopen(path, "w");
    if (file == NULL) return;
    fprintf(file, "%d\n", frame);
    fclose(file);
    while ((file = fopen(path, "r")) != NULL) {
        fclose(file);
        delay(10);
    }
}

SHIM_EXPORT void SDL_GL_SwapBuffers(void) {
    static void (*real)(void);
    if (real == NULL) *(void**)&real = RealFunction("SDL_GL_SwapBuffers");
    real();
    if (actionCount < 0) ReadScript();
    int frame = swaps++;
    for (int i = 0; i < actionCount; i++) {
        if (actions[i].frame != frame || frame == 0) continue;
        if (strcmp(actions[i].verb, "pause") == 0) {
            Pause(frame);
        } else {
            PushKey(actions[i].key, strcmp(actions[i].verb, "down") == 0);
        }
    }
}
