// The game's whole presented frames against frames composed from the asset files and each screen's
// placement rules: the title with each cursor position, the credits, the level selection for a table of
// best counts with the digit keys that start a level, each level's first aiming frame, a flight frame and
// the win frame, in each language.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "c2d2.h"
#include "key_script.h"
#include "screen_compose.h"
#include "test_support.h"

namespace {

// The composed assets of a language, Portuguese unless named.
const scr::Assets& Assets(const std::string& language = "pt") {
    static std::map<std::string, scr::Assets> loaded;
    auto it = loaded.find(language);
    if (it == loaded.end())
        it = loaded.emplace(language, scr::LoadAssets(std::string(CORVANE_SOURCE_DIR) + "/files", language))
                 .first;
    return it->second;
}

const char* const LANGUAGES[] = {"pt", "en"};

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

std::string Name(const std::string& what, int renderer, const std::string& language = "pt") {
    return what + (renderer == C2D2_RENDERER_OPENGL ? "-gl" : "-sw") +
           (language == "pt" ? "" : "-" + language);
}

// A renderer and a language.
class Screens : public ::testing::TestWithParam<std::tuple<int, const char*>> {};

// The cursor moves down and wraps, moves up and wraps; the credits show over the title frame and the
// title comes back with the cursor on the credits entry.
TEST_P(Screens, TitleWithEachCursorPositionAndTheCredits) {
    const int renderer = std::get<0>(GetParam());
    const std::string language = std::get<1>(GetParam());
    const scr::Assets& assets = Assets(language);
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
        renderer, 100, language);
    ASSERT_EQ(0, run.result);
    const int cursor[] = {0, 1, 2, 0, 2, 1};
    for (int frame = 1; frame <= 6; frame++) {
        const scr::Image expected = scr::TitleScreen(assets, cursor[frame - 1], Black());
        EXPECT_TRUE(tst::FramesMatch(grab[frame], expected, Rules(renderer),
                                     Name("title-frame" + std::to_string(frame), renderer, language)));
    }
    const scr::Image credits = scr::CreditsScreen(assets, scr::TitleScreen(assets, 1, Black()));
    EXPECT_TRUE(tst::FramesMatch(grab[7], credits, Rules(renderer), Name("credits", renderer, language)));
    EXPECT_TRUE(tst::FramesMatch(grab[8], scr::TitleScreen(assets, 1, Black()), Rules(renderer),
                                 Name("title-after-credits", renderer, language)));
}

// A level's first aiming frame: aim 0, force 0, no shots. The software renderer draws no turned frame,
// so there the aiming pose is missing.
scr::Image LevelStart(int level, int renderer, const std::string& language) {
    const scr::Hud start = {" 00.00", " 00.00", " 0"};
    return scr::AimingScreen(Assets(language), Levels()[level - 1], 0, start,
                             renderer == C2D2_RENDERER_OPENGL);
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

tst::MatchRules LevelRules(int level, int renderer, float angle = 0) {
    const scr::Level& l = Levels()[level - 1];
    int xs[4], ys[4];
    scr::BodyCorners(float(l.startX), float(l.startY), 96, 96, angle, xs, ys);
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
    const int renderer = std::get<0>(GetParam());
    const std::string language = std::get<1>(GetParam());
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
                for (int level = 1; level <= LEVEL_COUNT; level++) {
                    keys.Tap(SDLKey(SDLK_0 + level));
                    keys.Tap(SDLK_ESCAPE);
                    keys.Tap(SDLK_RETURN);
                }
                keys.Tap(SDLK_ESCAPE);
                keys.QuitFromTitle();
            },
            renderer, 200, language);
        ASSERT_EQ(0, run.result);
        EXPECT_EQ(run.lastPress, run.frames) << "a key did not reach the screen it was meant for";
        const scr::Image shown = scr::SelectScreen(Assets(language), p.counts);
        EXPECT_TRUE(tst::FramesMatch(grab[2], shown, Rules(renderer), Name(name, renderer, language)));
        for (int level = 1; level <= LEVEL_COUNT; level++) {
            SCOPED_TRACE("key " + std::to_string(level));
            const std::string what = name + "-key" + std::to_string(level);
            const scr::Image& answer = grab[6 * level - 2];
            if (p.opens[level - 1] == '-')
                EXPECT_TRUE(tst::FramesMatch(answer, shown, Rules(renderer),
                                             Name(what + "-refused", renderer, language)));
            else
                EXPECT_TRUE(tst::FramesMatch(answer, LevelStart(level, renderer, language),
                                             LevelRules(level, renderer),
                                             Name(what + "-level", renderer, language)));
        }
    }
}

// Whether two frames, upright at the given positions, share a solid pixel.
bool FramesOverlap(const scr::Sheet& a, int frameA, int ax, int ay, const scr::Sheet& b, int frameB, int bx,
                   int by) {
    auto solid = [](const scr::Sheet& sheet, int frame, int x, int y) {
        int across = sheet.image.width / sheet.frameWidth;
        int fx = frame % across * sheet.frameWidth, fy = frame / across * sheet.frameHeight;
        return x >= 0 && y >= 0 && x < sheet.frameWidth && y < sheet.frameHeight &&
               sheet.image.At(fx + x, fy + y)[3] != 0;
    };
    for (int y = std::max(ay, by); y < std::min(ay + a.frameHeight, by + b.frameHeight); y++)
        for (int x = std::max(ax, bx); x < std::min(ax + a.frameWidth, bx + b.frameWidth); x++)
            if (solid(a, frameA, x - ax, y - ay) && solid(b, frameB, x - bx, y - by)) return true;
    return false;
}

// The aim and the arrow's path, stepped as the player's keys and the flight rules say: each step in
// double precision from the stored 32-bit value; an arrow that touches a tile stops, points down and
// drops.
struct Path {
    float angle = 0, force = 0;
    float vx = 0, vy = 0, flightAngle = 0, x = 0, y = 0;
    bool hit = false;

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
    // Flight frame n's move and its test against the tiles (each stands as its sheet's frame 0).
    void Move(int n, const scr::Level& level) {
        float prevX = x, prevY = y;
        x = float(double(x) + vx);
        y = float(double(y) - vy + 0.1635 * n);
        for (const scr::Tile& t : level.tiles) {
            const scr::Assets& a = Assets();
            const scr::Sheet& sheet = t.kind == 'P' ? a.platforms : t.kind == 'B' ? a.block : a.stone;
            if (FramesOverlap(a.archer, 3, int(x), int(y), sheet, 0, t.x, t.y)) {
                hit = true;
                vx = vy = 0;
                flightAngle = -90;
                return;
            }
        }
        if (!hit)
            flightAngle = float(std::atan((double(prevY) - y) / (double(x) - prevX)) / (3.14159265 / 180));
    }
};

// A shot fired from level 1 after the given holds of Up and Left, stepped to flight frame n.
struct ShotPath {
    Path path;
    int launchXs[4], launchYs[4];

    ShotPath(int upFrames, int leftFrames) {
        const scr::Level& level = Levels()[0];
        path.Aim(upFrames, leftFrames);
        path.Launch(level);
        scr::BodyCorners(float(level.startX), float(level.startY), 96, 96, path.angle, launchXs, launchYs);
    }
    // Moves on until the arrow stands where flight frame n draws it (after n - 1 moves).
    void To(int n) {
        for (int i = flightFrame; i < n; i++) path.Move(i, Levels()[0]);
        flightFrame = n;
    }
    // The last flight frame: the arrow leaves the screen (beyond x 800 or y 640) in its move.
    int LastFrame() const {
        ShotPath on = *this;
        while (!(on.path.x > 800 || on.path.y > 640)) on.To(on.flightFrame + 1);
        return on.flightFrame - 1;
    }
    scr::Hud HudTexts() const { return {scr::GaugeText(path.angle), scr::GaugeText(path.force), " 1"}; }
    // Flight frame n: the archer, the launch pose at the corners of the last aiming frame, the arrow,
    // and the heads-up texts of the firing pass, in a language.
    scr::Image Frame(tst::MatchRules& rules, const std::string& language = "pt") const {
        int xs[4], ys[4];
        scr::BodyCorners(path.x, path.y, 96, 96, path.flightAngle, xs, ys);
        rules = QuadRules(C2D2_RENDERER_OPENGL, {QuadBox(launchXs, launchYs), QuadBox(xs, ys)});
        return scr::FlightScreen(Assets(language), Levels()[0], launchXs, launchYs, path.x, path.y,
                                 path.flightAngle, HudTexts());
    }
    int flightFrame = 1;
};

// Shots from level 1 that miss: their third flight frame, their last flight frame and the aiming frame
// that follows it, with the arrow back at the archer. One leaves the screen at the bottom, one at the
// right.
TEST(LevelScreens, FlightFramesAndWhereAShotLeavesTheScreen) {
    struct Case {
        const char* name;
        int up, left;
        bool right;  // leaves beyond x 800, not y 640
        const char* language;
    };
    const Case cases[] = {{"bottom", 100, 100, false, "pt"},
                          {"right", 0, 200, true, "pt"},
                          {"bottom-en", 100, 100, false, "en"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tst::GameDir dir;
        ShotPath shot(c.up, c.left);
        const int space = 5 + c.up + 1 + c.left + 1;
        const int lastFrame = shot.LastFrame();
        ShotPath last = shot;
        last.To(lastFrame + 1);
        ASSERT_EQ(c.right, last.path.x > 800) << "x " << last.path.x << ", y " << last.path.y;
        last = shot;
        last.To(lastFrame);
        ASSERT_LT(lastFrame, 150);
        tst::FrameGrabber grab({space + 3, space + lastFrame, space + lastFrame + 1});
        tst::GameRun run = tst::RunGameWith(
            [&](tst::KeyScript& keys) {
                keys.Tap(SDLK_RETURN);
                keys.Tap(SDLK_1);
                if (c.up) keys.Hold(SDLK_UP, c.up);
                if (!c.up) keys.Wait(c.up + 1);
                keys.Hold(SDLK_LEFT, c.left);
                keys.Tap(SDLK_SPACE);
                keys.Wait(150);
                keys.Tap(SDLK_ESCAPE);
                keys.QuitFromTitle();
            },
            C2D2_RENDERER_OPENGL, 30000, c.language);
        ASSERT_EQ(0, run.result);
        ASSERT_EQ(run.lastPress, run.frames);
        tst::MatchRules rules;
        shot.To(3);
        scr::Image third = shot.Frame(rules, c.language);
        EXPECT_TRUE(tst::FramesMatch(grab[space + 3], third, rules, std::string("flight-") + c.name + "-3"));
        scr::Image lastFlight = last.Frame(rules, c.language);
        EXPECT_TRUE(tst::FramesMatch(grab[space + lastFrame], lastFlight, rules,
                                     std::string("flight-") + c.name + "-last"));
        const scr::Image aiming =
            scr::AimingScreen(Assets(c.language), Levels()[0], shot.path.angle, shot.HudTexts());
        EXPECT_TRUE(tst::FramesMatch(grab[space + lastFrame + 1], aiming,
                                     LevelRules(1, C2D2_RENDERER_OPENGL, shot.path.angle),
                                     std::string("flight-") + c.name + "-after"));
    }
}

// The solver's shot that passes level 1: the level-passed message over its last flight frame, shown
// for five seconds, in each language.
TEST(LevelScreens, TheWinFrame) {
    for (const char* language : LANGUAGES) {
        SCOPED_TRACE(language);
        tst::GameDir dir;
        const tst::LevelHolds& holds = tst::LEVEL_HOLDS[0];
        int winFrame = 0;
        tst::Image shown;
        tst::GameRun run = tst::RunGameWith(
            [&](tst::KeyScript& keys) {
                keys.Tap(SDLK_RETURN);
                keys.Tap(SDLK_1);
                winFrame = keys.PassLevel(1);
                tst::AtFrame(winFrame, [&] { shown = tst::ReadFrame(); });
                keys.Tap(SDLK_ESCAPE);
                keys.QuitFromTitle();
            },
            C2D2_RENDERER_OPENGL, 30000, language);
        ASSERT_EQ(0, run.result);
        ShotPath shot(holds.upFrames, holds.leftFrames);
        shot.To(holds.flightFrames);
        tst::MatchRules rules;
        scr::Image win = shot.Frame(rules, language);
        scr::DrawWinText(win, Assets(language));
        EXPECT_TRUE(tst::FramesMatch(shown, win, rules, std::string("win-") + language));
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothRenderersEachLanguage, Screens,
    ::testing::Combine(::testing::Values(int(C2D2_RENDERER_OPENGL), int(C2D2_RENDERER_SOFTWARE)),
                       ::testing::ValuesIn(LANGUAGES)),
    [](const ::testing::TestParamInfo<std::tuple<int, const char*>>& info) {
        return std::string(std::get<0>(info.param) == C2D2_RENDERER_OPENGL ? "OpenGL" : "Software") + "_" +
               std::get<1>(info.param);
    });

}  // namespace
