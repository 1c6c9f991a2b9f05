// Searches the key holds that pass a level with the game's own aiming, flight and collision code.
#include "solve.h"

#include <cstdlib>

#include "c2d2.h"
#include "flight.h"
#include "levels.h"
#include "resources.h"

namespace {

// The longest flight the search follows: an arrow still in the air after this long is counted as a miss.
const int MAX_FLIGHT_FRAMES = 4000;
// Holds searched: every reachable angle, and forces up to 30 pixels per frame.
const int MAX_ANGLE_FRAMES = 299;
const int MAX_FORCE_FRAMES = 300;

// The aim after the holds of one shot, stepped frame by frame as the game steps it.
Aim AimAfter(Aim aim, const ShotHolds& holds) {
    for (int i = 0; i < std::abs(holds.angleFrames); i++)
        StepAim(aim, holds.angleFrames > 0, holds.angleFrames < 0, false, false);
    for (int i = 0; i < std::abs(holds.forceFrames); i++)
        StepAim(aim, false, false, holds.forceFrames > 0, holds.forceFrames < 0);
    return aim;
}

// Flies one shot from the level's start; true when it touches the target.
bool Fly(const LevelLayout& layout, std::vector<std::unique_ptr<SpriteBody>>& bodies, const Aim& aim,
         int* flightFrames) {
    SpriteBody& arrow = *bodies.front();
    arrow.setX(float(layout.startX));
    arrow.setY(float(layout.startY));
    arrow.setAngle(aim.angle);
    Shot shot = LaunchShot(aim, arrow);
    while (!ArrowOffScreen(arrow) && shot.flightFrame <= MAX_FLIGHT_FRAMES) {
        arrow.setAngle(shot.flightAngle);
        if (MoveArrow(shot, arrow, bodies)) {
            if (flightFrames) *flightFrames = shot.flightFrame;
            return true;
        }
        shot.flightFrame++;
    }
    return false;
}

}  // namespace

bool SolverStart() {
    if (!C2D2_Init(800, 640, C2D2_SCREEN_WINDOW, C2D2_RENDERER_SOFTWARE, "Corvane solver")) return false;
    imgArcher = C2D2_CarregaSPriteset("./files/corvane.png", 96, 96);
    imgBlock = C2D2_CarregaSPriteset("./files/bloco.jpg", 32, 32);
    imgPlatforms = C2D2_CarregaSPriteset("./files/plataformas.png", 32, 32);
    imgTarget = C2D2_CarregaSPriteset("./files/alvo.png", 32, 64);
    imgStone = C2D2_CarregaSPriteset("./files/pedra.jpg", 32, 32);
    return imgArcher != 0 && imgBlock != 0 && imgPlatforms != 0 && imgTarget != 0 && imgStone != 0;
}

void SolverStop() {
    C2D2_Shutdown();
}

bool ShotPasses(int level, const ShotHolds& holds, int* flightFrames) {
    const LevelLayout& layout = GetLevelLayout(level);
    std::vector<std::unique_ptr<SpriteBody>> bodies = BuildLevelBodies(layout);
    return Fly(layout, bodies, AimAfter(Aim(), holds), flightFrames);
}

Solution SolveLevel(int level, SolveProgress progress) {
    const LevelLayout& layout = GetLevelLayout(level);
    std::vector<std::unique_ptr<SpriteBody>> bodies = BuildLevelBodies(layout);
    const int angles = 2 * MAX_ANGLE_FRAMES + 1;
    const int forces = MAX_FORCE_FRAMES + 1;
    std::vector<char> passes(size_t(angles) * forces, 0);
    std::vector<int> frames(passes.size(), 0);

    // Angles stepped from 0 upwards and downwards, forces from 0 by Left only: every aim the holds reach.
    std::vector<float> angleAfter(angles);
    for (int sign : {1, -1}) {
        Aim aim;
        for (int n = 0; n <= MAX_ANGLE_FRAMES; n++) {
            angleAfter[MAX_ANGLE_FRAMES + sign * n] = aim.angle;
            StepAim(aim, sign > 0, sign < 0, false, false);
        }
    }
    std::vector<float> forceAfter(forces);
    Aim forceAim;
    for (int m = 0; m < forces; m++) {
        forceAfter[m] = forceAim.force;
        StepAim(forceAim, false, false, true, false);
    }
    for (int a = 0; a < angles; a++) {
        for (int f = 1; f < forces; f++) {
            Aim aim;
            aim.angle = angleAfter[a];
            aim.force = forceAfter[f];
            int flight = 0;
            passes[size_t(a) * forces + f] = Fly(layout, bodies, aim, &flight);
            frames[size_t(a) * forces + f] = flight;
        }
        if (progress) progress(level, a + 1, angles);
    }

    Solution best;
    for (int a = 0; a < angles; a++) {
        for (int f = 1; f < forces; f++) {
            if (!passes[size_t(a) * forces + f]) continue;
            int margin = 0;
            for (int da = -2; da <= 2; da++)
                for (int df = -2; df <= 2; df++) {
                    int na = a + da, nf = f + df;
                    if (na >= 0 && na < angles && nf >= 1 && nf < forces)
                        margin += passes[size_t(na) * forces + nf];
                }
            ShotHolds holds{a - MAX_ANGLE_FRAMES, f};
            int length = std::abs(holds.angleFrames) + holds.forceFrames;
            int bestLength = best.found ? std::abs(best.shots[0].angleFrames) + best.shots[0].forceFrames : 0;
            if (!best.found || margin > best.margin || (margin == best.margin && length < bestLength)) {
                best.found = true;
                best.shots = {holds};
                best.angle = angleAfter[a];
                best.force = forceAfter[f];
                best.flightFrames = frames[size_t(a) * forces + f];
                best.margin = margin;
            }
        }
    }
    return best;
}
