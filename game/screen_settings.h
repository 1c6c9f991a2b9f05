// The player's screen settings: full screen or a window, and the window's size, kept in a small file of their
// own beside the best counts, and the command line's choice for one run.
#ifndef CORVANE_SCREEN_SETTINGS_H
#define CORVANE_SCREEN_SETTINGS_H

// The file's name in the folder the best counts are kept in (C2D2_KeepFolder), one line: "window" or
// "fullscreen", then the window's width and height ("window 1024 819").
extern const char* const SCREEN_SETTINGS_FILE_NAME;

// The screen mode the command line asks for in this run (C2D2_SCREEN_FULL or C2D2_SCREEN_WINDOW), or -1.
extern int screenModeForRun;

// Takes --fullscreen and --window from the command line (the last one counts); other arguments are left to
// others.
void ReadScreenArguments(int argc, char** argv);
// Puts the window as the file says, the command line's mode over the file's, and from then on writes the
// file after every switch and resize the player makes. A damaged or unreadable file is ignored with one log
// line; a missing one is no fault.
void StartScreenSettings();

#endif
