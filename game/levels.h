// The compiled-in level layouts and the building of a level's bodies from them.
#ifndef CORVANE_LEVELS_H
#define CORVANE_LEVELS_H

#include <memory>
#include <vector>

#include "body.h"
#include "level_progress.h"

// Sizes of the bodies a level is made of.
enum {
    ARCHER_SIZE = 96,
    OBSTACLE_SIZE = 32,
    TARGET_WIDTH = 32,
    TARGET_HEIGHT = 64,
};

// Which of the game's obstacle spritesets an obstacle shows; resolved to an id only at run time.
enum class ObstacleImage { Platforms, Block, Stone };

// One 32 x 32 obstacle: its spriteset, the frame it is drawn with and its top-left corner.
struct LevelObstacle {
    ObstacleImage image;
    int frame;
    int x;
    int y;
};

struct LevelLayout {
    int startX;  // the archer's (and resting arrow's) top-left corner
    int startY;
    const LevelObstacle* obstacles;  // in drawing and testing order
    int obstacleCount;
    int targetX;  // the target's top-left corner
    int targetY;
};

// The layout of level 1 to LEVEL_COUNT; any other number gives level 1.
const LevelLayout& GetLevelLayout(int level);

// The loaded spriteset id of an obstacle image (0 when it failed to load).
unsigned ObstacleSpriteset(ObstacleImage image);

// The bodies of a run in list order: the arrow, the obstacles in table order, the target last.
std::vector<std::unique_ptr<SpriteBody>> BuildLevelBodies(const LevelLayout& layout);

#endif
