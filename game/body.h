// The game's scene object: a rectangle showing one spriteset frame, with a turned square of corner points for
// drawing it rotated.
#ifndef CORVANE_BODY_H
#define CORVANE_BODY_H

#include <cstdint>

// Degrees to radians, from the game's own value of pi (slightly below the true factor).
constexpr double DEG_TO_RAD = 3.14159265 / 180;

// Directions of the four corner points at angle 0: top-left, top-right, bottom-right, bottom-left.
constexpr double CORNER_ANGLES[4] = {135, 45, 315, 225};

// Converts to a signed 32-bit integer dropping the fraction; values beyond the range give its nearest end,
// NaN gives 0.
int32_t TruncateToInt(double value);

class SpriteBody {
  public:
    // A body of width x height at (x, y) showing frame of spriteset, upright.
    SpriteBody(float x, float y, int width, int height, int frame, int spriteset);

    // Moves the left edge; recomputes the centre and the four corner x values only.
    void setX(float newX);
    // Moves the top edge; recomputes the centre and the four corner y values only.
    void setY(float newY);
    // Turns the body; recomputes all eight corner values from the stored centre.
    void setAngle(float degrees);

    // The id of the spriteset the body shows.
    unsigned getSpriteset() const { return spriteset; }
    // The frame within that spriteset.
    unsigned getFrame() const { return frame; }
    // The left edge.
    float getX() const { return x; }
    // The top edge.
    float getY() const { return y; }
    // The orientation in degrees, counterclockwise.
    float getAngle() const { return angle; }
    // Set to 1 at construction and never changed.
    unsigned getFlag() const { return flag; }
    // The x coordinate of corner point i (0 to 3).
    int getCornerX(int i) const { return cornerX[i]; }
    // The y coordinate of corner point i (0 to 3).
    int getCornerY(int i) const { return cornerY[i]; }

  private:
    void updateCornersX(double centre);
    void updateCornersY(double centre);

    uint32_t spriteset;
    uint32_t frame;
    float centerX;
    float centerY;
    double halfDiagonal;
    float angle;
    int32_t cornerX[4];
    int32_t cornerY[4];
    float x;
    float y;
    int32_t width;
    int32_t height;
    uint32_t flag;
};

#endif
