// A picture's texture surface in a page: the picture's own size. WebGL makes a texture given no pixels
// transparent black, so the power-of-two square is made empty and only the picture's rows down to the
// last one holding anything but transparent black are sent into its top-left corner: no padded surface
// is made, zeroed and copied into, and fewer bytes reach the browser's GPU process. The texture keeps its
// size and its texels, so every draw samples as before.
#include "core/c2d2_state.h"

bool C2D2GL_IsSurfaceSize(int width, int height) {
    return width <= c2d2.maxTextureSize && height <= c2d2.maxTextureSize;
}

void C2D2GL_SurfaceSize(int width, int height, int, int& surfaceWidth, int& surfaceHeight) {
    surfaceWidth = width;
    surfaceHeight = height;
}

void C2D2GL_FillTexture(SDL_Surface* surface, int side) {
    SDL_LockSurface(surface);
    const uint8_t* pixels = static_cast<const uint8_t*>(surface->pixels);
    int rows = surface->h;
    for (bool empty = true; empty && rows > 0;) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels + (rows - 1) * surface->pitch);
        for (int x = 0; x < surface->w && empty; x++) empty = row[x] == 0;
        if (empty) rows--;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    if (rows > 0)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, surface->w, rows, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    SDL_UnlockSurface(surface);
}
