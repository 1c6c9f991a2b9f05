// Whole-screen frames composed from the asset files and the placement rules of each screen.
#include "screen_compose.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace scr {

namespace {

// Composes whole game screens in memory, pixel by pixel. LoadAssets gathers the sheets, font and
// texts, and the screen functions layer them back to front, so the order of their draw calls
// decides what covers what. DrawFrame and DrawQuad both find their frame through FrameOrigin and
// write through Blend, which clips to the canvas; text is drawn as one frame per glyph. A frame
// beyond its sheet is skipped without an error, while LoadLevels reports a reason for bad input.
const int SCREEN_WIDTH = 800;
const int SCREEN_HEIGHT = 640;
const double DEGREES_TO_RADIANS = 3.14159265 / 180;

// Where a frame's top-left pixel lies in its sheet; false for a frame beyond the last.
bool FrameOrigin(const Sheet& sheet, int frame, int& fx, int& fy, int& fw, int& fh) {
    fw = sheet.frameWidth ? sheet.frameWidth : sheet.image.width;
    fh = sheet.frameHeight ? sheet.frameHeight : sheet.image.height;
    // Also catches an empty image with no frame size of its own, before the divisions below.
    if (fw <= 0 || fh <= 0) return false;
    int across = sheet.image.width / fw, down = sheet.image.height / fh;
    if (frame < 0 || frame >= across * down) return false;
    // Row by row: with 3 frames of 96 pixels across, frame 4 lies at column 1, row 1, so at (96,
    // 96).
    fx = frame % across * fw;
    fy = frame / across * fh;
    return true;
}

uint8_t ToByte(double v) {
    return uint8_t(std::lround(std::min(255.0, std::max(0.0, v))));
}

// Blends a straight-alpha color (0 to 255 each) over a canvas pixel.
void Blend(Image& canvas, int x, int y, const double src[4]) {
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height || src[3] <= 0) return;
    uint8_t* d = canvas.At(x, y);
    double a = src[3] / 255;
    for (int c = 0; c < 3; c++) d[c] = ToByte(src[c] * a + d[c] * (1 - a));
    // An opaque canvas stays opaque: 128 + 255 * (1 - 128 / 255) = 255.
    d[3] = ToByte(src[3] + d[3] * (1 - a));
}

// A texel of the sheet; outside the image everything is transparent black.
void Texel(const Image& image, int x, int y, double out[4]) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    const uint8_t* p = image.At(x, y);
    for (int c = 0; c < 4; c++) out[c] = p[c];
}

// Bilinear sample at a point of the sheet given in pixel units (pixel centres at .5).
void Sample(const Image& image, double sx, double sy, double out[4]) {
    // Moves the origin to the first pixel's centre, so that a point at 10.5 takes texel 10 alone.
    double px = sx - 0.5, py = sy - 0.5;
    // Floor, not a plain cast, which would round -0.5 to 0 and make the fraction negative.
    int x0 = int(std::floor(px)), y0 = int(std::floor(py));
    double fx = px - x0, fy = py - y0;
    double t[4][4];
    Texel(image, x0, y0, t[0]);
    Texel(image, x0 + 1, y0, t[1]);
    Texel(image, x0, y0 + 1, t[2]);
    Texel(image, x0 + 1, y0 + 1, t[3]);
    for (int c = 0; c < 4; c++)
        out[c] = (t[0][c] * (1 - fx) + t[1][c] * fx) * (1 - fy) + (t[2][c] * (1 - fx) + t[3][c] * fx) * fy;
}

// Twice the signed area of the triangle a, b, p: zero with p on the line through a and b, and of
// opposite sign on its two sides.
double Edge(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

}  // namespace

Sheet LoadSheet(const std::string& path, int frameWidth, int frameHeight) {
    Sheet sheet;
    sheet.image = LoadImageFile(path);
    sheet.frameWidth = frameWidth;
    sheet.frameHeight = frameHeight;
    for (size_t i = 0; i < sheet.image.rgba.size(); i += 4) {
        uint8_t* p = &sheet.image.rgba[i];
        // Only exact opaque magenta counts. The color is cleared with the alpha so that bilinear
        // sampling mixes no magenta into the edges.
        if (p[0] == 255 && p[1] == 0 && p[2] == 255 && p[3] == 255) p[0] = p[1] = p[2] = p[3] = 0;
    }
    return sheet;
}

Font LoadFont(const std::string& path, int size) {
    Font font;
    font.size = size;
    font.glyphs = LoadSheet(path, size, size);
    const Image& image = font.glyphs.image;
    // The cells are measured by fixed 16 x 16 positions. Any other sheet size gives a font without
    // glyphs whose advances stay 0, so its texts have no width.
    if (image.width != 16 * size || image.height != 16 * size) {
        font.glyphs = Sheet();
        return font;
    }
    const int spacing = size < 32 ? 1 : size < 64 ? 2 : 3;
    for (int code = 0; code < 256; code++) {
        int cx = code % 16 * size, cy = code / 16 * size;
        auto columnHasInk = [&](int column) {
            for (int y = 0; y < size; y++)
                if (image.At(cx + column, cy + y)[3] != 0) return true;
            return false;
        };
        int first = 0;
        while (first < size && !columnHasInk(first)) first++;
        if (first == size) {
            font.left[code] = 0;
            font.advance[code] = size;
            continue;
        }
        // The measure ends at the first blank column after the ink begins, even when more ink
        // follows it.
        int gap = first + 1;
        while (gap < size && columnHasInk(gap)) gap++;
        font.left[code] = first;
        // At size 32 the spacing is 2: ink in columns 5 to 16 gives 17 + 2 - 5 = 14. Where the
        // spacing would leave the cell, the advance runs to the cell's edge instead.
        font.advance[code] = gap < size && gap + spacing <= size ? gap + spacing - first : size - first;
    }
    // Overrides whatever the loop measured for code 32: a space is half a cell, 16 pixels at size
    // 32.
    font.left[32] = 0;
    font.advance[32] = size / 2;
    return font;
}

namespace {

const char* const OWN_LANGUAGE = "pt";

// A UTF-8 text as Latin-1; characters beyond Latin-1 become '?', which the font draws, so they show.
std::string Latin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); i++) {
        unsigned char c = utf8[i];
        if (c < 0x80) {
            out += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            // The lead byte's two low bits become the top of the code: C3 A7 gives C0 | 27 = E7.
            out += char((c & 0x03) << 6 | (utf8[++i] & 0x3F));
        } else {
            // The continuation bytes are skipped, so that a character of three bytes gives one '?'
            // and not three.
            out += '?';
            while (i + 1 < utf8.size() && (utf8[i + 1] & 0xC0) == 0x80) i++;
        }
    }
    return out;
}

// The game's texts of a language from the maker's table: the "game.*" lines of "key = text".
Texts ReadTexts(const std::string& language) {
    // Emptied first, because a Texts made by default holds the Portuguese texts and would show
    // them for missing keys.
    Texts texts = {"", "", "", ""};
    std::ifstream in(std::string(CORVANE_TEXT_DIR) + "/" + language + ".txt");
    std::string line;
    while (std::getline(in, line)) {
        size_t equals = line.find(" = ");
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals), text = Latin1(line.substr(equals + 3));
        if (key == "game.angle") texts.angle = text;
        if (key == "game.force") texts.force = text;
        if (key == "game.shots") texts.shots = text;
        if (key == "game.win") texts.win = text;
    }
    return texts;
}

}  // namespace

std::vector<std::string> Languages() {
    std::vector<std::string> languages;
    if (DIR* dir = opendir(CORVANE_TEXT_DIR)) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // The size check keeps out a bare ".txt". Portuguese is left out here because it is
            // put in front after the sort.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0 && name != "pt.txt")
                languages.push_back(name.substr(0, name.size() - 4));
        }
        closedir(dir);
    }
    std::sort(languages.begin(), languages.end());
    languages.insert(languages.begin(), OWN_LANGUAGE);
    return languages;
}

Assets LoadAssets(const std::string& filesDir, const std::string& language) {
    Assets a;
    std::string d = filesDir + "/";
    // A picture with text: its own name in Portuguese, "name-<language>.ext" in any other language.
    auto named = [&](const std::string& name) {
        if (language == OWN_LANGUAGE) return d + name;
        // Splits at the last dot: "fundo.jpg" in "en" becomes "fundo-en.jpg".
        size_t dot = name.rfind('.');
        return d + name.substr(0, dot) + "-" + language + name.substr(dot);
    };
    if (language != OWN_LANGUAGE) a.texts = ReadTexts(language);
    a.background = LoadSheet(named("fundo.jpg"), 800, 640);
    a.archer = LoadSheet(d + "corvane.png", 96, 96);
    a.block = LoadSheet(d + "bloco.jpg", 32, 32);
    a.platforms = LoadSheet(d + "plataformas.png", 32, 32);
    a.font = LoadFont(d + "fonte3.png", 32);
    a.target = LoadSheet(d + "alvo.png", 32, 64);
    a.stone = LoadSheet(d + "pedra.jpg", 32, 32);
    a.title = LoadSheet(named("splash.jpg"), 800, 640);
    a.cursor = LoadSheet(d + "splashMenu.png", 0, 0);
    a.credits = LoadSheet(named("creditos.png"), 800, 640);
    for (int i = 0; i < LEVEL_COUNT; i++)
        a.select[i] = LoadSheet(named("fases" + std::to_string(i + 1) + ".jpg"), 0, 0);
    return a;
}

void DrawFrame(Image& canvas, const Sheet& sheet, int frame, int x, int y) {
    int fx, fy, fw, fh;
    if (!FrameOrigin(sheet, frame, fx, fy, fw, fh)) return;
    for (int j = 0; j < fh; j++) {
        for (int i = 0; i < fw; i++) {
            // FrameOrigin accepts whole frames only, so these reads stay inside the image.
            const uint8_t* p = sheet.image.At(fx + i, fy + j);
            double src[4] = {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
            Blend(canvas, x + i, y + j, src);
        }
    }
}

void DrawQuad(Image& canvas, const Sheet& sheet, int frame, const int xs[4], const int ys[4]) {
    int fx, fy, fw, fh;
    if (!FrameOrigin(sheet, frame, fx, fy, fw, fh)) return;
    // The frame's corners in texture units (0 to 1 across the frame), at the four points in order.
    const double us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    // Two triangles, 0-1-2 and 0-2-3; a pixel whose centre lies in both is drawn once.
    const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    int minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
    int minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
    for (int py = std::max(minY, 0); py <= std::min(maxY, canvas.height - 1); py++) {
        for (int px = std::max(minX, 0); px <= std::min(maxX, canvas.width - 1); px++) {
            double cx = px + 0.5, cy = py + 0.5;
            for (const auto& t : tris) {
                double area = Edge(xs[t[0]], ys[t[0]], xs[t[1]], ys[t[1]], xs[t[2]], ys[t[2]]);
                // Corners in one line enclose nothing, and the weights would divide by zero.
                if (area == 0) continue;
                // Dividing by the signed area makes the weights positive inside for either
                // winding; they add up to 1.
                double w0 = Edge(xs[t[1]], ys[t[1]], xs[t[2]], ys[t[2]], cx, cy) / area;
                double w1 = Edge(xs[t[2]], ys[t[2]], xs[t[0]], ys[t[0]], cx, cy) / area;
                double w2 = Edge(xs[t[0]], ys[t[0]], xs[t[1]], ys[t[1]], cx, cy) / area;
                // A weight of 0 still counts as inside, so pixels on the shared diagonal are not
                // lost; the first triangle takes them.
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                double u = w0 * us[t[0]] + w1 * us[t[1]] + w2 * us[t[2]];
                double v = w0 * vs[t[0]] + w1 * vs[t[1]] + w2 * vs[t[2]];
                double src[4];
                // With a frame 96 wide that starts at 96, u = 0.5 samples the sheet at x = 144.
                Sample(sheet.image, fx + u * fw, fy + v * fh, src);
                // The sheet is clamped at the texture's edge, not at the frame's: a frame's outer
                // texels blend with their neighbours in the sheet.
                Blend(canvas, px, py, src);
                break;
            }
        }
    }
}

int TextWidth(const Font& font, const std::string& text) {
    int width = 0;
    // Unsigned, so that accented Latin-1 letters index 128 to 255 and not below zero.
    for (unsigned char k : text) width += font.advance[k];
    return width;
}

void DrawText(Image& canvas, const Font& font, int x, int y, const std::string& text, Align align) {
    int width = TextWidth(font, text);
    int pen = align == Align::Center ? x - width / 2 : align == Align::Right ? x - width : x;
    for (unsigned char k : text) {
        // Shifting the cell left by its blank columns puts the first ink at the pen.
        DrawFrame(canvas, font.glyphs, k, pen - font.left[k], y);
        pen += font.advance[k];
    }
}

Image TitleScreen(const Assets& assets, int choice, const Image& under) {
    Image frame = under;
    DrawFrame(frame, assets.title, 0, 0, 0);
    DrawFrame(frame, assets.cursor, 0, 300, 187 + 50 * choice);
    return frame;
}

Image CreditsScreen(const Assets& assets, const Image& under) {
    Image frame = under;
    DrawFrame(frame, assets.credits, 0, 0, 0);
    return frame;
}

std::string GaugeText(float value) {
    char sign = value > 0 ? '+' : value == 0 ? ' ' : '-';
    double magnitude = std::fabs(double(value));
    int whole = int(magnitude);
    // Cut, not rounded: 12.348 gives "+12.34". The magnitude must stay below 100, as there are
    // only two digits for the whole part.
    int hundredths = int((magnitude - whole) * 100);
    std::string text(1, sign);
    text += char('0' + whole / 10);
    text += char('0' + whole % 10);
    text += '.';
    text += char('0' + hundredths / 10);
    text += char('0' + hundredths % 10);
    return text;
}

std::string CountText(int n) {
    if (n >= 99) return "99";
    if (n >= 10) return std::string(1, char('0' + n / 10)) + char('0' + n % 10);
    return std::string(" ") + char('0' + n);
}

Image SelectScreen(const Assets& assets, const int counts[LEVEL_COUNT]) {
    Image frame = MakeImage(SCREEN_WIDTH, SCREEN_HEIGHT, 0x000000FF);
    // Picture n opens levels 1 to n + 1: the highest passed level short of the last one chooses it.
    int picture = 0;
    // The last non-zero count wins, even with a 0 before it, and the last level is not asked since
    // no picture follows it.
    for (int level = 1; level < LEVEL_COUNT; level++)
        if (counts[level - 1] != 0) picture = level;
    DrawFrame(frame, assets.select[picture], 0, 0, 0);
    // The levels before the last open one show their counts, and the last level once it is passed; a
    // lone count sits lower.
    const int top = picture == 1 ? LEVEL_COUNT_LONE_TOP : LEVEL_COUNT_TOP;
    for (int i = 0; i < LEVEL_COUNT; i++)
        if (i < picture || (picture == LEVEL_COUNT - 1 && counts[i] != 0))
            DrawText(frame, assets.font, LEVEL_COUNT_CENTRES[i], top, CountText(counts[i]), Align::Center);
    return frame;
}

std::vector<Level> LoadLevels(const std::string& path, std::string* error) {
    std::vector<Level> levels;
    std::ifstream in(path);
    // An error returns an empty list, dropping the levels read so far.
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return std::vector<Level>();
    };
    if (!in) return fail("cannot be read");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        if (first == "level") {
            Level level;
            int n;
            // Levels must be numbered 1, 2, 3 in file order, because their place in the vector is
            // their number.
            if (!(words >> n >> level.startX >> level.startY >> level.targetX >> level.targetY) ||
                n != int(levels.size()) + 1)
                return fail("line " + std::to_string(number) + ": bad level line");
            levels.push_back(level);
            continue;
        }
        Tile tile;
        tile.kind = first[0];
        // A tile belongs to the latest level line, so one before any level is an error.
        if (levels.empty() || first.size() != 1 || std::string("PBS").find(tile.kind) == std::string::npos ||
            !(words >> tile.frame >> tile.x >> tile.y))
            return fail("line " + std::to_string(number) + ": bad tile line");
        levels.back().tiles.push_back(tile);
    }
    return levels;
}

void BodyCorners(float x, float y, int width, int height, float angle, int xs[4], int ys[4]) {
    // Top-left, top-right, bottom-right, bottom-left: the order in which DrawQuad takes its
    // corners.
    const double cornerAngles[4] = {135, 45, 315, 225};
    // A 96 x 96 body has a diagonal of 135.8, so the half is 67, not 67.9.
    double half = std::floor(std::sqrt(double(width) * width + double(height) * height) * 0.5);
    float cx = float(double(x) + width / 2), cy = float(double(y) + height / 2);
    for (int i = 0; i < 4; i++) {
        double a = (double(angle) + cornerAngles[i]) * DEGREES_TO_RADIANS;
        // At angle 0 a 96-pixel body at x = 0 spans 48 - 47.4 to 48 + 47.4, cut to 0 and 95.
        xs[i] = int(std::trunc(cx + half * std::cos(a)));
        // Subtracted because y grows downwards, which turns positive angles counterclockwise.
        ys[i] = int(std::trunc(cy - half * std::sin(a)));
    }
}

Image LevelScene(const Assets& assets, const Level& level) {
    Image frame = MakeImage(SCREEN_WIDTH, SCREEN_HEIGHT, 0x000000FF);
    DrawFrame(frame, assets.background, 0, 0, 0);
    DrawFrame(frame, assets.archer, 0, level.startX, level.startY);
    return frame;
}

namespace {

void DrawTilesAndTarget(Image& frame, const Assets& assets, const Level& level) {
    for (const Tile& t : level.tiles) {
        const Sheet& sheet = t.kind == 'P' ? assets.platforms : t.kind == 'B' ? assets.block : assets.stone;
        DrawFrame(frame, sheet, t.frame, t.x, t.y);
    }
    DrawFrame(frame, assets.target, 0, level.targetX, level.targetY);
}

}  // namespace

void DrawHud(Image& canvas, const Assets& assets, const Hud& hud) {
    const Font& f = assets.font;
    // Labels end at 130 and values start at 142, so a 12-pixel gap stays whatever the label's
    // length in a language.
    DrawText(canvas, f, 130, 28, assets.texts.angle, Align::Right);
    DrawText(canvas, f, 142, 28, hud.angle, Align::Left);
    DrawText(canvas, f, 130, 81, assets.texts.force, Align::Right);
    DrawText(canvas, f, 142, 81, hud.force, Align::Left);
    DrawText(canvas, f, 130, 126, assets.texts.shots, Align::Right);
    DrawText(canvas, f, 142, 126, hud.shots, Align::Left);
}

Image AimingScreen(const Assets& assets, const Level& level, float angle, const Hud& hud, bool turned) {
    Image frame = LevelScene(assets, level);
    int xs[4], ys[4];
    BodyCorners(float(level.startX), float(level.startY), 96, 96, angle, xs, ys);
    // Laid over the standing archer that LevelScene drew, and under the tiles and target.
    if (turned) DrawQuad(frame, assets.archer, 1, xs, ys);
    DrawTilesAndTarget(frame, assets, level);
    DrawHud(frame, assets, hud);
    return frame;
}

Image FlightScreen(const Assets& assets, const Level& level, const int launchXs[4], const int launchYs[4],
                   float x, float y, float arrowAngle, const Hud& hud) {
    Image frame = LevelScene(assets, level);
    // The launch corners come from the caller and do not follow the arrow, which is turned on its
    // own below.
    DrawQuad(frame, assets.archer, 2, launchXs, launchYs);
    DrawTilesAndTarget(frame, assets, level);
    int xs[4], ys[4];
    BodyCorners(x, y, 96, 96, arrowAngle, xs, ys);
    // After the tiles, so the arrow passes in front of them; the read-outs still go on top.
    DrawQuad(frame, assets.archer, 3, xs, ys);
    DrawHud(frame, assets, hud);
    return frame;
}

void DrawWinText(Image& canvas, const Assets& assets) {
    // The middle of the 800 pixel width; 320 is the text's top, not its middle.
    DrawText(canvas, assets.font, 400, 320, assets.texts.win, Align::Center);
}

}  // namespace scr
