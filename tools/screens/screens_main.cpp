// corvane-screens OUTDIR [FILESDIR]: writes the expected whole-screen frames of the game as PNG files, in
// every language, composed from the asset files (the checkout's files/ unless FILESDIR is given).
#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "screen_compose.h"

namespace {

bool Write(const scr::Image& image, const std::string& dir, const std::string& name) {
    std::string path = dir + "/" + name;
    if (!scr::WritePng(image, path)) {
        fprintf(stderr, "corvane-screens: cannot write %s\n", path.c_str());
        return false;
    }
    printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: corvane-screens OUTDIR [FILESDIR]\n");
        return 2;
    }
    std::string out = argv[1];
    mkdir(out.c_str(), 0755);  // an existing folder is fine; a write below reports any other failure
    std::string files = argc > 2 ? argv[2] : CORVANE_SOURCE_DIR "/files";
    std::string error;
    std::vector<scr::Level> levels = scr::LoadLevels(CORVANE_SOURCE_DIR "/tests/data/levels.txt", &error);
    if (levels.empty()) {
        fprintf(stderr, "corvane-screens: %s\n", error.c_str());
        return 1;
    }
    bool ok = true;
    // Portuguese under the screens' own names, every other language with "-<language>" after them.
    for (const std::string& language : scr::Languages()) {
        scr::Assets assets = scr::LoadAssets(files, language);
        if (assets.title.image.width == 0 || assets.font.glyphs.image.width == 0) {
            fprintf(stderr, "corvane-screens: the pictures in %s cannot be read (language %s)\n",
                    files.c_str(), language.c_str());
            return 1;
        }
        const std::string suffix = language == "pt" ? ".png" : "-" + language + ".png";
        scr::Image black = scr::MakeImage(800, 640, 0x000000FF);
        scr::Image titles[3];
        for (int choice = 0; choice < 3; choice++) {
            titles[choice] = scr::TitleScreen(assets, choice, black);
            ok &= Write(titles[choice], out, "title-" + std::to_string(choice + 1) + suffix);
        }
        // The credits are drawn over the title frame with the cursor on the credits entry.
        ok &= Write(scr::CreditsScreen(assets, titles[1]), out, "credits" + suffix);
        const int progress[][LEVEL_COUNT] = {
            {0, 0, 0, 0}, {1, 0, 0, 0}, {3, 2, 0, 0}, {1, 1, 1, 0}, {1, 1, 1, 1}};
        for (const auto& counts : progress) {
            std::string name = "select-";
            for (int n : counts) name += char('0' + n);
            ok &= Write(scr::SelectScreen(assets, counts), out, name + suffix);
        }
        // Each level as it starts: aim 0, force 0, no shots.
        const scr::Hud start = {" 00.00", " 00.00", " 0"};
        for (size_t i = 0; i < levels.size(); i++)
            ok &= Write(scr::AimingScreen(assets, levels[i], 0, start), out,
                        "level-" + std::to_string(i + 1) + suffix);
    }
    return ok ? 0 : 1;
}
