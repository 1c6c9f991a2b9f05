// Frame reuse: a frame that begins with the draws the last one began with starts from a picture of them.
//
// A game redraws its whole screen every frame, and most frames begin as the last one did: the clear, the
// background, the scenery. On a renderer without a GPU every drawn pixel costs CPU time, while copying
// the whole screen is a plain memory copy. So each frame's draws are recorded as they come. Where a frame
// first departs from the last one, the screen as the draws they share left it is kept as a picture. A
// later frame whose first draws are the picture's holds them back and, once it has them all, copies the
// picture instead; it draws the rest as they come.
//
// This is exact by construction. A picture is the screen just as its draws left it, and its first draw
// sets every pixel whatever was there (a clear of the whole screen, or an opaque image that covers it),
// so the copy is what drawing them again would give. Nothing is reordered and nothing is drawn twice: a
// frame that leaves the picture's draws part way draws the ones it held back, in order, and goes on.
// Whatever changes what a held-back draw would do (a clip, a clear colour, a load or a free) first draws
// them. Clipped draws are not recorded, and a frame stops following or repeating the last at the first.
#include <cstdlib>
#include <cstring>

#include "c2d2_state.h"

namespace {

// The most draws of a frame that are recorded; later ones are drawn as they come, the earlier ones still
// reused, so a longer frame costs only its extra draws.
enum { MAX_DRAWS = 1024 };

enum Mode {
    FOLLOWING,  // every draw so far is the picture's: they are held back
    TRACKING,   // every draw so far repeats the last frame's
    DRAWING,    // the frame has left both: draws go straight to the backend
};

struct Frame {
    C2D2_DrawRecord draws[MAX_DRAWS];
    bool results[MAX_DRAWS];  // what the backend returned (or will return) for each
    uint32_t count;
};

struct {
    bool on;
    bool clipped;
    uint32_t colourChanges;
    Frame frames[2];  // this frame's and the last one's
    uint32_t current;
    Frame kept;  // the draws the picture holds
    Mode mode;
    uint32_t heldBack;  // FOLLOWING: how many of this frame's draws wait for the picture
} reuse;

Frame& Now() {
    return reuse.frames[reuse.current];
}

const Frame& Last() {
    return reuse.frames[1 - reuse.current];
}

bool Same(const C2D2_DrawRecord& a, const C2D2_DrawRecord& b) {
    return a.kind == b.kind && a.id == b.id && a.generation == b.generation && a.frame == b.frame &&
           std::memcmp(a.xs, b.xs, sizeof a.xs) == 0 && std::memcmp(a.ys, b.ys, sizeof a.ys) == 0 &&
           a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a && a.colourChanges == b.colourChanges;
}

// Whether the first n draws of two frames are the same.
bool SameStart(const Frame& a, const Frame& b, uint32_t n) {
    if (a.count < n || b.count < n) return false;
    for (uint32_t i = 0; i < n; i++)
        if (!Same(a.draws[i], b.draws[i])) return false;
    return true;
}

// Whether a draw sets every pixel of the screen whatever was there: a clear, or an upright opaque image
// of the slot's current load that covers the screen.
bool OpensPicture(const C2D2_DrawRecord& draw) {
    if (draw.kind == C2D2_DRAW_CLEAR) return true;
    if (draw.kind != C2D2_DRAW_SPRITE) return false;
    const C2D2_Spriteset& slot = c2d2.spritesets[draw.id - 1];
    return slot.image != nullptr && slot.generation == draw.generation && slot.opaque && draw.xs[0] <= 0 &&
           draw.ys[0] <= 0 && int64_t(draw.xs[0]) + slot.frameWidth >= c2d2.screen->w &&
           int64_t(draw.ys[0]) + slot.frameHeight >= c2d2.screen->h;
}

bool Issue(const C2D2_DrawRecord& draw) {
    const C2D2_DisplayTable& display = c2d2.display;
    switch (draw.kind) {
        case C2D2_DRAW_CLEAR:
            display.clearScreen();
            return true;
        case C2D2_DRAW_SPRITE:
            return display.drawSprite(draw.id, draw.frame, draw.xs[0], draw.ys[0]);
        default:
            return display.drawSpriteEffect(draw.id, draw.frame, draw.xs, draw.ys, draw.r, draw.g, draw.b,
                                            draw.a);
    }
}

// Keeps the screen as the picture of this frame's first n draws, unless it holds them already.
void Keep(uint32_t n) {
    const Frame& now = Now();
    if (n == 0 || !OpensPicture(now.draws[0])) return;
    if (n == reuse.kept.count && SameStart(now, reuse.kept, n)) return;
    if (!c2d2.display.keepPicture()) {
        reuse.on = false;
        return;
    }
    std::memcpy(reuse.kept.draws, now.draws, n * sizeof now.draws[0]);
    std::memcpy(reuse.kept.results, now.results, n * sizeof now.results[0]);
    reuse.kept.count = n;
}

// Issues draw i of this frame; at its first departure from the last frame the screen becomes the picture.
bool Track(uint32_t i) {
    const Frame& now = Now();
    if (reuse.mode == TRACKING && !(i < Last().count && Same(now.draws[i], Last().draws[i]))) {
        Keep(i);
        reuse.mode = DRAWING;
    }
    return Issue(now.draws[i]);
}

// Draws the held-back draws in their order, as they would have been drawn.
void DrawHeldBack() {
    const uint32_t n = reuse.heldBack;
    reuse.heldBack = 0;
    reuse.mode = TRACKING;
    for (uint32_t i = 0; i < n; i++) Track(i);
}

// Ends recording for the rest of this frame.
void StopRecording() {
    if (reuse.mode == FOLLOWING) DrawHeldBack();
    if (reuse.mode == TRACKING && reuse.on) Keep(Now().count);
    reuse.mode = DRAWING;
}

}  // namespace

void C2D2_StartReuse() {
    std::memset(&reuse, 0, sizeof reuse);
    const char* setting = std::getenv("C2D2_FRAME_REUSE");
    reuse.on = c2d2.display.keepPicture != nullptr && !(setting != nullptr && std::strcmp(setting, "0") == 0);
    reuse.mode = TRACKING;
}

void C2D2_StopReuse() {
    reuse.on = false;
}

bool C2D2_ReuseDraw(const C2D2_DrawRecord& draw) {
    if (!reuse.on) return Issue(draw);
    Frame& now = Now();
    if (reuse.clipped || now.count == MAX_DRAWS) {
        StopRecording();
        return Issue(draw);
    }
    const uint32_t i = now.count++;
    now.draws[i] = draw;
    if (draw.kind == C2D2_DRAW_CLEAR) now.draws[i].colourChanges = reuse.colourChanges;
    if (reuse.mode == FOLLOWING) {
        if (Same(now.draws[i], reuse.kept.draws[i])) {
            now.results[i] = reuse.kept.results[i];
            if (++reuse.heldBack == reuse.kept.count) {
                c2d2.display.drawPicture();
                reuse.heldBack = 0;
                // Whether this frame, as far as the picture goes, still repeats the last one.
                reuse.mode = SameStart(now, Last(), now.count) ? TRACKING : DRAWING;
            }
            return now.results[i];
        }
        DrawHeldBack();
    }
    now.results[i] = reuse.mode == DRAWING ? Issue(now.draws[i]) : Track(i);
    return now.results[i];
}

void C2D2_ReuseBarrier() {
    if (reuse.on && reuse.heldBack > 0) DrawHeldBack();
}

void C2D2_ReuseSetClearColor() {
    C2D2_ReuseBarrier();
    reuse.colourChanges++;
}

void C2D2_ReuseSetClip(bool clipped) {
    C2D2_ReuseBarrier();
    reuse.clipped = clipped;
}

void C2D2_ReuseEndFrame() {
    if (!reuse.on) return;
    StopRecording();
    reuse.current = 1 - reuse.current;
    Now().count = 0;
    reuse.heldBack = 0;
    reuse.mode = reuse.kept.count > 0 && reuse.on ? FOLLOWING : TRACKING;
}
