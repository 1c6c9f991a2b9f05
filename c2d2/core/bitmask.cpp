// Per-frame collision bitmasks and the pixel transparency rule shared by both backends.
#include <cstdlib>
#include <new>

#include "core/c2d2_state.h"

namespace {

// The raw value of the pixel at (x, y), which lies inside the surface; caller locks.
uint32_t PixelValue(const SDL_Surface* surface, int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch +
                       x * surface->format->BytesPerPixel;
    switch (surface->format->BytesPerPixel) {
        case 4:
            return *reinterpret_cast<const uint32_t*>(p);
        case 3:
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        case 2:
            return *reinterpret_cast<const uint16_t*>(p);
        default:
            return *p;
    }
}

// The transparency rule on a raw pixel value: the key color's value, or alpha 0 in the top byte.
bool IsTransparentValue(uint32_t value, uint32_t key) {
    return value == key || (value & 0xFF000000u) == 0;
}

// The surface's key color, opaque magenta, as a raw pixel value.
uint32_t KeyValue(SDL_Surface* surface) {
    return SDL_MapRGBA(surface->format, 255, 0, 255, 255);
}

}  // namespace

bool C2D2_IsTransparentPixel(SDL_Surface* surface, int x, int y) {
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return false;
    return IsTransparentValue(PixelValue(surface, x, y), KeyValue(surface));
}

C2D2_Bitmask* C2D2_CreateBitmask(int width, int height) {
    if (width < 0 || height < 0) return nullptr;
    C2D2_Bitmask* mask = new (std::nothrow) C2D2_Bitmask;
    if (mask == nullptr) return nullptr;
    mask->width = width;
    mask->height = height;
    mask->wordsPerRow = width / 32 + (width % 32 != 0 ? 1 : 0);
    size_t words = size_t(mask->wordsPerRow) * size_t(height);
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
    uint32_t bit = 0x80000000u >> (x % 32);
    word = solid ? (word | bit) : (word & ~bit);
}

bool C2D2_GetBitmaskBit(const C2D2_Bitmask* mask, int x, int y) {
    if (x < 0 || y < 0 || x >= mask->width || y >= mask->height) return false;
    return (mask->bits[y * mask->wordsPerRow + x / 32] & (0x80000000u >> (x % 32))) != 0;
}

C2D2_Bitmask** C2D2_CreateFrameBitmasks(int frameWidth, int frameHeight, int imageWidth, int imageHeight) {
    if (frameWidth <= 0 || frameHeight <= 0) return nullptr;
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

namespace {

// Fills a mask from the 32-bit pixels of the frame at (left, top), which lies inside the surface: 32 pixels
// make one word, and the spare bits at the end of each row are cleared. Caller locks.
void FillMaskFromRows(const SDL_Surface* surface, int left, int top, uint32_t key, C2D2_Bitmask* mask) {
    for (int py = 0; py < mask->height; py++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                                (top + py) * surface->pitch) +
                              left;
        uint32_t* out = mask->bits + py * mask->wordsPerRow;
        for (int w = 0; w < mask->wordsPerRow; w++) {
            int first = w * 32;
            int count = mask->width - first < 32 ? mask->width - first : 32;
            uint32_t word = 0;
            for (int b = 0; b < count; b++) {
                if (!IsTransparentValue(row[first + b], key)) word |= 0x80000000u >> b;
            }
            out[w] = word;
        }
    }
}

}  // namespace

void C2D2_BuildFrameBitmasks(SDL_Surface* surface, int frameWidth, int frameHeight, int imageWidth,
                             int imageHeight, C2D2_Bitmask** masks) {
    int across = imageWidth / frameWidth;
    int down = imageHeight / frameHeight;
    SDL_LockSurface(surface);
    // The key is the same for every pixel, so it is mapped once.
    const uint32_t key = KeyValue(surface);
    for (int i = 0; i < down; i++) {
        for (int j = 0; j < across; j++) {
            C2D2_Bitmask* mask = masks[i * across + j];
            int left = j * frameWidth, top = i * frameHeight;
            if (surface->format->BytesPerPixel == 4 && left + frameWidth <= surface->w &&
                top + frameHeight <= surface->h) {
                FillMaskFromRows(surface, left, top, key, mask);
                continue;
            }
            // Other pixel sizes, and frames reaching past the surface, whose outside pixels count as solid.
            for (int py = 0; py < frameHeight; py++) {
                for (int px = 0; px < frameWidth; px++) {
                    int x = left + px, y = top + py;
                    bool inside = x < surface->w && y < surface->h;
                    bool solid = !inside || !IsTransparentValue(PixelValue(surface, x, y), key);
                    C2D2_SetBitmaskBit(mask, px, py, solid);
                }
            }
        }
    }
    SDL_UnlockSurface(surface);
}

void C2D2_FreeFrameBitmasks(C2D2_Spriteset& slot) {
    if (slot.masks == nullptr) return;
    int count = slot.framesAcross * slot.framesDown;
    for (int i = 0; i < count; i++) C2D2_FreeBitmask(slot.masks[i]);
    delete[] slot.masks;
    slot.masks = nullptr;
}
