// Frame reuse, for both backends: the draws that repeat from frame to frame are drawn once into a picture
// kept beside the screen, and each later frame starts from a copy of it and draws only what changed.
//
// A game redraws its whole screen every frame, and most of it (the background, the scenery, the labels)
// is the same as in the last frame. Without a GPU every drawn pixel costs CPU time, while a copy of the
// whole screen between surfaces of one layout is a plain memory copy. So each frame's clears and draws
// are recorded. When a frame repeats a draw of the last frame at the same place in its sequence, and that
// draw touches no pixel of any changed draw before it, the draw can be moved in front of the changed ones
// without changing a pixel: alpha blending of draws that share no pixel does not depend on their order.
// Those draws, from the frame's opening full-screen clear on, are kept as one picture. A frame that opens
// with the same clear starts from the picture, skips the draws it holds and issues the others as they
// come. Where the frame departs from the picture (a kept draw missing, or lying under a changed draw
// issued before it), the picture's pixels are wrong only within that draw's box: at the end of the frame
// those regions are drawn again from the frame's records, in their own order, each draw cut to the region.
// A clear over the picture, or more such regions than are kept track of, has the frame drawn in full. So
// the presented pixels are always those of issuing every draw in turn.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "c2d2_state.h"

namespace {

// A draw goes into the picture once it has been the same for this many frames: a draw that changes now
// and then (an aim that moves a pixel every few frames) would otherwise spoil the picture again and again.
const uint32_t STEADY_FRAMES = 8;
// How far ahead among the kept draws a draw is looked for: further kept draws missing in a row are
// repaired when the frame ends.
const uint32_t LOOKAHEAD = 16;

bool SameDraw(const C2D2_Draw& a, const C2D2_Draw& b) {
    if (a.kind != b.kind || a.clipped != b.clipped || a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a ||
        a.pixel != b.pixel)
        return false;
    if (a.clipped && (a.clipX != b.clipX || a.clipY != b.clipY || a.clipWidth != b.clipWidth ||
                      a.clipHeight != b.clipHeight))
        return false;
    if (a.kind == C2D2_DRAW_CLEAR) return true;
    if (a.id != b.id || a.generation != b.generation || a.frame != b.frame) return false;
    for (int i = 0; i < 4; i++)
        if (a.xs[i] != b.xs[i] || a.ys[i] != b.ys[i]) return false;
    return true;
}

C2D2_Box BoxOf(const C2D2_Draw& draw) {
    return {draw.left, draw.top, draw.right, draw.bottom};
}

C2D2_Box ScreenBox() {
    return {0, 0, c2d2.screen->w, c2d2.screen->h};
}

C2D2_Box Intersect(C2D2_Box a, const C2D2_Box& b) {
    if (b.left > a.left) a.left = b.left;
    if (b.top > a.top) a.top = b.top;
    if (b.right < a.right) a.right = b.right;
    if (b.bottom < a.bottom) a.bottom = b.bottom;
    return a;
}

bool IsEmpty(const C2D2_Box& box) {
    return box.right <= box.left || box.bottom <= box.top;
}

int64_t Area(const C2D2_Box& box) {
    return IsEmpty(box) ? 0 : (box.right - box.left) * (box.bottom - box.top);
}

bool Disjoint(const C2D2_Draw& a, const C2D2_Draw& b) {
    return IsEmpty(BoxOf(a)) || IsEmpty(BoxOf(b)) || a.right <= b.left || b.right <= a.left ||
           a.bottom <= b.top || b.bottom <= a.top;
}

// How many screen pixels a draw's box covers.
int64_t ScreenArea(const C2D2_Draw& draw) {
    return Area(Intersect(BoxOf(draw), ScreenBox()));
}

// A clear of the whole screen, the only draw a kept picture may start from.
bool OpensFrame(const C2D2_Draw& draw) {
    return draw.kind == C2D2_DRAW_CLEAR && !draw.clipped;
}

C2D2_Draw* ThisFrame() {
    return c2d2.reuse.frames[c2d2.reuse.current];
}

// Whether a draw of this frame touches no pixel of the first `before` draws issued over the picture.
bool ClearOfDiffering(const C2D2_Draw& draw, uint32_t before) {
    const C2D2_FrameReuse& reuse = c2d2.reuse;
    for (uint32_t i = 0; i < before; i++)
        if (!Disjoint(draw, ThisFrame()[reuse.differing[i]])) return false;
    return true;
}

// Leaves reuse for the rest of this frame: draws everything recorded so far again in its own order.
void DrawFrameAgain() {
    C2D2_FrameReuse& reuse = c2d2.reuse;
    reuse.reusing = false;
    for (uint32_t i = 0; i < reuse.counts[reuse.current]; i++) reuse.hooks.issue(ThisFrame()[i]);
    reuse.hooks.restoreClip();
}

// Notes a region of the screen where this frame's pixels must be drawn again; false when there are too
// many.
bool NeedRepair(const C2D2_Box& box) {
    C2D2_FrameReuse& reuse = c2d2.reuse;
    const C2D2_Box onScreen = Intersect(box, ScreenBox());
    if (IsEmpty(onScreen)) return true;
    if (reuse.repairCount == C2D2_MAX_REPAIRS) return false;
    reuse.repairs[reuse.repairCount++] = onScreen;
    return true;
}

// A kept draw this frame reached at its place: where it lies under a changed draw issued before it, the
// picture has the two in the wrong order. False when that needs too many repairs.
bool RepairUnder(const C2D2_Draw& kept) {
    const C2D2_FrameReuse& reuse = c2d2.reuse;
    for (uint32_t i = 0; i < reuse.differingCount; i++) {
        const C2D2_Draw& over = ThisFrame()[reuse.differing[i]];
        if (!Disjoint(kept, over) && !NeedRepair(Intersect(BoxOf(kept), BoxOf(over)))) return false;
    }
    return true;
}

// Kept draws this frame has passed over without making them: their pixels in the picture must go.
bool RepairMissing(uint32_t from, uint32_t to) {
    for (uint32_t k = from; k < to; k++)
        if (!NeedRepair(BoxOf(c2d2.reuse.kept[k]))) return false;
    return true;
}

// Draws every repair region again from this frame's records in their order, each draw cut to the region.
void Repair() {
    const C2D2_FrameReuse& reuse = c2d2.reuse;
    const C2D2_Draw* now = ThisFrame();
    for (uint32_t r = 0; r < reuse.repairCount; r++) {
        for (uint32_t i = 0; i < reuse.counts[reuse.current]; i++) {
            C2D2_Draw within = now[i];
            const C2D2_Box clip = within.clipped ? C2D2_Box{within.clipX, within.clipY,
                                                            int64_t(within.clipX) + within.clipWidth,
                                                            int64_t(within.clipY) + within.clipHeight}
                                                 : ScreenBox();
            const C2D2_Box cut = Intersect(Intersect(clip, BoxOf(within)), reuse.repairs[r]);
            if (IsEmpty(cut)) continue;
            within.clipped = true;
            within.clipX = int32_t(cut.left);
            within.clipY = int32_t(cut.top);
            within.clipWidth = int32_t(cut.right - cut.left);
            within.clipHeight = int32_t(cut.bottom - cut.top);
            reuse.hooks.issue(within);
        }
    }
    reuse.hooks.restoreClip();
}

// Counts for each place in this frame's sequence how many frames in a row have had the same draw there.
void CountUnchanged() {
    C2D2_FrameReuse& reuse = c2d2.reuse;
    const C2D2_Draw* now = ThisFrame();
    const C2D2_Draw* last = reuse.frames[1 - reuse.current];
    const uint32_t count = reuse.counts[reuse.current], lastCount = reuse.counts[1 - reuse.current];
    for (uint32_t i = 0; i < count; i++) {
        const bool same = i < lastCount && SameDraw(now[i], last[i]);
        reuse.unchangedFor[i] = same ? reuse.unchangedFor[i] + 1 : 0;
    }
}

// Whether a new picture is worth making now; repairing is the area this frame must draw again. A new
// picture costs about a frame drawn in full. It is made when the repairs cover a sixty-fourth of the
// screen, or when draws issued over the picture that have been steady, and clear of the changed draws
// before them, for STEADY_FRAMES frames could join it and cover that much, or are all that is left to
// draw. It waits while any other is still coming clear: a sprite that uncovers draws one by one would
// otherwise make a new picture each frame.
bool WorthNewPicture(int64_t repairing) {
    C2D2_FrameReuse& reuse = c2d2.reuse;
    const C2D2_Draw* now = ThisFrame();
    bool settling = false;
    int64_t joining = 0, staying = 0;
    for (uint32_t i = 0, next = 0; i < reuse.counts[reuse.current]; i++) {
        if (next == reuse.differingCount || reuse.differing[next] != i) {
            reuse.clearFor[i] = 0;
            continue;
        }
        const C2D2_Draw& draw = now[i];
        const bool clear = draw.kind != C2D2_DRAW_CLEAR && !draw.clipped && ClearOfDiffering(draw, next);
        next++;
        reuse.clearFor[i] = clear ? reuse.clearFor[i] + 1 : 0;
        if (!clear || reuse.unchangedFor[i] < STEADY_FRAMES)
            staying += ScreenArea(draw);
        else if (reuse.clearFor[i] < STEADY_FRAMES)
            settling = true;
        else
            joining += ScreenArea(draw);
    }
    const int64_t sixtyFourth = int64_t(c2d2.screen->w) * c2d2.screen->h / 64;
    if (repairing >= sixtyFourth) return true;
    if (settling || joining == 0) return false;
    return staying == 0 || joining >= sixtyFourth;
}

// Makes a new picture from this frame when enough of it has not changed for a while, and draws the frame
// again through it: the clear and the repeating draws, the copy, then the others in their order. True
// when it made one.
bool KeepRepeatingDraws() {
    C2D2_FrameReuse& reuse = c2d2.reuse;
    const C2D2_Draw* now = ThisFrame();
    const uint32_t count = reuse.counts[reuse.current];
    reuse.keptCount = 0;
    if (count < 2 || !OpensFrame(now[0]) || reuse.unchangedFor[0] < STEADY_FRAMES) return false;
    reuse.differingCount = 0;
    int64_t keptArea = 0;
    bool keep[C2D2_MAX_FRAME_DRAWS] = {true};
    for (uint32_t i = 1; i < count; i++) {
        const C2D2_Draw& draw = now[i];
        keep[i] = draw.kind != C2D2_DRAW_CLEAR && !draw.clipped && reuse.unchangedFor[i] >= STEADY_FRAMES &&
                  ClearOfDiffering(draw, reuse.differingCount);
        if (keep[i])
            keptArea += ScreenArea(draw);
        else
            reuse.differing[reuse.differingCount++] = i;
    }
    // Below a quarter of the screen the copy would save less than it costs.
    if (keptArea * 4 < int64_t(c2d2.screen->w) * c2d2.screen->h) return false;
    for (uint32_t i = 0; i < count; i++) {
        if (!keep[i]) continue;
        reuse.hooks.issue(now[i]);
        reuse.kept[reuse.keptCount++] = now[i];
    }
    reuse.hooks.savePicture();
    for (uint32_t i = 0; i < reuse.differingCount; i++) reuse.hooks.issue(now[reuse.differing[i]]);
    reuse.hooks.restoreClip();
    reuse.builds++;
    return true;
}

}  // namespace

bool C2D2_RecordDraw(const C2D2_Draw& draw) {
    C2D2_FrameReuse& reuse = c2d2.reuse;
    if (!reuse.available) return true;
    uint32_t& count = reuse.counts[reuse.current];
    if (reuse.overflow) return true;
    if (count == C2D2_MAX_FRAME_DRAWS) {
        // Too long to keep track of: drawn as it comes, and not kept.
        if (reuse.reusing) DrawFrameAgain();
        reuse.overflow = true;
        return true;
    }
    const uint32_t index = count++;
    ThisFrame()[index] = draw;
    if (index == 0 && reuse.keptCount > 0 && SameDraw(draw, reuse.kept[0])) {
        reuse.hooks.restorePicture();
        reuse.reusing = true;
        reuse.matched = 1;
        reuse.differingCount = 0;
        return false;
    }
    if (!reuse.reusing) return true;
    if (draw.kind == C2D2_DRAW_CLEAR) {
        // A clear over the picture: this frame is drawn in full instead.
        DrawFrameAgain();
        return false;
    }
    // The draw among the next kept ones; those it passes over are missing from this frame.
    const uint32_t end =
        reuse.keptCount - reuse.matched > LOOKAHEAD ? reuse.matched + LOOKAHEAD : reuse.keptCount;
    for (uint32_t k = reuse.matched; k < end; k++) {
        if (!SameDraw(draw, reuse.kept[k])) continue;
        const bool repairable = RepairMissing(reuse.matched, k) && RepairUnder(draw);
        reuse.matched = k + 1;
        if (!repairable) DrawFrameAgain();
        return false;
    }
    reuse.differing[reuse.differingCount++] = index;
    return true;
}

void C2D2_ResetReuse() {
    std::memset(&c2d2.reuse, 0, sizeof c2d2.reuse);
}

void C2D2_EndFrame() {
    C2D2_FrameReuse& reuse = c2d2.reuse;
    if (!reuse.available) return;
    if (reuse.overflow) {
        reuse.keptCount = 0;
        std::memset(reuse.unchangedFor, 0, sizeof reuse.unchangedFor);
        std::memset(reuse.clearFor, 0, sizeof reuse.clearFor);
    } else {
        CountUnchanged();
        // Kept draws the frame never reached are missing from it too.
        if (reuse.reusing && !RepairMissing(reuse.matched, reuse.keptCount)) DrawFrameAgain();
        const bool reused = reuse.reusing;
        if (reused)
            reuse.reusedFrames++;
        else
            std::memset(reuse.clearFor, 0, sizeof reuse.clearFor);
        // Repairs as large as the draws worth a new picture are better spent on one.
        int64_t repairing = 0;
        for (uint32_t r = 0; r < reuse.repairCount; r++) repairing += Area(reuse.repairs[r]);
        const bool worth = reused && WorthNewPicture(repairing);
        const bool built = (!reused || worth) && KeepRepeatingDraws();
        if (!built && reused) Repair();
    }
    reuse.reusing = false;
    reuse.current = 1 - reuse.current;
    reuse.counts[reuse.current] = 0;
    reuse.overflow = false;
    reuse.differingCount = 0;
    reuse.repairCount = 0;
}

void C2D2_MeasureVisibleBoxes(C2D2_Spriteset& slot, uint32_t alphaMask) {
    C2D2_FreeVisibleBoxes(slot);
    const int count = slot.framesAcross * slot.framesDown;
    if (alphaMask == 0 || count <= 0 || slot.image == nullptr || slot.image->format->BytesPerPixel != 4)
        return;
    slot.visible = new (std::nothrow) C2D2_FrameBox[size_t(count)];
    if (slot.visible == nullptr) return;
    SDL_LockSurface(slot.image);
    const uint8_t* pixels = static_cast<const uint8_t*>(slot.image->pixels);
    for (int frame = 0; frame < count; frame++) {
        const int x0 = (frame % slot.framesAcross) * slot.frameWidth;
        const int y0 = (frame / slot.framesAcross) * slot.frameHeight;
        C2D2_FrameBox box = {slot.frameWidth, slot.frameHeight, 0, 0};
        for (int y = 0; y < slot.frameHeight; y++) {
            const uint32_t* row =
                reinterpret_cast<const uint32_t*>(pixels + size_t(y0 + y) * slot.image->pitch) + x0;
            // From the left for the first pixel with alpha, then from the right for the last: an opaque
            // row costs two reads.
            int first = 0;
            while (first < slot.frameWidth && (row[first] & alphaMask) == 0) first++;
            if (first == slot.frameWidth) continue;
            int last = slot.frameWidth - 1;
            while ((row[last] & alphaMask) == 0) last--;
            if (first < box.left) box.left = first;
            if (last + 1 > box.right) box.right = last + 1;
            if (y < box.top) box.top = y;
            box.bottom = y + 1;
        }
        slot.visible[frame] = box;
    }
    SDL_UnlockSurface(slot.image);
}

void C2D2_FreeVisibleBoxes(C2D2_Spriteset& slot) {
    delete[] slot.visible;
    slot.visible = nullptr;
}

void C2D2_NarrowToVisible(C2D2_Draw& draw, bool filtered) {
    const C2D2_Spriteset& slot = c2d2.spritesets[draw.id - 1];
    if (slot.visible == nullptr || draw.frame >= uint32_t(slot.framesAcross * slot.framesDown)) return;
    const C2D2_FrameBox& v = slot.visible[draw.frame];
    C2D2_Box reach;
    if (v.right <= v.left || v.bottom <= v.top) {
        reach = {draw.left, draw.top, draw.left, draw.top};
    } else if (draw.kind == C2D2_DRAW_SPRITE) {
        const int64_t margin = filtered ? 1 : 0;
        reach = {int64_t(draw.xs[0]) + v.left - margin, int64_t(draw.ys[0]) + v.top - margin,
                 int64_t(draw.xs[0]) + v.right + margin, int64_t(draw.ys[0]) + v.bottom + margin};
    } else {
        // The visible box in the frame's unit square, a texel wider on each side: a filtered sample
        // blends the texels next to it. Each triangle of the quad maps the square affinely, and the quad
        // may be split along either diagonal, so the box bounds the corners under all four maps.
        const double s0 = std::fmax(0.0, double(v.left - 1) / slot.frameWidth);
        const double s1 = std::fmin(1.0, double(v.right + 1) / slot.frameWidth);
        const double t0 = std::fmax(0.0, double(v.top - 1) / slot.frameHeight);
        const double t1 = std::fmin(1.0, double(v.bottom + 1) / slot.frameHeight);
        double px[4], py[4];
        for (int i = 0; i < 4; i++) {
            px[i] = draw.xs[i];
            py[i] = draw.ys[i];
        }
        // Origin, s axis and t axis of the triangles (0,1,2), (0,2,3), (0,1,3) and (1,2,3).
        const int maps[4][5] = {{0, 1, 0, 2, 1}, {0, 2, 3, 3, 0}, {0, 1, 0, 3, 0}, {-1, 2, 3, 2, 1}};
        double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
        for (const int* m : maps) {
            // Origin P0, or P1 + P3 - P2 for the triangle (1,2,3); axes S = P[m1] - P[m2], T = P[m3] - P[m4].
            const double ox = m[0] == 0 ? px[0] : px[1] + px[3] - px[2];
            const double oy = m[0] == 0 ? py[0] : py[1] + py[3] - py[2];
            const double sx = px[m[1]] - px[m[2]], sy = py[m[1]] - py[m[2]];
            const double tx = px[m[3]] - px[m[4]], ty = py[m[3]] - py[m[4]];
            for (double s : {s0, s1})
                for (double t : {t0, t1}) {
                    const double x = ox + s * sx + t * tx, y = oy + s * sy + t * ty;
                    minX = std::fmin(minX, x);
                    maxX = std::fmax(maxX, x);
                    minY = std::fmin(minY, y);
                    maxY = std::fmax(maxY, y);
                }
        }
        reach = {int64_t(std::floor(minX)) - 1, int64_t(std::floor(minY)) - 1, int64_t(std::ceil(maxX)) + 1,
                 int64_t(std::ceil(maxY)) + 1};
    }
    const C2D2_Box box = Intersect(BoxOf(draw), reach);
    draw.left = box.left;
    draw.top = box.top;
    draw.right = box.right;
    draw.bottom = box.bottom;
}
