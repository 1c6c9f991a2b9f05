// The frame loop's side of a browser page: a page shows a frame only at the display's refresh, and
// only while its code has handed control back to the browser.
#include "core/c2d2_state.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Waits (yielding to the browser) for the first display refresh at least budget ms after the refresh
// the last frame waited for, and tells the page a frame is done. The game then draws within the
// refresh's own task, so the frame is shown at once; the refreshes' own times keep the spacing even.
// clang-format off
EM_ASYNC_JS(void, C2D2_WaitForRefresh, (int budget), {
    await new Promise(function(resolve) {
        function refresh(time) {
            var last = Module['c2d2LastRefresh'];
            if (last !== undefined && time - last < budget) return requestAnimationFrame(refresh);
            Module['c2d2LastRefresh'] = time;
            resolve();
        }
        requestAnimationFrame(refresh);
    });
    if (Module['onFrame']) Module['onFrame']();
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
