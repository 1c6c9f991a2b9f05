// The browser bench's floor program: the game's video mode (800 x 640, OpenGL, its context attributes)
// and a cleared frame at every refresh, announced to the page as the game announces its frames.
#include <GL/gl.h>
#include <SDL/SDL.h>
#include <emscripten.h>

namespace {

const int WIDTH = 800;
const int HEIGHT = 640;

// Waits for the next display refresh, yielding to the browser so the cleared frame is shown, then tells
// the page a frame is done, with its time stamp.
// clang-format off
EM_ASYNC_JS(void, FloorWaitForRefresh, (), {
    var stamp = await new Promise(function(resolve) { requestAnimationFrame(resolve); });
    if (Module['onFrame']) Module['onFrame'](stamp);
});
// clang-format on

}  // namespace

// Links the game's picture decoder in (floor_glue.js).
extern "C" void floor_link_picture_decoder();

int main() {
    floor_link_picture_decoder();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (SDL_SetVideoMode(WIDTH, HEIGHT, 32, SDL_OPENGL) == nullptr) return 1;
    glClearColor(0.11f, 0.11f, 0.21f, 1.0f);
    for (;;) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapBuffers();
        FloorWaitForRefresh();
    }
}
