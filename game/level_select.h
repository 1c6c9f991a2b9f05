// The level selection screen: progress pictures, best counts and the digit keys that start levels.
#ifndef CORVANE_LEVEL_SELECT_H
#define CORVANE_LEVEL_SELECT_H

// Runs the screen until Escape, the close request or a level left without passing it.
void RunLevelSelect();

#endif
