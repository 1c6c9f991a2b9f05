// Storage of the game's image ids.
#include "resources.h"

unsigned imgBackground;
unsigned imgArcher;
unsigned imgBlock;
unsigned imgPlatforms;
unsigned imgTarget;
unsigned imgStone;
unsigned imgTitle;
unsigned imgMenuCursor;
unsigned imgCredits;
unsigned imgLevelSelect[LEVEL_COUNT];
