// Outlined text for the pictures and the game font, drawn with FreeType faces from fixed font files.
#ifndef ASSETS_TEXT_H
#define ASSETS_TEXT_H

#include <cairo.h>
#include <string>

enum class Face { Sans, SansBold, Serif, SerifBold };

struct Rgb {
    double r, g, b;
};

// How a text looks: a vertical gradient fill from top to bottom color, a dark outline, a soft drop shadow.
struct TextStyle {
    Face face = Face::SansBold;
    double size = 24;
    Rgb top = {1, 1, 1};
    Rgb bottom = {1, 1, 1};
    Rgb outline = {0.08, 0.06, 0.12};
    double outlineWidth = 3;
    double shadow = 0;  // offset of the shadow in pixels, 0 for none
};

enum class Align { Left, Center, Right };

// Path of the font file of a face.
const char* FaceFile(Face face);
// Selects the face and size on the context.
void UseFace(cairo_t* cr, Face face, double size);
// Advance width of a UTF-8 text in the style's face and size.
double TextWidth(cairo_t* cr, const std::string& text, const TextStyle& style);
// Draws a UTF-8 text with its baseline at y, placed on x by the alignment.
void DrawText(cairo_t* cr, const std::string& text, double x, double y, Align align, const TextStyle& style);
// Releases the font faces.
void ReleaseFaces();

#endif
