// A plain per-pixel sprite collision test, the yardstick the word-wise one is measured against.
#ifndef CORVANE_PIXEL_REFERENCE_H
#define CORVANE_PIXEL_REFERENCE_H

// Same refusals, rectangle stage and answers as C2D2_SpritesCollide, comparing one pixel at a time.
bool ReferenceSpritesCollide(unsigned spriteset1, unsigned frame1, int x1, int y1, unsigned spriteset2,
                             unsigned frame2, int x2, int y2);

#endif
