// A picture's texture on the desktop: a power-of-two square, which every OpenGL version takes.
#include <cmath>

#include "core/c2d2_state.h"

bool C2D2GL_IsTextureSize(int width, int height) {
    if (width != height) return false;
    for (int n = 4; n <= 10; n++) {
        if (width == int(std::pow(2.0, n))) return true;
    }
    return false;
}

void C2D2GL_TextureSize(int width, int height, int& textureWidth, int& textureHeight) {
    int side = width > height ? width : height;
    int n = 2;
    while (int(std::pow(2.0, n)) < side) n++;
    textureWidth = textureHeight = int(std::pow(2.0, n));
}
