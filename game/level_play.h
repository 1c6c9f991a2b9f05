// Level play: aiming, firing, the arrow's flight, the heads-up display and the level-passed sequence.
#ifndef CORVANE_LEVEL_PLAY_H
#define CORVANE_LEVEL_PLAY_H

// Plays level 1 to 4; 1 when it was passed (a better count already saved), 0 when the player left it.
int RunLevel(int level);

#endif
