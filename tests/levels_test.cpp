// The four level layouts against their tables in tests/data/levels.txt and the rules they are drawn by, and
// the bodies a run builds from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levels.h"
#include "resources.h"
#include "screen_compose.h"

namespace {

// Checks the built-in level layouts from three sides: against rows read from a data file, against
// rules of geometry that need no table, and through the bodies built from them for a run. Tables
// loads the file once and serves the row test and the body test, while the geometry and frame
// tests search the layout itself through ObstacleAt and IsPlatformAt. Layout and table rows are
// matched by index, so their order counts. The body test also writes the global image ids, which
// must be set before the bodies are built.
struct Box {
    int x, y, width, height;
};

// Edges that only touch do not overlap: two 32-pixel tiles at x 0 and x 32 fail on 32 < 32. Tiles
// can therefore lie side by side.
bool Overlap(const Box& a, const Box& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Box ObstacleBox(const LevelObstacle& o) {
    return {o.x, o.y, OBSTACLE_SIZE, OBSTACLE_SIZE};
}

// The obstacle whose top-left corner is (x, y), or null.
const LevelObstacle* ObstacleAt(const LevelLayout& layout, int x, int y) {
    // Both coordinates must match exactly, so a tile even one pixel off does not count as a
    // neighbour.
    for (int i = 0; i < layout.obstacleCount; i++)
        if (layout.obstacles[i].x == x && layout.obstacles[i].y == y) return &layout.obstacles[i];
    return nullptr;
}

bool IsPlatformAt(const LevelLayout& layout, int x, int y) {
    // An empty place, or one outside the scene, gives null and so counts as no platform.
    const LevelObstacle* o = ObstacleAt(layout, x, y);
    return o != nullptr && o->image == ObstacleImage::Platforms;
}

// The level tables, read from the test data file: one entry per level.
const std::vector<scr::Level>& Tables() {
    // Static like the levels, because it is filled only on the first call but printed on later
    // ones too. It must be declared before them, as their initialisation writes to it.
    static std::string error;
    static const std::vector<scr::Level> levels =
        scr::LoadLevels(std::string(CORVANE_SOURCE_DIR) + "/tests/data/levels.txt", &error);
    // Runs on each call, so a table that failed to load is reported in every test that uses it. It
    // does not stop the test; callers assert the size before they index.
    EXPECT_EQ(size_t(LEVEL_COUNT), levels.size()) << error;
    return levels;
}

char KindOf(ObstacleImage image) {
    return image == ObstacleImage::Platforms ? 'P' : image == ObstacleImage::Block ? 'B' : 'S';
}

TEST(LevelLayouts, EveryLevelMatchesItsTableRowByRow) {
    ASSERT_EQ(size_t(LEVEL_COUNT), Tables().size());
    for (int level = 1; level <= LEVEL_COUNT; level++) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const scr::Level& table = Tables()[level - 1];
        const LevelLayout& layout = GetLevelLayout(level);
        EXPECT_EQ(table.startX, layout.startX);
        EXPECT_EQ(table.startY, layout.startY);
        EXPECT_EQ(table.targetX, layout.targetX);
        EXPECT_EQ(table.targetY, layout.targetY);
        // Ends the test on a mismatch, because the loop below indexes the table's rows by the
        // layout's count.
        ASSERT_EQ(int(table.tiles.size()), layout.obstacleCount);
        for (int i = 0; i < layout.obstacleCount; i++) {
            const scr::Tile& row = table.tiles[size_t(i)];
            const LevelObstacle& o = layout.obstacles[i];
            // One check for the whole row, so a failure prints the expected and actual row side by
            // side.
            EXPECT_TRUE(row.kind == KindOf(o.image) && row.frame == o.frame && row.x == o.x && row.y == o.y)
                << "row " << i + 1 << ": expected " << row.kind << " " << row.frame << " " << row.x << " "
                << row.y << ", the game has " << KindOf(o.image) << " " << o.frame << " " << o.x << " "
                << o.y;
        }
    }
    // Compares addresses: the fallback must be the very same layout, not a copy with equal
    // contents.
    EXPECT_EQ(&GetLevelLayout(0), &GetLevelLayout(1))
        << "numbers outside 1 to LEVEL_COUNT fall back to level 1";
    EXPECT_EQ(&GetLevelLayout(5), &GetLevelLayout(1));
}

TEST(LevelLayouts, SceneFollowsTheLayoutRules) {
    for (int level = 1; level <= LEVEL_COUNT; level++) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const LevelLayout& layout = GetLevelLayout(level);
        const Box archer{layout.startX, layout.startY, ARCHER_SIZE, ARCHER_SIZE};
        const Box target{layout.targetX, layout.targetY, TARGET_WIDTH, TARGET_HEIGHT};
        // One fitting platform tile anywhere in the list is enough to set this, so it is checked
        // only after the loop.
        bool archerStands = false;
        for (int i = 0; i < layout.obstacleCount; i++) {
            const LevelObstacle& o = layout.obstacles[i];
            const Box box = ObstacleBox(o);
            EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.width <= 800 && box.y + box.height <= 640)
                << "obstacle " << i + 1 << " at " << o.x << ", " << o.y << " leaves the scene";
            // Starts at i + 1, which tests each pair once and never an obstacle against itself.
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
        // The support's top-left corner must lie exactly at the target's lower left corner; a tile
        // shifted sideways is not found.
        const LevelObstacle* base = ObstacleAt(layout, layout.targetX, layout.targetY + TARGET_HEIGHT);
        ASSERT_NE(base, nullptr) << "nothing under the target";
        // A Block under the target fails here, although it is an obstacle too.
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
            // A lone tile would be both the left and the right end, and no frame stands for that.
            ASSERT_TRUE(left || right) << "a platform is at least two tiles wide";
            // Top row of a two-row platform 0, 1, ..., 2; its lower row 6, 7, ..., 8; a one-row platform 9,
            // 10, ..., 11.
            int rowBase = IsPlatformAt(layout, o.x, o.y + OBSTACLE_SIZE)   ? 0
                          : IsPlatformAt(layout, o.x, o.y - OBSTACLE_SIZE) ? 6
                                                                           : 9;
            // The left end adds 0, the right end 2 and a tile between them 1. The right end of a
            // lower row thus gets 6 + 2 = 8.
            int column = !left ? 0 : !right ? 2 : 1;
            EXPECT_EQ(o.frame, rowBase + column);
        }
    }
}

TEST(LevelLayouts, RunBodiesAreTheArrowTheTableRowsThenTheTargetWithTheLoadedIds) {
    // Five different ids, so a body that takes the wrong image shows up. No image is loaded; the
    // numbers only have to arrive in the bodies.
    imgArcher = 11;
    imgPlatforms = 12;
    imgBlock = 13;
    imgStone = 14;
    imgTarget = 15;
    ASSERT_EQ(size_t(LEVEL_COUNT), Tables().size());
    for (int level = 1; level <= LEVEL_COUNT; level++) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const scr::Level& table = Tables()[level - 1];
        auto bodies = BuildLevelBodies(GetLevelLayout(level));
        // The two extra bodies are the arrow in front and the target at the end. The size is
        // asserted because the rows are indexed below.
        ASSERT_EQ(bodies.size(), table.tiles.size() + 2);

        const SpriteBody& arrow = *bodies.front();
        EXPECT_EQ(arrow.getSpriteset(), 11u);
        EXPECT_EQ(arrow.getFrame(), 0u);
        EXPECT_EQ(arrow.getX(), float(table.startX));
        EXPECT_EQ(arrow.getY(), float(table.startY));
        // Corners 0 and 2 are opposite, and their distance is one less than the size: 96 - 1 = 95.
        EXPECT_EQ(arrow.getCornerX(2) - arrow.getCornerX(0), 95) << "the arrow body is 96 x 96";

        for (size_t i = 0; i < table.tiles.size(); i++) {
            const scr::Tile& row = table.tiles[i];
            // Skips the arrow, so table row i is body i + 1.
            const SpriteBody& body = *bodies[i + 1];
            SCOPED_TRACE(testing::Message() << "row " << i + 1);
            EXPECT_EQ(body.getSpriteset(), row.kind == 'P' ? 12u : row.kind == 'B' ? 13u : 14u);
            EXPECT_EQ(body.getFrame(), unsigned(row.frame));
            EXPECT_EQ(body.getX(), float(row.x));
            EXPECT_EQ(body.getY(), float(row.y));
            EXPECT_EQ(body.getCornerX(2) - body.getCornerX(0), 31) << "obstacles are 32 x 32";
        }

        const SpriteBody& target = *bodies.back();
        EXPECT_EQ(target.getSpriteset(), 15u);
        EXPECT_EQ(target.getFrame(), 0u);
        EXPECT_EQ(target.getX(), float(table.targetX));
        EXPECT_EQ(target.getY(), float(table.targetY));
        // A 32 x 64 body: its corner square has a half-diagonal of 35 about the centre.
        EXPECT_EQ(target.getCornerX(0), table.targetX + 16 - 25);
        // The same 24.7 on the positive side rounds down to 24, counted from the centre at y + 32.
        EXPECT_EQ(target.getCornerY(2), table.targetY + 32 + 24);
    }
}

}  // namespace
