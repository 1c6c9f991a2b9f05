// Frame reuse: the draws a frame repeats from the last one come from a picture of them kept beside the
// screen; only the others are drawn.
//
// A game redraws its whole screen every frame, and most of it is the same as in the last frame: the
// background, the scenery, the labels. On a renderer without a GPU every drawn pixel costs CPU time,
// while copying the whole screen is a plain memory copy. So a frame's draws are held back as they come
// and drawn when the frame ends. By then it is known which of them the last frame drew too, and those
// are drawn first, the screen is kept as the picture, and the others follow. A later frame that holds
// all of the picture's draws copies the picture and draws only the others.
//
// This is exact by construction. The picture starts from a draw that sets every pixel whatever was
// there (a clear of the whole screen, or an opaque image that covers it), so it is what drawing its draws
// again would give. A draw is only ever moved in front of draws whose pixels it cannot touch: each box
// bounds every pixel a draw can change (an upright frame's rectangle; a turned quad's corners' box and a
// pixel more), and blending draws that share no pixel gives the same pixels in either order. Every draw
// is drawn once. Whatever changes what a held-back draw would do (a clip, a clear color, a load or a
// free) first draws what is held back, and the rest of that frame is drawn as it comes; clipped draws
// are never held back.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/c2d2_state.h"

namespace {

using Frame = C2D2_ReuseFrame;
using Box = C2D2_ReuseBox;
enum { MAX_DRAWS = C2D2_REUSE_MAX_DRAWS };

// Frames in a row a draw must have been drawn unchanged before it joins a picture: a draw that changes
// every other or every third frame (the bow turning by whole pixels, a gauge's digit) would otherwise
// join one, and the frame that drops it again must draw its box over.
enum { STEADY_FRAMES = 3 };

C2D2_ReuseState& reuse = c2d2.reuse;

Frame& Now() {
    return reuse.frames[reuse.current];
}

const Frame& Last() {
    return reuse.frames[1 - reuse.current];
}

bool Same(const C2D2_DrawRecord& a, const C2D2_DrawRecord& b) {
    return a.kind == b.kind && a.id == b.id && a.generation == b.generation && a.frame == b.frame &&
           std::memcmp(a.xs, b.xs, sizeof a.xs) == 0 && std::memcmp(a.ys, b.ys, sizeof a.ys) == 0 &&
           a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a && a.colorChanges == b.colorChanges;
}

// A sum of two ints as the backends compute it, in 32 bits: a frame near the end of the int range has far
// corners that wrap around.
int32_t WrappedSum(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}

// Every pixel a held-back draw can change lies in its box, taken from the corners the backend draws between:
// an upright frame's rectangle while its far corners do not wrap around, else (and for a turned quad) the
// corners' box and a pixel more. A float keeps 24 bits, so a corner beyond that may move by up to half its
// last place when the backend converts it; the box grows by as much.
Box BoxOf(const C2D2_DrawRecord& draw) {
    if (draw.kind == C2D2_DRAW_CLEAR) return {0, 0, c2d2.view.gameWidth, c2d2.view.gameHeight};
    int32_t xs[4], ys[4];
    if (draw.kind == C2D2_DRAW_SPRITE) {
        const C2D2_Spriteset& slot = c2d2.spritesets[draw.id - 1];
        const int32_t x = draw.xs[0], y = draw.ys[0];
        const int32_t right = WrappedSum(x, slot.frameWidth), bottom = WrappedSum(y, slot.frameHeight);
        if (right >= x && bottom >= y) return {x, y, right, bottom};
        const int32_t cornersX[4] = {x, right, right, x}, cornersY[4] = {y, y, bottom, bottom};
        std::memcpy(xs, cornersX, sizeof xs);
        std::memcpy(ys, cornersY, sizeof ys);
    } else {
        // C2D2_DRAW_EFFECT, the only other kind taken.
        std::memcpy(xs, draw.xs, sizeof xs);
        std::memcpy(ys, draw.ys, sizeof ys);
    }
    Box box = {xs[0], ys[0], xs[0], ys[0]};
    int64_t largest = 0;
    for (int i = 0; i < 4; i++) {
        box.left = std::min<int64_t>(box.left, xs[i]);
        box.top = std::min<int64_t>(box.top, ys[i]);
        box.right = std::max<int64_t>(box.right, xs[i]);
        box.bottom = std::max<int64_t>(box.bottom, ys[i]);
        largest = std::max({largest, std::abs(int64_t(xs[i])), std::abs(int64_t(ys[i]))});
    }
    const int64_t margin = 1 + (largest >> 23);
    return {box.left - margin, box.top - margin, box.right + margin, box.bottom + margin};
}

bool Disjoint(const Box& a, const Box& b) {
    return a.right <= a.left || a.bottom <= a.top || b.right <= b.left || b.bottom <= b.top ||
           a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}

// Whether a draw sets every pixel of the screen whatever was there: a clear, or an upright opaque image
// that covers the screen.
bool OpensPicture(const C2D2_DrawRecord& draw) {
    if (draw.kind == C2D2_DRAW_CLEAR) return true;
    if (draw.kind != C2D2_DRAW_SPRITE) return false;
    const C2D2_Spriteset& slot = c2d2.spritesets[draw.id - 1];
    return slot.opaque && draw.xs[0] <= 0 && draw.ys[0] <= 0 &&
           int64_t(draw.xs[0]) + slot.frameWidth >= c2d2.view.gameWidth &&
           int64_t(draw.ys[0]) + slot.frameHeight >= c2d2.view.gameHeight;
}

bool Issue(const C2D2_DrawRecord& draw) {
    const C2D2_DisplayTable& display = c2d2.display;
    switch (draw.kind) {
        case C2D2_DRAW_CLEAR:
            display.clearScreen();
            return true;
        case C2D2_DRAW_SPRITE:
            return display.drawSprite(draw.id, draw.frame, draw.xs[0], draw.ys[0]);
        case C2D2_DRAW_EFFECT:
            return display.drawSpriteEffect(draw.id, draw.frame, draw.xs, draw.ys, draw.r, draw.g, draw.b,
                                            draw.a);
    }
    return false;  // never reached: C2D2_ReuseTakes refuses every other kind before it is recorded
}

// How far ahead in another frame a draw is looked for: a draw there may have been replaced by a few.
enum { LOOKAHEAD = 8 };

// Marks the draws of this frame that are, in order, draws of another frame, and where (or -1); true when
// all of those are.
bool MarkDrawsOf(const Frame& other, bool* marks, int32_t* at = nullptr) {
    const Frame& now = Now();
    uint32_t next = 0, matched = 0;
    for (uint32_t i = 0; i < now.count; i++) {
        marks[i] = false;
        if (at != nullptr) at[i] = -1;
        for (uint32_t k = next; k < other.count && k < next + LOOKAHEAD; k++) {
            if (!Same(now.draws[i], other.draws[k])) continue;
            marks[i] = true;
            if (at != nullptr) at[i] = int32_t(k);
            matched++;
            next = k + 1;
            break;
        }
    }
    return matched == other.count;
}

// Counts for each draw of this frame how many frames in a row had it, and marks the steady ones.
void CountUnchanged() {
    Frame& now = Now();
    int32_t at[MAX_DRAWS];
    MarkDrawsOf(Last(), reuse.steady, at);
    for (uint32_t i = 0; i < now.count; i++) {
        now.unchangedFor[i] = at[i] < 0 ? 0 : Last().unchangedFor[at[i]] + 1;
        reuse.steady[i] = now.unchangedFor[i] >= STEADY_FRAMES;
    }
}

// Marks first, beside those marked already, the steady draws that touch no pixel of a draw left after
// them that comes before them, nor of a draw marked already that comes after them.
void MarkSteadyFirst(bool alreadyFirst) {
    const Frame& now = Now();
    uint32_t others[MAX_DRAWS], count = 0;
    for (uint32_t i = 0; i < now.count; i++) {
        if (reuse.first[i]) continue;
        bool joins = reuse.steady[i];
        for (uint32_t k = 0; joins && k < count; k++)
            joins = Disjoint(reuse.boxes[i], reuse.boxes[others[k]]);
        for (uint32_t k = i + 1; joins && alreadyFirst && k < now.count; k++)
            joins = !reuse.first[k] || Disjoint(reuse.boxes[i], reuse.boxes[k]);
        if (joins)
            reuse.first[i] = true;
        else
            others[count++] = i;
    }
}

// Keeps the screen as the picture of the draws marked first.
void Keep() {
    if (!c2d2.display.keepPicture()) {
        // Off for the rest of the run, so said once.
        std::printf("Reaproveitamento de quadros: não conseguiu guardar a imagem da tela, desligado\n");
        reuse.on = false;
        reuse.kept.count = 0;
        return;
    }
    const Frame& now = Now();
    reuse.kept.count = 0;
    for (uint32_t i = 0; i < now.count; i++) {
        if (!reuse.first[i]) continue;
        reuse.keptBoxes[reuse.kept.count] = reuse.boxes[i];
        reuse.kept.draws[reuse.kept.count++] = now.draws[i];
    }
}

void IssueMarked(bool first) {
    const Frame& now = Now();
    for (uint32_t i = 0; i < now.count; i++)
        if (reuse.first[i] == first) Issue(now.draws[i]);
}

// The most draws of the picture that a frame may lack and still be drawn from it.
enum { MAX_REPAIRS = 16 };

// Draws this frame's draws marked first again within a region of the screen, in their order, the first
// of them setting every pixel there.
void Repair(const Box& region) {
    const Box cut = {std::max<int64_t>(region.left, 0), std::max<int64_t>(region.top, 0),
                     std::min<int64_t>(region.right, c2d2.view.gameWidth),
                     std::min<int64_t>(region.bottom, c2d2.view.gameHeight)};
    if (cut.right <= cut.left || cut.bottom <= cut.top) return;
    const Frame& now = Now();
    c2d2.display.setClip(int(cut.left), int(cut.top), int(cut.right - cut.left), int(cut.bottom - cut.top));
    for (uint32_t i = 0; i < now.count; i++)
        if (reuse.first[i] && !Disjoint(reuse.boxes[i], cut)) Issue(now.draws[i]);
    c2d2.display.resetClip();
}

// Draws the held-back draws from the picture when it holds a part of them, its first draw first. The
// picture's draws this frame lacks, and those that touch a pixel of a changed draw before them (which are
// drawn again in their place instead), are drawn over within their boxes; steady draws that may join the
// picture join it. False when the picture cannot serve.
bool DrawFromPicture() {
    const Frame& now = Now();
    int32_t at[MAX_DRAWS];
    MarkDrawsOf(reuse.kept, reuse.first, at);
    if (at[0] != 0) return false;
    Box repairs[MAX_REPAIRS];
    uint32_t repairCount = 0;
    bool drawn[MAX_DRAWS] = {};
    uint32_t others[MAX_DRAWS], count = 0;
    for (uint32_t i = 0; i < now.count; i++) {
        if (reuse.first[i]) {
            drawn[at[i]] = true;
            for (uint32_t k = 0; reuse.first[i] && k < count; k++)
                reuse.first[i] = Disjoint(reuse.boxes[i], reuse.boxes[others[k]]);
            if (reuse.first[i]) continue;
            if (repairCount == MAX_REPAIRS) return false;
            repairs[repairCount++] = reuse.keptBoxes[at[i]];
        }
        others[count++] = i;
    }
    for (uint32_t k = 0; k < reuse.kept.count; k++) {
        if (drawn[k]) continue;
        if (repairCount == MAX_REPAIRS) return false;
        repairs[repairCount++] = reuse.keptBoxes[k];
    }
    c2d2.display.drawPicture();
    for (uint32_t r = 0; r < repairCount; r++) Repair(repairs[r]);
    bool joining[MAX_DRAWS];
    std::memcpy(joining, reuse.first, now.count);
    MarkSteadyFirst(true);
    bool grows = repairCount > 0;
    for (uint32_t i = 0; i < now.count; i++) {
        joining[i] = reuse.first[i] && !joining[i];
        grows = grows || joining[i];
    }
    if (grows) {
        for (uint32_t i = 0; i < now.count; i++)
            if (joining[i]) Issue(now.draws[i]);
        Keep();
    }
    IssueMarked(false);
    return true;
}

// Draws the held-back draws: from the picture when it can serve; otherwise the steady ones that may go
// first, then a new picture of them, then the others.
void DrawHeld() {
    reuse.holding = false;
    const Frame& now = Now();
    if (now.count == 0) return;
    for (uint32_t i = 0; i < now.count; i++) reuse.boxes[i] = BoxOf(now.draws[i]);
    CountUnchanged();
    const bool served = reuse.kept.count > 1 && DrawFromPicture();
    if (served) return;
    // Without a picture of more than its first draw (a new screen), the draws the last frame drew the
    // same make one at once, so that a screen's picture is made in its second frame.
    for (uint32_t i = 0; i < now.count; i++) reuse.steady[i] = now.unchangedFor[i] > 0;
    if (reuse.kept.count == 1 && DrawFromPicture()) return;
    std::memset(reuse.first, 0, now.count);
    if (!OpensPicture(now.draws[0])) {
        IssueMarked(false);
        return;
    }
    reuse.first[0] = true;
    MarkSteadyFirst(false);
    IssueMarked(true);
    Keep();
    IssueMarked(false);
}

}  // namespace

void C2D2_StartReuse() {
    std::memset(&reuse, 0, sizeof reuse);
    const char* setting = std::getenv("C2D2_FRAME_REUSE");
    reuse.on = c2d2.display.keepPicture != nullptr && !(setting != nullptr && std::strcmp(setting, "0") == 0);
}

void C2D2_StopReuse() {
    reuse.on = false;
}

bool C2D2_ReuseTakes(uint8_t kind) {
    switch (kind) {
        case C2D2_DRAW_CLEAR:
        case C2D2_DRAW_SPRITE:
        case C2D2_DRAW_EFFECT:
            return true;
    }
    printf("Reaproveitamento de quadros: tipo de desenho %u desconhecido, desenhado sem reaproveitamento\n",
           unsigned(kind));
    C2D2_ReuseBarrier();
    return false;
}

bool C2D2_ReuseDraw(const C2D2_DrawRecord& draw) {
    if (!reuse.on) return Issue(draw);
    Frame& now = Now();
    if (reuse.clipped || now.count == MAX_DRAWS) {
        if (reuse.holding) DrawHeld();
        return Issue(draw);
    }
    C2D2_DrawRecord& recorded = now.draws[now.count++];
    recorded = draw;
    if (draw.kind == C2D2_DRAW_CLEAR) recorded.colorChanges = reuse.colorChanges;
    // A backend that keeps pictures draws every draw of a loaded slot's frame and says so.
    return reuse.holding ? true : Issue(recorded);
}

void C2D2_ReuseBarrier() {
    if (reuse.on && reuse.holding) DrawHeld();
}

void C2D2_ReuseSetClearColor() {
    C2D2_ReuseBarrier();
    reuse.colorChanges++;
}

void C2D2_ReuseSetClip(bool clipped) {
    C2D2_ReuseBarrier();
    reuse.clipped = clipped;
}

void C2D2_ReuseEndFrame() {
    if (!reuse.on) return;
    if (reuse.holding) DrawHeld();
    CountUnchanged();
    // The next frame is held back when this one could give it a picture.
    const bool opened = Now().count > 0 && OpensPicture(Now().draws[0]);
    reuse.current = 1 - reuse.current;
    Now().count = 0;
    reuse.holding = opened && reuse.on;
}
