// Level play: aiming, firing, the arrow's flight, the heads-up display and the level-passed sequence.
#include "level_play.h"

#include <cstdio>

#include "c2d2.h"
#include "flight.h"
#include "language.h"
#include "levels.h"
#include "resources.h"
#include "scores.h"
#include "sound.h"

namespace {

// The texts of the heads-up display.
struct HudTexts {
    // RunLevel fills the two gauge texts while aiming and they stay fixed during a flight; DrawHud
    // rewrites shotText on each call.
    char angleText[7] = {};
    char forceText[7] = {};
    char shotText[3] = {};
};

void DrawHud(HudTexts& hud, int shotCount) {
    const GameTexts& texts = CurrentTexts();
    // Labels end at x = 130 and values start at 142, so the gap stays the same however long a
    // language's label is.
    C2D2_DrawText(fontMain, 130, 28, texts.angle, C2D2_ALIGN_RIGHT);
    C2D2_DrawText(fontMain, 142, 28, hud.angleText, C2D2_ALIGN_LEFT);
    C2D2_DrawText(fontMain, 130, 81, texts.force, C2D2_ALIGN_RIGHT);
    C2D2_DrawText(fontMain, 142, 81, hud.forceText, C2D2_ALIGN_LEFT);
    C2D2_DrawText(fontMain, 130, 126, texts.shots, C2D2_ALIGN_RIGHT);
    FormatCount(hud.shotText, shotCount);
    C2D2_DrawText(fontMain, 142, 126, hud.shotText, C2D2_ALIGN_LEFT);
}

// Draws every obstacle with its own frame, then the target.
void DrawObstaclesAndTarget(const std::vector<std::unique_ptr<SpriteBody>>& bodies) {
    // Body 0 is the arrow, which the callers draw themselves because it needs rotated corners.
    for (size_t i = 1; i < bodies.size(); i++) {
        const SpriteBody& body = *bodies[i];
        C2D2_DrawSprite(body.getSpriteset(), body.getFrame(), TruncateToInt(body.getX()),
                        TruncateToInt(body.getY()));
    }
}

// Copies a body's four corner points.
void CornersOf(const SpriteBody& body, int xs[4], int ys[4]) {
    for (int i = 0; i < 4; i++) {
        xs[i] = body.getCornerX(i);
        ys[i] = body.getCornerY(i);
    }
}

void DrawAimingFrame(SpriteBody& arrow, const std::vector<std::unique_ptr<SpriteBody>>& bodies,
                     const Aim& aim, HudTexts& hud, int shotCount) {
    C2D2_ClearScreen();
    // Turning the body must come before CornersOf reads it. LaunchShot later copies these same
    // corners, so the empty bow in flight matches the last aiming frame drawn.
    arrow.setAngle(aim.angle);
    C2D2_DrawSprite(imgBackground, 0, 0, 0);
    C2D2_DrawSprite(imgArcher, ARCHER_FRAME_BODY, TruncateToInt(arrow.getX()), TruncateToInt(arrow.getY()));
    int xs[4], ys[4];
    CornersOf(arrow, xs, ys);
    C2D2_DrawSpriteEffect(imgArcher, ARCHER_FRAME_LOADED_BOW, xs, ys, 255, 255, 255, 255);
    DrawObstaclesAndTarget(bodies);
    DrawHud(hud, shotCount);
}

void DrawFlightFrame(SpriteBody& arrow, const std::vector<std::unique_ptr<SpriteBody>>& bodies,
                     const Shot& shot, const LevelLayout& layout, HudTexts& hud, int shotCount) {
    C2D2_ClearScreen();
    arrow.setAngle(shot.flightAngle);
    C2D2_DrawSprite(imgBackground, 0, 0, 0);
    // The arrow body has left the archer by now, so the archer is placed from the layout and the
    // bow from the corners saved at launch.
    C2D2_DrawSprite(imgArcher, ARCHER_FRAME_BODY, layout.startX, layout.startY);
    C2D2_DrawSpriteEffect(imgArcher, ARCHER_FRAME_EMPTY_BOW, shot.launchCornerX, shot.launchCornerY, 255, 255,
                          255, 255);
    DrawObstaclesAndTarget(bodies);
    int xs[4], ys[4];
    CornersOf(arrow, xs, ys);
    C2D2_DrawSpriteEffect(imgArcher, ARCHER_FRAME_ARROW, xs, ys, 255, 255, 255, 255);
    DrawHud(hud, shotCount);
}

// Flies one shot until it leaves the screen (false) or touches the target (true); reads no keys.
bool Fly(SpriteBody& arrow, const std::vector<std::unique_ptr<SpriteBody>>& bodies, Shot& shot,
         const LevelLayout& layout, HudTexts& hud, int shotCount) {
    // Each pass draws the arrow where it stands, then moves it. On a hit the function returns
    // before C2D2_Sync, so the last frame drawn is not yet presented and WinSequence can write its
    // message over it. Both exits put the arrow back at its start; its angle is set again by the
    // next aiming frame.
    for (;;) {
        if (ArrowOffScreen(arrow)) {
            arrow.setX(float(layout.startX));
            arrow.setY(float(layout.startY));
            return false;
        }
        DrawFlightFrame(arrow, bodies, shot, layout, hud, shotCount);
        if (MoveArrow(shot, arrow, bodies)) {
            arrow.setX(float(layout.startX));
            arrow.setY(float(layout.startY));
            return true;
        }
        // MoveArrow leaves the frame number to its caller; without this step gravity would stay at
        // its first-frame value.
        shot.flightFrame++;
        C2D2_Sync(60);
    }
}

// The level-passed message over the last flight frame, the save of a better count and the pause. The count
// is saved before the message's frame is presented: an end signal acts at that frame's event pump, and the
// pass must not be lost to it.
int WinSequence(int level, int shotCount) {
    C2D2_DrawText(fontMain, 400, 320, CurrentTexts().win, C2D2_ALIGN_CENTER);
    int& best = bestCounts[level - 1];
    // Zero means not passed yet, so a first pass is saved whatever its count. With a best of 5,
    // passing in 4 shots saves and passing in 5 does not.
    if (best == 0 || best > shotCount) {
        best = shotCount;
        highScoreFile->Save();
    }
    // The frame has to be presented before the pause, or the message would not be on screen during
    // it.
    C2D2_Sync(60);
    C2D2_Pause(5000);
    return 1;
}

}  // namespace

int RunLevel(int level) {
    const LevelLayout& layout = GetLevelLayout(level);
    // Aim and shot count live for one call: they carry over from a missed shot to the next and
    // start at zero when the level is entered again.
    Aim aim;
    int shotCount = 0;
    bool levelPassed = false;
    HudTexts hud;
    C2D2_Button* keys = C2D2_GetKeys();
    std::vector<std::unique_ptr<SpriteBody>> bodies = BuildLevelBodies(layout);
    // The list holds the arrow first and the target last. It owns the bodies and is not changed
    // during play, so this reference stays valid.
    SpriteBody& arrow = *bodies.front();

    for (;;) {
        if (keys[C2D2_KEY_QUIT].pressed || keys[C2D2_KEY_ESCAPE].pressed) {
            // After a hit the loop returns here with the keys of the flight's last event pump.
            // Leaving at that moment still counts as a pass and saves the count.
            return levelPassed ? WinSequence(level, shotCount) : 0;
        }
        if (levelPassed) return WinSequence(level, shotCount);
        // The gauges are formatted before StepAim, so the text shows the values from before this
        // frame's step while the bow is drawn with the new angle.
        FormatGauge(hud.angleText, aim.angle);
        FormatGauge(hud.forceText, aim.force);
        bool up = keys[C2D2_KEY_UP].held, down = keys[C2D2_KEY_DOWN].held;
        bool left = keys[C2D2_KEY_LEFT].held, right = keys[C2D2_KEY_RIGHT].held;
        StepAim(aim, up, down, left, right);
        if (up || down) printf("\nangulo_alfa = %.2f", double(aim.angle));
        if (left || right) printf("\nintensidade = %.2f", double(aim.force));
        if (keys[C2D2_KEY_SPACE].pressed) {
            printf("\nRealizando lancamento...");
            // Counting before the flight includes the winning shot, so a passed level has a count
            // of at least 1 and cannot be mistaken for 0, not passed.
            shotCount++;
            PlayShotCue();
            Shot shot = LaunchShot(aim, arrow);
            if (Fly(arrow, bodies, shot, layout, hud, shotCount)) {
                levelPassed = true;
                // Skips the aiming frame, which would clear the flight frame that the message is
                // drawn over. After a miss the code goes on to draw the arrow back at the bow.
                continue;
            }
        }
        DrawAimingFrame(arrow, bodies, aim, hud, shotCount);
        C2D2_Sync(60);
    }
}
