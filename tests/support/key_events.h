// Key events pushed into SDL's queue as a player's keyboard would send them; header-only so that the
// benchmarks, which do not link the test harness, script the game the same way the tests do.
#ifndef CORVANE_KEY_EVENTS_H
#define CORVANE_KEY_EVENTS_H

#include <SDL.h>

namespace tst {

// Pushes a key-down or key-up event; the next event pump sees it.
inline void PushKeyEvent(SDLKey key, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

}  // namespace tst

#endif
