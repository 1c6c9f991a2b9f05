// End-to-end tests of the real game from the title menu through the level selection and level play.
#include <string>

#include "level_holds.h"
#include "test_support.h"
#include "title.h"

namespace {

// Schedules key actions frame after frame; frame n's events are seen by the pass after frame n.
struct Driver {
    int frame = 1;

    // One press, seen by one pass.
    void Tap(SDLKey key) {
        tst::TapKey(frame, key);
        frame += 2;
    }
    // A key held for exactly n passes.
    void Hold(SDLKey key, int n) {
        tst::AtFrame(frame, [key] { tst::PushKey(key, true); });
        tst::AtFrame(frame + n, [key] { tst::PushKey(key, false); });
        frame += n + 1;
    }
    // Lets n frames pass.
    void Wait(int n) { frame += n; }
    // Aims with the holds of a level and shoots; returns the frame the passed level's win message shows in.
    int PassLevel(int level) {
        const tst::LevelHolds& holds = tst::LEVEL_HOLDS[level - 1];
        Hold(SDLK_UP, holds.upFrames);
        Hold(SDLK_LEFT, holds.leftFrames);
        int space = frame;
        Tap(SDLK_SPACE);
        int win = space + holds.flightFrames;
        frame = win + 1;  // the level selection shows again in the frame after the win message
        return win;
    }
    // From the title menu with the cursor on play: down to the quit entry and confirm.
    void QuitFromTitle() {
        Tap(SDLK_DOWN);
        Tap(SDLK_DOWN);
        Tap(SDLK_RETURN);
    }
};

// Runs the game with the fake clock and returns its log.
std::string RunScripted(int frameLimit = 20000) {
    tst::UseFakeClock(true);
    tst::InstallScript();
    tst::SetFrameLimit(frameLimit);
    tst::StdoutCapture capture;
    capture.Start();
    int result = RunGame();
    std::string log = capture.Stop();
    EXPECT_EQ(0, result);
    return log;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
    return n;
}

// Pixels of a region in which two images differ by more than a tolerance.
int DifferingPixels(const tst::Image& a, const tst::Image& b, int x0, int y0, int x1, int y1,
                    int tolerance = 24) {
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (!tst::PixelNear(a, x, y, b.Rgb(x, y), tolerance)) n++;
    return n;
}

// Captures the frames with the given numbers.
struct FrameGrabber {
    std::map<int, tst::Image> frames;
    explicit FrameGrabber(std::vector<int> wanted) {
        for (int n : wanted) tst::AtFrame(n, [this, n] { frames[n] = tst::ReadFrame(); });
    }
};

}  // namespace

TEST(GamePlay, LevelOnePassedShowsTheCountAndOpensLevelTwo) {
    tst::GameDir dir;
    Driver drive;
    drive.Tap(SDLK_RETURN);  // play
    drive.Tap(SDLK_1);
    int win = drive.PassLevel(1);
    int select = drive.frame;
    drive.Wait(1);
    drive.Tap(SDLK_2);  // level 2 is open now
    drive.Hold(SDLK_UP, 1);
    drive.Tap(SDLK_ESCAPE);  // leave level 2: back to the title menu
    drive.QuitFromTitle();
    FrameGrabber grab({win - 1, win, select});
    std::string log = RunScripted();

    EXPECT_EQ("1\n0\n0\n0\n", tst::ReadFile("files/highscore.bsc"));
    EXPECT_EQ(2u, Count(log, "\nRealizando lancamento...") + Count(log, "\nangulo_alfa = 0.30") - 1)
        << "one shot in level 1, one aiming step in level 2";
    EXPECT_EQ(1u, Count(log, "\nRealizando lancamento..."));
    EXPECT_NE(std::string::npos, log.find("\nangulo_alfa = 23.70\nangulo_alfa = 24.00\nintensidade = 0.10"));

    ASSERT_EQ(3u, grab.frames.size());
    // The level-passed message is drawn over the last flight frame.
    EXPECT_GT(DifferingPixels(grab.frames[win], grab.frames[win - 1], 200, 320, 350, 352), 300)
        << "the win message should show in frame " << win;
    // Back on the level selection screen: the second picture with " 1" centred on (98, 185).
    tst::Image picture = tst::LoadImageFile(std::string(CORVANE_SOURCE_DIR) + "/files/fases2.jpg");
    const tst::Image& shown = grab.frames[select];
    ASSERT_EQ(800, shown.width);
    EXPECT_LT(DifferingPixels(shown, picture, 0, 0, 800, 170, 12), 40) << "the second picture above the text";
    EXPECT_GT(DifferingPixels(shown, picture, 80, 185, 116, 217), 40) << "the count text at (98, 185)";
    EXPECT_LT(DifferingPixels(shown, picture, 60, 185, 84, 217), 10) << "a blank first character";
    EXPECT_LT(DifferingPixels(shown, picture, 250, 177, 330, 209, 12), 10) << "no level-2 text yet";
}

TEST(GamePlay, EveryLevelPassesWithTheSolversHolds) {
    tst::GameDir dir;
    ASSERT_TRUE(tst::WriteFile("files/highscore.bsc", "2\n2\n2\n0\n"));
    Driver drive;
    drive.Tap(SDLK_RETURN);
    for (int level = 1; level <= 4; level++) {
        drive.Tap(SDLKey(SDLK_0 + level));
        drive.PassLevel(level);
    }
    drive.Tap(SDLK_ESCAPE);
    drive.QuitFromTitle();
    std::string log = RunScripted();
    EXPECT_EQ("1\n1\n1\n1\n", tst::ReadFile("files/highscore.bsc"));
    EXPECT_EQ(4u, Count(log, "\nRealizando lancamento..."));
}

TEST(GamePlay, EscapeLeavesALevelForTheTitleMenuAndDiscardsItsShots) {
    tst::GameDir dir;
    Driver drive;
    drive.Tap(SDLK_RETURN);
    drive.Tap(SDLK_1);
    drive.Hold(SDLK_LEFT, 30);
    drive.Tap(SDLK_SPACE);  // a flat shot at force 3 falls short
    drive.Wait(60);
    int escape = drive.frame;
    drive.Tap(SDLK_ESCAPE);
    int title = drive.frame;
    drive.QuitFromTitle();
    FrameGrabber grab({title});
    std::string log = RunScripted();
    EXPECT_EQ("0\n0\n0\n0\n", tst::ReadFile("files/highscore.bsc"));
    EXPECT_EQ(1u, Count(log, "\nRealizando lancamento..."));
    // The frame after Escape is the title menu with the cursor on the play entry.
    tst::Image title_picture = tst::LoadImageFile(std::string(CORVANE_SOURCE_DIR) + "/files/splash.jpg");
    ASSERT_EQ(1u, grab.frames.count(title)) << "escape at " << escape;
    EXPECT_LT(DifferingPixels(grab.frames[title], title_picture, 0, 0, 800, 150, 12), 40);
}

TEST(GamePlay, SpaceHeldFiresOnce) {
    tst::GameDir dir;
    Driver drive;
    drive.Tap(SDLK_RETURN);
    drive.Tap(SDLK_1);
    drive.Hold(SDLK_SPACE, 150);  // force 0: the arrow drops from the start and the shot ends
    drive.Tap(SDLK_ESCAPE);
    drive.QuitFromTitle();
    std::string log = RunScripted();
    EXPECT_EQ(1u, Count(log, "\nRealizando lancamento..."));
}

TEST(GamePlay, PassingAgainWithAnEqualCountWritesNothing) {
    tst::GameDir dir;
    const std::string stored = "1\n0\n0\n0\nkept only if the file is not written\n";
    ASSERT_TRUE(tst::WriteFile("files/highscore.bsc", stored));
    Driver drive;
    drive.Tap(SDLK_RETURN);
    drive.Tap(SDLK_1);
    drive.PassLevel(1);
    drive.Tap(SDLK_ESCAPE);
    drive.QuitFromTitle();
    RunScripted();
    EXPECT_EQ(stored, tst::ReadFile("files/highscore.bsc"));
}

TEST(GamePlay, EnterTogetherWithEscapeOrTheCloseRequestIsActedOnOnce) {
    tst::GameDir dir;
    Driver drive;
    // Enter and Escape in one frame: the title opens the level selection, which returns at once.
    tst::AtFrame(1, [] {
        tst::PushKey(SDLK_RETURN, true);
        tst::PushKey(SDLK_ESCAPE, true);
    });
    tst::AtFrame(2, [] {
        tst::PushKey(SDLK_RETURN, false);
        tst::PushKey(SDLK_ESCAPE, false);
    });
    // Enter and the close request in one frame.
    tst::AtFrame(3, [] {
        tst::PushKey(SDLK_RETURN, true);
        tst::PushQuit();
    });
    tst::AtFrame(4, [] { tst::PushKey(SDLK_RETURN, false); });
    drive.frame = 5;
    drive.QuitFromTitle();
    FrameGrabber grab({2, 4});
    RunScripted(200);
    tst::Image title_picture = tst::LoadImageFile(std::string(CORVANE_SOURCE_DIR) + "/files/splash.jpg");
    ASSERT_EQ(2u, grab.frames.size()) << "the title menu presents its next frame instead of acting again";
    EXPECT_LT(DifferingPixels(grab.frames[2], title_picture, 0, 0, 800, 150, 12), 40);
    EXPECT_LT(DifferingPixels(grab.frames[4], title_picture, 0, 0, 800, 150, 12), 40);
}
