// SIGINT, SIGTERM and SIGHUP end the game: noted by the handler, acted on at the next event pump or during a
// pause; SIGPIPE is ignored, so that a reader of the log that went away leaves the game running.
#include <cstdio>
#include <cstdlib>

#include "core/c2d2_state.h"

namespace {

// Windows has neither hang-ups nor SIGPIPE.
#ifdef SIGHUP
const int END_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
#else
const int END_SIGNALS[] = {SIGINT, SIGTERM};
#endif
const int END_SIGNAL_COUNT = int(sizeof END_SIGNALS / sizeof END_SIGNALS[0]);
static_assert(END_SIGNAL_COUNT <= C2D2_END_SIGNALS, "a slot for each end signal's former handler");

// Notes the signal; in a pause, where nothing is left to print, ends the process by it at once.
extern "C" void NoteEndSignal(int number) {
    c2d2.signals.pending = number;
    if (c2d2.signals.waiting) {
        std::signal(number, SIG_DFL);
        std::raise(number);
    }
}

}  // namespace

void C2D2_CatchEndSignals() {
    if (c2d2.signals.caught) return;
    for (int i = 0; i < END_SIGNAL_COUNT; i++) {
        c2d2.signals.previous[i] = std::signal(END_SIGNALS[i], NoteEndSignal);
        // A signal the game was started with ignored (a background job of a script) stays ignored.
        if (c2d2.signals.previous[i] == SIG_IGN) std::signal(END_SIGNALS[i], SIG_IGN);
    }
    // Output to a closed pipe fails as a write and is dropped, instead of ending the game.
#ifdef SIGPIPE
    c2d2.signals.previousPipe = std::signal(SIGPIPE, SIG_IGN);
#endif
    c2d2.signals.caught = true;
}

void C2D2_ReleaseEndSignals() {
    if (!c2d2.signals.caught) return;
    for (int i = 0; i < END_SIGNAL_COUNT; i++) {
        if (c2d2.signals.previous[i] != SIG_ERR) std::signal(END_SIGNALS[i], c2d2.signals.previous[i]);
    }
#ifdef SIGPIPE
    if (c2d2.signals.previousPipe != SIG_ERR) std::signal(SIGPIPE, c2d2.signals.previousPipe);
#endif
    c2d2.signals.caught = false;
}

void C2D2_EndIfSignalled() {
    int number = c2d2.signals.pending;
    if (number == 0) return;
    std::fflush(stdout);
    SDL_Quit();
    std::signal(number, SIG_DFL);
    std::raise(number);
    // Only reached where the signal is blocked: the status a shell gives a process ended by it.
    std::_Exit(128 + number);
}
