// Corner points of the game's scene object: construction, turning, moving and the integer conversion.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "body.h"

namespace {

using Corners = std::array<int, 4>;

Corners CornersX(const SpriteBody& body) {
    return {body.getCornerX(0), body.getCornerX(1), body.getCornerX(2), body.getCornerX(3)};
}

Corners CornersY(const SpriteBody& body) {
    return {body.getCornerY(0), body.getCornerY(1), body.getCornerY(2), body.getCornerY(3)};
}

TEST(SpriteBody, DegreeFactorIsTheGamesOwnValueNotTheTrueOne) {
    EXPECT_EQ(DEG_TO_RAD, 0.017453292500000002);
}

TEST(SpriteBody, ConstructorStoresFieldsAndUprightCorners) {
    struct Case {
        float x, y;
        int width, height;
        Corners cornerX, cornerY;
    };
    const Case cases[] = {
        // The archer: the drawn square spans 95 pixels, one less than the frame.
        {64, 463, 96, 96, {64, 159, 159, 64}, {463, 463, 558, 558}},
        // The target: a 49-pixel square around the 32 x 64 rectangle's centre.
        {544, 384, 32, 64, {535, 584, 584, 535}, {391, 391, 440, 440}},
        // A tile.
        {32, 544, 32, 32, {32, 63, 63, 32}, {544, 544, 575, 575}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.x << ", " << c.y);
        SpriteBody body(c.x, c.y, c.width, c.height, 3, 7);
        EXPECT_EQ(CornersX(body), c.cornerX);
        EXPECT_EQ(CornersY(body), c.cornerY);
        EXPECT_EQ(body.getX(), c.x);
        EXPECT_EQ(body.getY(), c.y);
        EXPECT_EQ(body.getAngle(), 0.0f);
        EXPECT_EQ(body.getFrame(), 3u);
        EXPECT_EQ(body.getSpriteset(), 7u);
        EXPECT_EQ(body.getFlag(), 1u);
    }
}

TEST(SpriteBody, TurningRecomputesAllCornersAboutTheCentre) {
    struct Case {
        float angle;
        Corners cornerX, cornerY;
    };
    const Case cases[] = {
        {90, {64, 64, 159, 159}, {558, 463, 463, 558}},
        {30, {47, 129, 176, 94}, {493, 446, 528, 575}},
        // Points on the axes give 111 and 510, not 112 and 511: 90, 180 and 270 degrees converted with the
        // game's factor fall just short of the true right angles, and truncation drops the excess.
        {-45, {112, 179, 111, 45}, {444, 511, 578, 510}},
        {0, {64, 159, 159, 64}, {463, 463, 558, 558}},
    };
    SpriteBody body(64, 463, 96, 96, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle);
        body.setAngle(c.angle);
        EXPECT_EQ(body.getAngle(), c.angle);
        EXPECT_EQ(CornersX(body), c.cornerX);
        EXPECT_EQ(CornersY(body), c.cornerY);
    }
}

TEST(SpriteBody, EachMoveUpdatesOnlyItsOwnHalfOfTheCorners) {
    SpriteBody body(64, 463, 96, 96, 0, 1);
    body.setAngle(30);

    body.setX(100);
    EXPECT_EQ(body.getX(), 100.0f);
    EXPECT_EQ(CornersX(body), (Corners{83, 165, 212, 130}));
    EXPECT_EQ(CornersY(body), (Corners{493, 446, 528, 575})) << "setX must leave the y corners as they were";

    body.setY(363);
    EXPECT_EQ(body.getY(), 363.0f);
    EXPECT_EQ(CornersY(body), (Corners{393, 346, 428, 475}));
    EXPECT_EQ(CornersX(body), (Corners{83, 165, 212, 130})) << "setY must leave the x corners as they were";

    // Turning back uses the moved centre for both halves.
    body.setAngle(0);
    EXPECT_EQ(CornersX(body), (Corners{100, 195, 195, 100}));
    EXPECT_EQ(CornersY(body), (Corners{363, 363, 458, 458}));
}

TEST(SpriteBody, MovesUseTheCentreBeforeRoundingAndTurnsTheStoredOne) {
    // y just below 465: the centre y + 48 = 512.99997 rounds to 513 when stored as a 32-bit float.
    const float y = std::nextafter(465.0f, 0.0f);
    SpriteBody body(64, 463, 96, 96, 0, 1);
    body.setAngle(-45);
    body.setY(y);
    EXPECT_EQ(CornersY(body), (Corners{445, 512, 579, 512})) << "setY works from the unrounded centre";
    body.setX(64);
    EXPECT_EQ(CornersY(body), (Corners{445, 512, 579, 512})) << "setX must not recompute the y corners";
    EXPECT_EQ(CornersX(body), (Corners{112, 179, 111, 45}));
    body.setAngle(-45);
    EXPECT_EQ(CornersY(body), (Corners{446, 513, 580, 512})) << "setAngle works from the stored centre";
}

TEST(SpriteBody, CornersTruncateTowardZero) {
    // Left corners at 47.3 - 67 x 0.7071... = -0.076: truncation gives 0 where rounding down would give -1.
    SpriteBody body(-0.7f, 463, 96, 96, 0, 1);
    EXPECT_EQ(CornersX(body), (Corners{0, 94, 94, 0}));
    // A body without size has its corners on its position: -0.5 becomes 0 in both directions.
    SpriteBody point(-0.5f, -0.5f, 0, 0, 0, 1);
    EXPECT_EQ(CornersX(point), (Corners{0, 0, 0, 0}));
    EXPECT_EQ(CornersY(point), (Corners{0, 0, 0, 0}));
}

TEST(SpriteBody, IntegerConversionDropsFractionsAndClampsOutOfRangeValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const int32_t max = std::numeric_limits<int32_t>::max(), min = std::numeric_limits<int32_t>::min();
    struct Case {
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {-3.7, -3},
        {7.9, 7},
        {-0.5, 0},
        {-0.0, 0},
        {2147483647.9, max},
        {2147483648.0, max},
        {1e30, max},
        {inf, max},
        {-2147483648.9, min},
        {-2147483649.0, min},
        {-1e30, min},
        {-inf, min},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TruncateToInt(c.value), c.expected) << "value " << c.value;
}

TEST(SpriteBody, ArrowSentFarAwayClampsItsCorners) {
    const int32_t max = std::numeric_limits<int32_t>::max(), min = std::numeric_limits<int32_t>::min();
    SpriteBody arrow(64, 463, 96, 96, 3, 1);
    arrow.setX(3e12f);
    arrow.setY(-3e12f);
    EXPECT_EQ(CornersX(arrow), (Corners{max, max, max, max}));
    EXPECT_EQ(CornersY(arrow), (Corners{min, min, min, min}));
    arrow.setX(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(CornersX(arrow), (Corners{0, 0, 0, 0}));
}

}  // namespace
