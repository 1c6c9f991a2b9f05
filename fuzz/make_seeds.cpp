// Makes the seed corpora of the fuzz targets from the game's own files: its small images as they are
// and as BMP files, its font, high-score files as the game writes them, and rows of the collision
// masks of its sprites. Usage: make_seeds FILES_DIR CORPUS_DIR (one sub-folder per target is made).
#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/c2d2_state.h"
#include "fuzz_support.h"
#include "scores.h"

namespace {

std::string files, corpus;

void MakeDir(const std::string& path) {
    mkdir(path.c_str(), 0755);
}

bool CopyFile(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    if (in == nullptr) return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
    return fz::WriteInput(to.c_str(), bytes.data(), bytes.size());
}

// Copies a game image into a corpus and adds its BMP form.
bool AddImage(const std::string& target, const std::string& name, bool withBmp) {
    std::string source = files + "/" + name;
    if (!CopyFile(source, corpus + "/" + target + "/" + name)) return false;
    if (!withBmp) return true;
    SDL_Surface* image = IMG_Load(source.c_str());
    if (image == nullptr) return false;
    bool ok = SDL_SaveBMP(image, (corpus + "/" + target + "/" + name + ".bmp").c_str()) == 0;
    SDL_FreeSurface(image);
    return ok;
}

// High-score files as the game writes them: created with four zeros, then saved with counts.
bool AddScoreFiles() {
    std::string dir = fz::EnterTempGameDir();
    std::string target = corpus + "/highscore/";
    int counts[LEVEL_COUNT] = {};
    HighScoreFile file(counts);
    bool ok = file.Create() == 0 && CopyFile("files/highscore.bsc", target + "created");
    const int saves[][LEVEL_COUNT] = {{12, 0, 0, 0}, {3, 7, 99, 150}};
    for (int i = 0; i < 2; i++) {
        for (int k = 0; k < LEVEL_COUNT; k++) counts[k] = saves[i][k];
        ok = ok && file.Save() == 0 &&
             CopyFile("files/highscore.bsc", target + "saved" + std::to_string(i + 1));
    }
    // The same counts with the line ends of a file written on Windows.
    const char crlf[] = "3\r\n7\r\n99\r\n150\r\n";
    ok = ok &&
         fz::WriteInput((target + "crlf").c_str(), reinterpret_cast<const uint8_t*>(crlf), sizeof crlf - 1);
    return ok;
}

void PutByte(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
}

void PutMaskRows(std::vector<uint8_t>& out, const C2D2_Bitmask* mask, int firstRow, int rows) {
    for (int y = firstRow; y < firstRow + rows; y++)
        for (int w = 0; w < mask->wordsPerRow; w++)
            for (int shift = 24; shift >= 0; shift -= 8)
                PutByte(out, mask->bits[y * mask->wordsPerRow + w] >> shift);
}

// One input of the bitmask target: rows of two frames' masks at a near offset.
bool AddMaskPair(const char* name, unsigned idA, unsigned frameA, int rowA, unsigned idB, unsigned frameB,
                 int rowB, int dx, int dy) {
    if (idA == 0 || idB == 0) return false;
    const C2D2_Bitmask* a = c2d2.spritesets[idA - 1].masks[frameA];
    const C2D2_Bitmask* b = c2d2.spritesets[idB - 1].masks[frameB];
    int rowsA = a->height - rowA < 23 ? a->height - rowA : 23;
    int rowsB = b->height - rowB < 23 ? b->height - rowB : 23;
    std::vector<uint8_t> out;
    PutByte(out, a->width);
    PutByte(out, rowsA);
    PutByte(out, b->width);
    PutByte(out, rowsB);
    for (int offset : {dx, dy}) {
        PutByte(out, 3);  // a near offset
        PutByte(out, uint32_t(offset) >> 8);
        PutByte(out, uint32_t(offset));
    }
    PutMaskRows(out, a, rowA, rowsA);
    PutMaskRows(out, b, rowB, rowsB);
    return fz::WriteInput((corpus + "/bitmasks/" + name).c_str(), out.data(), out.size());
}

bool AddMaskSeeds() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!C2D2_Init(800, 640, C2D2_SCREEN_WINDOW, C2D2_RENDERER_SOFTWARE, "seeds")) return false;
    unsigned archer = C2D2_CarregaSPriteset((files + "/corvane.png").c_str(), 96, 96);
    unsigned target = C2D2_CarregaSPriteset((files + "/alvo.png").c_str(), 32, 64);
    unsigned platforms = C2D2_CarregaSPriteset((files + "/plataformas.png").c_str(), 32, 32);
    bool ok = AddMaskPair("arrow-target", archer, 3, 36, target, 0, 0, 60, 4) &&
              AddMaskPair("target-arrow", target, 0, 20, archer, 3, 36, -41, 2) &&
              AddMaskPair("arrow-platform", archer, 3, 40, platforms, 1, 0, 17, -5) &&
              AddMaskPair("archer-arrow", archer, 0, 30, archer, 3, 30, 33, 1);
    C2D2_Shutdown();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds FILES_DIR CORPUS_DIR\n");
        return 2;
    }
    files = argv[1];
    corpus = argv[2];
    for (const char* target : {"", "/spriteset", "/font", "/highscore", "/bitmasks"})
        MakeDir(corpus + target);
    bool ok = true;
    for (const char* name :
         {"alvo.png", "corvane.png", "plataformas.png", "splashMenu.png", "bloco.jpg", "pedra.jpg"})
        ok = AddImage("spriteset", name, true) && ok;
    ok = AddImage("font", "fonte3.png", false) && AddImage("font", "bloco.jpg", true) &&
         AddImage("font", "alvo.png", false) && ok;
    ok = AddScoreFiles() && ok;
    ok = AddMaskSeeds() && ok;
    if (!ok) std::fprintf(stderr, "make_seeds: a seed could not be made from %s\n", files.c_str());
    return ok ? 0 : 1;
}
