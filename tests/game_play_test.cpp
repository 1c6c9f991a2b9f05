// End-to-end tests of the real game from the title menu through the level selection and level play.
#include <string>

#include "key_script.h"
#include "screen_compose.h"
#include "test_support.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
    return n;
}

const scr::Assets& Assets() {
    static const scr::Assets assets = scr::LoadAssets(std::string(CORVANE_SOURCE_DIR) + "/files");
    return assets;
}

// The title frame with the cursor on the play entry.
scr::Image TitleOnPlay() {
    return scr::TitleScreen(Assets(), 0, scr::MakeImage(800, 640, 0x000000FF));
}

// Upright pictures only: the renderer's alpha blend rounds by up to 1.
tst::MatchRules Upright() {
    tst::MatchRules rules;
    rules.tolerance = 1;
    return rules;
}

}  // namespace

TEST(GamePlay, LevelOnePassedShowsTheCountAndOpensLevelTwo) {
    tst::GameDir dir;
    int select = 0;
    tst::Image shown;
    tst::GameRun run = tst::RunGameWith([&](tst::KeyScript& keys) {
        keys.Tap(SDLK_RETURN);  // play
        keys.Tap(SDLK_1);
        keys.PassLevel(1);
        select = keys.frame;
        tst::AtFrame(select, [&] { shown = tst::ReadFrame(); });
        keys.Wait(1);
        keys.Tap(SDLK_2);  // level 2 is open now
        keys.Hold(SDLK_UP, 1);
        keys.Tap(SDLK_ESCAPE);  // leave level 2: back to the title menu
        keys.QuitFromTitle();
    });
    ASSERT_EQ(0, run.result);
    EXPECT_EQ(run.lastPress, run.frames) << "a key did not reach the screen it was meant for";
    EXPECT_EQ("1\n0\n0\n0\n", tst::ReadFile("files/highscore.bsc"));
    EXPECT_EQ(1u, Count(run.log, "\nRealizando lancamento...")) << "one shot, in level 1";
    EXPECT_NE(std::string::npos,
              run.log.find("\nangulo_alfa = 23.70\nangulo_alfa = 24.00\nintensidade = 0.10"));
    EXPECT_EQ(2u, Count(run.log, "\nangulo_alfa = 0.30"))
        << "the first aiming step of level 1 and of level 2";
    // Back on the level selection screen at once: the second picture with the new count " 1".
    const int counts[LEVEL_COUNT] = {1, 0, 0, 0};
    EXPECT_TRUE(tst::FramesMatch(shown, scr::SelectScreen(Assets(), counts), Upright(), "select-after-pass"))
        << "frame " << select;
}

TEST(GamePlay, EveryLevelPassesWithTheSolversHolds) {
    tst::GameDir dir;
    ASSERT_TRUE(tst::WriteFile("files/highscore.bsc", "2\n2\n2\n0\n"));
    tst::GameRun run = tst::RunGameWith([](tst::KeyScript& keys) { keys.PassEveryLevelAndQuit(); });
    EXPECT_EQ(0, run.result);
    EXPECT_EQ("1\n1\n1\n1\n", tst::ReadFile("files/highscore.bsc"));
    EXPECT_EQ(4u, Count(run.log, "\nRealizando lancamento..."));
}

TEST(GamePlay, EscapeLeavesALevelForTheTitleMenuAndDiscardsItsShots) {
    tst::GameDir dir;
    int title = 0;
    tst::Image shown;
    tst::GameRun run = tst::RunGameWith([&](tst::KeyScript& keys) {
        keys.Tap(SDLK_RETURN);
        keys.Tap(SDLK_1);
        keys.Hold(SDLK_LEFT, 30);
        keys.Tap(SDLK_SPACE);  // a flat shot at force 3 falls short
        keys.Wait(60);
        keys.Tap(SDLK_ESCAPE);
        title = keys.frame;
        tst::AtFrame(title, [&] { shown = tst::ReadFrame(); });
        keys.QuitFromTitle();
    });
    EXPECT_EQ(0, run.result);
    EXPECT_EQ("0\n0\n0\n0\n", tst::ReadFile("files/highscore.bsc"));
    EXPECT_EQ(1u, Count(run.log, "\nRealizando lancamento..."));
    // The frame after Escape is the title menu with the cursor on the play entry.
    EXPECT_TRUE(tst::FramesMatch(shown, TitleOnPlay(), Upright(), "title-after-escape")) << "frame " << title;
}

TEST(GamePlay, SpaceHeldFiresOnce) {
    tst::GameDir dir;
    tst::GameRun run = tst::RunGameWith([](tst::KeyScript& keys) {
        keys.Tap(SDLK_RETURN);
        keys.Tap(SDLK_1);
        keys.Hold(SDLK_SPACE, 150);  // force 0: the arrow drops from the start and the shot ends
        keys.Tap(SDLK_ESCAPE);
        keys.QuitFromTitle();
    });
    EXPECT_EQ(1u, Count(run.log, "\nRealizando lancamento..."));
}

TEST(GamePlay, PassingAgainWithAnEqualCountWritesNothing) {
    tst::GameDir dir;
    const std::string stored = "1\n0\n0\n0\nkept only if the file is not written\n";
    ASSERT_TRUE(tst::WriteFile("files/highscore.bsc", stored));
    tst::RunGameWith([](tst::KeyScript& keys) {
        keys.Tap(SDLK_RETURN);
        keys.Tap(SDLK_1);
        keys.PassLevel(1);
        keys.Tap(SDLK_ESCAPE);
        keys.QuitFromTitle();
    });
    EXPECT_EQ(stored, tst::ReadFile("files/highscore.bsc"));
}

TEST(GamePlay, EnterTogetherWithEscapeOrTheCloseRequestIsActedOnOnce) {
    tst::GameDir dir;
    tst::FrameGrabber grab({2, 4});
    tst::RunGameWith(
        [](tst::KeyScript& keys) {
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
            keys.frame = 5;
            keys.QuitFromTitle();
        },
        1, 200);
    // The title menu presents its next frame instead of acting again.
    EXPECT_TRUE(tst::FramesMatch(grab[2], TitleOnPlay(), Upright(), "title-after-enter-escape"));
    EXPECT_TRUE(tst::FramesMatch(grab[4], TitleOnPlay(), Upright(), "title-after-enter-close"));
}

// The pauses a player waits through, on the fake clock from the frame before them to the next frame:
// the credits five seconds, the level-passed message five seconds, and 800 ms from the quit entry to
// the end (each plus at most one frame's pacing).
TEST(GamePlay, CreditsWinAndQuitPauses) {
    tst::GameDir dir;
    std::map<int, uint32_t> at;
    int credits = 0, win = 0, quit = 0;
    tst::GameRun run = tst::RunGameWith([&](tst::KeyScript& keys) {
        keys.Tap(SDLK_DOWN);
        credits = keys.frame;
        keys.Tap(SDLK_RETURN);  // the credits show in the frame after this one
        keys.Tap(SDLK_UP);
        keys.Tap(SDLK_RETURN);
        keys.Tap(SDLK_1);
        win = keys.PassLevel(1);
        keys.Tap(SDLK_ESCAPE);
        keys.Tap(SDLK_UP);
        quit = keys.frame;
        keys.Tap(SDLK_RETURN);
        for (int frame : {credits + 1, credits + 2, win, win + 1, quit})
            tst::AtFrame(frame, [&at, frame] { at[frame] = tst::FakeNow(); });
    });
    const uint32_t end = tst::FakeNow();
    ASSERT_EQ(0, run.result);
    ASSERT_EQ(quit, run.frames) << "the quit entry presents no further frame";
    struct Pause {
        const char* what;
        uint32_t from, to, ms;
    };
    const Pause pauses[] = {
        {"credits", at[credits + 1], at[credits + 2], 5000},
        {"level passed", at[win], at[win + 1], 5000},
        {"quit", at[quit], end, 800},
    };
    for (const Pause& p : pauses) {
        EXPECT_GE(p.to - p.from, p.ms) << p.what;
        EXPECT_LE(p.to - p.from, p.ms + 17) << p.what;
    }
}

// Every aiming pass with an aim key held prints the value as it now stands, also when the step was
// refused: Up and Down for the angle, Left and Right for the force.
TEST(GamePlay, EveryAimStepPrintsItsLine) {
    tst::GameDir dir;
    tst::GameRun run = tst::RunGameWith([](tst::KeyScript& keys) {
        keys.Tap(SDLK_RETURN);
        keys.Tap(SDLK_1);
        keys.Hold(SDLK_UP, 2);
        keys.Hold(SDLK_DOWN, 3);
        keys.Hold(SDLK_LEFT, 2);
        keys.Hold(SDLK_RIGHT, 3);
        keys.Tap(SDLK_ESCAPE);
        keys.QuitFromTitle();
    });
    ASSERT_EQ(0, run.result);
    const std::string steps =
        "\nangulo_alfa = 0.30\nangulo_alfa = 0.60"
        "\nangulo_alfa = 0.30\nangulo_alfa = 0.00\nangulo_alfa = -0.30"
        "\nintensidade = 0.10\nintensidade = 0.20"
        "\nintensidade = 0.10\nintensidade = 0.00\nintensidade = 0.00";
    EXPECT_NE(std::string::npos, run.log.find(steps)) << run.log;
    EXPECT_EQ(5u, Count(run.log, "\nangulo_alfa = ")) << run.log;
    EXPECT_EQ(5u, Count(run.log, "\nintensidade = ")) << run.log;
}

// In English every level passes with the solver's holds on both renderers, and the log is the
// Portuguese run's, byte for byte.
TEST(GamePlay, EveryLevelPassesInEnglishOnBothRenderersWithThePortugueseLog) {
    for (int renderer : {1, 0}) {
        SCOPED_TRACE(renderer == 1 ? "OpenGL" : "software");
        std::string logs[2];
        const char* const languages[] = {"pt", "en"};
        for (int i = 0; i < 2; i++) {
            tst::GameDir dir;
            ASSERT_TRUE(tst::WriteFile("files/highscore.bsc", "0\n0\n0\n0\n"));
            tst::GameRun run = tst::RunGameWith([](tst::KeyScript& keys) { keys.PassEveryLevelAndQuit(); },
                                                renderer, 30000, languages[i]);
            EXPECT_EQ(0, run.result) << languages[i];
            EXPECT_EQ("1\n1\n1\n1\n", tst::ReadFile("files/highscore.bsc")) << languages[i];
            logs[i] = run.log;
        }
        EXPECT_EQ(4u, Count(logs[1], "\nRealizando lancamento..."));
        EXPECT_EQ(logs[0], logs[1]) << "the English run's log differs from the Portuguese run's";
    }
}
