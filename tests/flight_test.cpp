// Tests of aiming and flight physics through the game's own code: steps, limits and trajectories.
#include <cmath>

#include "c2d2.h"
#include "flight.h"
#include "levels.h"
#include "resources.h"
#include "test_support.h"

namespace {

// Each loop pass stands for one frame with a single key held, in the order up, down, left, right.
// Order matters because a refused step is lost: downs after too many ups start from the limit, not
// from the sum.
Aim AfterHolds(int up, int down, int left, int right) {
    Aim aim;
    for (int i = 0; i < up; i++) StepAim(aim, true, false, false, false);
    for (int i = 0; i < down; i++) StepAim(aim, false, true, false, false);
    for (int i = 0; i < left; i++) StepAim(aim, false, false, true, false);
    for (int i = 0; i < right; i++) StepAim(aim, false, false, false, true);
    return aim;
}

}  // namespace

TEST(Aiming, StepsAndTheirLimits) {
    // One step adds 0.3 degrees in float, so 100 steps accumulate to 29.99997 rather than exactly
    // 30.
    EXPECT_FLOAT_EQ(29.99997f, AfterHolds(100, 0, 0, 0).angle);
    EXPECT_NEAR(89.70, AfterHolds(299, 0, 0, 0).angle, 0.005);
    EXPECT_EQ(AfterHolds(299, 0, 0, 0).angle, AfterHolds(400, 0, 0, 0).angle) << "the step to 90 is refused";
    EXPECT_NEAR(-89.70, AfterHolds(0, 400, 0, 0).angle, 0.005);
    EXPECT_GT(AfterHolds(0, 400, 0, 0).angle, -90.0f);
    EXPECT_FLOAT_EQ(10.000002f, AfterHolds(0, 0, 100, 0).force);
    // Ten steps of 0.1 up and ten down don't cancel in float. The leftover is smaller than a step,
    // so one more would go negative; it is refused and the leftover stays instead of becoming 0.
    float tiny = AfterHolds(0, 0, 10, 10).force;
    EXPECT_GT(tiny, 0.0f);
    EXPECT_LT(tiny, 1e-6f);
    EXPECT_EQ(tiny, AfterHolds(0, 0, 10, 30).force) << "a step below 0 is refused";

    // Up wins over Down and Left over Right when both are held.
    Aim both;
    StepAim(both, true, true, true, true);
    // One step from 0 on each axis; if the opposite key also counted, both values would be back at
    // 0.
    EXPECT_FLOAT_EQ(0.3f, both.angle);
    EXPECT_FLOAT_EQ(0.1f, both.force);
}

TEST(Flight, ThirtyDegreesAtForceTenFromTheStartOfLevelOne) {
    Aim aim = AfterHolds(100, 0, 100, 0);
    const LevelLayout& layout = GetLevelLayout(1);
    std::vector<std::unique_ptr<SpriteBody>> bodies = BuildLevelBodies(layout);
    SpriteBody& arrow = *bodies.front();
    EXPECT_EQ(64.0f, arrow.getX());
    EXPECT_EQ(463.0f, arrow.getY());
    Shot shot = LaunchShot(aim, arrow);
    // The launch speed is force times cosine and sine of the angle: 10 * cos(29.99997) = 8.660258
    // and 10 * sin(29.99997) = 4.999997, with vy positive upwards.
    EXPECT_NEAR(8.660258, shot.vx, 1e-6);
    EXPECT_NEAR(4.999997, shot.vy, 1e-6);
    EXPECT_NEAR(29.99997, shot.flightAngle, 1e-4);

    // Without images the collision tests report and find nothing; the path is what matters here.
    const double expected[3][3] = {{72.66, 458.16, 29.18}, {81.32, 453.49, 28.35}, {89.98, 448.98, 27.51}};
    tst::StdoutCapture capture;
    capture.Start();
    for (int frame = 0; frame < 3; frame++) {
        EXPECT_FALSE(MoveArrow(shot, arrow, bodies));
        EXPECT_NEAR(expected[frame][0], arrow.getX(), 0.005) << "x after flight frame " << frame + 1;
        EXPECT_NEAR(expected[frame][1], arrow.getY(), 0.005) << "y after flight frame " << frame + 1;
        EXPECT_NEAR(expected[frame][2], shot.flightAngle, 0.005) << "angle after flight frame " << frame + 1;
        // The test advances the frame counter itself after each move.
        shot.flightFrame++;
    }
    std::string log = capture.Stop();
    EXPECT_NE(std::string::npos, log.find("Tentou colidir com um sprite invalido (0)\n"));
}

TEST(Flight, ForceZeroHasNoOrientationThenPointsStraightDown) {
    const LevelLayout& layout = GetLevelLayout(1);
    std::vector<std::unique_ptr<SpriteBody>> bodies = BuildLevelBodies(layout);
    SpriteBody& arrow = *bodies.front();
    Shot shot = LaunchShot(AfterHolds(50, 0, 0, 0), arrow);
    EXPECT_EQ(0.0f, shot.vx);
    EXPECT_EQ(0.0f, shot.vy);
    EXPECT_TRUE(std::isnan(shot.flightAngle)) << "0 / 0 gives no launch orientation";
    arrow.setAngle(shot.flightAngle);
    for (int i = 0; i < 4; i++) {
        // NaN never equals itself, so these checks also prove that the corners are ordinary
        // numbers.
        EXPECT_EQ(arrow.getCornerX(0), arrow.getCornerX(i)) << "a collapsed quad draws nothing";
        EXPECT_EQ(arrow.getCornerY(0), arrow.getCornerY(i));
    }
    tst::StdoutCapture capture;
    capture.Start();
    MoveArrow(shot, arrow, bodies);
    capture.Stop();
    // One frame of gravity gives a purely downward speed, so the angle becomes defined.
    EXPECT_FLOAT_EQ(-90.0f, shot.flightAngle);
    EXPECT_FLOAT_EQ(64.0f, arrow.getX());
    EXPECT_NEAR(463.1635, arrow.getY(), 1e-4);
}

TEST(Flight, AnObstacleHitDropsTheArrowStraightDown) {
    tst::GameDir dir;
    tst::StdoutCapture capture;
    capture.Start();
    ASSERT_TRUE(C2D2_Init(800, 640, C2D2_SCREEN_WINDOW, C2D2_RENDERER_OPENGL, "test"));
    // With real images loaded before the bodies are built, collisions can be found here, unlike in
    // the tests above.
    imgArcher = C2D2_CarregaSPriteset("./files/corvane.png", 96, 96);
    imgBlock = C2D2_CarregaSPriteset("./files/bloco.jpg", 32, 32);
    imgPlatforms = C2D2_CarregaSPriteset("./files/plataformas.png", 32, 32);
    imgTarget = C2D2_CarregaSPriteset("./files/alvo.png", 32, 64);
    imgStone = C2D2_CarregaSPriteset("./files/pedra.jpg", 32, 32);
    capture.Stop();
    ASSERT_NE(0u, imgArcher);

    // Level 4: a flat shot at force 8 runs into the wall of stones at x 448.
    const LevelLayout& layout = GetLevelLayout(4);
    std::vector<std::unique_ptr<SpriteBody>> bodies = BuildLevelBodies(layout);
    SpriteBody& arrow = *bodies.front();
    Shot shot = LaunchShot(AfterHolds(0, 0, 80, 0), arrow);
    int hitFrame = 0;
    float yAtHit = 0, xAtHit = 0;
    // The frame cap ends the loop even if the arrow never leaves the screen.
    while (!ArrowOffScreen(arrow) && shot.flightFrame < 500) {
        bool onTarget = MoveArrow(shot, arrow, bodies);
        EXPECT_FALSE(onTarget);
        // A hitFrame of 0 means no hit yet, so only the first hit is recorded.
        if (shot.hitObstacle && hitFrame == 0) {
            hitFrame = shot.flightFrame;
            xAtHit = arrow.getX();
            yAtHit = arrow.getY();
            EXPECT_EQ(0.0f, shot.vx);
            EXPECT_EQ(0.0f, shot.vy);
            EXPECT_EQ(-90.0f, shot.flightAngle);
        } else if (hitFrame != 0) {
            EXPECT_EQ(xAtHit, arrow.getX()) << "after the hit the arrow only falls";
            EXPECT_EQ(-90.0f, shot.flightAngle) << "and keeps pointing down";
        }
        shot.flightFrame++;
    }
    ASSERT_NE(0, hitFrame) << "the shot should hit the wall";
    // The arrow is 96 wide, so its right side must have passed the wall's left edge.
    EXPECT_GT(xAtHit + 96, 448.0f);
    EXPECT_GT(arrow.getY(), 640.0f) << "the shot ends below the screen";
    EXPECT_GT(arrow.getY(), yAtHit);
    capture.Start();
    C2D2_Shutdown();
    capture.Stop();
}

TEST(Flight, AShotEndsBeyondTheRightOrTheBottomEdgeOnly) {
    struct Case {
        float x, y;
        bool off;
    };
    // The limits themselves still count as on screen, and far left or above does too, since an
    // arrow up there can still fall back.
    const Case cases[] = {
        {800, 640, false},     {800.0001f, 0, true}, {0, 640.0001f, true},
        {-5000, -5000, false}, {799, 641, true},
    };
    for (const Case& c : cases) {
        SpriteBody arrow(c.x, c.y, 96, 96, 3, 0);
        EXPECT_EQ(c.off, ArrowOffScreen(arrow)) << "at " << c.x << ", " << c.y;
    }
}
