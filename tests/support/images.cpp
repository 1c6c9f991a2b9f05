// Test images: frame read-back, PNG and BMP writing, loading, and comparison with a tolerance.
#include <GL/gl.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "test_support.h"

namespace tst {

uint32_t Image::Rgb(int x, int y) const {
    const uint8_t* p = At(x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

Image MakeImage(int width, int height, uint32_t rgba) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) SetPixel(image, x, y, rgba);
    return image;
}

void SetPixel(Image& image, int x, int y, uint32_t rgba) {
    uint8_t* p = image.At(x, y);
    p[0] = uint8_t(rgba >> 24);
    p[1] = uint8_t(rgba >> 16);
    p[2] = uint8_t(rgba >> 8);
    p[3] = uint8_t(rgba);
}

// Copies any SDL surface into an RGBA image.
static Image FromSurface(SDL_Surface* surface) {
    Image image = MakeImage(surface->w, surface->h);
    SDL_LockSurface(surface);
    int bpp = surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; y++) {
        const uint8_t* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; x++) {
            uint32_t value = 0;
            std::memcpy(&value, row + x * bpp, size_t(bpp));
            uint8_t* p = image.At(x, y);
            SDL_GetRGBA(value, surface->format, &p[0], &p[1], &p[2], &p[3]);
        }
    }
    SDL_UnlockSurface(surface);
    return image;
}

Image ReadFrame() {
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (screen == nullptr) return Image();
    if ((screen->flags & SDL_OPENGL) == 0) return FromSurface(screen);
    Image image = MakeImage(screen->w, screen->h);
    std::vector<uint8_t> raw(image.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, screen->w, screen->h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    size_t rowBytes = size_t(screen->w) * 4;
    for (int y = 0; y < screen->h; y++)
        std::memcpy(&image.rgba[size_t(y) * rowBytes], &raw[size_t(screen->h - 1 - y) * rowBytes], rowBytes);
    return image;
}

Image LoadImageFile(const std::string& path) {
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (surface == nullptr) return Image();
    Image image = FromSurface(surface);
    SDL_FreeSurface(surface);
    return image;
}

static uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; i++) {
        crc ^= data[i];
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

static void PutBe32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(v >> shift));
}

static void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBe32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    PutBe32(out, Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

// Writes a PNG of 8-bit samples: raw scanlines (filter 0) in a zlib stream of stored deflate blocks, with
// the chunks given between the header and the data.
static bool WritePngFile(int width, int height, char colourType, const std::string& raw,
                         const std::string& extraChunks, const std::string& path) {
    std::string z = "\x78\x01";
    size_t pos = 0;
    do {
        size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        bool last = pos + n == raw.size();
        z.push_back(last ? '\1' : '\0');
        z.push_back(char(n & 0xFF));
        z.push_back(char(n >> 8));
        z.push_back(char(~n & 0xFF));
        z.push_back(char((~n >> 8) & 0xFF));
        z.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBe32(z, b << 16 | a);
    std::string header;
    PutBe32(header, uint32_t(width));
    PutBe32(header, uint32_t(height));
    header += '\x08';
    header += colourType;
    header += std::string("\x00\x00\x00", 3);
    std::string png = "\x89PNG\r\n\x1a\n";
    PutChunk(png, "IHDR", header);
    png += extraChunks;
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", "");
    return WriteFile(path, png);
}

bool WritePng(const Image& image, const std::string& path) {
    std::string raw;
    for (int y = 0; y < image.height; y++) {
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char*>(image.At(0, y)), size_t(image.width) * 4);
    }
    return WritePngFile(image.width, image.height, '\x06', raw, "", path);
}

bool WriteKeyedRgbPng(const Image& image, uint32_t keyRgb, const std::string& path) {
    std::string raw;
    for (int y = 0; y < image.height; y++) {
        raw.push_back('\0');
        for (int x = 0; x < image.width; x++) raw.append(reinterpret_cast<const char*>(image.At(x, y)), 3);
    }
    std::string key;
    for (int shift : {16, 8, 0}) {
        key.push_back('\0');
        key.push_back(char(keyRgb >> shift & 0xFF));
    }
    std::string chunk;
    PutChunk(chunk, "tRNS", key);
    return WritePngFile(image.width, image.height, '\x02', raw, chunk, path);
}

bool WriteBmp(const Image& image, const std::string& path) {
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, image.width, image.height, 32, 0x00FF0000,
                                                0x0000FF00, 0x000000FF, 0xFF000000);
    if (surface == nullptr) return false;
    SDL_LockSurface(surface);
    for (int y = 0; y < image.height; y++) {
        uint32_t* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < image.width; x++) {
            const uint8_t* p = image.At(x, y);
            row[x] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    SDL_UnlockSurface(surface);
    bool ok = SDL_SaveBMP(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

bool PixelNear(const Image& image, int x, int y, uint32_t rgb, int tolerance) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
    const uint8_t* p = image.At(x, y);
    int want[3] = {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
    for (int c = 0; c < 3; c++)
        if (std::abs(int(p[c]) - want[c]) > tolerance) return false;
    return true;
}

::testing::AssertionResult ImagesMatch(const Image& actual, const Image& expected, int tolerance,
                                       const std::string& name) {
    std::string failure;
    if (actual.width != expected.width || actual.height != expected.height) {
        failure = "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
                  ", expected " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
    } else {
        long bad = 0;
        int firstX = -1, firstY = -1;
        for (int y = 0; y < actual.height; y++) {
            for (int x = 0; x < actual.width; x++) {
                for (int c = 0; c < 4; c++) {
                    if (std::abs(int(actual.At(x, y)[c]) - int(expected.At(x, y)[c])) > tolerance) {
                        if (bad++ == 0) firstX = x, firstY = y;
                        break;
                    }
                }
            }
        }
        if (bad == 0) return ::testing::AssertionSuccess();
        char text[200];
        const uint8_t* a = actual.At(firstX, firstY);
        const uint8_t* e = expected.At(firstX, firstY);
        snprintf(text, sizeof text,
                 "%ld pixels differ by more than %d; first at (%d, %d): got %u,%u,%u,%u expected %u,%u,%u,%u",
                 bad, tolerance, firstX, firstY, a[0], a[1], a[2], a[3], e[0], e[1], e[2], e[3]);
        failure = text;
    }
    std::string base = OutputDir() + "/" + name;
    WritePng(actual, base + "-actual.png");
    WritePng(expected, base + "-expected.png");
    return ::testing::AssertionFailure() << name << ": " << failure << " (images saved as " << base
                                         << "-actual.png and " << base << "-expected.png)";
}

}  // namespace tst
