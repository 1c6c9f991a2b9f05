// Pixel buffers of the asset maker: Cairo canvases, SVG drawing and byte-stable PNG and JPEG files.
#ifndef ASSETS_IMAGE_H
#define ASSETS_IMAGE_H

#include <cairo.h>
#include <cstdint>
#include <string>
#include <vector>

// Straight (not premultiplied) RGBA pixels, rows top to bottom, four bytes per pixel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A transparent ARGB canvas of the given size.
cairo_surface_t* NewCanvas(int width, int height);
// The canvas' pixels with the alpha taken out of the colors.
Image ImageFromCanvas(cairo_surface_t* canvas);
// A canvas holding the image's pixels.
cairo_surface_t* CanvasFromImage(const Image& image);
// Draws the SVG file scaled onto the rectangle (x, y, width, height) of the context; false if it cannot be
// read.
bool DrawSvg(cairo_t* cr, const std::string& path, double x, double y, double width, double height);
// Writes an 8-bit RGBA PNG without time stamps or text chunks; false on failure.
bool WritePng(const Image& image, const std::string& path);
// Writes a baseline JPEG of the colors (alpha is ignored); false on failure.
bool WriteJpeg(const Image& image, const std::string& path, int quality);
// The directory the sources live in (set once by main).
const std::string& SourceDir();
void SetSourceDir(const std::string& dir);

#endif
