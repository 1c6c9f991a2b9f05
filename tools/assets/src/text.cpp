// FreeType faces loaded from the DejaVu files by path, so that no font lookup can change a picture.
#include "text.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include <cstdio>
#include <cstdlib>
#include FT_FREETYPE_H

namespace {
// Keeps one lazily opened font per face in the shared `faces` and draws text as filled outlines
// with it. CairoFace opens a font on first use, UseFace puts it on the context, and TextWidth and
// DrawText go through UseFace, so a caller need not select a face first. A FreeType failure or an
// unreadable font ends the program.
struct Faces {
    FT_Library library = nullptr;
    FT_Face ft[4] = {};
    cairo_font_face_t* cairo[4] = {};
};
Faces faces;

// In the order of the Face values, which serve as indexes here and in `faces`.
const char* const FACE_FILES[4] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
};

cairo_font_face_t* CairoFace(Face face) {
    const int i = static_cast<int>(face);
    if (!faces.cairo[i]) {
        if (!faces.library && FT_Init_FreeType(&faces.library) != 0) {
            std::fprintf(stderr, "FreeType does not start\n");
            std::exit(1);
        }
        if (FT_New_Face(faces.library, FACE_FILES[i], 0, &faces.ft[i]) != 0) {
            std::fprintf(stderr, "cannot open the font %s\n", FACE_FILES[i]);
            std::exit(1);
        }
        faces.cairo[i] = cairo_ft_font_face_create_for_ft_face(faces.ft[i], 0);
    }
    return faces.cairo[i];
}
}  // namespace

const char* FaceFile(Face face) {
    return FACE_FILES[static_cast<int>(face)];
}

void UseFace(cairo_t* cr, Face face, double size) {
    cairo_set_font_face(cr, CairoFace(face));
    cairo_set_font_size(cr, size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Without hinting, shapes and advances are not fitted to the pixel grid, so they scale evenly
    // with the size.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

double TextWidth(cairo_t* cr, const std::string& text, const TextStyle& style) {
    UseFace(cr, style.face, style.size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

void DrawText(cairo_t* cr, const std::string& text, double x, double y, Align align, const TextStyle& style) {
    // Measuring also selects the face and size, which the font extents and text paths below depend
    // on. It happens before the save, so the selection outlives this call.
    const double width = TextWidth(cr, text, style);
    if (align == Align::Center) x -= width / 2;
    if (align == Align::Right) x -= width;
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (style.shadow > 0) {
        cairo_new_path(cr);
        cairo_move_to(cr, x + style.shadow, y + style.shadow);
        cairo_text_path(cr, text.c_str());
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_set_line_width(cr, style.outlineWidth);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    // Stroked before the fill, which covers the inner half: a width of 3 leaves 1.5 pixels showing
    // outside the glyph.
    if (style.outlineWidth > 0) {
        cairo_set_source_rgb(cr, style.outline.r, style.outline.g, style.outline.b);
        cairo_set_line_width(cr, style.outlineWidth);
        cairo_stroke_preserve(cr);
    }
    // The gradient spans from 0.8 of the ascent above the baseline down to the baseline; parts
    // beyond take the nearer end color.
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, y - font.ascent * 0.8, 0, y);
    cairo_pattern_add_color_stop_rgb(fill, 0, style.top.r, style.top.g, style.top.b);
    cairo_pattern_add_color_stop_rgb(fill, 1, style.bottom.r, style.bottom.g, style.bottom.b);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
    cairo_restore(cr);
}

void ReleaseFaces() {
    for (int i = 0; i < 4; ++i) {
        if (faces.cairo[i]) cairo_font_face_destroy(faces.cairo[i]);
        // Cleared so that a second call does not destroy it again.
        faces.cairo[i] = nullptr;
    }
    // Cairo may keep the faces cached past the destroy; the FreeType faces stay until the process ends.
}
