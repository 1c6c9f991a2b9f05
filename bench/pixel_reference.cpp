// Per-pixel sprite collision: the overlap rectangle scanned row by row, one bit of each mask per pixel,
// the second read only where the first is solid.
#include "pixel_reference.h"

#include <cstdio>

#include "core/c2d2_state.h"

namespace {

// Ids start at 1, so id 1 reads spritesets[0]. Null also covers a slot without masks and a frame
// at or past framesAcross * framesDown.
const C2D2_Spriteset* Slot(unsigned id, unsigned frame) {
    if (id == 0 || id > C2D2_MAX_SPRITESETS) return nullptr;
    const C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
    if (slot.masks == nullptr) return nullptr;
    long long count = (long long)slot.framesAcross * slot.framesDown;
    return count > 0 && (long long)frame < count ? &slot : nullptr;
}

}  // namespace

bool ReferenceSpritesCollide(unsigned spriteset1, unsigned frame1, int x1, int y1, unsigned spriteset2,
                             unsigned frame2, int x2, int y2) {
    if (spriteset1 == 0 || spriteset2 == 0) {
        puts("Tentou colidir com um sprite invalido (0)");
        return false;
    }
    const C2D2_Spriteset* s1 = Slot(spriteset1, frame1);
    const C2D2_Spriteset* s2 = Slot(spriteset2, frame2);
    if (s1 == nullptr || s2 == nullptr) return false;
    // Widened before subtracting, since two far-apart int positions can differ by more than an int
    // holds.
    long long dx = (long long)x2 - x1, dy = (long long)y2 - y1;
    // The gap is measured against the sprite further left, the first when dx >= 0, otherwise the
    // second.
    if (dx >= 0 ? dx > s1->frameWidth : -dx > s2->frameWidth) return false;
    if (dy >= 0 ? dy > s1->frameHeight : -dy > s2->frameHeight) return false;

    const C2D2_Bitmask* a = s1->masks[frame1];
    const C2D2_Bitmask* b = s2->masks[frame2];
    // Column and row of the overlap's first pixel in each mask.
    int ax = dx >= 0 ? int(dx) : 0, bx = dx >= 0 ? 0 : int(-dx);
    int ay = dy >= 0 ? int(dy) : 0, by = dy >= 0 ? 0 : int(-dy);
    // With dx = 5 and both masks 16 wide, ax = 5, bx = 0 and w = min(11, 16) = 11. A result of
    // zero or less skips the scan.
    int w = a->width - ax < b->width - bx ? a->width - ax : b->width - bx;
    int h = a->height - ay < b->height - by ? a->height - ay : b->height - by;
    for (int y = 0; y < h; y++) {
        const uint32_t* rowA = a->bits + (ay + y) * a->wordsPerRow;
        const uint32_t* rowB = b->bits + (by + y) * b->wordsPerRow;
        for (int x = 0; x < w; x++) {
            unsigned xa = unsigned(ax + x), xb = unsigned(bx + x);
            // The leftmost pixel is a word's top bit: xa = 35 reads word 1 shifted right by 28.
            if ((rowA[xa / 32] >> (31 - xa % 32) & 1u) && (rowB[xb / 32] >> (31 - xb % 32) & 1u)) return true;
        }
    }
    return false;
}
