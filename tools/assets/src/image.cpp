// Cairo canvases to straight RGBA, SVG drawing through librsvg, and PNG/JPEG writers with fixed settings.
#include "image.h"

#include <jpeglib.h>
#include <librsvg/rsvg.h>
#include <png.h>
#include <cstdio>

namespace {
// Holds the working directory until SetSourceDir replaces it. LoadLanguageTables looks for text/
// below it, so the directory has to be set before the tables are loaded.
std::string sourceDir = ".";
}

const std::string& SourceDir() {
    return sourceDir;
}
void SetSourceDir(const std::string& dir) {
    sourceDir = dir;
}

cairo_surface_t* NewCanvas(int width, int height) {
    // Cairo clears a new image surface to zero, which is fully transparent. The caller owns the
    // surface and must destroy it.
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

Image ImageFromCanvas(cairo_surface_t* canvas) {
    // Pending drawing must reach the memory before the pixels are read directly.
    cairo_surface_flush(canvas);
    Image image;
    image.width = cairo_image_surface_get_width(canvas);
    image.height = cairo_image_surface_get_height(canvas);
    // Transparent pixels are skipped below and keep this zero fill.
    image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    const int stride = cairo_image_surface_get_stride(canvas);
    const uint8_t* data = cairo_image_surface_get_data(canvas);
    for (int y = 0; y < image.height; ++y) {
        // The stride is in bytes and may exceed width * 4, so each row is found through it. A
        // pixel is one native-endian 32-bit word, which is why the channels are taken out by
        // shifts and not by byte position.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = row[x];
            const unsigned a = p >> 24;
            uint8_t* out = image.At(x, y);
            if (a == 0) continue;
            const unsigned channel[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
            for (int c = 0; c < 3; ++c) {
                // Cairo stores colors multiplied by alpha; this divides it out again, and a / 2
                // rounds to nearest. With alpha 128 a stored 64 becomes (16320 + 64) / 128 = 128.
                // The clamp catches a channel larger than its alpha, which would not fit a byte.
                const unsigned v = (channel[c] * 255 + a / 2) / a;
                out[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
            out[3] = static_cast<uint8_t>(a);
        }
    }
    return image;
}

cairo_surface_t* CanvasFromImage(const Image& image) {
    cairo_surface_t* canvas = NewCanvas(image.width, image.height);
    cairo_surface_flush(canvas);
    const int stride = cairo_image_surface_get_stride(canvas);
    uint8_t* data = cairo_image_surface_get_data(canvas);
    for (int y = 0; y < image.height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* in = image.At(x, y);
            const unsigned a = in[3];
            // Premultiplies with rounding, as ARGB32 expects: 200 at alpha 128 gives 25727 / 255 =
            // 100. No channel can exceed its alpha, since 255 maps to the alpha itself. Faint
            // pixels lose color precision, so a round trip through a canvas is not exact for them.
            const unsigned r = (in[0] * a + 127) / 255, g = (in[1] * a + 127) / 255,
                           b = (in[2] * a + 127) / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Tells Cairo that the pixels were changed without its drawing calls, so that it does not rely
    // on anything it cached.
    cairo_surface_mark_dirty(canvas);
    return canvas;
}

bool DrawSvg(cairo_t* cr, const std::string& path, double x, double y, double width, double height) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
    if (!handle) {
        std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), error ? error->message : "?");
        if (error) g_error_free(error);
        return false;
    }
    RsvgRectangle viewport = {x, y, width, height};
    // A failed drawing does not return early, so the handle is released below in both cases.
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    if (!ok) {
        std::fprintf(stderr, "cannot draw %s: %s\n", path.c_str(), error ? error->message : "?");
        if (error) g_error_free(error);
    }
    g_object_unref(handle);
    return ok;
}

bool WritePng(const Image& image, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // setjmp gives 0 on the first pass; a later libpng error jumps back here with another value,
    // so this one branch cleans up after every failure. What was already written stays on the
    // disk.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // The level is set explicitly so that the output does not hang on the library's default.
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.At(0, y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show only here.
    return std::fclose(file) == 0;
}

bool WriteJpeg(const Image& image, const std::string& path, int quality) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that comes first; quality, sampling and coding
    // follow because this call would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Full-resolution color: the tiles are small and chroma subsampling would smear their edges.
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    // Huffman tables are fitted to the image, for a smaller file at the cost of an extra pass.
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
    // libjpeg advances next_scanline as it takes rows, which is what ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            row[x * 3] = p[0];
            row[x * 3 + 1] = p[1];
            row[x * 3 + 2] = p[2];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Writes the remaining data and the end marker, so the file has to stay open until after it.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}
