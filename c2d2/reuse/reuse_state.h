// Frame reuse's part of the layer state: the draws of the last frames and of the kept picture.
#ifndef C2D2_REUSE_STATE_H
#define C2D2_REUSE_STATE_H

#include <cstdint>

// One clear or draw of a frame, as the layer's entry points take it, enough to compare it with another.
// Equal records of loaded slots draw equal pixels: the generation tells reloaded images apart, and clears
// tell clear colors apart by how many color changes came before them.
struct C2D2_DrawRecord {
    uint8_t kind;  // C2D2_DRAW_CLEAR, C2D2_DRAW_SPRITE or C2D2_DRAW_EFFECT
    uint32_t id, generation, frame;
    int32_t xs[4], ys[4];  // a sprite's position is xs[0], ys[0]
    uint8_t r, g, b, a;    // an effect's tint
    uint32_t colorChanges;
};

// The draw kinds frame reuse handles; it refuses any other.
enum { C2D2_DRAW_CLEAR = 1, C2D2_DRAW_SPRITE = 2, C2D2_DRAW_EFFECT = 3 };

// The most draws of a frame that are held back; later ones are drawn as they come, after those.
enum { C2D2_REUSE_MAX_DRAWS = 1024 };

// The draws of one frame in their order.
struct C2D2_ReuseFrame {
    C2D2_DrawRecord draws[C2D2_REUSE_MAX_DRAWS];
    uint32_t unchangedFor[C2D2_REUSE_MAX_DRAWS];  // frames in a row before this one that had the draw
    uint32_t count;
};

// A rectangle of screen pixels: [left, right) x [top, bottom).
struct C2D2_ReuseBox {
    int64_t left, top, right, bottom;
};

// Frame reuse's state, zero when off.
struct C2D2_ReuseState {
    bool on;
    bool clipped;
    bool holding;  // this frame's draws so far are held back
    uint32_t colorChanges;
    C2D2_ReuseFrame frames[2];  // this frame's draws and the last one's
    uint32_t current;
    C2D2_ReuseFrame kept;                           // the picture's draws, in their frame's order
    C2D2_ReuseBox keptBoxes[C2D2_REUSE_MAX_DRAWS];  // and their boxes, as their slots were then
    // For the held-back draws: each one's box, whether the last frame drew it, and where it goes.
    C2D2_ReuseBox boxes[C2D2_REUSE_MAX_DRAWS];
    bool steady[C2D2_REUSE_MAX_DRAWS];  // unchanged for the steady number of frames
    bool first[C2D2_REUSE_MAX_DRAWS];   // drawn before the others (the picture's, or joining it)
};

#endif
