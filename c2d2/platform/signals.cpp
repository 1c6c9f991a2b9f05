// SIGINT and SIGTERM end the game: noted by the handler, acted on at the next event pump or during a pause.
#include <cstdio>
#include <cstdlib>

#include "core/c2d2_state.h"

namespace {

const int END_SIGNALS[2] = {SIGINT, SIGTERM};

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
    for (int i = 0; i < 2; i++) {
        c2d2.signals.previous[i] = std::signal(END_SIGNALS[i], NoteEndSignal);
        // A signal the game was started with ignored (a background job of a script) stays ignored.
        if (c2d2.signals.previous[i] == SIG_IGN) std::signal(END_SIGNALS[i], SIG_IGN);
    }
    c2d2.signals.caught = true;
}

void C2D2_ReleaseEndSignals() {
    if (!c2d2.signals.caught) return;
    for (int i = 0; i < 2; i++) {
        if (c2d2.signals.previous[i] != SIG_ERR) std::signal(END_SIGNALS[i], c2d2.signals.previous[i]);
    }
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
