// The best shot count of each level, its file, the game font and the fixed-width texts drawn for counts and
// gauges.
#ifndef CORVANE_SCORES_H
#define CORVANE_SCORES_H

#include "level_progress.h"

// Lowest shot count that passed each level, level 1 first; 0 while a level has not been passed.
extern int bestCounts[LEVEL_COUNT];
// FormatCount of each element of bestCounts.
extern char bestCountText[LEVEL_COUNT][3];
// The game's only font, "./files/fonte3.png" with glyph size 32; 0 when it failed to load.
extern unsigned fontMain;

// Reads and writes the four counts in highscore.bsc of the layer's keep folder (C2D2_KeepFolder, which is
// "./files/" but for Windows games that cannot keep files beside themselves), one decimal number per line
// with the platform's line end. A keep folder without the file yet takes the counts of the earlier one.
class HighScoreFile {
  public:
    // Works on the four ints at counts, which it does not own.
    explicit HighScoreFile(int* counts);
    // Reads up to four counts; 0 when the file was read, 1 when another program kept it locked. A keep folder
    // without the file yet takes the counts of the earlier keep folder's file, saved at once (the result of
    // Save); else the result of Create (counts untouched).
    int Load();
    // Merges the four counts, level by level, with those the file holds, under the file's lock, keeps the
    // better of each and writes them to both; 0 written, 1 the file could not be written (a log line says so).
    int Save();
    // Makes a missing file of four zeros; a file that holds counts keeps them. 0 done, 1 not.
    int Create();

  private:
    int* counts;
};

// The one high-score object, made at start-up over bestCounts and kept for the whole run.
extern HighScoreFile* highScoreFile;

// Writes a shot count as two characters and a terminator: " 7", "42", "99" for 99 and more.
void FormatCount(char* buffer, int n);
// Writes a gauge value as six characters and a terminator, sign first: "+12.34", " 00.00", "-05.69".
void FormatGauge(char* buffer, float value);

#endif
