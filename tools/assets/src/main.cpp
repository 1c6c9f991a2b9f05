// Entry of the asset maker: corvane_assets SOURCE_DIR OUTPUT_DIR [sprites|pictures|font|sounds].
#include <cstdio>
#include <string>

#include "image.h"
#include "makers.h"
#include "text.h"

// Runs the asset makers, or just the one named by the third argument, and exits with 0 on success,
// 1 if a maker failed and 2 on missing arguments.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR OUTPUT_DIR [sprites|pictures|font|sounds]\n", argv[0]);
        return 2;
    }
    SetSourceDir(argv[1]);
    const std::string out = argv[2];
    const std::string only = argc > 3 ? argv[3] : "";
    bool ok = true;
    // The maker stands left of && so that it still runs after an earlier one failed.
    if (only.empty() || only == "sprites") ok = MakeSprites(out) && ok;
    if (only.empty() || only == "pictures") ok = MakePictures(out) && ok;
    if (only.empty() || only == "font") ok = MakeFont(out) && ok;
    if (only.empty() || only == "sounds") ok = MakeSounds(out) && ok;
    ReleaseFaces();
    if (!ok) std::fprintf(stderr, "some assets could not be made\n");
    return ok ? 0 : 1;
}
