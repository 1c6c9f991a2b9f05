// Fuzz target: the font loader on one display backend (FUZZ_RENDERER), fed the input as an image file
// and loaded with the game's glyph size and two small ones. A font that loads must have glyph metrics
// inside its cells, measure and draw any text, and free its slot clean.
#include "core/c2d2_state.h"
#include "fuzz_support.h"

namespace {

const char* const FONT_PATH = "./files/fuzz-font";
// The game's size (a 512 x 512 image) and sizes that small images (32 x 32, 64 x 64) can meet.
const int GLYPH_SIZES[] = {32, 2, 4};

void CheckLoadedFont(unsigned id, int size) {
    const C2D2_Font& font = c2d2.fonts[id - 1];
    fz::Check(font.glyphSpriteset != 0 && font.glyphSize == size && font.useCount == 1, "a loaded font slot");
    int64_t sum = 0;
    for (int code = 0; code < 256; code++) {
        fz::Check(font.glyphLeft[code] >= 0 && font.glyphLeft[code] < size, "glyph left edge inside the cell",
                  font.glyphLeft[code], code);
        fz::Check(font.glyphAdvance[code] >= 1 && font.glyphLeft[code] + font.glyphAdvance[code] <= size,
                  "glyph advance ends inside the cell", font.glyphAdvance[code], code);
        if (code != 0) sum += font.glyphAdvance[code];
    }
    fz::Check(font.glyphLeft[32] == 0 && font.glyphAdvance[32] == size / 2, "the space advances half a cell");
    char text[256];
    for (int code = 1; code < 256; code++) text[code - 1] = char(code);
    text[255] = '\0';
    int width = -1, height = -1;
    fz::Check(C2D2_TextSize(id, text, &width, &height), "a loaded font measures");
    fz::Check(width == sum && height == size, "text width is the sum of the advances", width, sum);
    for (int alignment : {C2D2_ALIGN_CENTER, C2D2_ALIGN_RIGHT, C2D2_ALIGN_LEFT})
        fz::Check(C2D2_DrawText(id, 400, 320, text, alignment), "a loaded font draws");
}

// At the small glyph sizes a 1024 x 1024 image is already up to a quarter of a million frames.
const int MAX_SIDE_FOR_TINY_GLYPHS = 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fz::StartDisplay(FUZZ_RENDERER);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Check(fz::WriteInput(FONT_PATH, data, size), "the input could be written");
    const int side = fz::DecodedLargerSide(FONT_PATH);
    if (side > fz::MAX_IMAGE_SIDE) return 0;
    for (int glyphSize : GLYPH_SIZES) {
        if (glyphSize < GLYPH_SIZES[0] && side > MAX_SIDE_FOR_TINY_GLYPHS) continue;
        unsigned id = C2D2_LoadFont(FONT_PATH, glyphSize);
        fz::Check(id <= C2D2_MAX_FONTS, "the id is 0 or names a slot", id);
        if (id != 0) {
            CheckLoadedFont(id, glyphSize);
            C2D2_FreeFont(id);
            fz::Check(c2d2.fonts[id - 1].glyphSpriteset == 0, "the freed font slot is empty");
        }
        fz::Check(C2D2_FindFont(FONT_PATH) == 0 && C2D2_FindSpriteset(FONT_PATH) == 0,
                  "nothing of the font stays loaded");
    }
    return 0;
}
