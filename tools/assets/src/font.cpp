// The game font: every printable Latin-1 character of DejaVu Sans Bold in a 16 x 16 grid of 32-pixel cells,
// light ink with a dark outline so that it reads on the sky, the tiles and the pictures alike.
#include <cmath>
#include <cstdio>
#include <string>

#include "image.h"
#include "makers.h"
#include "text.h"

namespace {
const int CELL = 32;
const double GLYPH_SIZE = 21;
const double BASELINE = 24;  // row of the baseline inside a cell
const double LEFT_INK = 2;   // where the outline of a glyph starts inside its cell
const double OUTLINE = 2.4;  // stroke width, half of it outside the letter
const double SHADOW_OFFSET = 0;
const double WIDEST = CELL - 3;  // glyphs wider than this (with outline and shadow) are drawn smaller
// The text drawer spaces glyphs by their ink, and any alpha above 0 is ink: the faintest edge pixels of
// the antialiased outline, which nobody sees, are cleared so they do not widen the spacing.
const int FAINTEST = 56;

// Latin-1 code as UTF-8.
std::string Utf8(int code) {
    std::string text;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return text;
}

// The codes that get a glyph: every printable Latin-1 character but the blanks.
bool HasGlyph(int code) {
    return (code > 32 && code < 127) || (code > 160 && code <= 255);
}

void DrawGlyph(cairo_t* cr, int code) {
    // The soft hyphen shows where a word was broken, so it is drawn as a hyphen.
    const std::string text = Utf8(code == 0xAD ? '-' : code);
    double size = GLYPH_SIZE;
    UseFace(cr, Face::SansBold, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    const double inkWidth = extents.width + OUTLINE + SHADOW_OFFSET;
    if (inkWidth > WIDEST) {
        size = GLYPH_SIZE * (WIDEST - OUTLINE - SHADOW_OFFSET) / extents.width;
        UseFace(cr, Face::SansBold, size);
        cairo_text_extents(cr, text.c_str(), &extents);
    }
    const double x = (code % 16) * CELL + LEFT_INK + OUTLINE / 2 - extents.x_bearing;
    const double y = (code / 16) * CELL + BASELINE;
    TextStyle style;
    style.face = Face::SansBold;
    style.size = size;
    style.top = {1.0, 0.98, 0.92};
    style.bottom = {0.96, 0.80, 0.45};
    style.outline = {0.09, 0.06, 0.13};
    style.outlineWidth = OUTLINE;
    style.shadow = SHADOW_OFFSET;
    DrawText(cr, text, x, y, Align::Left, style);
}

// Columns of a cell that hold ink, ink being any pixel with alpha above 0.
bool ColumnHasInk(const Image& image, int code, int column) {
    const int x0 = (code % 16) * CELL, y0 = (code / 16) * CELL;
    for (int row = 0; row < CELL; ++row)
        if (image.At(x0 + column, y0 + row)[3] != 0) return true;
    return false;
}

// The text drawer measures a glyph up to its first empty column, so a glyph made of strokes side by side
// (the double quote, the guillemets) is joined by a faint hairline of outline color across the gaps.
int BridgeGaps(Image& image, int code) {
    int first = -1, last = -1;
    for (int column = 0; column < CELL; ++column) {
        if (ColumnHasInk(image, code, column)) {
            if (first < 0) first = column;
            last = column;
        }
    }
    int bridged = 0;
    const int x0 = (code % 16) * CELL, y0 = (code / 16) * CELL;
    for (int column = first + 1; column < last; ++column) {
        if (ColumnHasInk(image, code, column)) continue;
        // The row where the neighbouring ink is, so the hairline runs through the strokes it joins.
        int row = 0;
        for (int r = 0; r < CELL; ++r)
            if (image.At(x0 + column - 1, y0 + r)[3] != 0) row = r;
        uint8_t* p = image.At(x0 + column, y0 + row);
        p[0] = 23;
        p[1] = 15;
        p[2] = 33;
        p[3] = 24;
        ++bridged;
    }
    return bridged;
}
}  // namespace

bool MakeFont(const std::string& out) {
    cairo_surface_t* canvas = NewCanvas(16 * CELL, 16 * CELL);
    cairo_t* cr = cairo_create(canvas);
    for (int code = 0; code < 256; ++code) {
        if (!HasGlyph(code)) continue;
        cairo_save(cr);
        cairo_rectangle(cr, (code % 16) * CELL, (code / 16) * CELL, CELL, CELL);
        cairo_clip(cr);
        DrawGlyph(cr, code);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    Image image = ImageFromCanvas(canvas);
    cairo_surface_destroy(canvas);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        if (image.rgba[i + 3] < FAINTEST)
            image.rgba[i] = image.rgba[i + 1] = image.rgba[i + 2] = image.rgba[i + 3] = 0;
    }
    for (int code = 0; code < 256; ++code) {
        if (!HasGlyph(code)) continue;
        const int bridged = BridgeGaps(image, code);
        if (bridged > 0) std::printf("font: glyph %d joined across %d empty columns\n", code, bridged);
    }
    const std::string path = out + "/fonte3.png";
    if (!WritePng(image, path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
