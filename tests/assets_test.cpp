// Checks every file under files/ against what the game reads it for: sizes and frame grids, where the
// sprites are solid and transparent, the glyph grid of the font, and the format and length of the sounds.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game_images.h"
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

// --- Sounds ---------------------------------------------------------------------------------------

TEST(AssetSounds, CuesAreShortCleanPcm) {
    for (const char* name : {"arrow-woosh_cut.wav", "enter.wav"}) {
        SCOPED_TRACE(name);
        SDL_AudioSpec format;
        Uint8* data = nullptr;
        Uint32 length = 0;
        ASSERT_NE(SDL_LoadWAV(AssetPath(name).c_str(), &format, &data, &length), nullptr) << SDL_GetError();
        EXPECT_EQ(format.freq, 44100);
        EXPECT_EQ(format.format, AUDIO_S16LSB);
        const size_t count = length / 2 / format.channels;
        const double seconds = static_cast<double>(count) / format.freq;
        EXPECT_GE(seconds, 0.05);
        EXPECT_LE(seconds, 1.5) << "a cue, not a track";
        std::vector<int16_t> samples(length / 2);
        std::memcpy(samples.data(), data, samples.size() * 2);
        SDL_FreeWAV(data);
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

TEST(AssetSounds, MusicIsLongAndLoopsWithoutAClick) {
    const std::string bytes = tst::ReadFile(AssetPath("ZadoruViz.ogg"));
    int channels = 0;
    long rate = 0;
    ASSERT_TRUE(VorbisHeader(bytes, channels, rate)) << "not an Ogg Vorbis file";
    EXPECT_EQ(rate, 44100);
    EXPECT_GE(channels, 1);

    // Decode the whole track through the mixer at the file's own rate; no sound card is needed.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    int frequency = 0, outChannels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &outChannels);
    ASSERT_EQ(frequency, 44100);
    ASSERT_EQ(outChannels, 2);
    Mix_Chunk* chunk = Mix_LoadWAV(AssetPath("ZadoruViz.ogg").c_str());
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    std::vector<int16_t> samples(chunk->alen / 2);
    std::memcpy(samples.data(), chunk->abuf, samples.size() * 2);
    Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    const size_t frames = samples.size() / 2;
    EXPECT_GE(static_cast<double>(frames) / 44100, 60.0) << "at least a minute of music";
    ASSERT_GT(frames, 4096u);
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 32767 / 4) << "the music is nearly silent";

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

}  // namespace
