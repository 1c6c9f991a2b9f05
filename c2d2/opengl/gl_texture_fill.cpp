// A picture's texture surface on the desktop: the whole power-of-two square, sent to the texture at once.
#include <cmath>

#include "core/c2d2_state.h"

bool C2D2GL_IsSurfaceSize(int width, int height) {
    if (width != height) return false;
    for (int n = 4; n <= 10; n++) {
        if (width == int(std::pow(2.0, n))) return true;
    }
    return false;
}

void C2D2GL_SurfaceSize(int, int, int side, int& surfaceWidth, int& surfaceHeight) {
    surfaceWidth = surfaceHeight = side;
}

void C2D2GL_FillTexture(SDL_Surface* surface, int side) {
    SDL_LockSurface(surface);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, surface->pixels);
    SDL_UnlockSurface(surface);
}
