// The level selection screen: progress pictures, best counts and the digit keys that start levels.
#include "level_select.h"

#include "c2d2.h"
#include "level_play.h"
#include "level_progress.h"
#include "resources.h"
#include "scores.h"
#include "sound.h"

namespace {

// Draws the picture of the player's progress and the best counts of the passed levels.
void DrawProgress() {
    const int picture = LevelSelectPicture(bestCounts);
    C2D2_DrawSprite(imgLevelSelect[picture], 0, 0, 0);
    for (int level = 1; level <= LEVEL_COUNT; level++) {
        if (!LevelSelectShowsCount(bestCounts, picture, level)) continue;
        C2D2_DrawText(fontMain, LEVEL_COUNT_CENTRES[level - 1], LevelCountTop(picture, level),
                      bestCountText[level - 1], C2D2_ALIGN_CENTER);
    }
}

// The first level key (digit 1 to LEVEL_COUNT) pressed in this pump, or 0.
int PressedLevelKey(const C2D2_Button* keys) {
    for (int level = 1; level <= LEVEL_COUNT; level++) {
        if (keys[C2D2_KEY_0 + level].pressed) return level;
    }
    return 0;
}

}  // namespace

void RunLevelSelect() {
    C2D2_Button* keys = C2D2_GetKeys();
    for (;;) {
        if (keys[C2D2_KEY_ESCAPE].pressed || keys[C2D2_KEY_QUIT].pressed) return;
        C2D2_ClearScreen();
        DrawProgress();
        int level = PressedLevelKey(keys);
        if (level != 0) {
            PlayConfirmCue();
            // A level opens once its predecessor has a best count.
            if (level == 1 || bestCounts[level - 2] != 0) {
                if (RunLevel(level) == 0) return;
                // The save merged in what other games saved meanwhile, so any level's count may be new.
                for (int i = 0; i < LEVEL_COUNT; i++) FormatCount(bestCountText[i], bestCounts[i]);
                continue;
            }
        }
        C2D2_Sync(60);
    }
}
