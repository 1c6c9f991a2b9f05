// The data of the four levels: where the archer stands, the obstacles in order, where the target stands.
#include "levels.h"

#include "resources.h"

namespace {

constexpr ObstacleImage P = ObstacleImage::Platforms;
constexpr ObstacleImage B = ObstacleImage::Block;
constexpr ObstacleImage S = ObstacleImage::Stone;

// A one-row platform under the archer and another under the target, at the right.
const LevelObstacle LEVEL1_OBSTACLES[] = {
    {P, 9, 32, 544},  {P, 10, 64, 544},  {P, 11, 96, 544},
    {P, 9, 512, 448}, {P, 10, 544, 448}, {P, 11, 576, 448},
};

// A platform under the archer, a floating platform with a block, a platform at the right with the target and
// a heap of blocks.
const LevelObstacle LEVEL2_OBSTACLES[] = {
    {P, 0, 32, 512},  {P, 1, 64, 512},  {P, 1, 96, 512},   {P, 1, 128, 512}, {P, 2, 160, 512},
    {P, 6, 32, 544},  {P, 7, 64, 544},  {P, 7, 96, 544},   {P, 7, 128, 544}, {P, 8, 160, 544},
    {B, 0, 288, 224}, {P, 9, 288, 256}, {P, 11, 320, 256}, {P, 0, 448, 480}, {P, 1, 480, 480},
    {P, 1, 512, 480}, {P, 1, 544, 480}, {P, 1, 576, 480},  {P, 2, 608, 480}, {P, 6, 448, 512},
    {P, 7, 480, 512}, {P, 7, 512, 512}, {P, 7, 544, 512},  {P, 7, 576, 512}, {P, 8, 608, 512},
    {B, 0, 480, 416}, {B, 0, 512, 416}, {B, 0, 448, 448},  {B, 0, 480, 448}, {B, 0, 512, 448},
};

// The archer high on the left, nine pillars of a block on a stone, the target low on a stone at the right.
const LevelObstacle LEVEL3_OBSTACLES[] = {
    {P, 0, 32, 256},  {P, 1, 64, 256},  {P, 2, 96, 256},  {P, 6, 32, 288},  {P, 7, 64, 288},
    {P, 8, 96, 288},  {B, 0, 320, 96},  {S, 0, 320, 128}, {B, 0, 224, 320}, {S, 0, 224, 352},
    {B, 0, 320, 192}, {S, 0, 320, 224}, {B, 0, 384, 384}, {S, 0, 384, 416}, {B, 0, 448, 288},
    {S, 0, 448, 320}, {B, 0, 480, 384}, {S, 0, 480, 416}, {B, 0, 544, 352}, {S, 0, 544, 384},
    {B, 0, 608, 416}, {S, 0, 608, 448}, {B, 0, 608, 512}, {S, 0, 608, 544}, {S, 0, 704, 576},
};

// A platform under the archer and a wall of stones down to the platform that carries the target behind it.
const LevelObstacle LEVEL4_OBSTACLES[] = {
    {P, 0, 32, 512},  {P, 1, 64, 512},  {P, 1, 96, 512},  {P, 1, 128, 512}, {P, 2, 160, 512},
    {P, 6, 32, 544},  {P, 7, 64, 544},  {P, 7, 96, 544},  {P, 7, 128, 544}, {P, 8, 160, 544},
    {S, 0, 448, 128}, {S, 0, 448, 160}, {S, 0, 448, 192}, {S, 0, 448, 224}, {S, 0, 448, 256},
    {S, 0, 448, 288}, {S, 0, 448, 320}, {S, 0, 448, 352}, {S, 0, 448, 384}, {S, 0, 448, 416},
    {S, 0, 448, 448}, {S, 0, 448, 480}, {P, 0, 448, 512}, {P, 1, 480, 512}, {P, 1, 512, 512},
    {P, 1, 544, 512}, {P, 1, 576, 512}, {P, 2, 608, 512}, {P, 6, 448, 544}, {P, 7, 480, 544},
    {P, 7, 512, 544}, {P, 7, 544, 544}, {P, 7, 576, 544}, {P, 8, 608, 544},
};

template <int N>
constexpr int CountOf(const LevelObstacle (&)[N]) {
    return N;
}

const LevelLayout LAYOUTS[] = {
    {64, 463, LEVEL1_OBSTACLES, CountOf(LEVEL1_OBSTACLES), 544, 384},
    {96, 431, LEVEL2_OBSTACLES, CountOf(LEVEL2_OBSTACLES), 576, 416},
    {64, 175, LEVEL3_OBSTACLES, CountOf(LEVEL3_OBSTACLES), 704, 512},
    {96, 431, LEVEL4_OBSTACLES, CountOf(LEVEL4_OBSTACLES), 544, 448},
};
static_assert(sizeof LAYOUTS / sizeof LAYOUTS[0] == LEVEL_COUNT, "one layout per level");

}  // namespace

const LevelLayout& GetLevelLayout(int level) {
    if (level < 1 || level > LEVEL_COUNT) level = 1;
    return LAYOUTS[level - 1];
}

unsigned ObstacleSpriteset(ObstacleImage image) {
    switch (image) {
        case ObstacleImage::Block:
            return imgBlock;
        case ObstacleImage::Stone:
            return imgStone;
        case ObstacleImage::Platforms:
            break;
    }
    return imgPlatforms;
}

std::vector<std::unique_ptr<SpriteBody>> BuildLevelBodies(const LevelLayout& layout) {
    std::vector<std::unique_ptr<SpriteBody>> bodies;
    bodies.reserve(size_t(layout.obstacleCount) + 2);
    bodies.push_back(std::make_unique<SpriteBody>(float(layout.startX), float(layout.startY), ARCHER_SIZE,
                                                  ARCHER_SIZE, 0, int(imgArcher)));
    for (int i = 0; i < layout.obstacleCount; i++) {
        const LevelObstacle& o = layout.obstacles[i];
        bodies.push_back(std::make_unique<SpriteBody>(float(o.x), float(o.y), OBSTACLE_SIZE, OBSTACLE_SIZE,
                                                      o.frame, int(ObstacleSpriteset(o.image))));
    }
    bodies.push_back(std::make_unique<SpriteBody>(float(layout.targetX), float(layout.targetY), TARGET_WIDTH,
                                                  TARGET_HEIGHT, 0, int(imgTarget)));
    return bodies;
}
