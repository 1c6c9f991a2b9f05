/* Preloaded into a program to stamp the moment its Nth frame has been presented, for the start-up timing.
 * CORVANE_MARK_FRAME (default 1) names the frame: the Nth SDL_GL_SwapBuffers or SDL_Flip call. When that call
 * has returned, the CLOCK_MONOTONIC time in nanoseconds is written to the file CORVANE_MARK_FILE and, with
 * CORVANE_MARK_EXIT=1, the process ends at once (so nothing after the frame is timed or waited for). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Surface SDL_Surface;

static int presented;

/* Counts one presented frame and, at the marked one, writes the time and maybe ends the process. */
static void CountFrame(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    presented++;
    const char* frame = getenv("CORVANE_MARK_FRAME");
    if (presented != (frame != NULL ? atoi(frame) : 1)) return;
    const char* path = getenv("CORVANE_MARK_FILE");
    if (path != NULL) {
        FILE* out = fopen(path, "w");
        if (out != NULL) {
            fprintf(out, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
            fclose(out);
        }
    }
    const char* quit = getenv("CORVANE_MARK_EXIT");
    if (quit != NULL && quit[0] == '1') {
        fflush(NULL);
        _exit(0);
    }
}

void SDL_GL_SwapBuffers(void) {
    static void (*real)(void);
    if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    real();
    CountFrame();
}

int SDL_Flip(SDL_Surface* screen) {
    static int (*real)(SDL_Surface*);
    if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_Flip");
    int result = real(screen);
    CountFrame();
    return result;
}
