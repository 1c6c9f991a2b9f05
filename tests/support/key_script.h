// Key scripts for end-to-end runs of the game: presses and holds laid out frame after frame through the
// frame script, so a test reads as the sequence of keys a player would use.
#ifndef CORVANE_KEY_SCRIPT_H
#define CORVANE_KEY_SCRIPT_H

#include "level_holds.h"
#include "test_support.h"

namespace tst {

// Frame n's events are seen by the pass after frame n; `frame` is the next frame to schedule in.
struct KeyScript {
    int frame = 1;
    int lastPress = 0;  // the frame of the last press laid out

    // One press, seen by one pass.
    void Tap(SDLKey key) {
        TapKey(frame, key);
        lastPress = frame;
        frame += 2;
    }
    // A key held for exactly n passes.
    void Hold(SDLKey key, int n) {
        AtFrame(frame, [key] { PushKey(key, true); });
        AtFrame(frame + n, [key] { PushKey(key, false); });
        lastPress = frame;
        frame += n + 1;
    }
    // Lets n frames pass.
    void Wait(int n) { frame += n; }
    // In a level: aims with the holds that pass it and shoots; the level selection shows again from
    // `frame` on (after the win message and its pause) when the shot passes.
    void PassLevel(int level) {
        const LevelHolds& holds = LEVEL_HOLDS[level - 1];
        Hold(SDLK_UP, holds.upFrames);
        Hold(SDLK_LEFT, holds.leftFrames);
        int space = frame;
        Tap(SDLK_SPACE);
        frame = space + holds.flightFrames + 1;
    }
};

}  // namespace tst

#endif
