// Per-frame collision bitmasks and the pixel transparency rule shared by both backends.
#include <cstdlib>
#include <new>

#include "c2d2_state.h"

// Turns each frame of a sprite sheet into a mask with one bit per pixel, set where the pixel is
// solid. C2D2_CreateFrameBitmasks allocates the masks row by row, C2D2_BuildFrameBitmasks fills
// them through the transparency test, and C2D2_FreeFrameBitmasks releases them. A position outside
// the surface is not transparent, so a build that reads past the image marks it solid.
bool C2D2_IsTransparentPixel(SDL_Surface* surface, int x, int y) {
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return false;
    const uint8_t* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    uint32_t value = 0;
    const uint8_t* p = row + x * surface->format->BytesPerPixel;
    switch (surface->format->BytesPerPixel) {
        case 4: value = *reinterpret_cast<const uint32_t*>(p); break;
        case 3: value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; break;
        case 2: value = *reinterpret_cast<const uint16_t*>(p); break;
        default: value = *p; break;
    }
    uint32_t key = SDL_MapRGBA(surface->format, 255, 0, 255, 255);
    return value == key || (value & 0xFF000000u) == 0;
}

// The bits start uninitialised, so the caller must write each one before reading the mask.
C2D2_Bitmask* C2D2_CreateBitmask(int width, int height) {
    if (width < 0 || height < 0) return nullptr;
    C2D2_Bitmask* mask = new (std::nothrow) C2D2_Bitmask;
    if (mask == nullptr) return nullptr;
    mask->width = width;
    mask->height = height;
    // Rounds up to whole words: a width of 40 gives 1 + 1 = 2.
    mask->wordsPerRow = width / 32 + (width % 32 != 0 ? 1 : 0);
    size_t words = size_t(mask->wordsPerRow) * size_t(height);
    // malloc(0) may return null, which would pass for a failure, so an empty mask asks for one
    // byte.
    mask->bits = static_cast<uint32_t*>(std::malloc(words > 0 ? words * sizeof(uint32_t) : 1));
    if (mask->bits == nullptr) {
        delete mask;
        return nullptr;
    }
    return mask;
}

void C2D2_FreeBitmask(C2D2_Bitmask* mask) {
    if (mask == nullptr) return;
    std::free(mask->bits);
    delete mask;
}

void C2D2_SetBitmaskBit(C2D2_Bitmask* mask, int x, int y, bool solid) {
    if (x < 0 || y < 0 || x >= mask->width || y >= mask->height) return;
    uint32_t& word = mask->bits[y * mask->wordsPerRow + x / 32];
    // The leftmost pixel is the top bit: x = 33 lands in word 1 as 0x40000000.
    uint32_t bit = 0x80000000u >> (x % 32);
    word = solid ? (word | bit) : (word & ~bit);
}

bool C2D2_GetBitmaskBit(const C2D2_Bitmask* mask, int x, int y) {
    if (x < 0 || y < 0 || x >= mask->width || y >= mask->height) return false;
    return (mask->bits[y * mask->wordsPerRow + x / 32] & (0x80000000u >> (x % 32))) != 0;
}

C2D2_Bitmask** C2D2_CreateFrameBitmasks(int frameWidth, int frameHeight, int imageWidth, int imageHeight) {
    if (frameWidth <= 0 || frameHeight <= 0) return nullptr;
    // Only whole frames count: a 100x64 image in 32x32 frames gives 3 * 2 = 6, and the last 4
    // columns get no mask.
    int count = (imageWidth / frameWidth) * (imageHeight / frameHeight);
    if (count <= 0) return nullptr;
    C2D2_Bitmask** masks = new (std::nothrow) C2D2_Bitmask*[count]();
    if (masks == nullptr) return nullptr;
    for (int i = 0; i < count; i++) {
        masks[i] = C2D2_CreateBitmask(frameWidth, frameHeight);
        if (masks[i] == nullptr) {
            for (int j = 0; j < i; j++) C2D2_FreeBitmask(masks[j]);
            delete[] masks;
            return nullptr;
        }
    }
    return masks;
}

// Needs positive frame sizes, and masks created with these same four sizes, since the divisions
// and indexes go unchecked.
void C2D2_BuildFrameBitmasks(SDL_Surface* surface, int frameWidth, int frameHeight, int imageWidth,
                             int imageHeight, C2D2_Bitmask** masks) {
    int across = imageWidth / frameWidth;
    int down = imageHeight / frameHeight;
    SDL_LockSurface(surface);
    for (int i = 0; i < down; i++) {
        for (int j = 0; j < across; j++) {
            // With 3 frames across, i = 1 and j = 2 pick mask 5.
            C2D2_Bitmask* mask = masks[i * across + j];
            for (int py = 0; py < frameHeight; py++) {
                for (int px = 0; px < frameWidth; px++) {
                    bool solid = !C2D2_IsTransparentPixel(surface, j * frameWidth + px, i * frameHeight + py);
                    C2D2_SetBitmaskBit(mask, px, py, solid);
                }
            }
        }
    }
    SDL_UnlockSurface(surface);
}

void C2D2_FreeFrameBitmasks(C2D2_Spriteset& slot) {
    if (slot.masks == nullptr) return;
    // The slot's grid must still be the one the masks were created for.
    int count = slot.framesAcross * slot.framesDown;
    for (int i = 0; i < count; i++) C2D2_FreeBitmask(slot.masks[i]);
    delete[] slot.masks;
    // Makes a repeated call harmless.
    slot.masks = nullptr;
}
