// The frame loop's side of a browser page: the page shows a frame and delivers keys only while the code
// waits, so the blocking loop hands control to the browser at every frame.
#include "c2d2_state.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

void C2D2_PageFrame(bool waited) {
    // A frame that ran late, and so did not wait, still yields once.
    if (!waited) emscripten_sleep(0);
    EM_ASM(
        {
            if (Module['onFrame']) Module['onFrame']();
        },
        0);
}
#else
void C2D2_PageFrame(bool) {}
#endif
