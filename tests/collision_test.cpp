// Box, sprite and bitmask collision tests against a plain pixel-by-pixel comparison, refusals and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/c2d2_state.h"
#include "test_support.h"

namespace {

// Counts every operator new while armed, to show that the tests allocate nothing.
bool countAllocations = false;
int allocations = 0;

}  // namespace

// Every form of the global allocation functions, so that all of them are counted and all pair up.
namespace {
void* CountedAllocation(size_t size) {
    if (countAllocations) allocations++;
    return std::malloc(size > 0 ? size : 1);
}
void* CheckedAllocation(size_t size) {
    void* p = CountedAllocation(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(size_t size) {
    return CheckedAllocation(size);
}
void* operator new[](size_t size) {
    return CheckedAllocation(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

using PixelRule = std::function<bool(int frame, int x, int y)>;

// A mask whose bits follow the rule and whose spare bits at the row ends hold the given garbage.
C2D2_Bitmask* MakeMask(int width, int height, const std::function<bool(int x, int y)>& solid,
                       const std::function<uint32_t()>& garbage) {
    C2D2_Bitmask* mask = C2D2_CreateBitmask(width, height);
    for (int i = 0; i < mask->wordsPerRow * height; i++) mask->bits[i] = garbage();
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) C2D2_SetBitmaskBit(mask, x, y, solid(x, y));
    return mask;
}

uint32_t AllOnes() {
    return 0xFFFFFFFFu;
}

// Whether some pixel is solid in A and in B placed at (dx, dy), pixel by pixel over all of A.
bool PixelOverlap(const C2D2_Bitmask* a, const C2D2_Bitmask* b, int dx, int dy) {
    for (int y = 0; y < a->height; y++)
        for (int x = 0; x < a->width; x++)
            if (C2D2_GetBitmaskBit(a, x, y) && C2D2_GetBitmaskBit(b, x - dx, y - dy)) return true;
    return false;
}

// Spritesets placed straight into the layer's slot table, without a window; freed after each test.
class Collision : public testing::Test {
  protected:
    // Fills slot `id` with a grid of frames of the given size; spare mask bits are all ones.
    unsigned Put(unsigned id, int frameWidth, int frameHeight, int across, int down, const PixelRule& solid) {
        C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
        slot.frameWidth = frameWidth;
        slot.frameHeight = frameHeight;
        slot.framesAcross = across;
        slot.framesDown = down;
        slot.masks = new C2D2_Bitmask*[size_t(across) * size_t(down)];
        for (int f = 0; f < across * down; f++)
            slot.masks[f] = MakeMask(
                frameWidth, frameHeight, [&](int x, int y) { return solid(f, x, y); }, AllOnes);
        used_.push_back(id);
        return id;
    }

    void TearDown() override {
        for (unsigned id : used_) {
            C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
            C2D2_FreeFrameBitmasks(slot);
            slot = C2D2_Spriteset();
        }
    }

    std::vector<unsigned> used_;
};

const PixelRule SOLID = [](int, int, int) { return true; };
const PixelRule EMPTY = [](int, int, int) { return false; };

TEST(BoxesCollide, InclusiveEdgesOnBothSidesAndBothAxes) {
    struct Case {
        int x1, y1, w1, h1, x2, y2, w2, h2;
        bool expected;
    };
    const Case cases[] = {
        {0, 0, 10, 10, 10, 0, 5, 5, true},  // touching at the first box's right edge
        {0, 0, 10, 10, 11, 0, 5, 5, false},
        {0, 0, 10, 10, 0, 10, 5, 5, true},  // touching at its lower edge
        {0, 0, 10, 10, 0, 11, 5, 5, false},
        {10, 0, 5, 5, 0, 0, 10, 10, true},  // negative offset against the second box's width
        {11, 0, 5, 5, 0, 0, 10, 10, false},
        {0, 10, 5, 5, 0, 0, 10, 10, true},  // and against its height
        {0, 11, 5, 5, 0, 0, 10, 10, false},
        {0, 0, 10, 10, 10, 10, 5, 5, true},  // corners touching
        {0, 0, 10, 10, 10, -5, 5, 5, true},  // the second box's lower edge on the first's top
        {0, 0, 10, 10, 10, -6, 5, 5, false},
        {3, 3, 1, 1, 0, 0, 10, 10, true},   // one inside the other
        {0, 0, -1, 10, 0, 0, 5, 5, false},  // a negative size enters the comparison as it is
        {0, 0, -1, 10, -1, 0, 1, 5, true},
        // Far-apart boxes whose 32-bit difference would wrap around to a small one.
        {INT_MIN, 0, 10, 10, INT_MAX, 0, 10, 10, false},
        {INT_MAX, 0, 10, 10, INT_MIN, 0, 10, 10, false},
        {0, INT_MIN, 10, 10, 0, INT_MAX, 10, 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C2D2_BoxesCollide(c.x1, c.y1, c.w1, c.h1, c.x2, c.y2, c.w2, c.h2), c.expected)
            << "(" << c.x1 << ", " << c.y1 << ", " << c.w1 << ", " << c.h1 << ") against (" << c.x2 << ", "
            << c.y2 << ", " << c.w2 << ", " << c.h2 << ")";
}

TEST_F(Collision, RefusalsAndTheMessageForIdZero) {
    unsigned a = Put(1, 10, 10, 2, 1, SOLID);
    unsigned b = Put(1024, 10, 10, 1, 1, SOLID);
    const unsigned emptySlot = 5;
    struct Case {
        unsigned id1, frame1, id2, frame2;
        bool message;
    };
    const Case cases[] = {
        {0, 0, b, 0, true},     {a, 0, 0, 0, true},         {0, 0, 0, 0, true},
        {0, 0, 1025, 0, true},  // id 0 is reported before anything else is looked at
        {1025, 0, b, 0, false}, {a, 0, 5000, 0, false},     {emptySlot, 0, b, 0, false},
        {a, 2, b, 0, false},  // frame equal to the frame count
        {a, 0, b, 1, false},    {a, UINT_MAX, b, 0, false},
    };
    tst::StdoutCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "ids " << c.id1 << ", " << c.id2 << ", frames " << c.frame1 << ", " << c.frame2);
        const std::string expected = c.message ? "Tentou colidir com um sprite invalido (0)\n" : "";
        capture.Start();
        bool plain = C2D2_SpritesCollide(c.id1, c.frame1, 0, 0, c.id2, c.frame2, 0, 0);
        std::string plainOut = capture.Stop();
        capture.Start();
        bool boxed = C2D2_BoxedSpritesCollide(c.id1, c.frame1, 0, 0, 0, 0, 10, 10, c.id2, c.frame2, 0, 0, 0,
                                              0, 10, 10);
        std::string boxedOut = capture.Stop();
        EXPECT_FALSE(plain);
        EXPECT_FALSE(boxed);
        EXPECT_EQ(plainOut, expected);
        EXPECT_EQ(boxedOut, expected);
    }
    // The same sprites with valid arguments do collide, and say nothing.
    capture.Start();
    EXPECT_TRUE(C2D2_SpritesCollide(a, 1, 0, 0, b, 0, 0, 0));
    EXPECT_TRUE(C2D2_BoxedSpritesCollide(a, 1, 0, 0, 0, 0, 10, 10, b, 0, 0, 0, 0, 0, 10, 10));
    EXPECT_EQ(capture.Stop(), "");
    // Id 0 is refused even where the boxes would miss.
    capture.Start();
    EXPECT_FALSE(C2D2_BoxedSpritesCollide(0, 0, 0, 0, 0, 0, 1, 1, b, 0, 500, 500, 0, 0, 1, 1));
    EXPECT_EQ(capture.Stop(), "Tentou colidir com um sprite invalido (0)\n");
}

TEST_F(Collision, SolidFramesCollideOnlyWhenPixelsOverlap) {
    // Frame 0 solid, frame 1 transparent.
    unsigned s = Put(3, 10, 10, 2, 1, [](int f, int, int) { return f == 0; });
    struct Case {
        unsigned frame1, frame2;
        int x2, y2;
        bool expected;
    };
    const Case cases[] = {
        {0, 0, 9, 0, true},    // one column of overlap
        {0, 0, 10, 0, false},  // frames only touch: past the rectangle stage, but nothing overlaps
        {0, 0, -9, 0, true},   {0, 0, -10, 0, false}, {0, 0, 0, 9, true},
        {0, 0, 0, 10, false},  {0, 0, 9, -9, true},  // one corner pixel
        {0, 0, 10, 10, false}, {1, 0, 0, 0, false},  // a transparent frame collides with nothing
        {0, 1, 3, 3, false},   {0, 0, 500, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C2D2_SpritesCollide(s, c.frame1, 100, 200, s, c.frame2, 100 + c.x2, 200 + c.y2), c.expected)
            << "frames " << c.frame1 << ", " << c.frame2 << " offset " << c.x2 << ", " << c.y2;
}

TEST_F(Collision, SpritesAgreeWithPixelComparisonAtEveryPlacement) {
    // A 96 x 96 arrow-like shape against a grid of 40 x 24 frames with ragged edges; frames 3 and 5 chosen.
    unsigned arrow = Put(10, 96, 96, 1, 1, [](int, int x, int y) {
        return (y >= 46 && y <= 49 && x >= 8 && x <= 80) ||
               (x > 80 && x <= 92 && std::abs(y - 47) <= (92 - x) / 2);
    });
    unsigned tiles = Put(11, 40, 24, 3, 2,
                         [](int f, int x, int y) { return (x * 7 + y * 3 + f * 5) % 11 == 0 || y == f; });
    for (unsigned frame : {3u, 5u}) {
        const C2D2_Bitmask* tile = c2d2.spritesets[tiles - 1].masks[frame];
        const C2D2_Bitmask* shaft = c2d2.spritesets[arrow - 1].masks[0];
        int mismatches = 0;
        for (int dy = -30; dy <= 100; dy++)
            for (int dx = -45; dx <= 100; dx++) {
                bool expected = PixelOverlap(tile, shaft, -dx, -dy);
                if (C2D2_SpritesCollide(arrow, 0, -7, 13, tiles, frame, -7 + dx, 13 + dy) != expected ||
                    C2D2_SpritesCollide(tiles, frame, -7 + dx, 13 + dy, arrow, 0, -7, 13) != expected) {
                    if (++mismatches <= 5) ADD_FAILURE() << "frame " << frame << " at " << dx << ", " << dy;
                }
            }
        EXPECT_EQ(mismatches, 0) << "frame " << frame;
    }
}

TEST_F(Collision, BoxedSpritesShiftFramesByTheirBoxOffsets) {
    // Only column 0 is solid in both frames.
    unsigned s = Put(7, 10, 10, 1, 1, [](int, int x, int) { return x == 0; });
    EXPECT_FALSE(C2D2_SpritesCollide(s, 0, 0, 0, s, 0, 5, 0));
    // The first sprite's offset moves its frame onto the second one's solid column.
    EXPECT_TRUE(C2D2_BoxedSpritesCollide(s, 0, 0, 0, 5, 0, 10, 10, s, 0, 5, 0, 0, 0, 10, 10));
    // Frames that overlap but whose boxes miss.
    unsigned full = Put(8, 10, 10, 1, 1, SOLID);
    EXPECT_TRUE(C2D2_SpritesCollide(full, 0, 0, 0, full, 0, 5, 5));
    EXPECT_FALSE(C2D2_BoxedSpritesCollide(full, 0, 0, 0, 0, 0, 2, 2, full, 0, 5, 5, 0, 0, 2, 2));
    // Equal offsets on both sprites leave the pixel stage as at the undisplaced positions.
    unsigned ragged = Put(9, 37, 21, 1, 1, [](int, int x, int y) { return (x * x + 3 * y) % 13 == 0; });
    for (int dy = -22; dy <= 22; dy++)
        for (int dx = -38; dx <= 38; dx++)
            ASSERT_EQ(C2D2_BoxedSpritesCollide(ragged, 0, 50, 60, -4, 9, 200, 200, s, 0, 50 + dx, 60 + dy, -4,
                                               9, 200, 200),
                      C2D2_SpritesCollide(ragged, 0, 50, 60, s, 0, 50 + dx, 60 + dy))
                << "offset " << dx << ", " << dy;
}

TEST_F(Collision, TestsAllocateNothing) {
    unsigned s = Put(2, 70, 40, 1, 1, [](int, int x, int y) { return (x + y) % 17 == 0; });
    allocations = 0;
    countAllocations = true;
    int hits = 0;
    for (int d = -80; d <= 80; d++) {
        hits += C2D2_SpritesCollide(s, 0, 0, 0, s, 0, d, d / 3);
        hits += C2D2_BoxedSpritesCollide(s, 0, 0, 0, 1, 1, 60, 30, s, 0, d, 0, 2, 2, 50, 30);
        hits += C2D2_BoxesCollide(0, 0, 10, 10, d, d, 5, 5);
    }
    countAllocations = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(hits, 0);
}

TEST(BitmasksOverlap, NamedCases) {
    auto none = [](int, int) { return false; };
    auto all = [](int, int) { return true; };
    struct Case {
        const char* name;
        int widthA, heightA;
        std::function<bool(int, int)> solidA;
        int widthB, heightB;
        std::function<bool(int, int)> solidB;
        int dx, dy;
        bool expected;
    };
    const Case cases[] = {
        {"one solid column of overlap", 10, 10, all, 10, 10, all, 9, 0, true},
        {"transparent against solid", 10, 10, none, 10, 10, all, 0, 0, false},
        {"exactly 32 columns, hit in the last", 64, 2, [](int x, int) { return x == 63; }, 32, 2, all, 32, 0,
         true},
        {"exactly 64 columns, hit in the last", 64, 2, [](int x, int) { return x == 63; }, 70, 2,
         [](int x, int) { return x == 63; }, 0, 0, true},
        {"exactly 64 columns, hit only past them", 65, 1, [](int x, int) { return x == 64; }, 64, 1, all, 0,
         0, false},
        {"64 columns from a shifted start, hit in the last", 70, 1, [](int x, int) { return x == 68; }, 64, 1,
         [](int x, int) { return x == 63; }, 5, 0, true},
        {"first pixel of the following word", 70, 1, [](int x, int) { return x == 32; }, 40, 1,
         [](int x, int) { return x == 27; }, 5, 0, true},
        {"the pixel before it", 70, 1, [](int x, int) { return x == 31; }, 40, 1,
         [](int x, int) { return x == 27; }, 5, 0, false},
        {"negative offset into the following word", 40, 1, [](int x, int) { return x == 27; }, 70, 1,
         [](int x, int) { return x == 32; }, -5, 0, true},
        {"31 columns reaching into a second word", 70, 1, [](int x, int) { return x == 69; }, 31, 1,
         [](int x, int) { return x == 30; }, 39, 0, true},
        {"last row only", 3, 50, [](int, int y) { return y == 49; }, 3, 50, [](int, int y) { return y == 0; },
         0, 49, true},
        {"rows one apart", 3, 50, [](int, int y) { return y == 49; }, 3, 50,
         [](int, int y) { return y == 0; }, 0, 48, false},
        {"offset far beyond the mask", 10, 10, all, 10, 10, all, INT_MIN, 0, false},
        {"offset far beyond the mask, other side", 10, 10, all, 10, 10, all, 0, INT_MAX, false},
    };
    for (const Case& c : cases) {
        C2D2_Bitmask* a = MakeMask(c.widthA, c.heightA, c.solidA, AllOnes);
        C2D2_Bitmask* b = MakeMask(c.widthB, c.heightB, c.solidB, AllOnes);
        EXPECT_EQ(C2D2_BitmasksOverlap(a, b, c.dx, c.dy), c.expected) << c.name;
        C2D2_FreeBitmask(a);
        C2D2_FreeBitmask(b);
    }
}

TEST(BitmasksOverlap, SpareBitsNeverDecide) {
    // Transparent masks whose spare bits are all set, at every placement that reaches into them.
    for (int width : {1, 31, 33, 63, 70, 97}) {
        C2D2_Bitmask* a = MakeMask(
            width, 3, [](int, int) { return false; }, AllOnes);
        C2D2_Bitmask* b = MakeMask(
            40, 3, [](int, int) { return false; }, AllOnes);
        C2D2_Bitmask* solid = MakeMask(
            40, 3, [](int, int) { return true; }, AllOnes);
        for (int dx = -45; dx <= width + 1; dx++) {
            EXPECT_FALSE(C2D2_BitmasksOverlap(a, b, dx, 0)) << "width " << width << " dx " << dx;
            EXPECT_FALSE(C2D2_BitmasksOverlap(a, solid, dx, 1)) << "width " << width << " dx " << dx;
            EXPECT_FALSE(C2D2_BitmasksOverlap(solid, a, dx, -1)) << "width " << width << " dx " << dx;
        }
        C2D2_FreeBitmask(a);
        C2D2_FreeBitmask(b);
        C2D2_FreeBitmask(solid);
    }
}

TEST(BitmasksOverlap, AgreesWithPixelComparisonOnRandomMasks) {
    std::mt19937 rng(20261218);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto garbage = [&] { return uint32_t(rng()); };

    // A pool of masks of widths on both sides of 32, 64 and 96, sparse to dense, with garbage spare bits.
    const int widths[] = {1, 2, 7, 31, 32, 33, 40, 63, 64, 65, 70, 95, 96, 97, 127, 128, 129};
    const double densities[] = {0.005, 0.02, 0.06, 0.2};
    std::vector<C2D2_Bitmask*> pool;
    for (int i = 0; i < 120; i++) {
        int width = i % 3 == 0 ? uniform(1, 140) : widths[uniform(0, int(std::size(widths)) - 1)];
        double density = densities[uniform(0, int(std::size(densities)) - 1)];
        std::bernoulli_distribution solid(density);
        pool.push_back(MakeMask(
            width, uniform(1, 7), [&](int, int) { return solid(rng); }, garbage));
    }

    // Overlap widths of 1 to 31, exactly 32 and 64, and any other width; each must see hits and misses.
    struct Tally {
        int hits = 0, misses = 0;
    };
    Tally narrow, exact32, exact64, other;
    int mismatches = 0;
    for (int n = 0; n < 300000; n++) {
        const C2D2_Bitmask* a = pool[size_t(uniform(0, int(pool.size()) - 1))];
        const C2D2_Bitmask* b = pool[size_t(uniform(0, int(pool.size()) - 1))];
        int dx = 0;
        int want = n % 4 == 0 ? 32 : n % 4 == 1 ? 64 : n % 4 == 2 ? uniform(1, 31) : 0;
        if (want > 0 && want <= a->width && want <= b->width)
            dx = uniform(0, 1) == 0 ? a->width - want : want - b->width;  // B's right or left part over A
        else
            dx = uniform(-b->width - 2, a->width + 2);
        int dy = uniform(-b->height, a->height);

        bool expected = PixelOverlap(a, b, dx, dy);
        bool actual = C2D2_BitmasksOverlap(a, b, dx, dy);
        if (actual != expected && ++mismatches <= 10)
            ADD_FAILURE() << "A " << a->width << " x " << a->height << ", B " << b->width << " x "
                          << b->height << " at " << dx << ", " << dy << ": expected " << expected << ", got "
                          << actual;

        int w = std::min(dx >= 0 ? a->width - dx : b->width + dx, std::min(a->width, b->width));
        int h = std::min(dy >= 0 ? a->height - dy : b->height + dy, std::min(a->height, b->height));
        if (w <= 0 || h <= 0) continue;
        Tally& tally = w < 32 ? narrow : w == 32 ? exact32 : w == 64 ? exact64 : other;
        (expected ? tally.hits : tally.misses)++;
    }
    EXPECT_EQ(mismatches, 0);
    for (const Tally* t : {&narrow, &exact32, &exact64, &other}) {
        EXPECT_GT(t->hits, 1000) << "the random set must exercise every overlap class both ways";
        EXPECT_GT(t->misses, 1000);
    }
    for (C2D2_Bitmask* mask : pool) C2D2_FreeBitmask(mask);
}

}  // namespace
