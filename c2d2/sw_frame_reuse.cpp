// Frame reuse on the software backend: the picture is a surface in the screen's format, copied to and
// from the screen row by row.
#include <cstring>

#include "c2d2_state.h"

namespace {

// Copies every row of one surface onto another of the same size and format, whatever their clips.
void CopyRows(SDL_Surface* from, SDL_Surface* to) {
    SDL_LockSurface(from);
    SDL_LockSurface(to);
    const size_t rowBytes = size_t(from->w) * from->format->BytesPerPixel;
    for (int y = 0; y < from->h; y++)
        std::memcpy(static_cast<uint8_t*>(to->pixels) + size_t(y) * to->pitch,
                    static_cast<const uint8_t*>(from->pixels) + size_t(y) * from->pitch, rowBytes);
    SDL_UnlockSurface(to);
    SDL_UnlockSurface(from);
}

void SavePicture() {
    CopyRows(c2d2.screen, c2d2.reuse.picture);
}
void RestorePicture() {
    CopyRows(c2d2.reuse.picture, c2d2.screen);
}

// Issues a recorded clear or blit under its own clip rectangle, then puts the clip in force back.
void IssueDraw(const C2D2_Draw& draw) {
    const SDL_Rect inForce = c2d2.screen->clip_rect;
    SDL_Rect clip = {Sint16(draw.clipX), Sint16(draw.clipY), Uint16(draw.clipWidth), Uint16(draw.clipHeight)};
    SDL_SetClipRect(c2d2.screen, &clip);
    if (draw.kind == C2D2_DRAW_CLEAR)
        SDL_FillRect(c2d2.screen, nullptr, draw.pixel);
    else
        C2D2SW_BlitFrame(draw);
    SDL_SetClipRect(c2d2.screen, &inForce);
}

// Each draw puts the clip back itself.
void RestoreClip() {}

}  // namespace

C2D2_Draw C2D2SW_DrawWithClip(uint8_t kind) {
    C2D2_Draw draw = {};
    draw.kind = kind;
    const SDL_Rect& clip = c2d2.screen->clip_rect;
    draw.clipX = clip.x;
    draw.clipY = clip.y;
    draw.clipWidth = clip.w;
    draw.clipHeight = clip.h;
    draw.clipped = clip.x != 0 || clip.y != 0 || clip.w != c2d2.screen->w || clip.h != c2d2.screen->h;
    return draw;
}

void C2D2SW_StartReuse() {
    C2D2_ResetReuse();
    if (c2d2.reuseOff) return;
    const SDL_PixelFormat* format = c2d2.screen->format;
    SDL_Surface* picture =
        SDL_CreateRGBSurface(SDL_SWSURFACE, c2d2.screen->w, c2d2.screen->h, format->BitsPerPixel,
                             format->Rmask, format->Gmask, format->Bmask, format->Amask);
    if (picture == nullptr) return;
    c2d2.reuse.picture = picture;
    c2d2.reuse.hooks = {IssueDraw, SavePicture, RestorePicture, RestoreClip};
    c2d2.reuse.available = true;
}

void C2D2SW_StopReuse() {
    if (c2d2.reuse.picture != nullptr) SDL_FreeSurface(c2d2.reuse.picture);
    C2D2_ResetReuse();
}
