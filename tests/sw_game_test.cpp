// The game's title, credits and level selection screens run on the software backend, read back from its
// surface.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "c2d2.h"
#include "key_script.h"
#include "test_support.h"
#include "title.h"

namespace {

const uint32_t TITLE_RGB = 0x203080;
const uint32_t CURSOR_RGB = 0xE02020;
const uint32_t CREDITS_RGB = 0x20A040;
const uint32_t LEVELS_RGB[4] = {0x604020, 0x406080, 0x806040, 0x408060};

// Replaces a linked asset of the game folder with a one-color fixture picture.
void PutFixture(tst::GameDir& dir, const std::string& name, int width, int height, uint32_t rgb) {
    std::string path = dir.FilesPath() + "/" + name;
    unlink(path.c_str());
    ASSERT_TRUE(tst::WritePng(tst::MakeImage(width, height, rgb << 8 | 0xFF), path)) << path;
}

// What a frame shows: which picture fills the screen, and the menu row the cursor is on (-1 none).
struct Seen {
    uint32_t picture = 0xFFFFFFFF;
    int cursorRow = -9;
    int inkNearFirstCount = 0;  // pixels off the picture's color around the level-1 count at (98, 185)
    int inkElsewhere = 0;       // the same in a strip of the picture where no text belongs
};

Seen Look(const tst::Image& frame) {
    Seen seen;
    const uint32_t pictures[] = {TITLE_RGB,     CREDITS_RGB,   LEVELS_RGB[0],
                                 LEVELS_RGB[1], LEVELS_RGB[2], LEVELS_RGB[3]};
    for (uint32_t rgb : pictures)
        if (tst::PixelNear(frame, 400, 500, rgb, 4)) seen.picture = rgb;
    seen.cursorRow = -1;
    for (int i = 0; i < 3; i++)
        if (tst::PixelNear(frame, 310, 187 + 50 * i + 10, CURSOR_RGB, 4)) seen.cursorRow = i;
    for (int y = 185; y < 185 + 32; y++) {
        for (int x = 98 - 40; x < 98 + 40; x++)
            seen.inkNearFirstCount += !tst::PixelNear(frame, x, y, seen.picture, 24);
        for (int x = 400; x < 480; x++) seen.inkElsewhere += !tst::PixelNear(frame, x, y, seen.picture, 24);
    }
    return seen;
}

}  // namespace

TEST(SWGame, TitleCreditsAndLevelSelectionRunOnTheSoftwareBackend) {
    tst::GameDir dir;
    PutFixture(dir, "splash.jpg", 800, 640, TITLE_RGB);
    PutFixture(dir, "splashMenu.png", 20, 20, CURSOR_RGB);
    PutFixture(dir, "creditos.png", 800, 640, CREDITS_RGB);
    for (int i = 0; i < 4; i++)
        PutFixture(dir, "fases" + std::to_string(i + 1) + ".jpg", 800, 640, LEVELS_RGB[i]);
    // Level 1 passed in 5 shots: the second picture, with the count drawn in the game's own font.
    ASSERT_TRUE(tst::WriteFile(dir.FilesPath() + "/highscore.bsc", "5\n0\n0\n0\n"));

    std::vector<Seen> seen(20);
    size_t delaysBeforeCredits = 0;
    tst::GameRun run = tst::RunGameWith(
        [&](tst::KeyScript&) {
            tst::EveryFrame([&](int frame) {
                if (frame < int(seen.size())) seen[frame] = Look(tst::ReadFrame());
            });
            tst::TapKey(1, SDLK_DOWN);
            tst::TapKey(3, SDLK_RETURN);  // the credits
            tst::AtFrame(4, [&] { delaysBeforeCredits = tst::FakeDelays().size(); });
            tst::TapKey(5, SDLK_UP);
            tst::TapKey(7, SDLK_RETURN);  // the level selection
            tst::TapKey(9, SDLK_ESCAPE);  // back to the title
            tst::TapKey(11, SDLK_UP);
            tst::TapKey(13, SDLK_RETURN);  // quit
        },
        C2D2_RENDERER_SOFTWARE, 100);
    const std::string& log = run.log;

    EXPECT_EQ(0, run.result);
    EXPECT_EQ(13, run.frames);
    struct Expect {
        int frame;
        uint32_t picture;
        int cursorRow;
    };
    const Expect expected[] = {
        {1, TITLE_RGB, 0},      {2, TITLE_RGB, 1},  {3, TITLE_RGB, 1},  {4, CREDITS_RGB, -1},
        {5, TITLE_RGB, 1},      {6, TITLE_RGB, 0},  {7, TITLE_RGB, 0},  {8, LEVELS_RGB[1], -1},
        {9, LEVELS_RGB[1], -1}, {10, TITLE_RGB, 0}, {12, TITLE_RGB, 2},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(e.picture, seen[e.frame].picture) << "frame " << e.frame;
        EXPECT_EQ(e.cursorRow, seen[e.frame].cursorRow) << "frame " << e.frame;
    }
    EXPECT_GT(seen[8].inkNearFirstCount, 20) << "the level-1 count is drawn at (98, 185)";
    EXPECT_EQ(0, seen[8].inkElsewhere) << "and nothing else is written on the picture";
    EXPECT_EQ(0, seen[7].inkNearFirstCount) << "the title shows no count";

    const std::vector<uint32_t>& delays = run.delays;
    // The credits frame's own wait comes first, then the pause.
    ASSERT_GT(delays.size(), delaysBeforeCredits + 1);
    EXPECT_EQ(5000u, delays[delaysBeforeCredits + 1]) << "the credits stay five seconds";
    EXPECT_EQ(800u, delays.back());

    const std::string start =
        "Iniciando o modo de vídeo: 800x640x32bpp\n"
        "A aplicação requisitou um modo de vídeo em janela.\n"
        "A Dazid2DLite vai verificar a disponibilidade do modo de vídeo requisitado.\n"
        "O sistema indica que o modo é suportado. Tenta iniciar.\n"
        "Modo de vídeo iniciado com sucesso!\n";
    const std::string shutdown =
        "Apagando os spritesets e fontes do sistema.\n"
        "Encerrando a SDL.\n"
        "Encerrou a SDL.\n";
    EXPECT_EQ(0u, log.find(start)) << log;
    for (const char* refusal : {"Erro ao carregar a imagem", "C2D2_CarregaSPriteset falhou",
                                "Não conseguir abrir a fonte", "As dimensões da fonte são inválidas"}) {
        EXPECT_EQ(std::string::npos, log.find(refusal)) << "every game image and the font load here: " << log;
    }
    ASSERT_GE(log.size(), shutdown.size());
    EXPECT_EQ(shutdown, log.substr(log.size() - shutdown.size())) << log;
}
