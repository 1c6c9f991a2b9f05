// Key holds that pass each level in one shot, as printed by tools/solver (corvane-solver) for the game's art.
#ifndef CORVANE_LEVEL_HOLDS_H
#define CORVANE_LEVEL_HOLDS_H

#include "level_progress.h"

namespace tst {

struct LevelHolds {
    int upFrames;      // frames of Up held first
    int leftFrames;    // then frames of Left
    int flightFrames;  // flight frames until the arrow touches the target
};

// Level n is entry n - 1. When the art changes, rerun the solver and update these.
constexpr LevelHolds LEVEL_HOLDS[] = {{80, 124, 35}, {102, 106, 49}, {203, 97, 130}, {276, 168, 201}};

static_assert(sizeof LEVEL_HOLDS / sizeof LEVEL_HOLDS[0] == LEVEL_COUNT,
              "the solver's holds for every level");

}  // namespace tst

#endif
