// Spritesets on the software backend: loading into a display-format surface with alpha, freeing and blitting.
#include <SDL_image.h>
#include <cstdint>
#include <cstdio>

#include "c2d2_state.h"

// Makes opaque magenta the colour key of a loaded image. Only an exact magenta is keyed: on an image
// whose palette lacks it, mapping would give the nearest colour, and that colour would vanish.
static void KeyMagenta(SDL_Surface* image) {
    Uint32 key = SDL_MapRGB(image->format, 255, 0, 255);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(key, image->format, &r, &g, &b);
    if (r != 255 || g != 0 || b != 255) return;
    SDL_SetColorKey(image, SDL_SRCCOLORKEY | SDL_RLEACCEL | SDL_SRCALPHA, key);
}

// An image without a single translucent pixel looks the same blended or copied, so it is blitted as a
// copy: a full-screen background then costs a row copy instead of a blend of every pixel.
static void BlitOpaqueAsCopy(SDL_Surface* image) {
    const Uint32 amask = image->format->Amask;
    if (image->format->BytesPerPixel != 4 || amask == 0) return;
    SDL_LockSurface(image);
    bool opaque = true;
    for (int y = 0; y < image->h && opaque; y++) {
        const Uint32* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(image->pixels) + y * image->pitch);
        for (int x = 0; x < image->w; x++) {
            if ((row[x] & amask) != amask) {
                opaque = false;
                break;
            }
        }
    }
    SDL_UnlockSurface(image);
    if (opaque) SDL_SetAlpha(image, 0, SDL_ALPHA_OPAQUE);
}

// Loads an image as a spriteset kept at its own size in the display format with alpha; id or 0.
unsigned C2D2SW_CarregaSPriteset(const char* fileName, int frameWidth, int frameHeight) {
    unsigned id = 0;
    C2D2_Spriteset* taken = C2D2_BeginLoad(fileName, id);
    if (taken == nullptr) return id;
    C2D2_Spriteset& slot = *taken;

    SDL_Surface* loaded = IMG_Load(fileName);
    if (loaded == nullptr) {
        printf("A função C2D2_CarregaSPriteset falhou ao carregar o arquivo %s. Erro: %s.\n", fileName,
               SDL_GetError());
        return C2D2_FailLoad(slot);
    }
    slot.image = loaded;
    slot.imageWidth = loaded->w;
    slot.imageHeight = loaded->h;
    if (frameWidth > 0 && frameHeight > 0) {
        slot.frameWidth = frameWidth;
        slot.frameHeight = frameHeight;
    } else {
        slot.frameWidth = slot.imageWidth;
        slot.frameHeight = slot.imageHeight;
    }
    if (slot.imageHeight % slot.frameHeight != 0 || slot.imageWidth % slot.frameWidth != 0) {
        printf(
            "Erro ao carregar a imagem %s. A altura e largura da imagem deve ser múltiplos do tamanho do "
            "sprite.\n",
            fileName);
        return C2D2_FailLoad(slot);
    }
    slot.framesAcross = slot.imageWidth / slot.frameWidth;
    slot.framesDown = slot.imageHeight / slot.frameHeight;

    // Converted once to the display's format with alpha, so blits need no conversion and the key
    // colour's pixels arrive fully transparent.
    KeyMagenta(loaded);
    SDL_Surface* converted = SDL_DisplayFormatAlpha(loaded);
    if (converted == nullptr) {
        printf("Não conseguiu criar a imagem temporária ao carregar os sprites do arquivo %s. Erro: %s.\n",
               fileName, SDL_GetError());
        return C2D2_FailLoad(slot);
    }
    SDL_FreeSurface(loaded);
    slot.image = converted;
    BlitOpaqueAsCopy(converted);

    if (!C2D2_BuildSlotMasks(slot, fileName)) return C2D2_FailLoad(slot);
    // Only an alpha-blended blit leaves the pixels with alpha 0 alone; any other counts its frames whole.
    const bool copied = (converted->flags & SDL_SRCALPHA) == 0 || (converted->flags & SDL_SRCCOLORKEY) != 0;
    C2D2_MeasureVisibleBoxes(slot, copied ? 0 : converted->format->Amask);
    slot.useCount = 1;
    return id;
}

// Gives up one load of a spriteset; the last one, or any during shutdown, releases the slot.
void C2D2SW_FreeSpriteset(unsigned id) {
    C2D2_Spriteset* slot = C2D2_EndUse(id);
    if (slot != nullptr) C2D2_ReleaseImageAndMasks(*slot);
}

// Whether a value fits the signed 16-bit position fields of an SDL rectangle.
static bool FitsRectPosition(long long value) {
    return value >= INT16_MIN && value <= INT16_MAX;
}

// Blits one frame with its top-left corner at (x, y), blended by its alpha and cut by the clip.
bool C2D2SW_DrawSprite(unsigned id, unsigned frame, int x, int y) {
    if (id == 0 || id > C2D2_MAX_SPRITESETS) {
        printf("Erro ao tentar desenhar o spriteset %i. Este índice é inválido.\n", int(id));
        return false;
    }
    const C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
    if (slot.image == nullptr) return false;
    long long sourceX = (long long)slot.frameWidth * (frame % unsigned(slot.framesAcross));
    long long sourceY = (long long)slot.frameHeight * (frame / unsigned(slot.framesAcross));
    // A position that does not fit the rectangle would wrap around and land on the screen; such a
    // sprite lies far outside it, so nothing is drawn. The same holds for the source of a frame past
    // the last, which lies below the image.
    if (!FitsRectPosition(x) || !FitsRectPosition(y) || !FitsRectPosition(sourceX) ||
        !FitsRectPosition(sourceY)) {
        return true;
    }
    C2D2_Draw draw = C2D2SW_DrawWithClip(C2D2_DRAW_SPRITE);
    draw.id = id;
    draw.generation = slot.generation;
    draw.frame = frame;
    draw.xs[0] = x;
    draw.ys[0] = y;
    draw.left = x;
    draw.top = y;
    draw.right = int64_t(x) + slot.frameWidth;
    draw.bottom = int64_t(y) + slot.frameHeight;
    C2D2_NarrowToVisible(draw, false);
    if (C2D2_RecordDraw(draw)) C2D2SW_BlitFrame(draw);
    return true;
}

void C2D2SW_BlitFrame(const C2D2_Draw& draw) {
    const C2D2_Spriteset& slot = c2d2.spritesets[draw.id - 1];
    const long long sourceX = (long long)slot.frameWidth * (draw.frame % unsigned(slot.framesAcross));
    const long long sourceY = (long long)slot.frameHeight * (draw.frame / unsigned(slot.framesAcross));
    SDL_Rect source = {Sint16(sourceX), Sint16(sourceY), Uint16(slot.frameWidth), Uint16(slot.frameHeight)};
    SDL_Rect target = {Sint16(draw.xs[0]), Sint16(draw.ys[0]), Uint16(slot.frameWidth),
                       Uint16(slot.frameHeight)};
    SDL_UpperBlit(slot.image, &source, c2d2.screen, &target);
}

// This backend cannot stretch or tint a frame: it draws nothing and says so with false.
bool C2D2SW_DrawSpriteEffect(unsigned, unsigned, const int*, const int*, uint8_t, uint8_t, uint8_t, uint8_t) {
    return false;
}
