// Tests of the bitmap fonts on the OpenGL renderer, with small font images that the tests draw themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/c2d2_state.h"
#include "test_support.h"

namespace {

const uint32_t CLEAR = 0x00000000;    // alpha 0: background
const uint32_t MAGENTA = 0xFF00FFFF;  // opaque key color: background
const uint32_t RED = 0xFF0000FF;
const uint32_t BLUE = 0x0000FFFF;
const uint32_t WHITE = 0xFFFFFFFF;

// A filled rectangle of one glyph cell, in cell coordinates, inclusive.
struct Stroke {
    int code;
    int x0, x1, y0, y1;
    uint32_t rgba;
};

// What a cell should measure as; every cell not listed is empty.
struct Glyph {
    int code;
    int left;
    int advance;
};

int Spacing(int size) {
    return size < 32 ? 1 : size < 64 ? 2 : 3;
}

// The strokes of the test font for glyph size s; withAlphaCells adds the cell that needs an alpha channel.
std::vector<Stroke> FontStrokes(int s, bool withAlphaCells) {
    int sp = Spacing(s);
    std::vector<Stroke> strokes = {
        {'A', 4, s / 2, 2, s - 3, RED},    // ink, then empty columns
        {'B', 3, s - 1, 0, s - 1, WHITE},  // reaches the cell's right edge
        {'C', 2, s - sp, 0, 0, WHITE},     // ends fewer than spacing columns before the edge
        {'D', 5, 6, 0, s - 1, BLUE},       // two strokes with an empty column between
        {'D', 8, 9, 0, s - 1, BLUE},
        {'E', s - 5, s - 5, s - 1, s - 1, RED},    // one pixel in the cell's bottom row
        {' ', 0, s - 1, 0, s - 1, WHITE},          // the space's cell is full of ink
        {10, 0, 1, 0, s - 1, WHITE},               // newline
        {0, 0, 0, 0, s - 1, WHITE},                // the image's first cell
        {200, 1, 3, 0, s - 1, WHITE},              // grid row 12
        {255, s - 1, s - 1, s - 1, s - 1, WHITE},  // the image's last pixel
    };
    if (withAlphaCells) {
        strokes.push_back({'G', 0, 3, 0, s - 1, MAGENTA});    // key color is background
        strokes.push_back({'G', 4, 5, 0, s - 1, 0xFFFFFF00});  // white of alpha 0 is background
        strokes.push_back({'G', 7, 7, 0, 0, 0x00FF0001});      // alpha 1 is ink
    }
    return strokes;
}

// The measures the strokes above must give.
std::vector<Glyph> FontGlyphs(int s, bool withAlphaCells) {
    int sp = Spacing(s);
    std::vector<Glyph> glyphs = {
        {'A', 4, s / 2 + 1 + sp - 4},
        {'B', 3, s - 3},
        {'C', 2, s - 2},
        {'D', 5, 7 + sp - 5},
        {'E', s - 5, 1 + sp},
        {' ', 0, s / 2},
        {10, 0, 2 + sp},
        {0, 0, 1 + sp},
        {200, 1, 3 + sp},
        {255, s - 1, 1},
    };
    if (withAlphaCells) glyphs.push_back({'G', 7, 1 + sp});
    return glyphs;
}

// A 16 x 16 grid font image of cell size s on the given background.
tst::Image MakeFont(int s, bool withAlphaCells, uint32_t background) {
    tst::Image image = tst::MakeImage(16 * s, 16 * s, background);
    for (const Stroke& st : FontStrokes(s, withAlphaCells)) {
        int left = (st.code % 16) * s, top = (st.code / 16) * s;
        for (int y = st.y0; y <= st.y1; y++)
            for (int x = st.x0; x <= st.x1; x++) tst::SetPixel(image, left + x, top + y, st.rgba);
    }
    return image;
}

// One call that reached the backend's sprite drawing.
struct DrawCall {
    unsigned id;
    unsigned frame;
    int x;
    int y;
    bool operator==(const DrawCall& o) const {
        return id == o.id && frame == o.frame && x == o.x && y == o.y;
    }
};

std::vector<DrawCall> drawCalls;
bool (*realDrawSprite)(unsigned, unsigned, int, int);

bool RecordDrawSprite(unsigned id, unsigned frame, int x, int y) {
    drawCalls.push_back({id, frame, x, y});
    return realDrawSprite(id, frame, x, y);
}

std::ostream& operator<<(std::ostream& out, const DrawCall& c) {
    return out << "{sprite " << c.id << ", frame " << c.frame << ", " << c.x << ", " << c.y << "}";
}

// Each test starts the layer on OpenGL in a fresh temporary folder, and shuts it down afterwards.
class FontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tst::StdoutCapture quiet;
        quiet.Start();
        started = C2D2_Init(800, 640, C2D2_SCREEN_WINDOW, C2D2_RENDERER_OPENGL, "font test");
        quiet.Stop();
        ASSERT_TRUE(started);
    }
    void TearDown() override {
        tst::StdoutCapture quiet;
        quiet.Start();
        C2D2_Shutdown();
        quiet.Stop();
    }
    // Writes a font image into the folder and returns its path.
    std::string Save(const tst::Image& image, const std::string& name) {
        std::string path = dir.FilesPath() + "/" + name;
        bool written = name.size() > 4 && name.substr(name.size() - 4) == ".bmp" ? tst::WriteBmp(image, path)
                                                                                 : tst::WritePng(image, path);
        EXPECT_TRUE(written) << path;
        return path;
    }
    // Loads a font with stdout captured into `output`.
    unsigned Load(const std::string& path, int size) {
        tst::StdoutCapture capture;
        capture.Start();
        unsigned id = C2D2_LoadFont(path.c_str(), size);
        output = capture.Stop();
        return id;
    }
    tst::GameDir dir{false};
    bool started = false;
    std::string output;
};

}  // namespace

TEST_F(FontTest, MeasuresLeftEdgesAndAdvancesForEachSpacingRange) {
    struct Case {
        int size;
        const char* file;
        bool withAlphaCells;
        uint32_t background;
    } cases[] = {
        {16, "f16.png", true, CLEAR},     // spacing 1
        {32, "f32.png", true, CLEAR},     // spacing 2
        {64, "f64.png", true, CLEAR},     // spacing 3
        {32, "f32.bmp", false, MAGENTA},  // a 32-bit BMP on the key color
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        unsigned font = Load(Save(MakeFont(c.size, c.withAlphaCells, c.background), c.file), c.size);
        ASSERT_NE(font, 0u) << output;
        EXPECT_EQ(output, "");
        const C2D2_Font& slot = c2d2.fonts[font - 1];
        EXPECT_EQ(slot.glyphSize, c.size);
        EXPECT_EQ(slot.useCount, 1);
        std::vector<Glyph> expected(256);
        for (int k = 0; k < 256; k++) expected[k] = {k, 0, c.size};
        for (const Glyph& g : FontGlyphs(c.size, c.withAlphaCells)) expected[g.code] = g;
        for (int k = 0; k < 256; k++) {
            EXPECT_EQ(slot.glyphLeft[k], expected[k].left) << "left of code " << k;
            EXPECT_EQ(slot.glyphAdvance[k], expected[k].advance) << "advance of code " << k;
        }
        C2D2_FreeFont(font);
    }
}

TEST_F(FontTest, TextSizeSumsTheAdvancesOfTheBytes) {
    unsigned font = Load(Save(MakeFont(32, true, CLEAR), "f.png"), 32);
    ASSERT_NE(font, 0u) << output;
    struct Case {
        const char* text;
        int width;
    } cases[] = {
        {"", 0}, {"A", 15}, {"A ", 31}, {"FF", 64}, {"\xC8\n\xFF", 5 + 4 + 1}, {"BE", 29 + 3},
    };
    for (const Case& c : cases) {
        int width = -1, height = -1;
        EXPECT_TRUE(C2D2_TextSize(font, c.text, &width, &height));
        EXPECT_EQ(width, c.width) << "\"" << c.text << "\"";
        EXPECT_EQ(height, 32);
    }
    int width = -1;
    EXPECT_TRUE(C2D2_TextSize(font, "A", nullptr, nullptr));
    EXPECT_TRUE(C2D2_TextSize(font, "A", &width, nullptr));
    EXPECT_EQ(width, 15);
}

TEST_F(FontTest, DrawTextPlacesEachGlyphThroughTheBackend) {
    unsigned font = Load(Save(MakeFont(32, true, CLEAR), "f.png"), 32);
    ASSERT_NE(font, 0u) << output;
    unsigned sheet = c2d2.fonts[font - 1].glyphSpriteset;
    // Advances at size 32: 'A' 15 (left 4), space 16, 'E' 3 (left 27), 200 5 (left 1), newline 4.
    struct Case {
        const char* text;
        int x;
        int alignment;
        std::vector<DrawCall> calls;
    } cases[] = {
        {"A ", 400, C2D2_ALIGN_CENTER, {{sheet, 'A', 381, 50}, {sheet, ' ', 400, 50}}},  // width 31: pen 385
        {"A ", 400, C2D2_ALIGN_RIGHT, {{sheet, 'A', 365, 50}, {sheet, ' ', 384, 50}}},
        {"A ", 400, C2D2_ALIGN_LEFT, {{sheet, 'A', 396, 50}, {sheet, ' ', 415, 50}}},
        {"A ", 400, 3, {{sheet, 'A', 396, 50}, {sheet, ' ', 415, 50}}},
        {"A ", 400, -1, {{sheet, 'A', 396, 50}, {sheet, ' ', 415, 50}}},
        {"E", 0, C2D2_ALIGN_CENTER, {{sheet, 'E', -28, 50}}},  // width 3: pen -1
        {"\xC8\nE", 10, C2D2_ALIGN_LEFT, {{sheet, 200, 9, 50}, {sheet, 10, 15, 50}, {sheet, 'E', -8, 50}}},
        {"", 400, C2D2_ALIGN_CENTER, {}},
    };
    realDrawSprite = c2d2.display.drawSprite;
    c2d2.display.drawSprite = RecordDrawSprite;
    for (const Case& c : cases) {
        drawCalls.clear();
        EXPECT_TRUE(C2D2_DrawText(font, c.x, 50, c.text, c.alignment));
        EXPECT_EQ(drawCalls, c.calls) << "\"" << c.text << "\" at " << c.x << ", alignment " << c.alignment;
    }
    c2d2.display.drawSprite = realDrawSprite;
}

TEST_F(FontTest, DrawnTextReadBackFromTheFrame) {
    struct Case {
        const char* file;
        uint32_t background;
    } cases[] = {{"f.png", CLEAR}, {"f.bmp", MAGENTA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        tst::Image fontImage = MakeFont(32, false, c.background);
        unsigned font = Load(Save(fontImage, c.file), 32);
        ASSERT_NE(font, 0u) << output;
        C2D2_SetClearColor(0, 0, 0);
        C2D2_ClearScreen();
        // "AD" right-aligned at 300 (width 15 + 4): 'A' inked from 281, 'D' from 296 with its second stroke.
        ASSERT_TRUE(C2D2_DrawText(font, 300, 100, "AD", C2D2_ALIGN_RIGHT));
        tst::Image frame = tst::ReadFrame();
        ASSERT_EQ(frame.width, 800);
        for (size_t i = 3; i < frame.rgba.size(); i += 4) frame.rgba[i] = 255;  // the window shows no alpha

        tst::Image expected = tst::MakeImage(800, 640, 0x000000FF);
        int pen = 281;
        for (int code : {'A', 'D'}) {
            const C2D2_Font& slot = c2d2.fonts[font - 1];
            int cellX = (code % 16) * 32, cellY = (code / 16) * 32;
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 32; x++) {
                    const uint8_t* p = fontImage.At(cellX + x, cellY + y);
                    bool ink = p[3] != 0 && !(p[0] == 255 && p[1] == 0 && p[2] == 255);
                    if (ink) std::copy(p, p + 4, expected.At(pen - slot.glyphLeft[code] + x, 100 + y));
                }
            pen += slot.glyphAdvance[code];
        }
        EXPECT_TRUE(tst::PixelNear(frame, 281, 102, 0xFF0000, 8));  // first ink of 'A'
        EXPECT_TRUE(tst::PixelNear(frame, 299, 100, 0x0000FF, 8));  // second stroke of 'D'
        EXPECT_TRUE(tst::ImagesMatch(frame, expected, 8, std::string("font_readback_") + c.file));
        C2D2_FreeFont(font);
    }
}

TEST_F(FontTest, SameFileNameSharesOneFontWithAUseCount) {
    std::string path = Save(MakeFont(16, true, CLEAR), "f.png");
    unsigned first = Load(path, 16);
    ASSERT_NE(first, 0u) << output;
    unsigned second = Load(path, 32);  // the size of a shared load is not looked at
    EXPECT_EQ(second, first);
    const C2D2_Font& slot = c2d2.fonts[first - 1];
    unsigned sheet = slot.glyphSpriteset;
    EXPECT_EQ(slot.useCount, 2);
    EXPECT_EQ(slot.glyphSize, 16);
    EXPECT_EQ(C2D2_FindFont(path.c_str()), first);

    // Another spelling of the same file is another font.
    std::string other = dir.FilesPath() + "/./f.png";
    unsigned third = Load(other, 16);
    EXPECT_NE(third, 0u);
    EXPECT_NE(third, first);
    C2D2_FreeFont(third);

    C2D2_FreeFont(first);
    EXPECT_EQ(slot.useCount, 1);
    EXPECT_TRUE(C2D2_TextSize(first, "A", nullptr, nullptr));
    EXPECT_NE(c2d2.spritesets[sheet - 1].image, nullptr);

    C2D2_FreeFont(first);
    EXPECT_EQ(slot.useCount, 0);
    EXPECT_EQ(slot.glyphSpriteset, 0u);
    EXPECT_STREQ(slot.fileName, "");
    EXPECT_EQ(c2d2.spritesets[sheet - 1].image, nullptr) << "the glyph spriteset is freed with the font";
    EXPECT_EQ(C2D2_FindFont(path.c_str()), 0u);
    EXPECT_FALSE(C2D2_TextSize(first, "A", nullptr, nullptr));

    // Ids outside the table are ignored.
    C2D2_FreeFont(0);
    C2D2_FreeFont(C2D2_MAX_FONTS + 1);
}

TEST_F(FontTest, AFontOverALoadedSpritesetSharesItAndLeavesItLoaded) {
    std::string path = Save(MakeFont(16, true, CLEAR), "f.png");
    unsigned sprites = C2D2_CarregaSPriteset(path.c_str(), 16, 16);
    ASSERT_NE(sprites, 0u);
    unsigned font = Load(path, 16);
    ASSERT_NE(font, 0u) << output;
    EXPECT_EQ(c2d2.fonts[font - 1].glyphSpriteset, sprites);
    EXPECT_EQ(c2d2.spritesets[sprites - 1].useCount, 2u);
    C2D2_FreeFont(font);
    EXPECT_EQ(c2d2.spritesets[sprites - 1].useCount, 1u);
    EXPECT_NE(c2d2.spritesets[sprites - 1].image, nullptr);
}

TEST_F(FontTest, ShutdownReleasesFontsWhateverTheirCount) {
    std::string path = Save(MakeFont(16, true, CLEAR), "f.png");
    unsigned font = Load(path, 16);
    ASSERT_NE(font, 0u) << output;
    Load(path, 16);
    Load(path, 16);
    unsigned sheet = c2d2.fonts[font - 1].glyphSpriteset;
    tst::StdoutCapture quiet;
    quiet.Start();
    C2D2_Shutdown();
    quiet.Stop();
    EXPECT_EQ(c2d2.fonts[font - 1].glyphSpriteset, 0u);
    EXPECT_EQ(c2d2.fonts[font - 1].useCount, 0);
    EXPECT_EQ(c2d2.spritesets[sheet - 1].image, nullptr);
}

TEST_F(FontTest, RefusedLoadsSayWhyAndLeaveTheSlotFree) {
    Save(MakeFont(16, true, CLEAR), "f.png");
    Save(tst::MakeImage(160, 160, CLEAR), "s10.png");   // right for size 10, padded to 256 on OpenGL
    Save(tst::MakeImage(240, 240, CLEAR), "s240.png");  // padded to 256: passes for size 16 here
    std::string f = dir.FilesPath() + "/f.png";
    std::string s10 = dir.FilesPath() + "/s10.png";
    std::string s240 = dir.FilesPath() + "/s240.png";
    std::string missing = dir.FilesPath() + "/missing.png";
    const std::string sizeLine =
        "As dimensões da fonte são inválidas. utilize um arquivo de %s pixels, com as fontes numa matriz "
        "16x16.\n";
    auto sizeMessage = [&](const std::string& side) {
        std::string line = sizeLine;
        return line.replace(line.find("%s"), 2, side);
    };

    unsigned font = Load(f, 8);  // needs 128 x 128
    EXPECT_EQ(font, 0u);
    EXPECT_EQ(output, sizeMessage("128x128"));
    EXPECT_EQ(C2D2_FindSpriteset(f.c_str()), 0u) << "the refused image is freed";

    EXPECT_EQ(Load(s10, 10), 0u);
    EXPECT_EQ(output, sizeMessage("160x160"));
    EXPECT_EQ(C2D2_FindSpriteset(s10.c_str()), 0u);

    unsigned padded = Load(s240, 16);
    EXPECT_NE(padded, 0u) << output;
    C2D2_FreeFont(padded);

    EXPECT_EQ(Load(missing, 16), 0u);
    const std::string openLine = "Não conseguir abrir a fonte do arquivo " + missing + ".\n";
    ASSERT_GE(output.size(), openLine.size());
    EXPECT_EQ(output.substr(output.size() - openLine.size()), openLine) << output;
    EXPECT_NE(output, openLine) << "the spriteset loader gives its own reason first";

    // A negative size has no grid, and is refused before anything is loaded.
    EXPECT_EQ(Load(f, -16), 0u);
    EXPECT_EQ(output, "Não conseguir abrir a fonte do arquivo " + f + ".\n");
    EXPECT_EQ(C2D2_FindSpriteset(f.c_str()), 0u);

    // A name that does not fit the 2048-byte field is refused before anything is loaded.
    for (size_t length : {size_t(2048), size_t(5000)}) {
        std::string longName = "./" + std::string(length - 2, 'a');
        EXPECT_EQ(Load(longName, 16), 0u);
        EXPECT_EQ(output, "Não conseguir abrir a fonte do arquivo " + longName + ".\n");
    }

    // Every failure left its slot free: the first font loaded now takes slot 1.
    for (const C2D2_Font& slot : c2d2.fonts) EXPECT_EQ(slot.glyphSpriteset, 0u);
    EXPECT_EQ(Load(f, 16), 1u);
}

TEST_F(FontTest, AFullTableRefusesWithoutAMessage) {
    std::string base = Save(MakeFont(16, true, CLEAR), "f.png");
    std::string prefix;
    for (int i = 0; i < C2D2_MAX_FONTS; i++) {
        // Each spelling of the path is a font of its own.
        prefix += "./";
        std::string path = dir.Path() + "/" + prefix + "files/f.png";
        ASSERT_EQ(Load(path, 16), unsigned(i + 1)) << output;
    }
    EXPECT_EQ(Load(dir.Path() + "/" + prefix + "./files/f.png", 16), 0u);
    EXPECT_EQ(output, "");
    EXPECT_EQ(Load(dir.Path() + "/./files/f.png", 16), 1u) << "a loaded name is still shared";
}

TEST_F(FontTest, BadFontIdsDrawAndMeasureNothing) {
    tst::StdoutCapture capture;
    int width = -5, height = -5;
    capture.Start();
    bool drawnZero = C2D2_DrawText(0, 10, 10, "abc", C2D2_ALIGN_LEFT);
    bool drawnHigh = C2D2_DrawText(C2D2_MAX_FONTS + 1, 10, 10, "abc", C2D2_ALIGN_LEFT);
    std::string quiet = capture.Stop();
    capture.Start();
    bool drawnFree = C2D2_DrawText(5, 10, 10, "abc", C2D2_ALIGN_LEFT);
    std::string message = capture.Stop();
    EXPECT_FALSE(drawnZero);
    EXPECT_FALSE(drawnHigh);
    EXPECT_EQ(quiet, "");
    EXPECT_FALSE(drawnFree);
    EXPECT_EQ(message, "Falhou ao procurar as dimensões do texto abc com a fonte .\n");
    for (unsigned id : {0u, 5u, unsigned(C2D2_MAX_FONTS + 1)}) {
        EXPECT_FALSE(C2D2_TextSize(id, "abc", &width, &height)) << "font " << id;
    }
    EXPECT_EQ(width, -5);
    EXPECT_EQ(height, -5);
}

// On the software renderer the image keeps its own size, so any 16 x 16 grid loads, and the spacing
// ranges can be seen up to their last sizes.
TEST(FontSoftware, AnyGridSideLoadsAndSpacingEndsAt31And63) {
    tst::GameDir dir(false);
    tst::StdoutCapture quiet;
    quiet.Start();
    bool started = C2D2_Init(800, 640, C2D2_SCREEN_WINDOW, C2D2_RENDERER_SOFTWARE, "font test");
    quiet.Stop();
    ASSERT_TRUE(started);
    for (int size : {10, 31, 63}) {
        SCOPED_TRACE(size);
        std::string path = dir.FilesPath() + "/f" + std::to_string(size) + ".png";
        ASSERT_TRUE(tst::WritePng(MakeFont(size, true, CLEAR), path));
        quiet.Start();
        unsigned font = C2D2_LoadFont(path.c_str(), size);
        std::string output = quiet.Stop();
        ASSERT_NE(font, 0u) << output;
        const C2D2_Font& slot = c2d2.fonts[font - 1];
        for (const Glyph& g : FontGlyphs(size, true)) {
            EXPECT_EQ(slot.glyphLeft[g.code], g.left) << "left of code " << g.code;
            EXPECT_EQ(slot.glyphAdvance[g.code], g.advance) << "advance of code " << g.code;
        }
        EXPECT_EQ(slot.glyphAdvance['F'], size) << "an empty cell";
        C2D2_FreeFont(font);
    }
    quiet.Start();
    C2D2_Shutdown();
    quiet.Stop();
}

// The game's own font drawn over the level background as the heads-up display places its texts.
TEST(GameFont, HudTextsDrawnOverTheBackground) {
    tst::GameDir dir;
    tst::StdoutCapture quiet;
    quiet.Start();
    bool started = C2D2_Init(800, 640, C2D2_SCREEN_WINDOW, C2D2_RENDERER_OPENGL, "font test");
    quiet.Stop();
    ASSERT_TRUE(started);
    unsigned background = C2D2_CarregaSPriteset("./files/fundo.jpg", 800, 640);
    unsigned font = C2D2_LoadFont("./files/fonte3.png", 32);
    ASSERT_NE(background, 0u);
    ASSERT_NE(font, 0u);

    C2D2_ClearScreen();
    C2D2_DrawSprite(background, 0, 0, 0);
    tst::Image plain = tst::ReadFrame();

    struct Text {
        const char* text;
        int x, y, alignment;
    } texts[] = {
        {"Angulo", 130, 28, C2D2_ALIGN_RIGHT},    {"+45.29", 142, 28, C2D2_ALIGN_LEFT},
        {"Forca", 130, 81, C2D2_ALIGN_RIGHT},     {"+12.34", 142, 81, C2D2_ALIGN_LEFT},
        {"Disparos", 130, 126, C2D2_ALIGN_RIGHT}, {" 7", 142, 126, C2D2_ALIGN_LEFT},
    };
    for (const Text& t : texts) ASSERT_TRUE(C2D2_DrawText(font, t.x, t.y, t.text, t.alignment));
    tst::Image frame = tst::ReadFrame();
    std::string shot = tst::OutputDir() + "/game_font_hud.png";
    EXPECT_TRUE(tst::WritePng(frame, shot)) << shot;

    // Every text leaves ink inside its own box, and nothing is drawn outside the boxes.
    std::vector<bool> inBox(size_t(800) * 640, false);
    for (const Text& t : texts) {
        int width = 0;
        ASSERT_TRUE(C2D2_TextSize(font, t.text, &width, nullptr));
        int left = t.alignment == C2D2_ALIGN_RIGHT ? t.x - width : t.x;
        ASSERT_TRUE(left >= 0 && left + width <= 800)
            << "\"" << t.text << "\" spans " << left << " to " << left + width << ", off the screen";
        long changed = 0;
        for (int y = t.y; y < t.y + 32; y++)
            for (int x = left; x < left + width; x++) {
                inBox[size_t(y) * 800 + x] = true;
                if (!tst::PixelNear(frame, x, y, plain.Rgb(x, y), 24)) changed++;
            }
        EXPECT_GT(changed, 20 * long(std::string(t.text).size() - 1)) << "ink of \"" << t.text << "\"";
    }
    long stray = 0;
    for (int y = 0; y < 640; y++)
        for (int x = 0; x < 800; x++)
            if (!inBox[size_t(y) * 800 + x] && !tst::PixelNear(frame, x, y, plain.Rgb(x, y), 8)) stray++;
    EXPECT_EQ(stray, 0) << "pixels changed outside the text boxes";

    quiet.Start();
    C2D2_Shutdown();
    quiet.Stop();
}
