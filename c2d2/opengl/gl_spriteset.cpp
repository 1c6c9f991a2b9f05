// Spritesets on OpenGL: loading into a square power-of-two texture with bitmasks, freeing and drawing.
#include <GL/gl.h>
#include <SDL_image.h>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/c2d2_state.h"

namespace {

// Channel masks of the texture surface: bytes R, G, B, A in memory order on a little-endian machine.
const Uint32 TEXTURE_RMASK = 0x000000FF;
const Uint32 TEXTURE_GMASK = 0x0000FF00;
const Uint32 TEXTURE_BMASK = 0x00FF0000;
const Uint32 TEXTURE_AMASK = 0xFF000000;

// Whether a surface already has the texture surface's pixel layout.
bool HasTextureLayout(const SDL_Surface* surface) {
    const SDL_PixelFormat* f = surface->format;
    return f->BytesPerPixel == 4 && f->Rmask == TEXTURE_RMASK && f->Gmask == TEXTURE_GMASK &&
           f->Bmask == TEXTURE_BMASK && f->Amask == TEXTURE_AMASK;
}

// Whether a loaded image can be the texture surface as it is: in texture layout, and of a size the
// platform takes as it is.
bool UsableAsTexture(const SDL_Surface* image) {
    return HasTextureLayout(image) && C2D2GL_IsSurfaceSize(image->w, image->h);
}

// The side of the square power-of-two texture that holds a picture of width x height.
int TextureSide(int width, int height) {
    int side = width > height ? width : height;
    int n = 2;
    while (int(std::pow(2.0, n)) < side) n++;
    return int(std::pow(2.0, n));
}

// Turns every opaque magenta pixel of the surface into transparent black.
void KeyToTransparent(SDL_Surface* surface) {
    Uint32 key = SDL_MapRGBA(surface->format, 255, 0, 255, 255);
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; y++) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; x++) {
            if (row[x] == key) row[x] = 0;
        }
    }
    SDL_UnlockSurface(surface);
}

// Makes the width x height texture surface holding the loaded image at its top-left corner, or null.
SDL_Surface* MakeTextureSurface(SDL_Surface* loaded, int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurface(0, width, height, 32, TEXTURE_RMASK, TEXTURE_GMASK,
                                                TEXTURE_BMASK, TEXTURE_AMASK);
    if (surface == nullptr) return nullptr;
    SDL_FillRect(surface, nullptr, 0);
    if (HasTextureLayout(loaded)) {
        // Same layout: the rows are copied as they are, alpha included.
        SDL_LockSurface(loaded);
        SDL_LockSurface(surface);
        for (int y = 0; y < loaded->h; y++) {
            std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch,
                        static_cast<uint8_t*>(loaded->pixels) + y * loaded->pitch, size_t(loaded->w) * 4);
        }
        SDL_UnlockSurface(surface);
        SDL_UnlockSurface(loaded);
    } else {
        // Any other layout is converted by a blit; per-pixel alpha is copied rather than blended.
        if (loaded->flags & SDL_SRCALPHA) SDL_SetAlpha(loaded, 0, SDL_ALPHA_OPAQUE);
        SDL_BlitSurface(loaded, nullptr, surface, nullptr);
    }
    return surface;
}

}  // namespace

unsigned C2D2GL_CarregaSPriteset(const char* fileName, int frameWidth, int frameHeight) {
    if (C2D2_FindSpriteset(fileName) == 0 && (frameWidth < 0 || frameHeight < 0)) return 0;
    unsigned id = 0;
    C2D2_Spriteset* taken = C2D2_BeginLoad(fileName, id);
    if (taken == nullptr) return id;
    C2D2_Spriteset& slot = *taken;

    slot.image = IMG_Load(fileName);
    if (slot.image == nullptr) {
        printf("A função C2D2_CarregaSPriteset falhou ao carregar o arquivo %s. Erro: %s.\n", fileName,
               SDL_GetError());
        return C2D2_FailLoad(slot);
    }
    slot.imageWidth = slot.image->w;
    slot.imageHeight = slot.image->h;
    if (frameWidth != 0 && frameHeight != 0) {
        // A frame larger than the image on either axis would leave the spriteset without a frame.
        if ((slot.imageWidth % frameWidth != 0 && slot.imageHeight % frameHeight != 0) ||
            frameWidth > slot.imageWidth || frameHeight > slot.imageHeight) {
            printf("A imagem %s não pode ser usada como fonte de sprites de tamanho %ix%i\n.", fileName,
                   frameWidth, frameHeight);
            return C2D2_FailLoad(slot);
        }
        slot.frameWidth = frameWidth;
        slot.frameHeight = frameHeight;
        slot.framesAcross = slot.imageWidth / frameWidth;
        slot.framesDown = slot.imageHeight / frameHeight;
    } else {
        slot.frameWidth = slot.imageWidth;
        slot.frameHeight = slot.imageHeight;
        slot.framesAcross = slot.framesDown = 1;
    }

    if (!UsableAsTexture(slot.image)) {
        int side = slot.imageWidth > slot.imageHeight ? slot.imageWidth : slot.imageHeight;
        if (side > c2d2.maxTextureSize) {
            C2D2_FailLoad(slot);
            printf("A imagem excede o limite de %ix%i para uma textura OpenGL no sistema.\n",
                   c2d2.maxTextureSize, c2d2.maxTextureSize);
            return 0;
        }
        int width = 0, height = 0;
        C2D2GL_SurfaceSize(slot.imageWidth, slot.imageHeight, TextureSide(slot.imageWidth, slot.imageHeight),
                           width, height);
        SDL_Surface* surface = MakeTextureSurface(slot.image, width, height);
        if (surface == nullptr) {
            printf(
                "Não conseguiu criar a imagem temporária ao carregar o sprite set. Arquivo: %s. Erro: %s.\n",
                fileName, SDL_GetError());
            return C2D2_FailLoad(slot);
        }
        SDL_FreeSurface(slot.image);
        slot.image = surface;
    }
    slot.textureWidth = slot.textureHeight = TextureSide(slot.imageWidth, slot.imageHeight);
    KeyToTransparent(slot.image);

    if (!C2D2_BuildSlotMasks(slot, fileName)) return C2D2_FailLoad(slot);
    // The texture's alpha is the top byte of each pixel, whatever masks the surface declares.
    slot.opaque = C2D2_IsOpaque(slot.image, slot.imageWidth, slot.imageHeight, TEXTURE_AMASK);
    slot.useCount = 1;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    slot.texture = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
    // The loader binds outside the cache; record it so the next cached bind is not skipped wrongly.
    c2d2.gl.cache.boundTexture = texture;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    slot.wrapS = slot.wrapT = GL_CLAMP;
    slot.magFilter = slot.minFilter = GL_LINEAR;
    C2D2GL_FillTexture(slot.image, slot.textureWidth);
    slot.textureValid = true;
    return id;
}

void C2D2GL_FreeSpriteset(unsigned id) {
    C2D2_Spriteset* released = C2D2_EndUse(id);
    if (released == nullptr) return;
    C2D2_Spriteset& slot = *released;
    if (slot.textureValid) {
        GLuint texture = slot.texture;
        if (texture != 0) glDeleteTextures(1, &texture);
        if (c2d2.gl.cache.boundTexture == slot.texture) c2d2.gl.cache.boundTexture = 0;
        slot.texture = 0;
        slot.textureValid = false;
    }
    C2D2_ReleaseImageAndMasks(slot);
}

namespace {

// Whether the id names a loaded slot with a texture and the frame is one of its frames.
bool DrawableFrame(unsigned id, unsigned frame) {
    if (id == 0 || id > C2D2_MAX_SPRITESETS) return false;
    const C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
    return slot.texture != 0 && frame < unsigned(slot.framesAcross * slot.framesDown);
}

// Draws a frame onto four corners with a color: texture state through the cache, then two triangles.
void DrawQuad(C2D2_Spriteset& slot, unsigned frameNumber, const int xs[4], const int ys[4], uint8_t r,
              uint8_t g, uint8_t b, uint8_t a) {
    int frame = int(frameNumber);
    double uLeft = double((frame % slot.framesAcross) * slot.frameWidth) / slot.textureWidth;
    double vTop = double((frame / slot.framesAcross) * slot.frameHeight) / slot.textureHeight;
    double uStep = double(slot.frameWidth) / slot.textureWidth;
    double vStep = double(slot.frameHeight) / slot.textureHeight;
    C2D2GL_EnableTexturing(true);
    C2D2GL_BindTexture(slot.texture);
    C2D2GL_EnableBlend(true);
    C2D2GL_SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    C2D2GL_SetWrap(slot, GL_CLAMP, GL_CLAMP);
    C2D2GL_SetFilter(slot, GL_LINEAR, GL_LINEAR);
    // The frame's top-left, top-right, bottom-right and bottom-left onto the four points.
    const float us[4] = {float(uLeft), float(uLeft + uStep), float(uLeft + uStep), float(uLeft)};
    const float vs[4] = {float(vTop), float(vTop), float(vTop + vStep), float(vTop + vStep)};
    // Two triangles split along the diagonal from the first corner to the third, sent from client
    // arrays: the driver rasterises exactly these, so a quad's edges never depend on the draws around it.
    static const int corners[6] = {0, 1, 2, 0, 2, 3};
    GLfloat texCoords[12], vertices[12];
    for (int i = 0; i < 6; i++) {
        texCoords[2 * i] = us[corners[i]];
        texCoords[2 * i + 1] = vs[corners[i]];
        vertices[2 * i] = float(xs[corners[i]]);
        vertices[2 * i + 1] = float(ys[corners[i]]);
    }
    glColor4ub(r, g, b, a);
    C2D2GL_DrawTextured(GL_TRIANGLES, vertices, texCoords, 6);
}

}  // namespace

void C2D2GL_DrawTextured(GLenum mode, const GLfloat* vertices, const GLfloat* texCoords, int count) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glDrawArrays(mode, 0, count);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

bool C2D2GL_DrawSprite(unsigned id, unsigned frame, int x, int y) {
    if (!DrawableFrame(id, frame)) return false;
    C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
    // In 64 bits the far corners of a frame near the end of the int range do not wrap around.
    const int64_t right = int64_t(x) + slot.frameWidth, bottom = int64_t(y) + slot.frameHeight;
    const int xs[4] = {x, int(right), int(right), x};
    const int ys[4] = {y, y, int(bottom), int(bottom)};
    DrawQuad(slot, frame, xs, ys, 255, 255, 255, 255);
    return true;
}

bool C2D2GL_DrawSpriteEffect(unsigned id, unsigned frame, const int xs[4], const int ys[4], uint8_t r,
                             uint8_t g, uint8_t b, uint8_t a) {
    if (!DrawableFrame(id, frame)) return false;
    DrawQuad(c2d2.spritesets[id - 1], frame, xs, ys, r, g, b, a);
    return true;
}
