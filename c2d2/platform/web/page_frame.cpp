// The frame loop's side of a browser page: a page shows a frame only at the display's refresh, and
// only while its code has handed control back to the browser.
#include "core/c2d2_state.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Paces a page's frames as the desktop paces a window's: each frame's time stamp lies budget ms after
// the last one's, or later when the frame's work ran past it (no frame is made up), and the frame is
// shown at the first display refresh from its stamp on. Game time so follows a fixed budget grid on
// every display faster than the budget (62.5 frames a second for 16 ms, however fast the refresh) and
// one frame a refresh on slower ones. A refresh up to a millisecond early counts as on time, since
// refresh times jitter. The first frame has no grid to keep: the first refresh after it was drawn
// shows it, although that refresh's time (when the browser began the refresh, often while the frame was
// still being drawn) may lie before the stamp; held to its stamp, the first frame would wait a whole
// refresh more. Waits yielding to the browser, so the game draws within the refresh's own task and the
// frame is shown at once; then tells the page a frame is done, with its stamp.
// clang-format off
EM_ASYNC_JS(void, C2D2_WaitForRefresh, (int budget), {
    var now = performance.now();
    var last = Module['c2d2FrameStamp'];
    var first = last === undefined;
    var stamp = first ? now : Math.max(last + budget, now);
    Module['c2d2FrameStamp'] = stamp;
    await new Promise(function(resolve) {
        function refresh(time) {
            if (!first && time < stamp - 1) return requestAnimationFrame(refresh);
            resolve();
        }
        requestAnimationFrame(refresh);
    });
    if (Module['onFrame']) Module['onFrame'](stamp);
});
// clang-format on

bool C2D2_WaitInPage(uint32_t budget) {
    C2D2_WaitForRefresh(int(budget));
    return true;
}
#else
bool C2D2_WaitInPage(uint32_t) {
    return false;
}
#endif
