// Checks every file under files/ against what the game reads it for: sizes and frame grids, where the
// sprites are solid and transparent, the glyph grid of the font, and the format and length of the sounds.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game_images.h"
#include "scores.h"
#include "test_support.h"

namespace {

std::string AssetPath(const std::string& name) {
    return std::string(CORVANE_SOURCE_DIR) + "/files/" + name;
}

tst::Image Load(const std::string& name) {
    tst::Image image = tst::LoadImageFile(AssetPath(name));
    EXPECT_GT(image.width, 0) << name << " could not be loaded";
    return image;
}

// The layer's rule: transparent where alpha is 0 or the pixel is opaque magenta; everything else is solid.
bool Solid(const tst::Image& image, int x, int y) {
    const uint8_t* p = image.At(x, y);
    if (p[3] == 0) return false;
    return !(p[0] == 255 && p[1] == 0 && p[2] == 255 && p[3] == 255);
}

// A frame of a spriteset cut row by row, as the game numbers them.
struct Frame {
    const tst::Image* image;
    int x0, y0, width, height;
    bool Solid(int x, int y) const { return ::Solid(*image, x0 + x, y0 + y); }
    int SolidCount() const {
        int count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) count += Solid(x, y);
        return count;
    }
    // Lowest row holding a solid pixel, -1 for an empty frame.
    int LowestSolidRow() const {
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x)
                if (Solid(x, y)) return y;
        return -1;
    }
};

Frame FrameOf(const tst::Image& image, int width, int height, int n) {
    const int across = image.width / width;
    return Frame{&image, (n % across) * width, (n / across) * height, width, height};
}

TEST(AssetImages, SizesFramesAndOpacity) {
    for (const tst::GameImage& c : tst::GAME_IMAGES) {
        if (c.font) continue;  // the font's own tests
        SCOPED_TRACE(c.file);
        const tst::Image image = Load(c.file);
        if (image.width == 0) continue;
        if (c.width != 0) {
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
        }
        if (c.frameWidth != 0) {
            EXPECT_EQ(image.width % c.frameWidth, 0) << "frames do not fill the width";
            EXPECT_EQ(image.height % c.frameHeight, 0) << "frames do not fill the height";
        }
        int transparent = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) transparent += !Solid(image, x, y);
        if (c.opaque) {
            EXPECT_EQ(transparent, 0) << "pixels that would show the previous frame through the picture";
        } else {
            EXPECT_GT(transparent, 0) << "a sprite drawn as an opaque box";
        }
    }
}

TEST(AssetImages, ArcherFramesStandAimAndFly) {
    const tst::Image sheet = Load("corvane.png");
    ASSERT_GT(sheet.width, 0);
    ASSERT_EQ((sheet.width / 96) * (sheet.height / 96), 4) << "four 96 x 96 frames";
    for (int n = 0; n < 4; ++n) {
        const Frame frame = FrameOf(sheet, 96, 96, n);
        SCOPED_TRACE("frame " + std::to_string(n));
        EXPECT_GT(frame.SolidCount(), 200) << "an empty or nearly empty pose";
        // Turned frames are drawn onto the whole 96 x 96 square: their corners must not show.
        EXPECT_FALSE(frame.Solid(0, 0) || frame.Solid(95, 0) || frame.Solid(0, 95) || frame.Solid(95, 95));
    }
    // The archer's soles are the lowest solid row, 15 pixels above the frame's lower edge.
    EXPECT_EQ(FrameOf(sheet, 96, 96, 0).LowestSolidRow(), 80);

    // The arrow: its shaft on rows 47 and 48 over most of the width, every column symmetric about the
    // frame's horizontal middle, the point at the right end.
    const Frame arrow = FrameOf(sheet, 96, 96, 3);
    int shaftColumns = 0, left = 96, right = -1;
    for (int x = 0; x < 96; ++x) {
        int top = -1, bottom = -1;
        for (int y = 0; y < 96; ++y) {
            if (!arrow.Solid(x, y)) continue;
            if (top < 0) top = y;
            bottom = y;
        }
        if (top < 0) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        EXPECT_EQ(top + bottom, 95) << "column " << x << " is not centred on the middle (rows " << top << "-"
                                    << bottom << ")";
        EXPECT_LE(bottom - top, 16) << "column " << x << " is not an arrow's thickness";
        shaftColumns += arrow.Solid(x, 47) && arrow.Solid(x, 48);
    }
    EXPECT_GE(shaftColumns, 60) << "the shaft should span most of the frame";
    EXPECT_GE(right, 88) << "the point should reach near the right edge";
    int pointRows = 0;
    for (int y = 0; y < 96; ++y) pointRows += arrow.Solid(right, y);
    EXPECT_LE(pointRows, 4) << "the rightmost column should be the narrow point, not the fletching";
    int tailRows = 0;
    for (int y = 0; y < 96; ++y) tailRows += arrow.Solid(left + 6, y);
    EXPECT_GT(tailRows, pointRows) << "the fletching should be at the left";
}

TEST(AssetImages, PlatformTilesAreHitAsFrameZero) {
    const tst::Image sheet = Load("plataformas.png");
    ASSERT_GT(sheet.width, 0);
    ASSERT_EQ(sheet.width / 32, 6) << "six tiles across";
    ASSERT_GE((sheet.width / 32) * (sheet.height / 32), 12);
    const Frame hitShape = FrameOf(sheet, 32, 32, 0);
    for (int n = 0; n < 12; ++n) {
        const Frame tile = FrameOf(sheet, 32, 32, n);
        int uncovered = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) uncovered += tile.Solid(x, y) && !hitShape.Solid(x, y);
        EXPECT_EQ(uncovered, 0) << "tile " << n << " looks solid where an arrow passes through frame 0";
    }
    // The archer's feet and the target's base rest on a tile's top edge: it is solid all across.
    for (int n : {0, 1, 2, 9, 10, 11}) {
        const Frame tile = FrameOf(sheet, 32, 32, n);
        for (int x = 0; x < 32; ++x) EXPECT_TRUE(tile.Solid(x, 0)) << "tile " << n << " column " << x;
    }
}

TEST(AssetImages, TargetStandsOnItsBaseAndCursorIsCutOut) {
    const tst::Image target = Load("alvo.png");
    ASSERT_GT(target.width, 0);
    const Frame face = FrameOf(target, 32, 64, 0);
    EXPECT_EQ(face.LowestSolidRow(), 63) << "the target's base is the image's lower edge";
    EXPECT_TRUE(face.Solid(16, 16)) << "the bull's eye must be hittable";
    EXPECT_GT(face.SolidCount(), 32 * 64 / 3);
    EXPECT_FALSE(face.Solid(0, 0) || face.Solid(31, 0)) << "the corners around the round face show the scene";

    const tst::Image cursor = Load("splashMenu.png");
    ASSERT_GT(cursor.width, 0);
    EXPECT_LE(cursor.width, 70) << "the cursor must stay left of the menu entries";
    EXPECT_LE(cursor.height, 50) << "the cursor must fit the 50-pixel spacing of the entries";
    int solid = 0, border = 0;
    for (int y = 0; y < cursor.height; ++y) {
        for (int x = 0; x < cursor.width; ++x) {
            solid += Solid(cursor, x, y);
            const bool edge = x == 0 || y == 0 || x == cursor.width - 1 || y == cursor.height - 1;
            border += edge && Solid(cursor, x, y);
        }
    }
    EXPECT_GT(solid, 100);
    EXPECT_LE(border, 4) << "the cursor's frame should be transparent around it";
}

// --- Font -----------------------------------------------------------------------------------------

struct Cell {
    const tst::Image* image;
    int code;
    bool Ink(int x, int y) const { return Solid(*image, (code % 16) * 32 + x, (code / 16) * 32 + y); }
    bool ColumnInk(int x) const {
        for (int y = 0; y < 32; ++y)
            if (Ink(x, y)) return true;
        return false;
    }
};

// Advance of a glyph as the text drawer measures it with 32-pixel cells (spacing 2).
int Advance(const tst::Image& font, unsigned char code) {
    if (code == ' ') return 16;
    const Cell cell{&font, code};
    int first = 0;
    while (first < 32 && !cell.ColumnInk(first)) ++first;
    if (first == 32) return 32;
    int gap = first + 1;
    while (gap < 32 && cell.ColumnInk(gap)) ++gap;
    if (gap == 32 || gap + 2 > 32) return 32 - first;
    return gap + 2 - first;
}

int TextWidth(const tst::Image& font, const char* text) {
    int width = 0;
    for (const char* p = text; *p; ++p) width += Advance(font, static_cast<unsigned char>(*p));
    return width;
}

bool Printable(int code) {
    return (code > 32 && code < 127) || (code > 160 && code <= 255);
}

TEST(AssetFont, EveryPrintableGlyphIsOneInkedRun) {
    const tst::Image font = Load("fonte3.png");
    ASSERT_EQ(font.width, 512);
    ASSERT_EQ(font.height, 512);
    for (int code = 0; code < 256; ++code) {
        const Cell cell{&font, code};
        int first = -1, last = -1;
        for (int x = 0; x < 32; ++x) {
            if (!cell.ColumnInk(x)) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (!Printable(code)) {
            if (code < 32) {
                EXPECT_EQ(first, -1) << "control code " << code << " has ink";
            }
            continue;
        }
        ASSERT_GE(first, 0) << "no glyph for code " << code;
        for (int x = first; x <= last; ++x)
            EXPECT_TRUE(cell.ColumnInk(x)) << "code " << code << " has an empty column " << x
                                           << " inside it: the text drawer would cut its advance there";
    }
}

TEST(AssetFont, GameTextsFitAndReadOnEveryBackground) {
    const tst::Image font = Load("fonte3.png");
    ASSERT_EQ(font.width, 512);
    // The texts the game draws, where they must fit: the gauge labels end at x = 130, the values start
    // at x = 142, the level-passed message is centred on an 800-pixel screen, and a best count is
    // centred in its box on the level selection pictures.
    struct Fit {
        const char* text;
        int maxWidth;
    };
    const Fit fits[] = {
        {"Angulo", 130},
        {"Forca", 130},
        {"Disparos", 130},
        {"+88.88", 800 - 142},
        {"-88.88", 800 - 142},
        {" 00.00", 800 - 142},
        {"99", 72},
        {" 8", 72},
        {"Voce passou de nivel!", 800},
    };
    for (const Fit& fit : fits) {
        const int width = TextWidth(font, fit.text);
        EXPECT_LE(width, fit.maxWidth) << '"' << fit.text << '"';
        EXPECT_GT(width, 12 * static_cast<int>(std::strlen(fit.text)) / 2)
            << '"' << fit.text << "\" too narrow";
    }
    // Every glyph of those texts is light ink inside a dark outline, on a transparent cell.
    const char* used = "AnguloForcaDisparosVcepsdniv!0123456789+-.";
    for (const char* p = used; *p; ++p) {
        const Cell cell{&font, static_cast<unsigned char>(*p)};
        int light = 0, dark = 0, clear = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const uint8_t* px = font.At((cell.code % 16) * 32 + x, (cell.code / 16) * 32 + y);
                const int luma = (299 * px[0] + 587 * px[1] + 114 * px[2]) / 1000;
                light += px[3] == 255 && luma >= 190;
                dark += px[3] >= 200 && luma <= 60;
                clear += px[3] == 0;
            }
        }
        EXPECT_GE(light, 4) << "glyph '" << *p << "' has no light ink";
        EXPECT_GE(dark, 6) << "glyph '" << *p << "' has no dark outline";
        EXPECT_GE(clear, 32 * 32 / 3) << "glyph '" << *p << "' cell background is not transparent";
    }
    // The glyphs share one baseline: the digits and the capitals end on the same row.
    const Cell zero{&font, '0'};
    int baseline = -1;
    for (int y = 31; y >= 0 && baseline < 0; --y)
        for (int x = 0; x < 32; ++x)
            if (zero.Ink(x, y)) baseline = y;
    for (const char* p = "123456789ABDEFHIKLMNPRTUVWXZ"; *p; ++p) {
        const Cell cell{&font, static_cast<unsigned char>(*p)};
        int lowest = -1;
        for (int y = 31; y >= 0 && lowest < 0; --y)
            for (int x = 0; x < 32; ++x)
                if (cell.Ink(x, y)) lowest = y;
        EXPECT_NEAR(lowest, baseline, 1) << "glyph '" << *p << "' off the baseline";
    }
}

// The English texts the game writes fit where the Portuguese ones do: the labels end at x = 130 and the
// level-passed line is centred on the 800-pixel screen; each of their glyphs is in the font.
TEST(AssetFont, EnglishGameTextsFitWhereThePortugueseDo) {
    const tst::Image font = Load("fonte3.png");
    ASSERT_EQ(font.width, 512);
    const std::string table = tst::ReadFile(AssetPath("textos-en.txt"));
    const struct {
        const char* key;
        int maxWidth;
    } fits[] = {{"game.angle", 130}, {"game.force", 130}, {"game.shots", 130}, {"game.win", 800}};
    for (const auto& fit : fits) {
        SCOPED_TRACE(fit.key);
        const size_t at = table.find(std::string("\n") + fit.key + " = ");
        ASSERT_NE(std::string::npos, at) << "no such text in files/textos-en.txt";
        const size_t start = at + std::strlen(fit.key) + 4;
        const std::string text = table.substr(start, table.find('\n', start) - start);
        ASSERT_FALSE(text.empty());
        EXPECT_LE(TextWidth(font, text.c_str()), fit.maxWidth) << '"' << text << '"';
        for (unsigned char c : text) EXPECT_TRUE(c == ' ' || Printable(c)) << "no glyph for code " << int(c);
    }
}

// The count box of a level selection picture around (x, y): the inner edges of its golden border, found
// from the middle of the box outwards along the middle row and column of the glyphs' ink; the centre in
// pixel edges (pixel i spans i to i + 1).
struct CountBox {
    double centreX = 0, centreY = 0;
    bool found = false;
};

CountBox FindCountBox(const tst::Image& picture, int x, int y, int inkMiddle) {
    auto gold = [&](int px, int py) {
        const uint8_t* p = picture.At(px, py);
        return p[0] >= 90 && p[0] > p[2] + 30;
    };
    auto edge = [&](int px, int py, int dx, int dy) {
        for (int step = 0; step < 60; step++, px += dx, py += dy)
            if (gold(px, py)) return step;
        return -1;
    };
    CountBox box;
    const int row = y + inkMiddle;
    const int left = edge(x, row, -1, 0), right = edge(x, row, 1, 0);
    if (left < 0 || right < 0) return box;
    box.centreX = x + 0.5 + (right - left) / 2.0;
    const int column = static_cast<int>(box.centreX);
    const int up = edge(column, row, 0, -1), down = edge(column, row, 0, 1);
    if (up < 0 || down < 0) return box;
    box.centreY = row + 0.5 + (down - up) / 2.0;
    box.found = true;
    return box;
}

TEST(AssetImages, BestCountsSitInTheMiddleOfTheirBoxes) {
    const tst::Image font = Load("fonte3.png");
    ASSERT_EQ(font.width, 512);
    // Where the game writes each passed level's count on the pictures, centred by its advances.
    struct Spot {
        const char* picture;
        int x, y;
    };
    const Spot spots[] = {
        {"fases2.jpg", 98, 185},     {"fases3.jpg", 98, 177},    {"fases3.jpg", 288, 177},
        {"fases4.jpg", 98, 177},     {"fases4.jpg", 288, 177},   {"fases4.jpg", 490, 177},
        {"fases4.jpg", 660, 177},    {"fases2-en.jpg", 98, 185}, {"fases3-en.jpg", 98, 177},
        {"fases3-en.jpg", 288, 177}, {"fases4-en.jpg", 98, 177}, {"fases4-en.jpg", 288, 177},
        {"fases4-en.jpg", 490, 177}, {"fases4-en.jpg", 660, 177}};
    // The digits' ink rows and columns inside their cells.
    int top = 32, bottom = -1, first[10], last[10];
    for (int d = 0; d < 10; d++) {
        const Cell cell{&font, '0' + d};
        first[d] = 32, last[d] = -1;
        for (int y = 0; y < 32; y++) {
            for (int x = 0; x < 32; x++) {
                if (!cell.Ink(x, y)) continue;
                top = std::min(top, y), bottom = std::max(bottom, y);
                first[d] = std::min(first[d], x), last[d] = std::max(last[d], x);
            }
        }
        ASSERT_GE(last[d], 0) << "no glyph for digit " << d;
    }
    const double inkMiddleY = (top + bottom + 1) / 2.0;
    for (const Spot& spot : spots) {
        SCOPED_TRACE(std::string(spot.picture) + " at (" + std::to_string(spot.x) + ", " +
                     std::to_string(spot.y) + ")");
        const tst::Image picture = Load(spot.picture);
        ASSERT_EQ(picture.width, 800);
        const CountBox box = FindCountBox(picture, spot.x, spot.y, static_cast<int>(inkMiddleY));
        ASSERT_TRUE(box.found) << "no count box around the count";
        EXPECT_NEAR(box.centreY, spot.y + inkMiddleY, 2)
            << "the digits are not in the middle of the box's height";
        // Every count the game can show, a blank and a digit or two digits, as the text drawer places it.
        double worst = 0;
        std::string worstText;
        for (int n = 1; n <= 99; n++) {
            char text[3];
            FormatCount(text, n);
            const int width = TextWidth(font, text);
            int pen = spot.x - width / 2, inkLeft = 1000, inkRight = -1;
            for (const char* c = text; *c; ++c) {
                if (*c != ' ') {
                    const int d = *c - '0';
                    inkLeft = std::min(inkLeft, pen);
                    inkRight = std::max(inkRight, pen + last[d] - first[d]);
                }
                pen += Advance(font, static_cast<unsigned char>(*c));
            }
            const double off = (inkLeft + inkRight + 1) / 2.0 - box.centreX;
            if (std::fabs(off) > std::fabs(worst)) worst = off, worstText = text;
        }
        EXPECT_LE(std::fabs(worst), 5) << "the count \"" << worstText << "\" shows " << worst
                                       << " pixels right of the middle of its box";
    }
}

// --- Sounds ---------------------------------------------------------------------------------------

// A mono cue as the mixer reads it; empty when it cannot be read.
std::vector<int16_t> LoadCue(const char* name, SDL_AudioSpec& format) {
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(AssetPath(name).c_str(), &format, &data, &length) == nullptr) return {};
    std::vector<int16_t> samples(length / 2);
    std::memcpy(samples.data(), data, samples.size() * 2);
    SDL_FreeWAV(data);
    return samples;
}

TEST(AssetSounds, CuesAreShortCleanPcm) {
    for (const char* name : {"arrow-woosh_cut.wav", "enter.wav"}) {
        SCOPED_TRACE(name);
        SDL_AudioSpec format;
        const std::vector<int16_t> samples = LoadCue(name, format);
        ASSERT_FALSE(samples.empty()) << SDL_GetError();
        EXPECT_EQ(format.freq, 44100);
        EXPECT_EQ(format.format, AUDIO_S16LSB);
        EXPECT_EQ(format.channels, 1);
        const double seconds = static_cast<double>(samples.size()) / format.freq;
        EXPECT_GE(seconds, 0.05);
        EXPECT_LE(seconds, 1.5) << "a cue, not a track";
        int peak = 0;
        for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 32767 / 8) << "nearly silent";
        EXPECT_LT(peak, 32767) << "clipped";
        // It starts and stops on silence, without a click.
        EXPECT_LT(std::abs(samples.front()), 300);
        EXPECT_LT(std::abs(samples.back()), 300);
    }
}

// Channels and sample rate from the Vorbis identification header on the first Ogg page.
bool VorbisHeader(const std::string& bytes, int& channels, long& rate) {
    if (bytes.size() < 58 || bytes.compare(0, 4, "OggS") != 0) return false;
    const size_t segments = static_cast<unsigned char>(bytes[26]);
    const size_t packet = 27 + segments;
    if (bytes.size() < packet + 16 || bytes[packet] != 1 || bytes.compare(packet + 1, 6, "vorbis") != 0)
        return false;
    channels = static_cast<unsigned char>(bytes[packet + 11]);
    rate = 0;
    for (int i = 3; i >= 0; --i) rate = rate * 256 + static_cast<unsigned char>(bytes[packet + 12 + i]);
    return true;
}

// The music decoded whole through the mixer at 44.1 kHz stereo, interleaved; no sound card is needed.
// Decoded once for every test of this program.
const std::vector<int16_t>& DecodedMusic() {
    static std::vector<int16_t> samples;
    static bool decoded = false;
    if (decoded) return samples;
    decoded = true;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        ADD_FAILURE() << SDL_GetError();
        return samples;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) {
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        Mix_Chunk* chunk = Mix_LoadWAV(AssetPath("ZadoruViz.ogg").c_str());
        if (frequency != 44100 || channels != 2 || format != AUDIO_S16SYS) {
            ADD_FAILURE() << "the mixer opened " << frequency << " Hz, " << channels << " channels";
        } else if (chunk == nullptr) {
            ADD_FAILURE() << Mix_GetError();
        } else {
            samples.resize(chunk->alen / 2);
            std::memcpy(samples.data(), chunk->abuf, samples.size() * 2);
        }
        if (chunk != nullptr) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
    } else {
        ADD_FAILURE() << Mix_GetError();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return samples;
}

TEST(AssetSounds, MusicIsLongAndLoopsWithoutAClick) {
    const std::string bytes = tst::ReadFile(AssetPath("ZadoruViz.ogg"));
    int channels = 0;
    long rate = 0;
    ASSERT_TRUE(VorbisHeader(bytes, channels, rate)) << "not an Ogg Vorbis file";
    EXPECT_EQ(rate, 44100);
    EXPECT_GE(channels, 1);

    const std::vector<int16_t>& samples = DecodedMusic();
    const size_t frames = samples.size() / 2;
    EXPECT_GE(static_cast<double>(frames) / 44100, 60.0) << "at least a minute of music";
    ASSERT_GT(frames, 4096u);

    // Where the loop joins the end to the start, the step between samples is no larger than the steps
    // the music takes on either side of the seam: a jump there is a click.
    for (int c = 0; c < 2; ++c) {
        auto at = [&](size_t frame) { return static_cast<int>(samples[frame * 2 + c]); };
        int largestStep = 0;
        for (size_t i = 1; i < 2048; ++i) {
            largestStep = std::max(largestStep, std::abs(at(i) - at(i - 1)));
            largestStep = std::max(largestStep, std::abs(at(frames - i) - at(frames - i - 1)));
        }
        const int seam = std::abs(at(0) - at(frames - 1));
        EXPECT_LE(seam, std::max(2 * largestStep, 64))
            << "channel " << c << ": a click where the track loops";
        EXPECT_GT(std::abs(at(frames - 1)) + std::abs(at(frames - 2)), 0)
            << "channel " << c << ": the track fades out instead of running into its start";
    }
}

TEST(AssetSounds, MusicIsCentredAndUnclipped) {
    const std::vector<int16_t>& samples = DecodedMusic();
    ASSERT_GT(samples.size(), 2u * 44100);
    const size_t frames = samples.size() / 2;
    for (int c = 0; c < 2; ++c) {
        double sum = 0;
        int peak = 0, atFullScale = 0;
        for (size_t i = 0; i < frames; ++i) {
            const int s = samples[i * 2 + c];
            sum += s;
            peak = std::max(peak, std::abs(s));
            atFullScale += s >= 32767 || s <= -32767;
        }
        const double offset = sum / frames / 32768.0;
        std::printf("music channel %d: DC offset %+.4f %% of full scale, peak %.1f %% (%d)\n", c,
                    100 * offset, 100.0 * peak / 32768.0, peak);
        EXPECT_LT(std::fabs(offset), 0.001) << "channel " << c << ": a DC offset of " << 100 * offset << " %";
        EXPECT_GT(peak, 32767 / 4) << "channel " << c << ": the music is nearly silent";
        EXPECT_EQ(atFullScale, 0) << "channel " << c << ": samples clipped at full scale (peak " << peak
                                  << ")";
    }
}

// In-place iterative radix-2 FFT of n = 2^k points.
void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / static_cast<double>(length));
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < length / 2; ++k, w *= step) {
                const std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
            }
        }
    }
}

// Share of a stereo track's energy above `split` Hz, of its energy above 20 Hz: power spectra of
// Hann-windowed blocks of 4096 frames, half overlapping, summed over both channels.
double ShareAbove(const std::vector<int16_t>& stereo, double split) {
    const size_t n = 4096, frames = stereo.size() / 2;
    std::vector<double> window(n);
    for (size_t i = 0; i < n; ++i) window[i] = 0.5 - 0.5 * std::cos(2 * M_PI * i / n);
    double above = 0, total = 0;
    std::vector<std::complex<double>> block(n);
    for (size_t start = 0; start + n <= frames; start += n / 2) {
        for (int c = 0; c < 2; ++c) {
            for (size_t i = 0; i < n; ++i) block[i] = window[i] * stereo[(start + i) * 2 + c];
            Fft(block);
            for (size_t k = 1; k < n / 2; ++k) {
                const double hz = 44100.0 * k / n, power = std::norm(block[k]);
                if (hz < 20) continue;
                total += power;
                if (hz > split) above += power;
            }
        }
    }
    return total > 0 ? above / total : 0;
}

// The level of a sound as a listener weighs it: a high shelf of +4 dB from about 1.7 kHz and a high-pass
// near 38 Hz (the usual loudness weighting, at 44.1 kHz), then the mean square.
struct Weighting {
    struct Biquad {
        double b0, b1, b2, a1, a2;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double Step(double x) {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    Biquad shelf, highPass;
    Weighting() {
        const double fs = 44100;
        double k = std::tan(M_PI * 1681.974450955533 / fs), q = 0.7071752369554196;
        const double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
        double a0 = 1 + k / q + k * k;
        shelf = {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
        k = std::tan(M_PI * 38.13547087602444 / fs);
        q = 0.5003270373238773;
        a0 = 1 + k / q + k * k;
        highPass = {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    }
    double Step(double x) { return highPass.Step(shelf.Step(x)); }
};

// Weighted squares of one channel of interleaved samples, scaled by a gain, in full-scale units.
std::vector<double> WeightedSquares(const std::vector<int16_t>& samples, int channels, int channel,
                                    double gain) {
    Weighting weighting;
    std::vector<double> squares(samples.size() / channels);
    for (size_t i = 0; i < squares.size(); ++i) {
        const double y = weighting.Step(gain * samples[i * channels + channel] / 32768.0);
        squares[i] = y * y;
    }
    return squares;
}

double Decibels(double meanSquare) {
    return 10 * std::log10(meanSquare);
}

TEST(AssetSounds, MusicCarriesOnSmallSpeakersBelowTheCues) {
    const std::vector<int16_t>& music = DecodedMusic();
    ASSERT_GT(music.size(), 2u * 44100);

    // Laptop speakers give little below a few hundred hertz: the music must not be all bass.
    const double share = ShareAbove(music, 2500);
    std::printf("music: %.2f %% of its energy above 2.5 kHz\n", 100 * share);
    EXPECT_GE(share, 0.03) << "the music's energy above 2.5 kHz";

    // What is heard: the music at the game's 60 % and the cues at 80 %, each centred with 127 of 255 per
    // side, the mixer's volumes out of 128. The music's level over the whole loop against each cue's
    // loudest 400 ms.
    const double musicGain = (60 * 128 / 100) / 128.0;
    const double cueGain = (80 * 128 / 100) / 128.0 * 127 / 255.0;
    double musicLevel = 0;
    for (int c = 0; c < 2; ++c) {
        const std::vector<double> squares = WeightedSquares(music, 2, c, musicGain);
        double sum = 0;
        for (double s : squares) sum += s;
        musicLevel += sum / squares.size() / 2;
    }
    for (const char* name : {"arrow-woosh_cut.wav", "enter.wav"}) {
        SDL_AudioSpec format;
        const std::vector<int16_t> cue = LoadCue(name, format);
        ASSERT_FALSE(cue.empty()) << name;
        const std::vector<double> squares = WeightedSquares(cue, 1, 0, cueGain);
        const size_t window = std::min<size_t>(squares.size(), 44100 / 10);
        double sum = 0, loudest = 0;
        for (size_t i = 0; i < squares.size(); ++i) {
            sum += squares[i];
            if (i >= window) sum -= squares[i - window];
            if (i + 1 >= window) loudest = std::max(loudest, sum / window);
        }
        const double above = Decibels(loudest) - Decibels(musicLevel);
        std::printf("%s: %.1f dB above the music (%.1f against %.1f dB of full scale)\n", name, above,
                    Decibels(loudest), Decibels(musicLevel));
        EXPECT_GE(above, 8.0) << name << " is drowned by the music";
        EXPECT_LE(above, 10.0) << name << " drowns the music";
    }
}

}  // namespace

// --- Remaking ---------------------------------------------------------------------------------------

// The asset maker, run on the sources, makes every picture with text and every language's table of game
// texts exactly as files/ holds them, in each language.
TEST(AssetRemake, EveryLanguagesPicturesAndTextsByteForByte) {
    tst::TempDir out;
    // The maker's libraries keep caches to the end of the process, which a leak checker would report; the
    // other sanitizer options the run was given stay.
    const std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" '" CORVANE_ASSET_MAKER
                                "' '" CORVANE_SOURCE_DIR "/tools/assets' '" +
                                out.Path() + "' pictures";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    std::vector<std::string> made;
    if (DIR* dir = opendir(out.Path().c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') made.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(made.begin(), made.end());
    for (const std::string& name : made) {
        SCOPED_TRACE(name);
        const std::string remade = tst::ReadFile(out.Path() + "/" + name);
        EXPECT_FALSE(remade.empty());
        EXPECT_TRUE(remade == tst::ReadFile(AssetPath(name)))
            << "files/" << name << " is not what the sources make";
    }
    // Both languages: the Portuguese pictures under their own names, the English ones beside them.
    for (const char* name :
         {"splash.jpg", "fundo.jpg", "creditos.png", "fases1.jpg", "fases4.jpg", "splash-en.jpg",
          "fundo-en.jpg", "creditos-en.png", "fases4-en.jpg", "textos-en.txt"})
        EXPECT_TRUE(std::binary_search(made.begin(), made.end(), name)) << name << " was not made";
}
