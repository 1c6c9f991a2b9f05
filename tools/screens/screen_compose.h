// Whole-screen frames composed from the asset files and the placement rules of each screen, with a
// drawing model of its own (upright alpha blending, textured quads, bitmap-font glyph measuring), so
// that the game's presented frames can be checked against pictures the graphics layer did not make.
#ifndef CORVANE_SCREEN_COMPOSE_H
#define CORVANE_SCREEN_COMPOSE_H

#include <string>
#include <vector>

#include "level_progress.h"
#include "screen_image.h"

namespace scr {

// An image cut into frames read row by row; opaque magenta is already cleared to transparent black.
struct Sheet {
    Image image;
    int frameWidth = 0;  // 0 x 0: the whole image is one frame
    int frameHeight = 0;
};

// A bitmap font: 16 x 16 glyph cells of side `size`, each glyph's first ink column and its advance.
struct Font {
    Sheet glyphs;
    int size = 0;
    int left[256] = {};
    int advance[256] = {};
};

// The texts the game writes over a level (Latin-1): the heads-up labels and the level-passed line.
struct Texts {
    std::string angle = "Angulo", force = "Forca", shots = "Disparos", win = "Voce passou de nivel!";
};

// Every picture the game shows in one language, loaded from one files/ folder, and that language's texts.
struct Assets {
    Sheet background, archer, block, platforms, target, stone, title, cursor, credits, select[LEVEL_COUNT];
    Font font;
    Texts texts;
};

// A missing file gives an empty sheet, which draws nothing.
Sheet LoadSheet(const std::string& path, int frameWidth, int frameHeight);
Font LoadFont(const std::string& path, int size);
// The assets in Portuguese ("pt", the game's own names and texts) or in another language: its pictures
// named "<name>-<language>.<ext>" and its texts from the asset maker's table tools/assets/text/<language>.txt,
// read here from that UTF-8 source (missing texts stay empty).
Assets LoadAssets(const std::string& filesDir, const std::string& language = "pt");
// The languages of the asset maker's tables, Portuguese first.
std::vector<std::string> Languages();

// Alpha-blends a frame upright with its top-left corner at (x, y).
void DrawFrame(Image& canvas, const Sheet& sheet, int frame, int x, int y);
// Draws a frame mapped onto the quadrilateral of four corner points (its top-left, top-right,
// bottom-right and bottom-left corners), sampled bilinearly and alpha-blended.
void DrawQuad(Image& canvas, const Sheet& sheet, int frame, const int xs[4], const int ys[4]);

enum class Align { Center, Right, Left };
// The width of a text in the font: the sum of its glyphs' advances.
int TextWidth(const Font& font, const std::string& text);
// Draws a Latin-1 text with its top at y, centred on, ending at or starting at x.
void DrawText(Image& canvas, const Font& font, int x, int y, const std::string& text, Align align);

// The title picture with the menu cursor on entry `choice` (0 play, 1 credits, 2 quit), drawn over
// `under` (the title covers it whole).
Image TitleScreen(const Assets& assets, int choice, const Image& under);
// The credits picture drawn over the frame before it.
Image CreditsScreen(const Assets& assets, const Image& under);
// The level selection screen for the levels' best counts (0 = not passed).
Image SelectScreen(const Assets& assets, const int counts[LEVEL_COUNT]);

// One obstacle tile of a level: 'P' platform, 'B' block or 'S' stone, its frame and top-left corner.
struct Tile {
    char kind = 'P';
    int frame = 0;
    int x = 0;
    int y = 0;
};
struct Level {
    int startX = 0, startY = 0, targetX = 0, targetY = 0;
    std::vector<Tile> tiles;
};
// Reads the level tables file; empty on a missing or malformed file, with the reason in `error`.
std::vector<Level> LoadLevels(const std::string& path, std::string* error = nullptr);

// The four corner points of a body of the given size at (x, y) turned by `angle` degrees
// counterclockwise: a square about the body's centre with a half-diagonal of floor(diagonal / 2).
void BodyCorners(float x, float y, int width, int height, float angle, int xs[4], int ys[4]);

// A gauge read-out as the heads-up display writes it: sign (blank for 0), two digits, point, two digits,
// the hundredths truncated.
std::string GaugeText(float value);
// A shot count as the screens write it: two characters, a blank before a single digit, 99 above.
std::string CountText(int count);

// The heads-up texts: the angle and force read-outs and the shot counter.
struct Hud {
    std::string angle, force, shots;
};
// A level's frame as it starts: the cleared screen, the background and the standing archer.
Image LevelScene(const Assets& assets, const Level& level);
// Draws the heads-up display.
void DrawHud(Image& canvas, const Assets& assets, const Hud& hud);
// The aiming screen with the aiming pose turned to `angle` (left out where the renderer draws no turned
// frames).
Image AimingScreen(const Assets& assets, const Level& level, float angle, const Hud& hud, bool turned = true);
// A flight frame: the launch pose at the corners of the shot's moment, the arrow body at (x, y)
// turned to `arrowAngle`.
Image FlightScreen(const Assets& assets, const Level& level, const int launchXs[4], const int launchYs[4],
                   float x, float y, float arrowAngle, const Hud& hud);
// The level-passed message drawn over a flight frame.
void DrawWinText(Image& canvas, const Assets& assets);

}  // namespace scr

#endif
