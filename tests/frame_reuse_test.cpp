// Frame reuse on both backends: every presented frame must be the same, byte for byte, as when every draw
// is issued in turn, and a steady screen must cost a small part of its drawing.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "c2d2.h"
#include "core/c2d2_state.h"
#include "key_script.h"
#include "test_support.h"

namespace {

const char* Name(int renderer) {
    return renderer == C2D2_RENDERER_OPENGL ? "OpenGL" : "software";
}

// Turns frame reuse on or off for the next start of the layer, through its switch.
void SetReuse(bool on) {
    setenv("C2D2_FRAME_REUSE", on ? "1" : "0", 1);
}

// --- What reaches the backend -----------------------------------------------------------------------

// The backend's draw slots wrapped to add up the screen pixels of the boxes of the draws that reach them:
// the drawing a frame pays for, whatever frame reuse made of it.
C2D2_DisplayTable realSlots;
uint64_t drawnPixels = 0;

// The pixels of a box within the screen and the clip in force.
uint64_t BoxPixels(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    int64_t clip[4] = {0, 0, c2d2.screen->w, c2d2.screen->h};
    if ((c2d2.screen->flags & SDL_OPENGL) == 0) {
        const SDL_Rect& r = c2d2.screen->clip_rect;
        clip[0] = r.x, clip[1] = r.y, clip[2] = r.x + r.w, clip[3] = r.y + r.h;
    } else if (c2d2.gl.clipOn) {
        clip[0] = c2d2.gl.clipX, clip[1] = c2d2.gl.clipY;
        clip[2] = int64_t(c2d2.gl.clipX) + c2d2.gl.clipWidth,
        clip[3] = int64_t(c2d2.gl.clipY) + c2d2.gl.clipHeight;
    }
    left = std::max<int64_t>(left, std::max<int64_t>(clip[0], 0));
    top = std::max<int64_t>(top, std::max<int64_t>(clip[1], 0));
    right = std::min<int64_t>(right, std::min<int64_t>(clip[2], c2d2.screen->w));
    bottom = std::min<int64_t>(bottom, std::min<int64_t>(clip[3], c2d2.screen->h));
    return right > left && bottom > top ? uint64_t((right - left) * (bottom - top)) : 0;
}

void CountedClear() {
    drawnPixels += BoxPixels(0, 0, c2d2.screen->w, c2d2.screen->h);
    realSlots.clearScreen();
}

bool CountedSprite(unsigned id, unsigned frame, int x, int y) {
    const C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
    drawnPixels += BoxPixels(x, y, int64_t(x) + slot.frameWidth, int64_t(y) + slot.frameHeight);
    return realSlots.drawSprite(id, frame, x, y);
}

bool CountedEffect(unsigned id, unsigned frame, const int xs[4], const int ys[4], uint8_t r, uint8_t g,
                   uint8_t b, uint8_t a) {
    drawnPixels += BoxPixels(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                             *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4));
    return realSlots.drawSpriteEffect(id, frame, xs, ys, r, g, b, a);
}

void CountBackendDraws() {
    realSlots = c2d2.display;
    c2d2.display.clearScreen = CountedClear;
    c2d2.display.drawSprite = CountedSprite;
    c2d2.display.drawSpriteEffect = CountedEffect;
}

// --- The whole game -------------------------------------------------------------------------------

// A 64-bit hash of the pixels.
uint64_t Fingerprint(const tst::Image& image) {
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t byte : image.rgba) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

struct Presented {
    std::vector<uint64_t> fingerprints;
    uint64_t pixels = 0;
};

// The whole game through every level with the holds that pass them, then the quit. The game starts the
// layer on OpenGL itself; on the software backend the layer is started first and the screens run on it.
Presented PlayEveryLevel(bool reuse, int renderer) {
    tst::ResetScript();
    SetReuse(reuse);
    tst::GameDir dir;
    EXPECT_TRUE(tst::WriteFile("files/highscore.bsc", "2\n2\n2\n0\n"));
    Presented run;
    drawnPixels = 0;
    tst::EveryFrame([&run](int frame) {
        if (frame == 1) CountBackendDraws();
        run.fingerprints.push_back(Fingerprint(tst::ReadFrame()));
    });
    EXPECT_EQ(
        0,
        tst::RunGameWith([](tst::KeyScript& keys) { keys.PassEveryLevelAndQuit(); }, renderer, 20000).result);
    unsetenv("C2D2_FRAME_REUSE");
    run.pixels = drawnPixels;
    EXPECT_EQ("1\n1\n1\n1\n", tst::ReadFile("files/highscore.bsc")) << "every level was passed";
    return run;
}

class FrameReuse : public ::testing::TestWithParam<int> {};

TEST_P(FrameReuse, EveryFrameOfTheWholeGameIsTheFrameOfEveryDrawInTurn) {
    Presented plain = PlayEveryLevel(false, GetParam());
    Presented reused = PlayEveryLevel(true, GetParam());
    ASSERT_EQ(plain.fingerprints.size(), reused.fingerprints.size()) << "both runs present as many frames";
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < plain.fingerprints.size(); i++) {
        if (plain.fingerprints[i] == reused.fingerprints[i]) continue;
        if (differing++ == 0) first = i + 1;
    }
    EXPECT_EQ(0u, differing) << "frames that differ from drawing every draw; the first is frame " << first;
    // On OpenGL the part of every screen's frames that repeats the last frame's comes from the picture:
    // the full-screen backgrounds and the scenery are not drawn again, only what follows a change.
    if (GetParam() == C2D2_RENDERER_OPENGL) {
        EXPECT_LT(reused.pixels * 5, plain.pixels)
            << "pixels drawn with reuse " << reused.pixels << ", without " << plain.pixels;
    }
}

// --- Scenes ---------------------------------------------------------------------------------------

const int W = 160, H = 120;

// The scenes' images: an opaque background that covers the screen, a half-transparent one of the same
// size, a half-transparent disc, a two-by-two sheet whose frames differ sharply at their shared edges, an
// opaque block and a tiny dot.
enum { BACKGROUND, VEIL, DISC, SHEET, BLOCK, DOT, IMAGES };
const char* const FILES[IMAGES] = {"background.png", "veil.png",  "disc.png",
                                   "sheet.png",      "block.png", "dot.png"};
const int FRAME_SIZES[IMAGES] = {0, 0, 0, 16, 0, 0};

void WriteSceneImages(const tst::TempDir& dir) {
    tst::Image background = tst::MakeImage(W, H), veil = tst::MakeImage(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            tst::SetPixel(background, x, y, uint32_t(x) << 24 | uint32_t(2 * y) << 16 | 0x40ff);
            tst::SetPixel(veil, x, y, 0x20a0f000u | uint32_t((x + y) % 200));
        }
    tst::Image disc = tst::MakeImage(32, 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < 200)
                tst::SetPixel(disc, x, y, 0xf0d02080u + uint32_t(x));
    const uint32_t sheetColors[4] = {0x102040ffu, 0xffff00ffu, 0xff00ff80u, 0x00ffffc0u};
    tst::Image sheet = tst::MakeImage(32, 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) tst::SetPixel(sheet, x, y, sheetColors[(y / 16) * 2 + x / 16]);
    tst::Image dot = tst::MakeImage(2, 2, 0xffffffffu);
    const tst::Image images[IMAGES] = {background, veil, disc, sheet, tst::MakeImage(12, 12, 0x2060a0ffu),
                                       dot};
    for (int i = 0; i < IMAGES; i++) ASSERT_TRUE(tst::WritePng(images[i], dir.Path() + "/" + FILES[i]));
}

// One call of a frame.
struct Op {
    enum Kind { CLEAR, SPRITE, EFFECT, CLIP, UNCLIP, COLOR, RELOAD } kind;
    int image = 0, frame = 0;
    int xs[4] = {}, ys[4] = {};  // a sprite's position is xs[0], ys[0]; a clip's rectangle is x, y, w, h
    uint8_t r = 255, g = 255, b = 255, a = 255;
};
using Frame = std::vector<Op>;

Op Clear() {
    return {Op::CLEAR};
}

Op Sprite(int image, int frame, int x, int y) {
    Op op{Op::SPRITE};
    op.image = image;
    op.frame = frame;
    op.xs[0] = x;
    op.ys[0] = y;
    return op;
}

// A frame of an image turned by `degrees` about (cx, cy), `size` pixels square.
Op Turned(int image, int frame, double cx, double cy, int size, double degrees, uint8_t alpha = 255) {
    Op op{Op::EFFECT};
    op.image = image;
    op.frame = frame;
    op.a = alpha;
    const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180), h = size / 2.0;
    const double cornerX[4] = {-h, h, h, -h}, cornerY[4] = {-h, -h, h, h};
    for (int i = 0; i < 4; i++) {
        op.xs[i] = int(std::lround(cx + cornerX[i] * c - cornerY[i] * s));
        op.ys[i] = int(std::lround(cy + cornerX[i] * s + cornerY[i] * c));
    }
    return op;
}

Op Reload(int image) {
    Op op{Op::RELOAD};
    op.image = image;
    return op;
}

struct Player {
    const tst::TempDir& dir;
    unsigned ids[IMAGES] = {};

    void Load(int image) {
        ids[image] = C2D2_CarregaSPriteset((dir.Path() + "/" + FILES[image]).c_str(), FRAME_SIZES[image],
                                           FRAME_SIZES[image]);
    }

    void Play(const Op& op) {
        switch (op.kind) {
            case Op::CLEAR:
                C2D2_ClearScreen();
                break;
            case Op::SPRITE:
                C2D2_DrawSprite(ids[op.image], unsigned(op.frame), op.xs[0], op.ys[0]);
                break;
            case Op::EFFECT:
                C2D2_DrawSpriteEffect(ids[op.image], unsigned(op.frame), op.xs, op.ys, op.r, op.g, op.b,
                                      op.a);
                break;
            case Op::CLIP:
                C2D2_SetClip(op.xs[0], op.ys[0], op.xs[1], op.ys[1]);
                break;
            case Op::UNCLIP:
                C2D2_ResetClip();
                break;
            case Op::COLOR:
                C2D2_SetClearColor(op.r, op.g, op.b);
                break;
            case Op::RELOAD:
                C2D2_FreeSpriteset(ids[op.image]);
                Load(op.image);
                break;
        }
    }
};

struct SceneRun {
    std::vector<tst::Image> frames;
    std::vector<uint64_t> pixels;  // drawn by the backend in each frame
};

// Plays the frames on a fresh layer and reads back each one before it is presented.
SceneRun PlayFrames(int renderer, bool reuse, const tst::TempDir& dir, const std::vector<Frame>& frames) {
    tst::ResetScript();
    SetReuse(reuse);
    SceneRun run;
    tst::EveryFrame([&run](int) {
        run.frames.push_back(tst::ReadFrame());
        run.pixels.push_back(drawnPixels);
        drawnPixels = 0;
    });
    tst::UseFakeClock(true);
    tst::InstallScript();
    const bool started = C2D2_Init(W, H, C2D2_SCREEN_WINDOW, renderer, "reuse");
    EXPECT_TRUE(started) << "the layer starts on " << Name(renderer);
    unsetenv("C2D2_FRAME_REUSE");
    if (!started) return run;
    CountBackendDraws();
    drawnPixels = 0;
    // The software backend keeps its clear color across a shutdown, and its screen starts with whatever
    // the video driver left there (the OpenGL start-up clears it): every run starts from black.
    C2D2_SetClearColor(0, 0, 0);
    if (renderer != C2D2_RENDERER_OPENGL) C2D2_ClearScreen();
    Player player{dir};
    for (int i = 0; i < IMAGES; i++) player.Load(i);
    for (const Frame& frame : frames) {
        for (const Op& op : frame) player.Play(op);
        C2D2_Sync(60);
    }
    C2D2_Shutdown();
    return run;
}

// Plays the frames without and with frame reuse and expects every frame to be the same; on the first that
// differs both images are saved. Returns the run with reuse.
SceneRun ExpectReusedAsPlain(int renderer, const std::vector<Frame>& frames, const std::string& scene,
                             const std::string& note = "") {
    tst::TempDir dir;
    WriteSceneImages(dir);
    SceneRun plain = PlayFrames(renderer, false, dir, frames);
    SceneRun reused = PlayFrames(renderer, true, dir, frames);
    EXPECT_EQ(frames.size(), plain.frames.size());
    EXPECT_EQ(frames.size(), reused.frames.size());
    for (size_t i = 0; i < plain.frames.size() && i < reused.frames.size(); i++) {
        const std::string name = scene + "-" + Name(renderer) + "-frame-" + std::to_string(i + 1);
        const ::testing::AssertionResult same = tst::ImagesMatch(reused.frames[i], plain.frames[i], 0, name);
        if (!same) {
            ADD_FAILURE() << scene << note << ": frame " << i + 1
                          << " differs from drawing every draw in turn: " << same.message();
            break;
        }
    }
    return reused;
}

// The faults that frame reuse once had, each as a scene of its own.
std::vector<Frame> SheetBleedScene() {
    // Frame 0 of the sheet drawn turned: linear filtering blends in its neighbours' texels, so it paints a
    // little outside the frame's own box. It comes and goes over a steady background.
    std::vector<Frame> frames;
    for (int f = 0; f < 16; f++) {
        Frame frame = {Clear(), Sprite(BACKGROUND, 0, 0, 0), Sprite(BLOCK, 0, 100, 60)};
        if (f % 6 < 3) frame.push_back(Turned(SHEET, 0, 60 + f, 50, 16, 17 * f));
        frame.push_back(Turned(SHEET, 3, 120, 30, 24, 33, 200));
        frames.push_back(frame);
    }
    return frames;
}

std::vector<Frame> FreeInMidFrameScene() {
    // The disc drawn and then freed (and loaded again) in the same frame, in every frame.
    std::vector<Frame> frames;
    for (int f = 0; f < 10; f++)
        frames.push_back({Clear(), Sprite(BACKGROUND, 0, 0, 0), Sprite(DISC, 0, 40, 40), Reload(DISC),
                          Sprite(BLOCK, 0, 10 + (f / 4) * 3, 10)});
    return frames;
}

std::vector<Frame> TurnedQuadsScene() {
    // Thirty turned quads, steady but for one that moves each frame, a different one every time.
    std::vector<Frame> frames;
    for (int f = 0; f < 12; f++) {
        Frame frame = {Clear(), Sprite(BACKGROUND, 0, 0, 0)};
        for (int q = 0; q < 30; q++)
            frame.push_back(Turned(q % 2 ? DISC : SHEET, q % 4, 10 + (q % 6) * 27 + (q == f * 7 % 30 ? f : 0),
                                   12 + (q / 6) * 22, 20 + q % 5, 11.0 * q + 3, uint8_t(120 + q * 4)));
        frames.push_back(frame);
    }
    return frames;
}

std::vector<Frame> NoClearScene() {
    // Frames that do not clear: an opaque background over the last frame with a cursor moving between
    // three places; now and then three frames open with the half-transparent veil instead, through which
    // the last frame shows, so each of them is darker than the one before.
    std::vector<Frame> frames;
    for (int f = 0; f < 24; f++) {
        if (f % 8 >= 5)
            frames.push_back({Sprite(VEIL, 0, 0, 0), Sprite(DOT, 0, 3, 3)});
        else
            frames.push_back({Sprite(BACKGROUND, 0, 0, 0), Sprite(DISC, 0, 60, 10 + 30 * (f / 2 % 3))});
    }
    return frames;
}

std::vector<Frame> ClipAndColorScene() {
    // A clip in the middle of a frame that moves while the draw it cuts stays, a new clear color, and a
    // frame that draws only part of the last.
    std::vector<Frame> frames;
    for (int f = 0; f < 18; f++) {
        Frame frame;
        // Frames 11 to 13 are clipped from their start, to a rectangle that moves.
        Op clip{Op::CLIP};
        clip.xs[0] = 30 + 4 * f;
        clip.ys[0] = 30;
        clip.xs[1] = 20;
        clip.ys[1] = 40;
        if (f >= 11 && f < 14) frame.push_back(clip);
        if (f == 5) frame.push_back(Op{Op::COLOR, 0, 0, {}, {}, 40, 80, 120});
        frame.push_back(Clear());
        frame.push_back(Sprite(BACKGROUND, 0, 0, 0));
        frame.push_back(Sprite(DISC, 0, 20, 20));
        if (f >= 8 && f < 11) {
            frame.push_back(clip);
            frame.push_back(Sprite(VEIL, 0, 0, 0));
            frame.push_back(Op{Op::UNCLIP});
        }
        if (f != 16) frame.push_back(Sprite(BLOCK, 0, 90, 70));
        if (f >= 11 && f < 14) frame.push_back(Op{Op::UNCLIP});
        frames.push_back(frame);
    }
    return frames;
}

std::vector<Frame> ColorAfterTheDrawsScene() {
    // A new clear color set after a frame's draws, for the frames after it, in frames 3 to 5: the clear
    // held back must be drawn in the color it was issued with (frame 3's is a picture of frame 2's, but
    // the next two frames' clears are new and drawn at the frame's end).
    std::vector<Frame> frames;
    for (int f = 0; f < 9; f++) {
        Frame frame = {Clear(), Sprite(DISC, 0, 20, 20)};
        if (f >= 2 && f < 5) frame.push_back(Op{Op::COLOR, 0, 0, {}, {}, uint8_t(40 + 20 * f), 80, 120});
        frames.push_back(frame);
    }
    return frames;
}

std::vector<Frame> NearTheIntLimitsScene() {
    // Steady frames placed near the end of the int range, whose far corners wrap around in 32 bits, after
    // a draw that moves: they must stay drawn after it, however far off the screen their corners seem.
    std::vector<Frame> frames;
    for (int f = 0; f < 8; f++)
        frames.push_back({Clear(), Sprite(BACKGROUND, 0, 0, 0), Sprite(DOT, 0, 10 + f, 35 + f),
                          Sprite(DISC, 0, INT_MAX - 3, 30), Sprite(DISC, 0, 30, INT_MAX - 3),
                          Sprite(DISC, 0, INT_MIN, 50), Sprite(BLOCK, 0, 90, 70)});
    return frames;
}

std::vector<Frame> BeyondTheDrawCapScene() {
    // More draws in a frame than frame reuse records, the last few changing.
    std::vector<Frame> frames;
    for (int f = 0; f < 5; f++) {
        Frame frame = {Clear(), Sprite(BACKGROUND, 0, 0, 0)};
        for (int i = 0; i < 1100; i++)
            frame.push_back(Sprite(DOT, 0, (i * 7) % W, (i / 23 * 5 + (i > 1090 ? f : 0)) % H));
        frames.push_back(frame);
    }
    return frames;
}

TEST_P(FrameReuse, ScenesOfTheFaultsOnceFoundAreTheFramesOfEveryDrawInTurn) {
    const struct {
        const char* name;
        std::vector<Frame> (*scene)();
    } scenes[] = {{"sheet-bleed", SheetBleedScene},
                  {"free-in-mid-frame", FreeInMidFrameScene},
                  {"turned-quads", TurnedQuadsScene},
                  {"no-clear", NoClearScene},
                  {"clip-and-color", ClipAndColorScene},
                  {"color-after-the-draws", ColorAfterTheDrawsScene},
                  {"near-the-int-limits", NearTheIntLimitsScene},
                  {"beyond-the-draw-cap", BeyondTheDrawCapScene}};
    for (const auto& s : scenes) ExpectReusedAsPlain(GetParam(), s.scene(), s.name);
}

// A random scene: a first frame of random draws, then frames that each repeat the last with a few changes.
std::vector<Frame> RandomScene(std::mt19937& random, int frameCount) {
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    auto randomDraw = [&]() {
        const int image = 2 + pick(IMAGES - 2);
        if (pick(2) == 0)
            return Sprite(image, image == SHEET ? pick(4) : 0, pick(W + 20) - 20, pick(H + 20) - 20);
        Op op = Turned(image, image == SHEET ? pick(4) : 0, pick(W), pick(H), 8 + pick(40), pick(360),
                       uint8_t(pick(256)));
        op.r = uint8_t(pick(256));
        return op;
    };
    Frame frame;
    const int opening = pick(4);
    if (opening < 2) frame.push_back(Clear());
    if (opening == 1 || opening == 2) frame.push_back(Sprite(pick(4) ? BACKGROUND : VEIL, 0, -pick(2), 0));
    for (int n = 2 + pick(10); n > 0; n--) frame.push_back(randomDraw());
    std::vector<Frame> frames;
    for (int f = 0; f < frameCount; f++) {
        frames.push_back(frame);
        for (int changes = pick(4) == 0 ? 0 : 1 + pick(2); changes > 0; changes--) {
            const size_t at = size_t(pick(int(frame.size()) + 1));
            switch (pick(8)) {
                case 0:  // a draw more
                    frame.insert(frame.begin() + long(at), randomDraw());
                    break;
                case 1:  // a draw less
                    if (at < frame.size()) frame.erase(frame.begin() + long(at));
                    break;
                case 2: {  // a clipped draw
                    Op clip{Op::CLIP};
                    clip.xs[0] = pick(W);
                    clip.ys[0] = pick(H);
                    clip.xs[1] = pick(W);
                    clip.ys[1] = pick(H);
                    frame.insert(frame.begin() + long(at), {clip, randomDraw(), Op{Op::UNCLIP}});
                    break;
                }
                case 3: {  // a new clear color
                    Op color{Op::COLOR};
                    color.r = uint8_t(pick(256));
                    color.g = uint8_t(pick(256));
                    frame.insert(frame.begin() + long(at), color);
                    break;
                }
                case 4:  // an image freed and loaded again, maybe after it was drawn
                    frame.insert(frame.begin() + long(at), Reload(2 + pick(IMAGES - 2)));
                    break;
                default:  // a draw moved by a pixel or two
                    if (at < frame.size() && (frame[at].kind == Op::SPRITE || frame[at].kind == Op::EFFECT))
                        for (int i = 0; i < 4; i++) frame[at].xs[i] += 1 + pick(2);
                    break;
            }
        }
        // Changes of this frame that are not meant to last.
        if (pick(3) == 0) frames.back().push_back(randomDraw());
    }
    return frames;
}

// Random scenes played without and with reuse must present the same frames. Each run plays the same
// fixed seeds, printed, so that a failure repeats; CORVANE_REUSE_SEED plays another one instead.
TEST_P(FrameReuse, RandomScenesAreTheFramesOfEveryDrawInTurn) {
    std::vector<unsigned> seeds = {20270101u, 7u, 3141592653u};
    if (const char* given = std::getenv("CORVANE_REUSE_SEED"))
        seeds = {unsigned(std::strtoul(given, nullptr, 10))};
    for (unsigned seed : seeds) {
        std::printf("random scenes on %s: seed %u\n", Name(GetParam()), seed);
        std::mt19937 random(seed);
        std::vector<Frame> frames;
        for (int scene = 0; scene < 40; scene++) {
            std::vector<Frame> more = RandomScene(random, 10);
            frames.insert(frames.end(), more.begin(), more.end());
        }
        ExpectReusedAsPlain(GetParam(), frames, "random",
                            " (seed " + std::to_string(seed) + ", CORVANE_REUSE_SEED replays it)");
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, FrameReuse,
                         ::testing::Values(C2D2_RENDERER_OPENGL, C2D2_RENDERER_SOFTWARE),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(Name(info.param));
                         });

// Where the picture cannot be made (a context without framebuffer objects: Mesa told to offer OpenGL 2.1
// without them, which it reads when the process makes its first context, as it does in a test of its own),
// reuse turns itself off and says so once in the log, and the frames are those of every draw in turn.
TEST(FrameReuseLog, APictureThatCannotBeMadeTurnsReuseOffWithOneLine) {
    const std::vector<Frame> steady(8, {Clear(), Sprite(BACKGROUND, 0, 0, 0), Sprite(DISC, 0, 9, 9)});
    setenv("MESA_GL_VERSION_OVERRIDE", "2.1", 1);
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_framebuffer_object -GL_EXT_framebuffer_object", 1);
    tst::StdoutCapture capture;
    capture.Start();
    ExpectReusedAsPlain(C2D2_RENDERER_OPENGL, steady, "no-framebuffers");
    std::fflush(stdout);
    const std::string log = capture.Stop();
    unsetenv("MESA_GL_VERSION_OVERRIDE");
    unsetenv("MESA_EXTENSION_OVERRIDE");
    const std::string line =
        "Reaproveitamento de quadros: não conseguiu guardar a imagem da tela, desligado\n";
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) count++;
    EXPECT_EQ(count, 1u) << "expected the line once in the log, came:\n" << log;
}

// With the compatibility layer's scaling framebuffer on (as a user may set it), the layer's binds of the
// window's framebuffer reach that one, so reuse keeps its picture: a steady screen draws nothing after its
// first frames, and every frame is that of every draw in turn.
TEST(FrameReuseLog, TheCompatibilityLayersScalingFramebufferKeepsReuseOn) {
    const std::vector<Frame> steady(8, {Clear(), Sprite(BACKGROUND, 0, 0, 0), Sprite(DISC, 0, 9, 9)});
    setenv("SDL12COMPAT_OPENGL_SCALING", "1", 1);
    tst::StdoutCapture capture;
    capture.Start();
    const SceneRun reused = ExpectReusedAsPlain(C2D2_RENDERER_OPENGL, steady, "scaling-framebuffer");
    std::fflush(stdout);
    const std::string log = capture.Stop();
    unsetenv("SDL12COMPAT_OPENGL_SCALING");
    EXPECT_EQ(std::string::npos, log.find("Reaproveitamento de quadros")) << log;
    ASSERT_EQ(steady.size(), reused.pixels.size());
    for (size_t i = 5; i < reused.pixels.size(); i++) EXPECT_EQ(0u, reused.pixels[i]) << "frame " << i + 1;
}

// On OpenGL a screen that does not change costs no drawing after its first frames (its picture is made
// once its draws have been the same for a few frames), whether it clears or opens with an opaque image
// that covers it; one whose last draw changes redraws only that draw.
TEST(FrameReuseCost, ASteadyScreenDrawsNothingAfterItsFirstFrames) {
    tst::TempDir dir;
    WriteSceneImages(dir);
    const std::vector<Frame> cleared(8, {Clear(), Sprite(BACKGROUND, 0, 0, 0), Sprite(DISC, 0, 9, 9)});
    const std::vector<Frame> opaque(8, {Sprite(BACKGROUND, 0, 0, 0), Sprite(DISC, 0, 9, 9)});
    std::vector<Frame> moving;
    for (int f = 0; f < 8; f++)
        moving.push_back({Clear(), Sprite(BACKGROUND, 0, 0, 0), Sprite(DOT, 0, f, 9)});
    const struct {
        const char* name;
        const std::vector<Frame>& frames;
        uint64_t pixelsFromSixthFrame;
    } cases[] = {{"cleared", cleared, 0}, {"opaque opening", opaque, 0}, {"moving dot", moving, 4}};
    for (const auto& c : cases) {
        SceneRun run = PlayFrames(C2D2_RENDERER_OPENGL, true, dir, c.frames);
        ASSERT_EQ(c.frames.size(), run.pixels.size()) << c.name;
        for (size_t f = 5; f < run.pixels.size(); f++)
            EXPECT_LE(run.pixels[f], c.pixelsFromSixthFrame)
                << c.name << ": pixels drawn in frame " << f + 1 << " of a screen whose frames repeat";
    }
}

// A draw kind frame reuse does not name is refused, with a log line, after the draws it held back have
// reached the backend, so that the caller's own draw of it lands after them; the kinds it names are taken
// in silence.
TEST(FrameReuseKinds, AnUnknownKindIsRefusedAfterTheHeldDrawsAreDrawn) {
    tst::TempDir dir;
    WriteSceneImages(dir);
    tst::ResetScript();
    SetReuse(true);
    tst::UseFakeClock(true);
    tst::InstallScript();
    ASSERT_TRUE(C2D2_Init(W, H, C2D2_SCREEN_WINDOW, C2D2_RENDERER_OPENGL, "reuse"));
    unsetenv("C2D2_FRAME_REUSE");
    CountBackendDraws();
    Player player{dir};
    for (int i = 0; i < IMAGES; i++) player.Load(i);
    for (int f = 0; f < 3; f++) {
        player.Play(Clear());
        player.Play(Sprite(BACKGROUND, 0, 0, 0));
        C2D2_Sync(60);
    }
    player.Play(Clear());
    player.Play(Sprite(BACKGROUND, 0, 0, 0));
    player.Play(Sprite(DISC, 0, 9, 9));
    ASSERT_TRUE(c2d2.reuse.holding) << "a frame that opens with a clear is held back";
    drawnPixels = 0;
    tst::StdoutCapture capture;
    capture.Start();
    const uint8_t kinds[] = {C2D2_DRAW_CLEAR, C2D2_DRAW_SPRITE, C2D2_DRAW_EFFECT};
    for (uint8_t kind : kinds) EXPECT_TRUE(C2D2_ReuseTakes(kind)) << "kind " << int(kind);
    EXPECT_EQ(0u, drawnPixels) << "taking a known kind draws nothing held back";
    EXPECT_FALSE(C2D2_ReuseTakes(99));
    const std::string log = capture.Stop();
    EXPECT_EQ(
        "Reaproveitamento de quadros: tipo de desenho 99 desconhecido, desenhado sem reaproveitamento\n",
        log);
    EXPECT_GT(drawnPixels, 0u) << "the held-back disc reached the backend before the refusal returned";
    EXPECT_FALSE(c2d2.reuse.holding) << "the rest of the frame is drawn as it comes";
    C2D2_Sync(60);
    C2D2_Shutdown();
    tst::UseFakeClock(false);
}

}  // namespace
