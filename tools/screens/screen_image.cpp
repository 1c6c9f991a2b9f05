// RGBA pictures for the reference screens and the tests: decoding with SDL_image and PNG writing.
#include "screen_image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>

namespace scr {

// Converts between packed colors, SDL surfaces and RGBA byte images, and writes those images as
// PNG files without a compression library. Loading runs from IMG_Load through FromSurface into an
// Image, whose pixels are reached through At. Both PNG writers build raw scanlines and hand them
// to WritePngFile, which wraps them in a zlib stream and emits checksummed chunks. At does no
// range check, so callers must keep coordinates inside the image.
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

Image FromSurface(SDL_Surface* surface) {
    Image image = MakeImage(surface->w, surface->h);
    SDL_LockSurface(surface);
    int bpp = surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; y++) {
        // Rows are stepped by pitch, since a surface row may carry padding beyond w * bpp bytes.
        const uint8_t* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; x++) {
            uint32_t value = 0;
            // Copies just the pixel's own bytes, so 3-byte pixels need no aligned read and value's
            // other bytes stay zero. For a paletted surface value is an index, which SDL_GetRGBA
            // looks up in the format's palette.
            std::memcpy(&value, row + x * bpp, size_t(bpp));
            uint8_t* p = image.At(x, y);
            SDL_GetRGBA(value, surface->format, &p[0], &p[1], &p[2], &p[3]);
        }
    }
    SDL_UnlockSurface(surface);
    return image;
}

Image LoadImageFile(const std::string& path) {
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (surface == nullptr) return Image();
    Image image = FromSurface(surface);
    SDL_FreeSurface(surface);
    return image;
}

namespace {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; i++) {
        crc ^= data[i];
        // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBe32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(v >> shift));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    // The length counts the data alone, while the CRC also covers the type: a 6-byte tRNS has
    // length 6 and a CRC over 10 bytes.
    PutBe32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    PutBe32(out, Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

// Writes a PNG of 8-bit samples of the given color type: raw scanlines (filter 0) in a zlib stream of
// stored deflate blocks, with the chunks given between the header and the data.
bool WritePngFile(int width, int height, char colorType, const std::string& raw,
                  const std::string& extraChunks, const std::string& path) {
    std::string z = "\x78\x01";
    size_t pos = 0;
    // A stored block holds at most 65535 bytes. An 800x640 RGBA image has 640 * 3201 = 2048640 raw
    // bytes, giving 31 full blocks and a last one of 17055. Testing at the end still emits one
    // final block when raw is empty.
    do {
        size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        bool last = pos + n == raw.size();
        z.push_back(last ? '\1' : '\0');
        z.push_back(char(n & 0xFF));
        z.push_back(char(n >> 8));
        // The length is followed by its complement, both low byte first: 17055 is 9F 42, then 60
        // BD.
        z.push_back(char(~n & 0xFF));
        z.push_back(char((~n >> 8) & 0xFF));
        z.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 of the uncompressed bytes, not of the blocks; reducing at each step keeps both sums
    // below 65521.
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
    header += colorType;
    header += std::string("\x00\x00\x00", 3);
    std::string png = "\x89PNG\r\n\x1a\n";
    PutChunk(png, "IHDR", header);
    png += extraChunks;
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", "");
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose comes first so the file is closed even after a short write, and its result catches
    // errors in flushing buffered data.
    return fclose(file) == 0 && ok;
}

}  // namespace

bool WritePng(const Image& image, const std::string& path) {
    std::string raw;
    for (int y = 0; y < image.height; y++) {
        // Each scanline starts with its filter type, 0 for unfiltered.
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
        // tRNS samples are 16 bits wide even for 8-bit pixels, so each gets a zero high byte:
        // 0xFF8000 becomes 00 FF 00 80 00 00.
        key.push_back('\0');
        key.push_back(char(keyRgb >> shift & 0xFF));
    }
    std::string chunk;
    PutChunk(chunk, "tRNS", key);
    return WritePngFile(image.width, image.height, '\x02', raw, chunk, path);
}

}  // namespace scr
