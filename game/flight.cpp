// The physics of aiming and of an arrow's flight, shared by level play and the solver.
#include "flight.h"

#include <cmath>

#include "c2d2.h"
#include "resources.h"

void StepAim(Aim& aim, bool up, bool down, bool left, bool right) {
    if (up) {
        double t = double(aim.angle) + AIM_STEP;
        // The step is refused, not clamped: at 89.9 the sum is 90.2, so the angle stays 89.9.
        // Staying inside the limits keeps the cosine in LaunchShot positive.
        if (t < 90) aim.angle = float(t);
    } else if (down) {
        double t = double(aim.angle) - AIM_STEP;
        if (t > -90) aim.angle = float(t);
    }
    if (left) {
        aim.force = float(double(aim.force) + FORCE_STEP);
    } else if (right) {
        double t = double(aim.force) - FORCE_STEP;
        if (t >= 0) aim.force = float(t);
    }
}

Shot LaunchShot(const Aim& aim, const SpriteBody& arrow) {
    Shot shot;
    double rad = double(aim.angle) * DEG_TO_RAD;
    shot.vx = float(std::cos(rad) * double(aim.force));
    shot.vy = float(std::sin(rad) * double(aim.force));
    shot.flightAngle = float(std::atan(double(shot.vy) / double(shot.vx)) * 180 / 3.14159265);
    // The arrow body moves and turns in flight, so the bow left in the archer's hands is drawn
    // from this copy.
    for (int i = 0; i < 4; i++) {
        shot.launchCornerX[i] = arrow.getCornerX(i);
        shot.launchCornerY[i] = arrow.getCornerY(i);
    }
    shot.hitObstacle = false;
    shot.flightFrame = 1;
    return shot;
}

bool ArrowOffScreen(const SpriteBody& arrow) {
    return arrow.getX() > SCREEN_WIDTH || arrow.getY() > SCREEN_HEIGHT;
}

bool MoveArrow(Shot& shot, SpriteBody& arrow, const std::vector<std::unique_ptr<SpriteBody>>& bodies) {
    float prevX = arrow.getX();
    float prevY = arrow.getY();
    arrow.setX(float(double(arrow.getX()) + double(shot.vx)));
    // Screen y grows downward. vy itself is not reduced; the gravity term grows with flightFrame
    // instead. With vy = 3, frame 18 still rises (3 - 2.943) and frame 19 sinks by 0.1065.
    arrow.setY(float(double(arrow.getY()) - double(shot.vy) + GRAVITY * shot.flightFrame));
    float newX = arrow.getX();
    float newY = arrow.getY();
    int x = TruncateToInt(newX);
    int y = TruncateToInt(newY);

    bool hit = false;
    for (size_t i = 1; i + 1 < bodies.size(); i++) {
        const SpriteBody& obstacle = *bodies[i];
        if (C2D2_SpritesCollide(imgArcher, ARCHER_FRAME_ARROW, x, y, obstacle.getSpriteset(), 0,
                                TruncateToInt(obstacle.getX()), TruncateToInt(obstacle.getY()))) {
            // From the next frame on only gravity moves the arrow, so it drops straight down,
            // pointing at -90. The flag outlasts this call and keeps that angle.
            shot.hitObstacle = true;
            shot.vx = 0;
            shot.vy = 0;
            shot.flightAngle = -90;
            hit = true;
            break;
        }
    }
    // The angle follows the real displacement: 4 pixels right and 4 up give atan(1), 45 degrees.
    if (!hit && !shot.hitObstacle)
        shot.flightAngle = float(std::atan((double(prevY) - newY) / (double(newX) - prevX)) / DEG_TO_RAD);

    const SpriteBody& target = *bodies.back();
    // This also runs after an obstacle hit, so a falling arrow can still win.
    return C2D2_SpritesCollide(imgArcher, ARCHER_FRAME_ARROW, x, y, imgTarget, 0,
                               TruncateToInt(target.getX()), TruncateToInt(target.getY()));
}
