// Key scripts for end-to-end runs of the game: presses and holds laid out frame after frame through the
// frame script, so a test reads as the sequence of keys a player would use.
#ifndef CORVANE_KEY_SCRIPT_H
#define CORVANE_KEY_SCRIPT_H

#include <functional>
#include <map>
#include <string>
#include <vector>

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
    // In a level: aims with the holds that pass it and shoots; returns the frame that shows the win
    // message. The level selection shows again from `frame` on (the frame after the win message).
    int PassLevel(int level) {
        const LevelHolds& holds = LEVEL_HOLDS[level - 1];
        Hold(SDLK_UP, holds.upFrames);
        Hold(SDLK_LEFT, holds.leftFrames);
        int space = frame;
        Tap(SDLK_SPACE);
        int win = space + holds.flightFrames;
        frame = win + 1;
        return win;
    }
    // From the title menu with the cursor on the play entry: the level selection, every level passed in
    // turn with the solver's holds (each must be open), back to the title and the quit entry.
    void PassEveryLevelAndQuit() {
        Tap(SDLK_RETURN);
        for (int level = 1; level <= LEVEL_COUNT; level++) {
            Tap(SDLKey(SDLK_0 + level));
            PassLevel(level);
        }
        Tap(SDLK_ESCAPE);
        QuitFromTitle();
    }
    // From the title menu with the cursor on the play entry: to the quit entry and confirm.
    void QuitFromTitle() {
        Tap(SDLK_UP);
        Tap(SDLK_RETURN);
    }
};

// What one scripted run of the whole game left.
struct GameRun {
    int result = -1;
    std::string log;  // everything printed, byte for byte
    int frames = 0;   // C2D2_Sync calls made
    std::vector<uint32_t> delays;
    int lastPress = 0;  // the frame of the script's last key
};

// Runs the game from start-up to its end with the fake clock, through the keys that `keys` lays out
// (and any frame actions it schedules). On the OpenGL renderer this is RunGame in a window; on the
// software renderer the layer is started on SDL's dummy video driver and the rest of the game runs
// from there. The run plays in `language` (its table must be in the working folder's files/), and the
// game is back in Portuguese afterwards. The script is emptied afterwards, so the next run starts from
// frame 0.
GameRun RunGameWith(const std::function<void(KeyScript&)>& keys, int renderer = 1, int frameLimit = 30000,
                    const std::string& language = "pt");

// The frames with the given numbers of the next run, read back as they are about to be presented.
struct FrameGrabber {
    std::map<int, Image> frames;
    explicit FrameGrabber(const std::vector<int>& wanted);
    // The frame, or an empty image when that frame never came.
    const Image& operator[](int frame) const;
};

}  // namespace tst

#endif
