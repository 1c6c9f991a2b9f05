// A picture's texture in a page: the picture's own size. WebGL 1 takes a texture of any size that is
// clamped to its edge and has no mipmaps, as the layer's are; without the padding of a power-of-two
// square, a picture needs no second surface, no zero fill and no copy, and sends fewer bytes to the
// browser's GPU process. Each texel keeps its place, so each draw samples the same pixels.
#include "core/c2d2_state.h"

bool C2D2GL_IsTextureSize(int width, int height) {
    return width <= c2d2.maxTextureSize && height <= c2d2.maxTextureSize;
}

void C2D2GL_TextureSize(int width, int height, int& textureWidth, int& textureHeight) {
    textureWidth = width;
    textureHeight = height;
}
