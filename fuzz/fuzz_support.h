// Shared pieces of the fuzz targets: a private working folder, writing an input to a file, and checks
// that stop the fuzzer with a message, so a wrong result counts like a crash.
#ifndef CORVANE_FUZZ_SUPPORT_H
#define CORVANE_FUZZ_SUPPORT_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL_image.h>

#include "c2d2.h"

namespace fz {

// Prints what went wrong and aborts; libFuzzer keeps the input that did it.
[[noreturn]] inline void Fail(const char* what, long long got, long long expected) {
    std::fprintf(stderr, "fuzz check failed: %s (got %lld, expected %lld)\n", what, got, expected);
    std::abort();
}

inline void Check(bool ok, const char* what, long long got = 0, long long expected = 0) {
    if (!ok) Fail(what, got, expected);
}

// Makes a fresh temporary folder with a files/ folder in it and enters it; the process keeps it.
// The folder is made under $TMPDIR (tools/fuzz.sh points it into the build folder), else /tmp.
inline std::string EnterTempGameDir() {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/corvane-fuzz-XXXXXX";
    if (mkdtemp(&name[0]) == nullptr || chdir(name.c_str()) != 0 || mkdir("files", 0755) != 0) {
        std::perror("corvane fuzz: temporary folder");
        std::exit(1);
    }
    return name;
}

// Writes the bytes to path, replacing the file; false when it cannot.
inline bool WriteInput(const char* path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

// Enters a fresh game folder and starts the graphics layer on a renderer (the software one on SDL's
// dummy video driver); exits on failure.
inline void StartDisplay(int renderer) {
    EnterTempGameDir();
    if (renderer != C2D2_RENDERER_OPENGL) setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!C2D2_Init(800, 640, C2D2_SCREEN_WINDOW, renderer, "fuzz")) {
        std::fprintf(stderr, "corvane fuzz: the display did not start\n");
        std::exit(1);
    }
}

// The largest side of an image the loader targets load at all. A larger image only makes more frames,
// each with its own mask, and reaches no new code: a long load that ends the same way.
constexpr int MAX_IMAGE_SIDE = 2048;

// The larger side of the file's decoded image, or 0 when it does not decode.
inline int DecodedLargerSide(const char* path) {
    SDL_Surface* image = IMG_Load(path);
    const int side = image == nullptr ? 0 : (image->w > image->h ? image->w : image->h);
    SDL_FreeSurface(image);
    return side;
}

}  // namespace fz

#endif
