// The drawn sprites: each SVG of art/ rasterised at its own size and written as the game's file.
#include <cstdio>

#include "image.h"
#include "makers.h"

namespace {
struct SpriteFile {
    const char* svg;
    const char* file;
    int width;
    int height;
    bool jpeg;
};

// The images the game loads as sprites and tiles, with the size the game cuts them by (the level
// background, which carries the key legend, is made with the pictures).
const SpriteFile SPRITE_FILES[] = {
    {"corvane.svg", "corvane.png", 384, 96, false}, {"bloco.svg", "bloco.jpg", 32, 32, true},
    {"pedra.svg", "pedra.jpg", 32, 32, true},       {"plataformas.svg", "plataformas.png", 192, 64, false},
    {"alvo.svg", "alvo.png", 32, 64, false},        {"splashMenu.svg", "splashMenu.png", 56, 36, false},
};
}  // namespace

// Renders one SVG of art/ at the given size into straight RGBA pixels.
Image RenderArt(const char* svg, int width, int height) {
    cairo_surface_t* canvas = NewCanvas(width, height);
    cairo_t* cr = cairo_create(canvas);
    DrawSvg(cr, SourceDir() + "/art/" + svg, 0, 0, width, height);
    cairo_destroy(cr);
    Image image = ImageFromCanvas(canvas);
    cairo_surface_destroy(canvas);
    return image;
}

bool MakeSprites(const std::string& out) {
    bool ok = true;
    for (const SpriteFile& sprite : SPRITE_FILES) {
        const Image image = RenderArt(sprite.svg, sprite.width, sprite.height);
        const std::string path = out + "/" + sprite.file;
        const bool written = sprite.jpeg ? WriteJpeg(image, path, 95) : WritePng(image, path);
        if (!written) std::fprintf(stderr, "cannot write %s\n", path.c_str());
        ok = ok && written;
    }
    return ok;
}
