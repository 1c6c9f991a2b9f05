// The ids of every image the game draws, loaded once at start-up and kept for the whole run.
#ifndef CORVANE_RESOURCES_H
#define CORVANE_RESOURCES_H

#include "level_progress.h"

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
