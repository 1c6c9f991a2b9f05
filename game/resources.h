// The ids of every image the game draws, loaded once at start-up and kept for the whole run.
#ifndef CORVANE_RESOURCES_H
#define CORVANE_RESOURCES_H

#include "level_progress.h"

// The game's screen in pixels; the full-screen pictures are its size.
enum { SCREEN_WIDTH = 800, SCREEN_HEIGHT = 640 };

// The frames of the archer's spriteset: the archer, the bow with the arrow on it while aiming, the bow
// left at the launch angle, and the arrow in flight.
enum {
    ARCHER_FRAME_BODY = 0,
    ARCHER_FRAME_LOADED_BOW = 1,
    ARCHER_FRAME_EMPTY_BOW = 2,
    ARCHER_FRAME_ARROW = 3
};

extern unsigned imgBackground;
extern unsigned imgArcher;
extern unsigned imgBlock;
extern unsigned imgPlatforms;
extern unsigned imgTarget;
extern unsigned imgStone;
extern unsigned imgTitle;
extern unsigned imgMenuCursor;
extern unsigned imgCredits;
extern unsigned imgLevelSelect[LEVEL_COUNT];

#endif
