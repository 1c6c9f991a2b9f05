// The four level layouts against the rules they are drawn by, and the bodies a run builds from them.
#include <gtest/gtest.h>

#include "levels.h"
#include "resources.h"

namespace {

struct Box {
    int x, y, width, height;
};

bool Overlap(const Box& a, const Box& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Box ObstacleBox(const LevelObstacle& o) {
    return {o.x, o.y, OBSTACLE_SIZE, OBSTACLE_SIZE};
}

// The obstacle whose top-left corner is (x, y), or null.
const LevelObstacle* ObstacleAt(const LevelLayout& layout, int x, int y) {
    for (int i = 0; i < layout.obstacleCount; i++)
        if (layout.obstacles[i].x == x && layout.obstacles[i].y == y) return &layout.obstacles[i];
    return nullptr;
}

bool IsPlatformAt(const LevelLayout& layout, int x, int y) {
    const LevelObstacle* o = ObstacleAt(layout, x, y);
    return o != nullptr && o->image == ObstacleImage::Platforms;
}

TEST(LevelLayouts, StartTargetAndObstacleCounts) {
    struct Case {
        int startX, startY, targetX, targetY, obstacles;
    };
    const Case cases[LEVEL_COUNT] = {
        {64, 463, 544, 384, 6},
        {96, 431, 576, 416, 30},
        {64, 175, 704, 512, 25},
        {96, 431, 544, 448, 34},
    };
    for (int level = 1; level <= LEVEL_COUNT; level++) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const Case& c = cases[level - 1];
        const LevelLayout& layout = GetLevelLayout(level);
        EXPECT_EQ(layout.startX, c.startX);
        EXPECT_EQ(layout.startY, c.startY);
        EXPECT_EQ(layout.targetX, c.targetX);
        EXPECT_EQ(layout.targetY, c.targetY);
        EXPECT_EQ(layout.obstacleCount, c.obstacles);
    }
    EXPECT_EQ(&GetLevelLayout(0), &GetLevelLayout(1)) << "numbers outside 1 to 4 fall back to level 1";
    EXPECT_EQ(&GetLevelLayout(5), &GetLevelLayout(1));
}

TEST(LevelLayouts, SceneFollowsTheLayoutRules) {
    for (int level = 1; level <= LEVEL_COUNT; level++) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const LevelLayout& layout = GetLevelLayout(level);
        const Box archer{layout.startX, layout.startY, ARCHER_SIZE, ARCHER_SIZE};
        const Box target{layout.targetX, layout.targetY, TARGET_WIDTH, TARGET_HEIGHT};
        bool archerStands = false;
        for (int i = 0; i < layout.obstacleCount; i++) {
            const LevelObstacle& o = layout.obstacles[i];
            const Box box = ObstacleBox(o);
            EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.width <= 800 && box.y + box.height <= 640)
                << "obstacle " << i + 1 << " at " << o.x << ", " << o.y << " leaves the scene";
            for (int j = i + 1; j < layout.obstacleCount; j++)
                EXPECT_FALSE(Overlap(box, ObstacleBox(layout.obstacles[j])))
                    << "obstacles " << i + 1 << " and " << j + 1 << " overlap";
            EXPECT_FALSE(Overlap(box, target)) << "obstacle " << i + 1 << " overlaps the target";
            // The platform under the archer: its top lies 15 pixels above the archer's lower edge.
            if (o.image == ObstacleImage::Platforms && box.x < archer.x + archer.width &&
                archer.x < box.x + box.width && box.y == archer.y + archer.height - 15)
                archerStands = true;
        }
        EXPECT_TRUE(archerStands) << "no platform top 15 pixels above the archer's lower edge";
        const LevelObstacle* base = ObstacleAt(layout, layout.targetX, layout.targetY + TARGET_HEIGHT);
        ASSERT_NE(base, nullptr) << "nothing under the target";
        EXPECT_TRUE(base->image == ObstacleImage::Platforms || base->image == ObstacleImage::Stone);
    }
}

TEST(LevelLayouts, TilesShowTheFramesOfTheirPlaceInThePlatform) {
    for (int level = 1; level <= LEVEL_COUNT; level++) {
        const LevelLayout& layout = GetLevelLayout(level);
        for (int i = 0; i < layout.obstacleCount; i++) {
            const LevelObstacle& o = layout.obstacles[i];
            SCOPED_TRACE(testing::Message()
                         << "level " << level << ", obstacle " << i + 1 << " at " << o.x << ", " << o.y);
            if (o.image != ObstacleImage::Platforms) {
                EXPECT_EQ(o.frame, 0) << "blocks and stones show frame 0";
                continue;
            }
            bool left = IsPlatformAt(layout, o.x - OBSTACLE_SIZE, o.y);
            bool right = IsPlatformAt(layout, o.x + OBSTACLE_SIZE, o.y);
            ASSERT_TRUE(left || right) << "a platform is at least two tiles wide";
            // Top row of a two-row platform 0, 1, ..., 2; its lower row 6, 7, ..., 8; a one-row platform 9,
            // 10, ..., 11.
            int rowBase = IsPlatformAt(layout, o.x, o.y + OBSTACLE_SIZE)   ? 0
                          : IsPlatformAt(layout, o.x, o.y - OBSTACLE_SIZE) ? 6
                                                                           : 9;
            int column = !left ? 0 : !right ? 2 : 1;
            EXPECT_EQ(o.frame, rowBase + column);
        }
    }
}

TEST(LevelLayouts, RunBodiesAreArrowObstaclesThenTargetWithTheLoadedIds) {
    imgArcher = 11;
    imgPlatforms = 12;
    imgBlock = 13;
    imgStone = 14;
    imgTarget = 15;
    // Level 3 uses all three obstacle images.
    const LevelLayout& layout = GetLevelLayout(3);
    auto bodies = BuildLevelBodies(layout);
    ASSERT_EQ(bodies.size(), size_t(layout.obstacleCount) + 2);

    const SpriteBody& arrow = *bodies.front();
    EXPECT_EQ(arrow.getSpriteset(), 11u);
    EXPECT_EQ(arrow.getFrame(), 0u);
    EXPECT_EQ(arrow.getX(), 64.0f);
    EXPECT_EQ(arrow.getY(), 175.0f);
    EXPECT_EQ(arrow.getCornerX(2) - arrow.getCornerX(0), 95) << "the arrow body is 96 x 96";

    const unsigned ids[] = {12, 13, 14};
    for (int i = 0; i < layout.obstacleCount; i++) {
        const LevelObstacle& o = layout.obstacles[i];
        const SpriteBody& body = *bodies[size_t(i) + 1];
        SCOPED_TRACE(testing::Message() << "obstacle " << i + 1);
        EXPECT_EQ(body.getSpriteset(), ids[int(o.image)]);
        EXPECT_EQ(body.getFrame(), unsigned(o.frame));
        EXPECT_EQ(body.getX(), float(o.x));
        EXPECT_EQ(body.getY(), float(o.y));
        EXPECT_EQ(body.getCornerX(2) - body.getCornerX(0), 31) << "obstacles are 32 x 32";
    }

    const SpriteBody& target = *bodies.back();
    EXPECT_EQ(target.getSpriteset(), 15u);
    EXPECT_EQ(target.getFrame(), 0u);
    EXPECT_EQ(target.getX(), 704.0f);
    EXPECT_EQ(target.getY(), 512.0f);
    // A 32 x 64 body: its corner square has a half-diagonal of 35 about the centre (720, 544).
    EXPECT_EQ(target.getCornerX(0), 695);
    EXPECT_EQ(target.getCornerY(2), 568);
}

TEST(LevelLayouts, ObstacleImagesResolveToTheIdsLoadedAtThatTime) {
    imgPlatforms = 3;
    imgBlock = 0;
    imgStone = 9;
    EXPECT_EQ(ObstacleSpriteset(ObstacleImage::Platforms), 3u);
    EXPECT_EQ(ObstacleSpriteset(ObstacleImage::Block), 0u) << "a failed load stays 0";
    EXPECT_EQ(ObstacleSpriteset(ObstacleImage::Stone), 9u);
    imgBlock = 21;
    EXPECT_EQ(ObstacleSpriteset(ObstacleImage::Block), 21u);
}

}  // namespace
