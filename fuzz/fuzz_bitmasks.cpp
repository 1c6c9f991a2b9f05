// Fuzz target: C2D2_BitmasksOverlap against a plain pixel-by-pixel comparison of the same two masks.
// The input gives both sizes, the offset and every word of both masks, the spare bits at the ends of
// the rows included, which must never decide the answer.
#include <climits>

#include "core/c2d2_state.h"
#include "fuzz_support.h"

namespace {

// Reads the input byte by byte; past its end every byte reads as 0.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint32_t Byte() { return pos < size ? data[pos++] : 0; }
    uint32_t Word() { return Byte() << 24 | Byte() << 16 | Byte() << 8 | Byte(); }
};

// Offsets: mostly near the masks, sometimes anywhere in the int range, the extremes included.
int ReadOffset(Reader& in) {
    uint32_t kind = in.Byte();
    int32_t near = int32_t(int16_t(in.Byte() << 8 | in.Byte()));
    switch (kind % 8) {
        case 0:
            return INT_MIN + int(in.Byte());
        case 1:
            return INT_MAX - int(in.Byte());
        case 2:
            return int32_t(in.Word());
        default:
            return near % 200;
    }
}

C2D2_Bitmask* ReadMask(Reader& in, int width, int height) {
    C2D2_Bitmask* mask = C2D2_CreateBitmask(width, height);
    fz::Check(mask != nullptr, "a bitmask is made", width, height);
    for (int i = 0; i < mask->wordsPerRow * height; i++) mask->bits[i] = in.Word();
    return mask;
}

// Pixel (x, y) of a mask as its words hold it; spare bits lie outside the width and are never read.
bool Solid(const C2D2_Bitmask* mask, int64_t x, int64_t y) {
    return (mask->bits[y * mask->wordsPerRow + x / 32] >> (31 - x % 32) & 1u) != 0;
}

// Whether B placed at (dx, dy) in A's pixels shares a solid pixel with A, trying every pixel of A.
bool PlainOverlap(const C2D2_Bitmask* a, const C2D2_Bitmask* b, int dx, int dy) {
    for (int64_t y = 0; y < a->height; y++) {
        int64_t by = y - dy;
        if (by < 0 || by >= b->height) continue;
        for (int64_t x = 0; x < a->width; x++) {
            int64_t bx = x - dx;
            if (bx >= 0 && bx < b->width && Solid(a, x, y) && Solid(b, bx, by)) return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    // Widths up to 160 span up to five words a row; a width of 0 makes an empty mask.
    int widthA = int(in.Byte() % 161), heightA = int(in.Byte() % 24);
    int widthB = int(in.Byte() % 161), heightB = int(in.Byte() % 24);
    int dx = ReadOffset(in), dy = ReadOffset(in);
    C2D2_Bitmask* a = ReadMask(in, widthA, heightA);
    C2D2_Bitmask* b = ReadMask(in, widthB, heightB);
    bool expected = PlainOverlap(a, b, dx, dy);
    bool got = C2D2_BitmasksOverlap(a, b, dx, dy);
    if (got != expected) {
        std::fprintf(stderr, "A %d x %d, B %d x %d at %d, %d\n", widthA, heightA, widthB, heightB, dx, dy);
        fz::Fail("C2D2_BitmasksOverlap agrees with the pixel comparison", got, expected);
    }
    // Swapping the masks mirrors the offset (when it can be negated).
    if (dx != INT_MIN && dy != INT_MIN) {
        bool mirrored = C2D2_BitmasksOverlap(b, a, -dx, -dy);
        fz::Check(mirrored == expected, "the overlap is the same seen from the other mask", mirrored,
                  expected);
    }
    C2D2_FreeBitmask(a);
    C2D2_FreeBitmask(b);
    return 0;
}
