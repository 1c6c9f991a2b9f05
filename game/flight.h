// The physics of aiming and of an arrow's flight, shared by level play and the solver.
#ifndef CORVANE_FLIGHT_H
#define CORVANE_FLIGHT_H

#include <memory>
#include <vector>

#include "body.h"

// Downward acceleration in pixels per frame per frame.
constexpr double GRAVITY = 0.1635;
// Aim step in degrees per frame and force step per frame.
constexpr double AIM_STEP = 0.3;
constexpr double FORCE_STEP = 0.1;

// The aim and force a run carries from shot to shot.
struct Aim {
    float angle = 0;  // degrees above the horizontal, strictly between -90 and 90
    float force = 0;  // launch speed in pixels per frame, never negative
};

// One aiming frame's keys applied to the aim: Up wins over Down, Left over Right, and a step that would
// reach 90 or -90 degrees, or a force below 0, is refused.
void StepAim(Aim& aim, bool up, bool down, bool left, bool right);

// The state of the shot in the air.
struct Shot {
    float vx = 0;  // horizontal speed, pixels per frame
    float vy = 0;  // upward speed, pixels per frame
    float flightAngle = 0;
    int flightFrame = 1;
    bool hitObstacle = false;
    int launchCornerX[4] = {};
    int launchCornerY[4] = {};
};

// Launch speeds and orientation for the aim, and the arrow body's corners at the moment of the shot.
Shot LaunchShot(const Aim& aim, const SpriteBody& arrow);

// Whether the arrow has left the screen at the right or the bottom, which ends the shot.
bool ArrowOffScreen(const SpriteBody& arrow);

// Moves the arrow by one flight frame, tests it against the obstacles (bodies 1 to n-2 of the list) and turns
// it along its path; returns true when it then touches the target (the last body). Does not advance
// flightFrame.
bool MoveArrow(Shot& shot, SpriteBody& arrow, const std::vector<std::unique_ptr<SpriteBody>>& bodies);

#endif
