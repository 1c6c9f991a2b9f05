// Searches the key holds that pass a level with the game's own aiming, flight and collision code.
#ifndef CORVANE_SOLVE_H
#define CORVANE_SOLVE_H

#include <vector>

// The keys of one shot, held in this order before Space is pressed: angleFrames of Up (positive) or of
// Down (negative), then forceFrames of Left (positive) or Right (negative).
struct ShotHolds {
    int angleFrames = 0;
    int forceFrames = 0;
};

// A way through a level: the shots in order (all but the last miss) and the flight frames of the last.
struct Solution {
    bool found = false;
    std::vector<ShotHolds> shots;
    float angle = 0;  // aim of the last shot
    float force = 0;
    int flightFrames = 0;
    int margin = 0;  // how many neighbouring holds also pass: a measure of how forgiving the shot is
};

// Loads the game's images headless (software backend, no window shown) from ./files/; false on failure.
bool SolverStart();
// Releases what SolverStart loaded.
void SolverStop();

// Whether one shot fired from a fresh run of the level after the given holds touches the target;
// flightFrames receives the flight frames it took.
bool ShotPasses(int level, const ShotHolds& holds, int* flightFrames = nullptr);

// Told, during a search, how many of its angle holds have been tried so far, out of how many.
using SolveProgress = void (*)(int level, int anglesTried, int angles);

// The fewest-shot way through a level, preferring the most forgiving and then the shortest holds;
// progress, when given, is told after each angle hold.
Solution SolveLevel(int level, SolveProgress progress = nullptr);

#endif
