// RGBA pictures for the reference screens and the tests: decoding with SDL_image and PNG writing.
#ifndef CORVANE_SCREEN_IMAGE_H
#define CORVANE_SCREEN_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;

namespace scr {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // top row first, 4 bytes per pixel

    uint8_t* At(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    // The pixel as 0xRRGGBB.
    uint32_t Rgb(int x, int y) const;
};

// A picture of the given size filled with 0xRRGGBBAA.
Image MakeImage(int width, int height, uint32_t rgba = 0);
// Sets a pixel from 0xRRGGBBAA.
void SetPixel(Image& image, int x, int y, uint32_t rgba);
// Copies any SDL surface into RGBA.
Image FromSurface(SDL_Surface* surface);
// Decodes any file IMG_Load reads into RGBA; width 0 on failure.
Image LoadImageFile(const std::string& path);
// Writes an RGBA image as a PNG file (stored, uncompressed); true on success.
bool WritePng(const Image& image, const std::string& path);
// Writes the colors of an image as a truecolor PNG without alpha whose tRNS chunk makes the color
// 0xRRGGBB transparent; true on success.
bool WriteKeyedRgbPng(const Image& image, uint32_t keyRgb, const std::string& path);

}  // namespace scr

#endif
