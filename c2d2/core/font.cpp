// Bitmap fonts: a 16 x 16 grid of glyph cells kept as a spriteset, measured once at load, drawn glyph by
// glyph.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/c2d2_state.h"

namespace {

// The slot of a font id, or null for 0 and ids above the table.
C2D2_Font* FontSlot(unsigned font) {
    if (font == 0 || font > C2D2_MAX_FONTS) return nullptr;
    return &c2d2.fonts[font - 1];
}

// Extra columns added after a glyph's first empty column; grows with the glyph size.
int GlyphSpacing(int size) {
    if (size < 32) return 1;
    if (size < 64) return 2;
    return 3;
}

// Ors the rows of a glyph's collision mask into one row: column c holds ink when its bit is set. The mask
// follows the transparency rule of the pixels, so this reads each pixel's state once, 32 at a time.
void InkColumns(const C2D2_Bitmask* mask, std::vector<uint32_t>& ink) {
    ink.assign(size_t(mask->wordsPerRow), 0);
    for (int y = 0; y < mask->height; y++) {
        const uint32_t* row = mask->bits + size_t(y) * size_t(mask->wordsPerRow);
        for (int w = 0; w < mask->wordsPerRow; w++) ink[size_t(w)] |= row[w];
    }
}

// Whether column c (inside the cell) of the ored rows holds ink.
bool ColumnHasInk(const std::vector<uint32_t>& ink, int c) {
    return (ink[size_t(c / 32)] & (0x80000000u >> (c % 32))) != 0;
}

// Finds the left edge and advance of the glyph in a size x size cell from the ink of its columns.
void MeasureGlyph(const std::vector<uint32_t>& ink, int size, int32_t& glyphLeft, int32_t& glyphAdvance) {
    int first = 0;
    while (first < size && !ColumnHasInk(ink, first)) first++;
    if (first == size) {
        glyphLeft = 0;
        glyphAdvance = size;
        return;
    }
    glyphLeft = first;
    int gap = first + 1;
    while (gap < size && ColumnHasInk(ink, gap)) gap++;
    int end = gap + GlyphSpacing(size);
    glyphAdvance = (gap < size && end <= size) ? end - first : size - first;
}

// Empties a slot after a failed load.
void ClearFontSlot(C2D2_Font& slot) {
    slot.fileName[0] = '\0';
    slot.glyphSpriteset = 0;
    slot.useCount = 0;
}

}  // namespace

// Id of the loaded font whose file name equals fileName byte for byte, or 0.
unsigned C2D2_FindFont(const char* fileName) {
    if (fileName == nullptr) return 0;
    for (unsigned i = 0; i < C2D2_MAX_FONTS; i++) {
        const C2D2_Font& slot = c2d2.fonts[i];
        if (slot.glyphSpriteset != 0 && std::strcmp(slot.fileName, fileName) == 0) return i + 1;
    }
    return 0;
}

// Loads a font image of 16 x 16 cells of size x size pixels, or shares one already loaded; id or 0.
unsigned C2D2_LoadFont(const char* fileName, int size) {
    if (fileName == nullptr) return 0;
    unsigned found = C2D2_FindFont(fileName);
    if (found != 0) {
        c2d2.fonts[found - 1].useCount++;
        return found;
    }
    unsigned id = 0;
    for (unsigned i = 0; i < C2D2_MAX_FONTS && id == 0; i++) {
        if (c2d2.fonts[i].glyphSpriteset == 0) id = i + 1;
    }
    if (id == 0) return 0;
    C2D2_Font& slot = c2d2.fonts[id - 1];

    // A name that does not fit the slot, or a size whose 16 x 16 grid cannot be an image, is never loaded.
    if (size < 0 || size > INT_MAX / 16 || !C2D2_CopyFileName(slot.fileName, fileName)) {
        ClearFontSlot(slot);
        printf("Não conseguir abrir a fonte do arquivo %s.\n", fileName);
        return 0;
    }
    slot.glyphSize = size;
    slot.glyphSpriteset = C2D2_CarregaSPriteset(fileName, size, size);
    if (slot.glyphSpriteset == 0) {
        ClearFontSlot(slot);
        printf("Não conseguir abrir a fonte do arquivo %s.\n", fileName);
        return 0;
    }

    // On OpenGL the kept image is the padded square texture surface, so that is the size checked.
    SDL_Surface* image = c2d2.spritesets[slot.glyphSpriteset - 1].image;
    int side = 16 * size;
    if (image == nullptr || image->w != side || image->h != side) {
        printf(
            "As dimensões da fonte são inválidas. utilize um arquivo de %ix%i pixels, com as fontes numa "
            "matriz 16x16.\n",
            side, side);
        C2D2_FreeSpriteset(slot.glyphSpriteset);
        ClearFontSlot(slot);
        return 0;
    }

    // Which pixels of a cell are ink is what the cell's collision mask holds. The spriteset's own masks are
    // the cells when it was loaded for this font; one shared with an earlier load under other frame sizes
    // gets cell masks made for the measuring.
    const C2D2_Spriteset& glyphs = c2d2.spritesets[slot.glyphSpriteset - 1];
    bool ownCells = glyphs.masks != nullptr && glyphs.frameWidth == size && glyphs.frameHeight == size &&
                    glyphs.framesAcross == 16 && glyphs.framesDown == 16;
    C2D2_Bitmask** cells = ownCells ? glyphs.masks : C2D2_CreateFrameBitmasks(size, size, side, side);
    if (cells != nullptr && !ownCells) C2D2_BuildFrameBitmasks(image, size, size, side, side, cells);
    std::vector<uint32_t> ink;
    for (int code = 0; code < 256; code++) {
        if (cells != nullptr)
            InkColumns(cells[code], ink);
        else
            ink.assign(size_t(size / 32 + 1), 0);
        MeasureGlyph(ink, size, slot.glyphLeft[code], slot.glyphAdvance[code]);
    }
    if (cells != nullptr && !ownCells) {
        for (int code = 0; code < 256; code++) C2D2_FreeBitmask(cells[code]);
        delete[] cells;
    }

    // The space always advances half a cell, whatever its cell holds.
    slot.glyphLeft[unsigned(' ')] = 0;
    slot.glyphAdvance[unsigned(' ')] = size / 2;
    slot.useCount = 1;
    return id;
}

// Stores the width of text (sum of its glyph advances) and the glyph size; false for a bad or free font.
bool C2D2_TextSize(unsigned font, const char* text, int* width, int* height) {
    const C2D2_Font* slot = FontSlot(font);
    if (slot == nullptr || slot->glyphSpriteset == 0 || text == nullptr) return false;
    if (height != nullptr) *height = slot->glyphSize;
    int64_t sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0 && sum < INT_MAX;
         p++) {
        sum += slot->glyphAdvance[*p];
    }
    if (width != nullptr) *width = sum < INT_MAX ? static_cast<int>(sum) : INT_MAX;
    return true;
}

// Draws text with its top at y: centred on x, ending at x, or starting at x; false for a bad font.
bool C2D2_DrawText(unsigned font, int x, int y, const char* text, int alignment) {
    const C2D2_Font* slot = FontSlot(font);
    if (slot == nullptr || text == nullptr) return false;
    int width = 0;
    if (!C2D2_TextSize(font, text, &width, nullptr)) {
        printf("Falhou ao procurar as dimensões do texto %s com a fonte %s.\n", text, slot->fileName);
        return false;
    }
    int64_t pen = x;
    if (alignment == C2D2_ALIGN_CENTER) {
        pen -= width / 2;
    } else if (alignment == C2D2_ALIGN_RIGHT) {
        pen -= width;
    }
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; p++) {
        int64_t glyphX = pen - slot->glyphLeft[*p];
        // A glyph beyond the range of screen coordinates cannot be seen; it is skipped rather than wrapped.
        if (glyphX >= INT_MIN && glyphX <= INT_MAX) {
            C2D2_DrawSprite(slot->glyphSpriteset, *p, static_cast<int>(glyphX), y);
        }
        pen += slot->glyphAdvance[*p];
    }
    return true;
}

// Gives up one load of a font; the last one, or any during shutdown, releases the slot and its spriteset.
void C2D2_FreeFont(unsigned font) {
    C2D2_Font* slot = FontSlot(font);
    if (slot == nullptr) return;
    if (slot->useCount > 1 && !c2d2.closing) {
        slot->useCount--;
        return;
    }
    if (slot->glyphSpriteset != 0) {
        C2D2_FreeSpriteset(slot->glyphSpriteset);
        slot->glyphSpriteset = 0;
        slot->fileName[0] = '\0';
    }
    slot->useCount = 0;
}
