// A picture's texture surface in a page: the picture's own size. WebGL makes a texture given no pixels
// transparent black, so the power-of-two square is made empty and only the picture is sent into its
// top-left corner: no padded surface is made, zeroed and copied into, and fewer bytes reach the
// browser's GPU process. The texture keeps its size and its texels, so every draw samples as before.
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
    if (surface->w == side && surface->h == side) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, surface->pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, surface->w, surface->h, GL_RGBA, GL_UNSIGNED_BYTE,
                        surface->pixels);
    }
    SDL_UnlockSurface(surface);
}
