// The level selection screen: progress pictures, best counts and the digit keys that start levels.
#include "level_select.h"

#include "c2d2.h"
#include "level_play.h"
#include "resources.h"
#include "scores.h"
#include "sound.h"

// Draws the picture of the player's progress and the best counts of the passed levels.
static void DrawProgress() {
    if (bestCounts[2] != 0) {
        C2D2_DrawSprite(imgLevelSelect[3], 0, 0, 0);
        C2D2_DrawText(fontMain, 98, 177, bestCountText[0], C2D2_ALIGN_CENTER);
        C2D2_DrawText(fontMain, 288, 177, bestCountText[1], C2D2_ALIGN_CENTER);
        C2D2_DrawText(fontMain, 490, 177, bestCountText[2], C2D2_ALIGN_CENTER);
        if (bestCounts[3] != 0) C2D2_DrawText(fontMain, 660, 177, bestCountText[3], C2D2_ALIGN_CENTER);
    } else if (bestCounts[1] != 0) {
        C2D2_DrawSprite(imgLevelSelect[2], 0, 0, 0);
        C2D2_DrawText(fontMain, 98, 177, bestCountText[0], C2D2_ALIGN_CENTER);
        C2D2_DrawText(fontMain, 288, 177, bestCountText[1], C2D2_ALIGN_CENTER);
    } else if (bestCounts[0] != 0) {
        C2D2_DrawSprite(imgLevelSelect[1], 0, 0, 0);
        C2D2_DrawText(fontMain, 98, 185, bestCountText[0], C2D2_ALIGN_CENTER);
    } else {
        C2D2_DrawSprite(imgLevelSelect[0], 0, 0, 0);
    }
}

// The first digit key 1 to 4 pressed in this pump, or 0.
static int PressedLevelKey(const C2D2_Button* keys) {
    for (int level = 1; level <= 4; level++) {
        if (keys[C2D2_KEY_0 + level].pressed) return level;
    }
    return 0;
}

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
                for (int i = 0; i < 4; i++) FormatCount(bestCountText[i], bestCounts[i]);
                continue;
            }
        }
        C2D2_Sync(60);
    }
}
