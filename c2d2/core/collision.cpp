// Collision tests between boxes and sprite frames, down to the solid pixels of their bitmasks.
#include <cstdio>

#include "core/c2d2_state.h"

namespace {

// Whether two spans meet along one axis when the second starts d after the first; touching counts.
// Sizes enter unchanged, negative ones included; 64-bit so that no difference can overflow.
bool SpansMeet(int64_t d, int64_t size1, int64_t size2) {
    return d >= 0 ? d <= size1 : -d <= size2;
}

// The slot of a spriteset id when it holds collision masks, else null.
const C2D2_Spriteset* MaskedSlot(unsigned id) {
    if (id == 0 || id > C2D2_MAX_SPRITESETS) return nullptr;
    const C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
    return slot.masks != nullptr ? &slot : nullptr;
}

// Whether the frame number names one of the slot's frames.
bool HasFrame(const C2D2_Spriteset& slot, unsigned frame) {
    int64_t count = int64_t(slot.framesAcross) * int64_t(slot.framesDown);
    return count > 0 && uint64_t(frame) < uint64_t(count) && slot.masks[frame] != nullptr;
}

// Looks up both sprites: prints the message and gives false for id 0; false for a bad id, empty slot or
// frame.
bool LookUpSprites(unsigned id1, unsigned frame1, unsigned id2, unsigned frame2, const C2D2_Spriteset*& slot1,
                   const C2D2_Spriteset*& slot2) {
    if (id1 == 0 || id2 == 0) {
        puts("Tentou colidir com um sprite invalido (0)");
        return false;
    }
    slot1 = MaskedSlot(id1);
    slot2 = MaskedSlot(id2);
    return slot1 != nullptr && slot2 != nullptr && HasFrame(*slot1, frame1) && HasFrame(*slot2, frame2);
}

// Frame rectangle stage, then the pixel stage, for two looked-up sprites at the given positions.
bool FramesCollide(const C2D2_Spriteset& slot1, unsigned frame1, int64_t x1, int64_t y1,
                   const C2D2_Spriteset& slot2, unsigned frame2, int64_t x2, int64_t y2) {
    int64_t dx = x2 - x1, dy = y2 - y1;
    if (!SpansMeet(dx, slot1.frameWidth, slot2.frameWidth) ||
        !SpansMeet(dy, slot1.frameHeight, slot2.frameHeight))
        return false;
    // Past the rectangle stage dx and dy lie between minus one frame size and the other, so they fit an int.
    return C2D2_BitmasksOverlap(slot1.masks[frame1], slot2.masks[frame2], int(dx), int(dy));
}

// Q's window of 32 columns starting `shift` bits into q[0]: q[0] itself when not Shifted; with ReadNext
// the columns reach into q[1], else they all lie in q[0].
template <bool Shifted, bool ReadNext>
inline uint32_t Window(const uint32_t* q, int shift) {
    if (!Shifted) return q[0];
    if (ReadNext) return uint32_t((uint64_t(q[0]) << 32 | q[1]) >> (32 - shift));
    return q[0] << shift;
}

// Scans one column of 32-pixel groups down the overlap rows, two rows a step: P's word against Q's
// window, both masked by `keep`.
template <bool Shifted, bool ReadNext>
bool ScanGroupColumn(const uint32_t* p, int pStride, const uint32_t* q, int qStride, int shift, uint32_t keep,
                     int rows) {
    int i = 0;
    for (; i + 1 < rows; i += 2, p += 2 * pStride, q += 2 * qStride) {
        uint32_t shared = (p[0] & Window<Shifted, ReadNext>(q, shift)) |
                          (p[pStride] & Window<Shifted, ReadNext>(q + qStride, shift));
        if ((shared & keep) != 0) return true;
    }
    return i < rows && (p[0] & Window<Shifted, ReadNext>(q, shift) & keep) != 0;
}

// Two adjacent words of a mask row as one 64-bit value, the first word in the upper half.
inline uint64_t Pair(const uint32_t* words) {
    return uint64_t(words[0]) << 32 | words[1];
}

// Q's window of 64 columns starting `shift` bits into q[0]; when Shifted the columns reach into q[2].
template <bool Shifted>
inline uint64_t WideWindow(const uint32_t* q, int shift) {
    if (!Shifted) return Pair(q);
    return Pair(q) << shift | q[2] >> (32 - shift);
}

// As ScanGroupColumn for two adjacent groups of full columns at once, 64 columns a row.
template <bool Shifted>
bool ScanGroupPairColumn(const uint32_t* p, int pStride, const uint32_t* q, int qStride, int shift,
                         int rows) {
    int i = 0;
    for (; i + 1 < rows; i += 2, p += 2 * pStride, q += 2 * qStride) {
        uint64_t shared = (Pair(p) & WideWindow<Shifted>(q, shift)) |
                          (Pair(p + pStride) & WideWindow<Shifted>(q + qStride, shift));
        if (shared != 0) return true;
    }
    return i < rows && (Pair(p) & WideWindow<Shifted>(q, shift)) != 0;
}

}  // namespace

bool C2D2_BoxesCollide(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2) {
    return SpansMeet(int64_t(x2) - x1, w1, w2) && SpansMeet(int64_t(y2) - y1, h1, h2);
}

bool C2D2_SpritesCollide(unsigned spriteset1, unsigned frame1, int x1, int y1, unsigned spriteset2,
                         unsigned frame2, int x2, int y2) {
    const C2D2_Spriteset* slot1 = nullptr;
    const C2D2_Spriteset* slot2 = nullptr;
    if (!LookUpSprites(spriteset1, frame1, spriteset2, frame2, slot1, slot2)) return false;
    return FramesCollide(*slot1, frame1, x1, y1, *slot2, frame2, x2, y2);
}

bool C2D2_BoxedSpritesCollide(unsigned spriteset1, unsigned frame1, int x1, int y1, int boxX1, int boxY1,
                              int boxW1, int boxH1, unsigned spriteset2, unsigned frame2, int x2, int y2,
                              int boxX2, int boxY2, int boxW2, int boxH2) {
    int64_t bx1 = int64_t(x1) + boxX1, by1 = int64_t(y1) + boxY1;
    int64_t bx2 = int64_t(x2) + boxX2, by2 = int64_t(y2) + boxY2;
    const C2D2_Spriteset* slot1 = nullptr;
    const C2D2_Spriteset* slot2 = nullptr;
    if (!LookUpSprites(spriteset1, frame1, spriteset2, frame2, slot1, slot2)) return false;
    if (!SpansMeet(bx2 - bx1, boxW1, boxW2) || !SpansMeet(by2 - by1, boxH1, boxH2)) return false;
    return FramesCollide(*slot1, frame1, bx1, by1, *slot2, frame2, bx2, by2);
}

bool C2D2_BitmasksOverlap(const C2D2_Bitmask* maskA, const C2D2_Bitmask* maskB, int dx, int dy) {
    if (maskA == nullptr || maskB == nullptr) return false;
    // The overlap rectangle: it starts at column ax of A and bx of B, one of which is 0, and rows likewise.
    int64_t ax = dx >= 0 ? dx : 0, bx = dx >= 0 ? 0 : -int64_t(dx);
    int64_t ay = dy >= 0 ? dy : 0, by = dy >= 0 ? 0 : -int64_t(dy);
    int64_t w = dx >= 0 ? int64_t(maskA->width) - dx : int64_t(maskB->width) + dx;
    int64_t h = dy >= 0 ? int64_t(maskA->height) - dy : int64_t(maskB->height) + dy;
    if (w > maskA->width) w = maskA->width;
    if (w > maskB->width) w = maskB->width;
    if (h > maskA->height) h = maskA->height;
    if (h > maskB->height) h = maskB->height;
    if (w <= 0 || h <= 0) return false;

    // P is the mask whose overlap starts at column 0 and so is read word by word; Q is read through windows.
    const C2D2_Bitmask* p = dx >= 0 ? maskB : maskA;
    const C2D2_Bitmask* q = dx >= 0 ? maskA : maskB;
    int64_t qColumn = dx >= 0 ? ax : bx;
    int64_t pRow = dx >= 0 ? by : ay, qRow = dx >= 0 ? ay : by;
    const uint32_t* pWords = p->bits + pRow * p->wordsPerRow;
    const uint32_t* qWords = q->bits + qRow * q->wordsPerRow + qColumn / 32;
    int shift = int(qColumn % 32);
    int groups = int(w / 32), rest = int(w % 32), rows = int(h);
    int pStride = p->wordsPerRow, qStride = q->wordsPerRow;
    // Full groups of 32 columns, two at a time where they can, then the remaining columns kept by a mask of
    // their leading bits. No window takes in a column outside the overlap, so the undefined spare bits at
    // the row ends never count and no word past the end of a row is read.
    int g = 0;
    for (; g + 1 < groups; g += 2) {
        bool hit = shift == 0
                       ? ScanGroupPairColumn<false>(pWords + g, pStride, qWords + g, qStride, 0, rows)
                       : ScanGroupPairColumn<true>(pWords + g, pStride, qWords + g, qStride, shift, rows);
        if (hit) return true;
    }
    if (g < groups) {
        bool hit =
            shift == 0
                ? ScanGroupColumn<false, false>(pWords + g, pStride, qWords + g, qStride, 0, ~0u, rows)
                : ScanGroupColumn<true, true>(pWords + g, pStride, qWords + g, qStride, shift, ~0u, rows);
        if (hit) return true;
    }
    if (rest == 0) return false;
    const uint32_t keep = ~0u << (32 - rest);
    const uint32_t* pRest = pWords + groups;
    const uint32_t* qRest = qWords + groups;
    if (shift == 0) return ScanGroupColumn<false, false>(pRest, pStride, qRest, qStride, 0, keep, rows);
    if (shift + rest > 32)
        return ScanGroupColumn<true, true>(pRest, pStride, qRest, qStride, shift, keep, rows);
    return ScanGroupColumn<true, false>(pRest, pStride, qRest, qStride, shift, keep, rows);
}
