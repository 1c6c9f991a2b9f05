// Spritesets on the software backend: loading into a display-format surface with alpha, freeing and blitting.
#include <SDL_image.h>
#include <cstdint>
#include <cstdio>

#include "core/c2d2_state.h"

namespace {

// Makes opaque magenta the color key of a loaded image. Only an exact magenta is keyed: on an image
// whose palette lacks it, mapping would give the nearest color, and that color would vanish.
void KeyMagenta(SDL_Surface* image) {
    Uint32 key = SDL_MapRGB(image->format, 255, 0, 255);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(key, image->format, &r, &g, &b);
    if (r != 255 || g != 0 || b != 255) return;
    SDL_SetColorKey(image, SDL_SRCCOLORKEY | SDL_RLEACCEL | SDL_SRCALPHA, key);
}

// Turns every opaque magenta pixel of a converted surface with alpha fully transparent.
void MagentaToTransparent(SDL_Surface* image) {
    const Uint32 key = SDL_MapRGBA(image->format, 255, 0, 255, 255);
    SDL_LockSurface(image);
    for (int y = 0; y < image->h; y++) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(image->pixels) + y * image->pitch);
        for (int x = 0; x < image->w; x++)
            if (row[x] == key) row[x] &= ~image->format->Amask;
    }
    SDL_UnlockSurface(image);
}

}  // namespace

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
    // color's pixels arrive fully transparent. An image whose file names its own transparent color
    // (a PNG's tRNS chunk) already carries that as its key, and a surface holds one key only: it keeps
    // it through the conversion, and magenta is made transparent afterwards, so both keys hold.
    const bool ownKey = (loaded->flags & SDL_SRCCOLORKEY) != 0;
    if (!ownKey) KeyMagenta(loaded);
    SDL_Surface* converted = SDL_DisplayFormatAlpha(loaded);
    if (converted == nullptr) {
        printf("Não conseguiu criar a imagem temporária ao carregar os sprites do arquivo %s. Erro: %s.\n",
               fileName, SDL_GetError());
        return C2D2_FailLoad(slot);
    }
    SDL_FreeSurface(loaded);
    slot.image = converted;
    if (ownKey) MagentaToTransparent(converted);
    // An image without a single translucent pixel looks the same blended or copied, so it is blitted as
    // a copy: a full-screen background then costs a row copy instead of a blend of every pixel.
    slot.opaque = C2D2_IsOpaque(converted, converted->w, converted->h, converted->format->Amask);
    if (slot.opaque) SDL_SetAlpha(converted, 0, SDL_ALPHA_OPAQUE);

    if (!C2D2_BuildSlotMasks(slot, fileName)) return C2D2_FailLoad(slot);
    slot.useCount = 1;
    return id;
}

// Gives up one load of a spriteset; the last one, or any during shutdown, releases the slot.
void C2D2SW_FreeSpriteset(unsigned id) {
    C2D2_Spriteset* slot = C2D2_EndUse(id);
    if (slot != nullptr) C2D2_ReleaseImageAndMasks(*slot);
}

namespace {

// Whether a value fits the signed 16-bit position fields of an SDL rectangle.
bool FitsRectPosition(long long value) {
    return value >= INT16_MIN && value <= INT16_MAX;
}

}  // namespace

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
    SDL_Rect source = {Sint16(sourceX), Sint16(sourceY), Uint16(slot.frameWidth), Uint16(slot.frameHeight)};
    SDL_Rect target = {Sint16(x), Sint16(y), Uint16(slot.frameWidth), Uint16(slot.frameHeight)};
    SDL_UpperBlit(slot.image, &source, c2d2.sw.frame, &target);
    return true;
}

// This backend cannot stretch or tint a frame: it draws nothing and says so with false.
bool C2D2SW_DrawSpriteEffect(unsigned, unsigned, const int*, const int*, uint8_t, uint8_t, uint8_t, uint8_t) {
    return false;
}
