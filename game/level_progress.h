// The number of levels and the level selection's layout of the player's progress: which picture shows
// and where each passed level's best count goes. Shared by the game, the asset tool and the screen tools.
#ifndef CORVANE_LEVEL_PROGRESS_H
#define CORVANE_LEVEL_PROGRESS_H

enum { LEVEL_COUNT = 4 };

// Where each level's best count is written, in level order.
constexpr int LEVEL_COUNT_CENTRES[] = {98, 288, 490, 660};
static_assert(sizeof LEVEL_COUNT_CENTRES / sizeof LEVEL_COUNT_CENTRES[0] == LEVEL_COUNT,
              "one place per level");
// The top of the counts; a lone count (only level 1 passed) sits lower, in the middle of its box.
constexpr int LEVEL_COUNT_TOP = 177;
constexpr int LEVEL_COUNT_LONE_TOP = 185;

// The level selection picture for the best counts (0 = not passed), 0 to LEVEL_COUNT - 1: one past the
// highest passed level among all but the last, so that picture p shows levels 1 to p + 1 open.
inline int LevelSelectPicture(const int bestCounts[LEVEL_COUNT]) {
    for (int level = LEVEL_COUNT - 1; level >= 1; level--)
        if (bestCounts[level - 1] != 0) return level;
    return 0;
}

// Whether picture `picture` shows level `level`'s (1-based) best count: every level before the last open
// one, and the last level itself once it is passed.
inline bool LevelSelectShowsCount(const int bestCounts[LEVEL_COUNT], int picture, int level) {
    if (level <= picture) return true;
    return level == LEVEL_COUNT && picture == LEVEL_COUNT - 1 && bestCounts[LEVEL_COUNT - 1] != 0;
}

// The top of level `level`'s (1-based) best count, or of its box, on picture `picture`.
inline int LevelCountTop(int picture, int level) {
    return picture == 1 && level == 1 ? LEVEL_COUNT_LONE_TOP : LEVEL_COUNT_TOP;
}

#endif
