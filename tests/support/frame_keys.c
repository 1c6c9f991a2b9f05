/* Preloaded into the real game to press keys for exact numbers of presented frames, for tests of an installed
 * binary that no link-time wrapper can reach.
 *
 * CORVANE_KEYS names a command file that the test appends lines to; after every SDL_GL_SwapBuffers the next
 * command starts once the one before has finished:
 *   hold KEY N   the key goes down now and up after N more presented frames, so the game's passes see it
 *                held in exactly N frames (KEY: Return Escape space Up Down Left Right 0-9);
 *   wait N       nothing for N presented frames;
 *   shot PATH    the next frame, read back just before it is presented, is written to PATH as a binary PPM.
 * CORVANE_KEYS_STATUS names a file rewritten after every present as "FRAMES DONE": the frames presented so
 * far and the commands finished. The events go through SDL_PushEvent, so the game's own pump after the
 * present reads them as it reads the keyboard. */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { COMMAND_NONE, COMMAND_HOLD, COMMAND_WAIT, COMMAND_SHOT };

static struct {
    long presented;     /* frames presented so far */
    long done;          /* commands finished */
    long offset;        /* bytes of the command file read so far */
    int command;        /* the running command */
    long remaining;     /* frames left of a hold or a wait */
    SDLKey key;         /* the held key */
    char shotPath[520]; /* where the pending read-back goes */
} keys;

static const struct {
    const char* name;
    SDLKey key;
} keyNames[] = {
    {"Return", SDLK_RETURN}, {"Escape", SDLK_ESCAPE}, {"space", SDLK_SPACE}, {"Up", SDLK_UP},
    {"Down", SDLK_DOWN},     {"Left", SDLK_LEFT},     {"Right", SDLK_RIGHT},
};

/* The key of a command's name, or SDLK_UNKNOWN. */
static SDLKey KeyOfName(const char* name) {
    if (name[0] >= '0' && name[0] <= '9' && name[1] == '\0') return (SDLKey)(SDLK_0 + (name[0] - '0'));
    for (size_t i = 0; i < sizeof keyNames / sizeof keyNames[0]; i++)
        if (strcmp(name, keyNames[i].name) == 0) return keyNames[i].key;
    return SDLK_UNKNOWN;
}

/* Pushes a key press or release into SDL's queue; 0 when SDL is not there or refuses it. */
static int PushKey(SDLKey key, int down) {
    static int (*push)(SDL_Event*);
    if (push == NULL) *(void**)&push = dlsym(RTLD_DEFAULT, "SDL_PushEvent");
    if (push == NULL) return 0;
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    return push(&event) == 0;
}

/* Ends the running command and counts it. */
static void Finish(void) {
    keys.command = COMMAND_NONE;
    keys.done++;
}

/* Reads the next whole line of the command file into line; 0 when none has come yet. */
static int NextLine(char* line, size_t size) {
    const char* path = getenv("CORVANE_KEYS");
    FILE* file = path != NULL ? fopen(path, "r") : NULL;
    if (file == NULL) return 0;
    int got = 0;
    if (fseek(file, keys.offset, SEEK_SET) == 0 && fgets(line, (int)size, file) != NULL) {
        size_t length = strlen(line);
        /* A line still being written, or longer than the buffer, waits for the next present. */
        if (length > 0 && line[length - 1] == '\n') {
            keys.offset += (long)length;
            line[length - 1] = '\0';
            got = 1;
        }
    }
    fclose(file);
    return got;
}

/* Starts the next command, if one has come. A command that cannot run ends the process with status 3,
 * so that the test sees its script is wrong instead of waiting for it. */
static void StartNext(void) {
    char line[600], word[16], argument[520];
    if (!NextLine(line, sizeof line)) return;
    if (sscanf(line, "%15s %519s", word, argument) != 2) {
        fprintf(stderr, "frame_keys: cannot read the command '%s'\n", line);
        exit(3);
    }
    if (strcmp(word, "shot") == 0) {
        snprintf(keys.shotPath, sizeof keys.shotPath, "%s", argument);
        keys.command = COMMAND_SHOT;
        return;
    }
    long frames = 0;
    const char* what = word;
    if (strcmp(word, "hold") == 0) {
        if (sscanf(line, "hold %519s %ld", argument, &frames) != 2 || frames < 1) frames = 0;
        keys.key = KeyOfName(argument);
        if (keys.key == SDLK_UNKNOWN || frames < 1 || !PushKey(keys.key, 1)) frames = 0;
        keys.command = COMMAND_HOLD;
    } else if (strcmp(word, "wait") == 0) {
        frames = atol(argument);
        keys.command = COMMAND_WAIT;
    }
    if (frames < 1) {
        fprintf(stderr, "frame_keys: cannot run the command '%s' (%s)\n", line, what);
        exit(3);
    }
    keys.remaining = frames;
}

/* Writes the game's frame about to be presented, in the game's pixels at any window size, as a binary PPM
 * (top row first), through a temporary name so that a reader never sees half a picture. */
static void WriteShot(void) {
    static void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    static void (*getIntegers)(GLenum, GLint*);
    static void (*pixelStore)(GLenum, GLint);
    if (readPixels == NULL) {
        *(void**)&readPixels = dlsym(RTLD_DEFAULT, "glReadPixels");
        *(void**)&getIntegers = dlsym(RTLD_DEFAULT, "glGetIntegerv");
        *(void**)&pixelStore = dlsym(RTLD_DEFAULT, "glPixelStorei");
    }
    GLint viewport[4] = {0, 0, 0, 0}, framebuffer = 0;
    if (readPixels != NULL && getIntegers != NULL && pixelStore != NULL) {
        getIntegers(GL_VIEWPORT, viewport);
        getIntegers(GL_FRAMEBUFFER_BINDING, &framebuffer);
    }
    int width = viewport[2], height = viewport[3];
    unsigned char* pixels = width > 0 && height > 0 ? malloc((size_t)width * (size_t)height * 3) : NULL;
    char temporary[600];
    snprintf(temporary, sizeof temporary, "%s.part", keys.shotPath);
    FILE* out = pixels != NULL ? fopen(temporary, "wb") : NULL;
    if (out == NULL) {
        fprintf(stderr, "frame_keys: cannot read back the frame into %s\n", keys.shotPath);
        exit(3);
    }
    pixelStore(GL_PACK_ALIGNMENT, 1);
    readPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    fprintf(out, "P6\n%d %d\n255\n", width, height);
    /* In a scaled window the game draws into an offscreen frame, which lies top row first. */
    for (int i = 0; i < height; i++) {
        const int row = framebuffer != 0 ? i : height - 1 - i;
        fwrite(pixels + (size_t)row * (size_t)width * 3, 3, (size_t)width, out);
    }
    fclose(out);
    free(pixels);
    rename(temporary, keys.shotPath);
}

/* Rewrites the status file with the frames presented and the commands finished. */
static void WriteStatus(void) {
    const char* path = getenv("CORVANE_KEYS_STATUS");
    if (path == NULL) return;
    char temporary[600];
    snprintf(temporary, sizeof temporary, "%s.part", path);
    FILE* out = fopen(temporary, "w");
    if (out == NULL) return;
    fprintf(out, "%ld %ld\n", keys.presented, keys.done);
    fclose(out);
    rename(temporary, path);
}

void SDL_GL_SwapBuffers(void) {
    static void (*real)(void);
    if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    if (keys.command == COMMAND_SHOT) {
        WriteShot();
        Finish();
    }
    real();
    keys.presented++;
    if ((keys.command == COMMAND_HOLD || keys.command == COMMAND_WAIT) && --keys.remaining == 0) {
        if (keys.command == COMMAND_HOLD) PushKey(keys.key, 0);
        Finish();
    }
    if (keys.command == COMMAND_NONE) StartNext();
    WriteStatus();
}
