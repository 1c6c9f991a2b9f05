// The software backend's own internals: its state and what its files share.
#ifndef C2D2_SW_BACKEND_H
#define C2D2_SW_BACKEND_H

#include <cstdint>

struct SDL_Surface;

// The software backend's part of the layer state.
struct C2D2_SWState {
    uint32_t lastTick;
    uint32_t clearPixel;
    SDL_Surface* frame;      // what the game draws into: the video surface, or offscreen when scaled
    SDL_Surface* offscreen;  // the game's frame in a scaled window, made at the first one
    int32_t* columns;        // for each column of the frame's place in the window, the game's column
    int32_t columnCount;
    bool clipOn;
    int32_t clipX, clipY, clipWidth, clipHeight;  // the clip in force, put on each new frame surface
};

// Software start-up; fills the dispatch table.
bool C2D2SW_Start(int width, int height, int screenMode, const char* caption);

// The spriteset slots of the dispatch table.
unsigned C2D2SW_CarregaSPriteset(const char* fileName, int frameWidth, int frameHeight);
void C2D2SW_FreeSpriteset(unsigned id);
bool C2D2SW_DrawSprite(unsigned id, unsigned frame, int x, int y);
bool C2D2SW_DrawSpriteEffect(unsigned id, unsigned frame, const int xs[4], const int ys[4], uint8_t r,
                             uint8_t g, uint8_t b, uint8_t a);

// Scales the offscreen frame of a scaled window into the window between black bars.
void C2D2SW_PresentFrame();

#endif
