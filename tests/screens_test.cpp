// The game's whole presented frames against frames composed from the asset files and each screen's
// placement rules: the title with each cursor position, the credits, the level selection for a table of
// best counts with the digit keys that start a level, each level's first aiming frame, a flight frame and
// the win frame.
#include <algorithm>
#include <cmath>
#include <string>

#include "c2d2.h"
#include "key_script.h"
#include "screen_compose.h"
#include "test_support.h"

namespace {

const scr::Assets& Assets() {
    static const scr::Assets assets = scr::LoadAssets(std::string(CORVANE_SOURCE_DIR) + "/files");
    return assets;
}

const std::vector<scr::Level>& Levels() {
    static std::string error;
    static const std::vector<scr::Level> levels =
        scr::LoadLevels(std::string(CORVANE_SOURCE_DIR) + "/tests/data/levels.txt", &error);
    EXPECT_EQ(4u, levels.size()) << error;
    return levels;
}

// Upright frames are drawn texel for texel; the renderers round the alpha blend of the pictures' soft
// edges differently from the composition (measured: by up to 1 on OpenGL, up to 3 in SDL's blitter).
tst::MatchRules Rules(int renderer) {
    tst::MatchRules rules;
    rules.tolerance = renderer == C2D2_RENDERER_OPENGL ? 1 : 3;
    return rules;
}

const scr::Image& Black() {
    static const scr::Image black = scr::MakeImage(800, 640, 0x000000FF);
    return black;
}

std::string Name(const std::string& what, int renderer) {
    return what + (renderer == C2D2_RENDERER_OPENGL ? "-gl" : "-sw");
}

class Screens : public ::testing::TestWithParam<int> {};

// The cursor moves down and wraps, moves up and wraps; the credits show over the title frame and the
// title comes back with the cursor on the credits entry.
TEST_P(Screens, TitleWithEachCursorPositionAndTheCredits) {
    const int renderer = GetParam();
    tst::GameDir dir;
    // Frames: 1 play, 2 credits, 3 quit, 4 play (wrapped), 5 quit (wrapped back), 6 credits, 7 the
    // credits picture, 8 the title again.
    tst::FrameGrabber grab({1, 2, 3, 4, 5, 6, 7, 8});
    tst::GameRun run = tst::RunGameWith(
        [](tst::KeyScript& keys) {
            for (int frame = 1; frame <= 3; frame++) tst::TapKey(frame, SDLK_DOWN);
            tst::TapKey(4, SDLK_UP);
            tst::TapKey(5, SDLK_UP);
            tst::TapKey(6, SDLK_RETURN);
            keys.frame = 9;
            keys.Tap(SDLK_DOWN);
            keys.Tap(SDLK_RETURN);
        },
        renderer, 100);
    ASSERT_EQ(0, run.result);
    const int cursor[] = {0, 1, 2, 0, 2, 1};
    for (int frame = 1; frame <= 6; frame++) {
        const scr::Image expected = scr::TitleScreen(Assets(), cursor[frame - 1], Black());
        EXPECT_TRUE(tst::FramesMatch(grab[frame], expected, Rules(renderer),
                                     Name("title-frame" + std::to_string(frame), renderer)));
    }
    const scr::Image credits = scr::CreditsScreen(Assets(), scr::TitleScreen(Assets(), 1, Black()));
    EXPECT_TRUE(tst::FramesMatch(grab[7], credits, Rules(renderer), Name("credits", renderer)));
    EXPECT_TRUE(tst::FramesMatch(grab[8], scr::TitleScreen(Assets(), 1, Black()), Rules(renderer),
                                 Name("title-after-credits", renderer)));
}

// A level's first aiming frame: aim 0, force 0, no shots. The software renderer draws no turned frame,
// so there the aiming pose is missing.
scr::Image LevelStart(int level, int renderer) {
    const scr::Hud start = {" 00.00", " 00.00", " 0"};
    return scr::AimingScreen(Assets(), Levels()[level - 1], 0, start, renderer == C2D2_RENDERER_OPENGL);
}

// The pixels that a turned frame covers, one pixel wider all round.
tst::Box QuadBox(const int xs[4], const int ys[4]) {
    tst::Box box = {xs[0], ys[0], xs[0], ys[0]};
    for (int i = 1; i < 4; i++) {
        box.x0 = std::min(box.x0, xs[i]), box.x1 = std::max(box.x1, xs[i]);
        box.y0 = std::min(box.y0, ys[i]), box.y1 = std::max(box.y1, ys[i]);
    }
    return {box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1};
}

// OpenGL samples a frame drawn onto turned corners bilinearly in its own precision: llvmpipe's pixels
// there lie within 2 of the composition's (measured on the aiming poses and the flying arrow).
tst::MatchRules QuadRules(int renderer, const std::vector<tst::Box>& quads) {
    tst::MatchRules rules = Rules(renderer);
    if (renderer == C2D2_RENDERER_OPENGL) {
        rules.turned = quads;
        rules.turnedTolerance = 2;
    }
    return rules;
}

tst::MatchRules LevelRules(int level, int renderer) {
    const scr::Level& l = Levels()[level - 1];
    int xs[4], ys[4];
    scr::BodyCorners(float(l.startX), float(l.startY), 96, 96, 0, xs, ys);
    return QuadRules(renderer, {QuadBox(xs, ys)});
}

// A file of best counts, the digit keys that start a level with it ('-' for a refused key), and so the
// level selection picture and texts the player sees.
struct Progress {
    int counts[4];
    const char* opens;  // for keys 1 to 4
};
const Progress PROGRESS[] = {
    {{0, 0, 0, 0}, "1---"}, {{1, 0, 0, 0}, "12--"}, {{3, 2, 0, 0}, "123-"},
    {{1, 1, 1, 0}, "1234"}, {{1, 1, 1, 1}, "1234"}, {{0, 0, 3, 150}, "1--4"},
};

// For each count file: the selection screen, then each digit key in turn. A key that opens its level
// shows that level's first aiming frame (aim 0, force 0, no shots) and Escape leaves it for the title;
// a refused key leaves the selection screen as it was and Escape leaves it for the title. Enter comes back.
TEST_P(Screens, LevelSelectionForATableOfCountFilesAndTheLevelsItsKeysStart) {
    const int renderer = GetParam();
    for (const Progress& p : PROGRESS) {
        std::string name = "select", file;
        for (int n : p.counts) name += "-" + std::to_string(n), file += std::to_string(n) + "\n";
        SCOPED_TRACE(name);
        tst::GameDir dir;
        ASSERT_TRUE(tst::WriteFile("files/highscore.bsc", file));
        // Enter in frame 1, so frame 2 is the selection; key n in frame 6n - 3, whose answer is frame
        // 6n - 2; Escape and Enter follow.
        tst::FrameGrabber grab({2, 4, 10, 16, 22});
        tst::GameRun run = tst::RunGameWith(
            [](tst::KeyScript& keys) {
                keys.Tap(SDLK_RETURN);
                for (int level = 1; level <= 4; level++) {
                    keys.Tap(SDLKey(SDLK_0 + level));
                    keys.Tap(SDLK_ESCAPE);
                    keys.Tap(SDLK_RETURN);
                }
                keys.Tap(SDLK_ESCAPE);
                keys.QuitFromTitle();
            },
            renderer, 200);
        ASSERT_EQ(0, run.result);
        EXPECT_EQ(run.lastPress, run.frames) << "a key did not reach the screen it was meant for";
        const scr::Image shown = scr::SelectScreen(Assets(), p.counts);
        EXPECT_TRUE(tst::FramesMatch(grab[2], shown, Rules(renderer), Name(name, renderer)));
        for (int level = 1; level <= 4; level++) {
            SCOPED_TRACE("key " + std::to_string(level));
            const std::string what = name + "-key" + std::to_string(level);
            const scr::Image& answer = grab[6 * level - 2];
            if (p.opens[level - 1] == '-')
                EXPECT_TRUE(
                    tst::FramesMatch(answer, shown, Rules(renderer), Name(what + "-refused", renderer)));
            else
                EXPECT_TRUE(tst::FramesMatch(answer, LevelStart(level, renderer), LevelRules(level, renderer),
                                             Name(what + "-level", renderer)));
        }
    }
}

// The aim and the arrow's path, stepped as the player's keys and the flight rules say: each step in
// double precision from the stored 32-bit value.
struct Path {
    float angle = 0, force = 0;
    float vx = 0, vy = 0, flightAngle = 0, x = 0, y = 0;

    void Aim(int upFrames, int leftFrames) {
        for (int i = 0; i < upFrames; i++) angle = float(double(angle) + 0.3);
        for (int i = 0; i < leftFrames; i++) force = float(double(force) + 0.1);
    }
    void Launch(const scr::Level& level) {
        double rad = double(angle) * (3.14159265 / 180);
        vx = float(std::cos(rad) * force);
        vy = float(std::sin(rad) * force);
        flightAngle = float(std::atan(double(vy) / vx) * 180 / 3.14159265);
        x = float(level.startX);
        y = float(level.startY);
    }
    // Flight frame n's move; no obstacle is in the way of the shots used here.
    void Move(int n) {
        float prevX = x, prevY = y;
        x = float(double(x) + vx);
        y = float(double(y) - vy + 0.1635 * n);
        flightAngle = float(std::atan((double(prevY) - y) / (double(x) - prevX)) / (3.14159265 / 180));
    }
};

// Flight frame `n` of a shot fired from level 1 after the given holds: the archer, the launch pose at the
// corners of the last aiming frame, the arrow after n - 1 moves, and the heads-up texts of the firing pass.
struct Flight {
    scr::Image frame;
    tst::MatchRules rules;
};
Flight ExpectedFlight(int upFrames, int leftFrames, int n) {
    const scr::Level& level = Levels()[0];
    Path path;
    path.Aim(upFrames, leftFrames);
    path.Launch(level);
    for (int i = 1; i < n; i++) path.Move(i);
    int launchXs[4], launchYs[4], arrowXs[4], arrowYs[4];
    scr::BodyCorners(float(level.startX), float(level.startY), 96, 96, path.angle, launchXs, launchYs);
    scr::BodyCorners(path.x, path.y, 96, 96, path.flightAngle, arrowXs, arrowYs);
    const scr::Hud hud = {scr::GaugeText(path.angle), scr::GaugeText(path.force), " 1"};
    return {scr::FlightScreen(Assets(), level, launchXs, launchYs, path.x, path.y, path.flightAngle, hud),
            QuadRules(C2D2_RENDERER_OPENGL, {QuadBox(launchXs, launchYs), QuadBox(arrowXs, arrowYs)})};
}

// A shot at about 30 degrees with force 10 in level 1: its third flight frame; and the solver's shot
// that passes level 1: the level-passed message over its last flight frame, shown for five seconds.
TEST(LevelScreens, AFlightFrameAndTheWinFrame) {
    tst::GameDir dir;
    const int flightKeys = 5, flightSpace = flightKeys + 100 + 1 + 100 + 1;
    const tst::LevelHolds& holds = tst::LEVEL_HOLDS[0];
    int winFrame = 0, winSpace = 0;
    tst::FrameGrabber grab({flightSpace + 3, flightSpace + holds.flightFrames + 400});
    size_t delaysAtWin = 0;
    tst::GameRun run = tst::RunGameWith([&](tst::KeyScript& keys) {
        keys.Tap(SDLK_RETURN);
        keys.Tap(SDLK_1);
        keys.Hold(SDLK_UP, 100);
        keys.Hold(SDLK_LEFT, 100);
        keys.Tap(SDLK_SPACE);
        keys.Wait(200);  // the shot falls short and leaves the screen
        keys.Tap(SDLK_ESCAPE);
        keys.Tap(SDLK_RETURN);
        keys.Tap(SDLK_1);
        winSpace = keys.frame + holds.upFrames + 1 + holds.leftFrames + 1;
        winFrame = keys.PassLevel(1);
        tst::AtFrame(winFrame, [&] {
            grab.frames[winFrame] = tst::ReadFrame();
            delaysAtWin = tst::FakeDelays().size();
        });
        keys.Tap(SDLK_ESCAPE);
        keys.QuitFromTitle();
    });
    ASSERT_EQ(0, run.result);
    ASSERT_EQ(winSpace + holds.flightFrames, winFrame);
    Flight flight = ExpectedFlight(100, 100, 3);
    EXPECT_TRUE(tst::FramesMatch(grab[flightSpace + 3], flight.frame, flight.rules, "flight-frame3-gl"));
    Flight win = ExpectedFlight(holds.upFrames, holds.leftFrames, holds.flightFrames);
    scr::DrawWinText(win.frame, Assets());
    EXPECT_TRUE(tst::FramesMatch(grab[winFrame], win.frame, win.rules, "win-gl"));
    // The win frame's own wait, then the pause.
    ASSERT_GT(run.delays.size(), delaysAtWin + 1);
    EXPECT_EQ(5000u, run.delays[delaysAtWin + 1]) << "the win message stays five seconds";
}

INSTANTIATE_TEST_SUITE_P(BothRenderers, Screens,
                         ::testing::Values(int(C2D2_RENDERER_OPENGL), int(C2D2_RENDERER_SOFTWARE)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == C2D2_RENDERER_OPENGL ? "OpenGL" : "Software";
                         });

}  // namespace
