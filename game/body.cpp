// Corner-point arithmetic of the game's scene object.
#include "body.h"

#include <cmath>
#include <limits>

// Keeps a rectangle's centre and corner points in step with its position and angle. Moving
// refreshes one axis; turning refreshes both from the stored float centre.
int32_t TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    // The cast drops the fraction, so -2147483648.5 still fits and the limit lies one whole step
    // further out.
    if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

SpriteBody::SpriteBody(float x, float y, int width, int height, int frame, int spriteset) {
    this->x = x;
    this->y = y;
    this->width = width;
    this->height = height;
    this->frame = static_cast<uint32_t>(frame);
    angle = 0;
    flag = 1;
    double w = width, h = height;
    // Set before setX and setY, whose corner updates read it; 96 x 96 gives floor(67.88) = 67.
    halfDiagonal = std::floor(std::sqrt(w * w + h * h) * 0.5);
    setX(x);
    setY(y);
    this->spriteset = static_cast<uint32_t>(spriteset);
}

void SpriteBody::setX(float newX) {
    x = newX;
    double centre = double(newX) + width / 2;
    centerX = static_cast<float>(centre);
    updateCornersX(centre);
}

void SpriteBody::setY(float newY) {
    y = newY;
    double centre = double(newY) + height / 2;
    centerY = static_cast<float>(centre);
    updateCornersY(centre);
}

void SpriteBody::setAngle(float degrees) {
    angle = degrees;
    updateCornersX(centerX);
    updateCornersY(centerY);
}

void SpriteBody::updateCornersX(double centre) {
    for (int i = 0; i < 4; i++)
        cornerX[i] =
            TruncateToInt(centre + halfDiagonal * std::cos((double(angle) + CORNER_ANGLES[i]) * DEG_TO_RAD));
}

void SpriteBody::updateCornersY(double centre) {
    // Screen y grows downward, so the sine is subtracted: centre 48, half diagonal 67 and 135
    // degrees give 48 - 47.38, stored as 0.
    for (int i = 0; i < 4; i++)
        cornerY[i] =
            TruncateToInt(centre - halfDiagonal * std::sin((double(angle) + CORNER_ANGLES[i]) * DEG_TO_RAD));
}
