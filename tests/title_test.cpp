// End-to-end tests of the real game's start-up, title menu, credits and quit, with injected keys.
#include <unistd.h>

#include <string>

#include "key_script.h"
#include "test_support.h"
#include "title.h"

namespace {

// The log must begin with exactly these bytes, and the texture-size line must start right after
// the last newline, so both the order and the final newline count.
const char* const START_LINES =
    "Iniciando o modo de vídeo (OpenGL): 800x640x32bpp\n"
    "A aplicação requisitou um modo de vídeo em janela.\n"
    "A Dazid2DLite vai verificar a disponibilidade do modo de vídeo requisitado.\n"
    "O sistema indica que o modo é suportado. Tenta iniciar.\n"
    "A aplicação está utilizando double buffer como esperado.\n"
    "Modo de vídeo iniciado com sucesso!\n";
// These are compared with the last bytes of the log, so there is no newline after the final line.
const char* const SHUTDOWN_LINES =
    "Apagando os spritesets e fontes do sistema.\n"
    "Encerrando a SDL.\n"
    "Encerrou a SDL+OpenGL";

// Any two of these colors differ by at least 64 in two channels, far more than the tolerance of 8
// used when sampling, so a pixel can match only one of them.
const uint32_t TITLE_RGB = 0x203080;
const uint32_t CURSOR_RGB = 0xE02020;
const uint32_t CREDITS_RGB = 0x20A040;

// Replaces a linked asset of the game folder with a fixture image.
void PutFixture(tst::GameDir& dir, const std::string& name, const tst::Image& image) {
    std::string path = dir.FilesPath() + "/" + name;
    // The link goes first, so that the write makes a new file in its place and does not reach the
    // asset it points to.
    unlink(path.c_str());
    ASSERT_TRUE(tst::WritePng(image, path)) << path;
}

// Which of the three menu rows the cursor is drawn on in a frame, or -1.
int CursorRow(const tst::Image& frame) {
    // The samples are at x 310 and y 197, 247 and 297, one for each row. A cursor seen on two rows
    // gives -2, which no expectation accepts, so a stale cursor left behind by a move fails the
    // test.
    int row = -1;
    for (int i = 0; i < 3; i++) {
        if (tst::PixelNear(frame, 310, 187 + 50 * i + 10, CURSOR_RGB, 8)) {
            if (row != -1) return -2;
            row = i;
        }
    }
    return row;
}

}  // namespace

TEST(TitleScreens, CursorWrapsCreditsShowAndQuitReturnsZero) {
    tst::GameDir dir;
    // The title, cursor and credits pictures are fixtures whose colors the read-back can tell apart;
    // the title fixture is a .png named .jpg, which the image loader accepts by content.
    PutFixture(dir, "splash.jpg", tst::MakeImage(800, 640, TITLE_RGB << 8 | 0xFF));
    // The shift makes room for an opaque alpha byte: 0xE02020 becomes 0xE02020FF.
    PutFixture(dir, "splashMenu.png", tst::MakeImage(20, 20, CURSOR_RGB << 8 | 0xFF));
    PutFixture(dir, "creditos.png", tst::MakeImage(800, 640, CREDITS_RGB << 8 | 0xFF));

    // -9 marks a frame that was not read back, apart from the -1 and -2 that CursorRow can return.
    // Frames count from 1, so slot 0 keeps it.
    std::vector<int> rows(20, -9);
    std::vector<bool> credits(20, false);
    size_t delaysBeforeCredits = 0;
    tst::GameRun run = tst::RunGameWith(
        [&](tst::KeyScript&) {
            tst::EveryFrame([&](int frame) {
                // A run that goes on too long then fails on its frame count instead of writing
                // past the vectors.
                if (frame >= int(rows.size())) return;
                tst::Image image = tst::ReadFrame();
                rows[frame] = CursorRow(image);
                credits[frame] = tst::PixelNear(image, 400, 320, CREDITS_RGB, 8);
            });
            // A key tapped at one frame shows its effect in the next. Three Downs take the cursor
            // 0, 1, 2 and round to 0; two Ups take it round to 2 and then to 1, the credits entry.
            tst::TapKey(1, SDLK_DOWN);
            tst::TapKey(3, SDLK_DOWN);
            tst::TapKey(5, SDLK_DOWN);
            tst::TapKey(7, SDLK_UP);
            tst::TapKey(9, SDLK_UP);
            tst::AtFrame(9, [] { tst::PushKey(SDLK_KP0, true); });  // outside the key table: no effect
            tst::TapKey(11, SDLK_RETURN);
            // Remembers how many delays came before the credits frame's own wait, so the pause can
            // be found by position.
            tst::AtFrame(12, [&] { delaysBeforeCredits = tst::FakeDelays().size(); });
            tst::TapKey(13, SDLK_ESCAPE);  // the title menu ignores Escape and the close request
            tst::AtFrame(13, [] { tst::PushQuit(); });
            tst::TapKey(15, SDLK_DOWN);
            tst::TapKey(17, SDLK_RETURN);
        },
        1, 100);
    const std::string& log = run.log;

    EXPECT_EQ(0, run.result);
    // Indexed by frame number: the Down tapped at frame 5 shows as row 0 at frame 6, and the Up at
    // frame 7 as row 2 at frame 8.
    std::vector<int> expected = {-9, 0, 1, 1, 2, 2, 0, 0, 2, 2, 1, 1};
    for (int frame = 1; frame <= 11; frame++) EXPECT_EQ(expected[frame], rows[frame]) << "frame " << frame;
    EXPECT_TRUE(credits[12]) << "frame 12 should show the credits picture";
    EXPECT_FALSE(credits[11]);
    EXPECT_FALSE(credits[13]);
    EXPECT_EQ(1, rows[13]) << "the cursor stays on the credits entry after the credits";
    EXPECT_EQ(1, rows[14]) << "Escape and the close request change nothing";
    EXPECT_EQ(1, rows[15]);
    EXPECT_EQ(2, rows[16]);
    EXPECT_EQ(17, run.frames) << "the quit entry presents no further frame";

    // The credits frame is followed by the five-second pause; the quit by 800 ms.
    const std::vector<uint32_t>& delays = run.delays;
    // The entry at delaysBeforeCredits is the frame's wait and the next is the pause, so the list
    // must reach past both before it is indexed.
    ASSERT_GT(delays.size(), delaysBeforeCredits + 1);
    EXPECT_EQ(5000u, delays[delaysBeforeCredits + 1]);
    EXPECT_EQ(800u, delays.back());

    EXPECT_EQ(0u, log.find(START_LINES)) << log;
    std::string maxTexture = "O tamanho máximo de textura suportado é de ";
    // Found at an offset equal to the length of START_LINES, the line follows them with nothing
    // between.
    EXPECT_EQ(std::string(START_LINES).size(), log.find(maxTexture)) << log;
    // Skips to the start of the next line, because the size printed depends on the machine's
    // OpenGL driver.
    size_t afterTexture = log.find('\n', log.find(maxTexture)) + 1;
    EXPECT_EQ(afterTexture, log.find("Iniciou a Dazid2D 2 com sucesso\n")) << log;
    // Without this check a shorter log would make the unsigned subtraction wrap, and substr would
    // throw.
    ASSERT_GE(log.size(), std::string(SHUTDOWN_LINES).size());
    EXPECT_EQ(SHUTDOWN_LINES, log.substr(log.size() - std::string(SHUTDOWN_LINES).size())) << log;
}

TEST(TitleScreens, FailedWindowStartPrintsTheFailureLineAndReturnsOne) {
    tst::GameDir dir;
    // SDL has no driver of this name, so its video start fails whatever display the machine has.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    tst::StdoutCapture capture;
    capture.Start();
    int result = RunGame();
    std::string log = capture.Stop();
    EXPECT_EQ(1, result);
    const std::string failure = "Falhou ao iniciar a Dazid2D 2. Encerrando o programa.\n";
    ASSERT_GE(log.size(), failure.size()) << log;
    EXPECT_EQ(failure, log.substr(log.size() - failure.size())) << log;
    EXPECT_EQ(0u, log.find("A Dazid2D 2 não conseguiu iniciar a SDL. Mensagem do sistema: ")) << log;
}

TEST(TitleScreens, NoDisplayIsAFailedStartNotAnInvisibleGame) {
    tst::GameDir dir;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // The variable has to go too, since a driver named there would be used in place of SDL's own
    // choice.
    unsetenv("SDL_VIDEODRIVER");
    tst::StdoutCapture capture;
    capture.Start();
    int result = RunGame();
    std::string log = capture.Stop();
    EXPECT_EQ(1, result);
    EXPECT_EQ(std::string::npos, log.find("Modo de vídeo iniciado com sucesso!")) << log;
    const std::string failure = "Falhou ao iniciar a Dazid2D 2. Encerrando o programa.\n";
    ASSERT_GE(log.size(), failure.size()) << log;
    EXPECT_EQ(failure, log.substr(log.size() - failure.size())) << log;
}
