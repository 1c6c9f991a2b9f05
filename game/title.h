// The game's start-up, title menu, credits and quit sequence.
#ifndef CORVANE_TITLE_H
#define CORVANE_TITLE_H

// The title menu selection: 0 play, 1 credits, 2 quit; kept while the other screens run.
extern int menuChoice;

// Starts everything, runs the title menu until the quit entry is confirmed, releases everything; returns 0,
// or 1 when the graphics layer could not start.
int RunGame();
// With the graphics layer already started: the rest of RunGame, from the audio start to the quit; returns 0.
int RunGameScreens();

#endif
