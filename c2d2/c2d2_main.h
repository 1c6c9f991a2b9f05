// The program's entry: included by the file that defines main, so that on Windows SDL's entry wrapper
// (WinMain) sends the log to stdout.txt beside the executable, starts SDL and then calls that main.
#ifndef C2D2_MAIN_H
#define C2D2_MAIN_H

// On Windows this renames main to SDL_main, which the wrapper calls; elsewhere it changes nothing.
#include <SDL_main.h>

#endif
