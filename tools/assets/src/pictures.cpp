// The full-screen pictures: the level background with its key legend, the title with its menu, the
// credits and a level selection screen per number of open levels.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "image.h"
#include "language.h"
#include "language_table.h"
#include "level_progress.h"
#include "makers.h"
#include "text.h"

namespace {
const int SCREEN_WIDTH = 800;
const int SCREEN_HEIGHT = 640;

// Colors shared by every picture.
const Rgb GOLD = {0.96, 0.78, 0.27};
const Rgb PALE_GOLD = {1.0, 0.95, 0.78};
const Rgb CREAM = {1.0, 0.98, 0.92};
const Rgb INK = {0.09, 0.06, 0.13};

std::string Art(const char* name) {
    return SourceDir() + "/art/" + name;
}

void FillPage(cairo_t* cr, double r, double g, double b, double a) {
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_paint(cr);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A dark translucent panel with a thin golden border.
void Panel(cairo_t* cr, double x, double y, double w, double h, double alpha) {
    RoundedRect(cr, x, y, w, h, 10);
    cairo_set_source_rgba(cr, 0.07, 0.05, 0.15, alpha);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, INK.r, INK.g, INK.b, 1);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 0.85, 0.68, 0.33);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
}

// The texts that did not fit their room on a picture, each with its width and room; a language's texts
// must fit where the Portuguese ones do, in the same style, so the maker refuses a picture with any.
std::vector<std::string> overflows;

// Notes a text wider than the room it has.
void Room(cairo_t* cr, const std::string& text, const TextStyle& style, double room) {
    const double width = TextWidth(cr, text, style);
    if (width > room)
        overflows.push_back("\"" + text + "\" is " + std::to_string(int(std::ceil(width))) +
                            " pixels wide, " + "its room " + std::to_string(int(room)));
}

// Draws a text as DrawText does, after checking that it fits its room.
void DrawTextIn(cairo_t* cr, double room, const std::string& text, double x, double y, Align align,
                const TextStyle& style) {
    Room(cr, text, style, room);
    DrawText(cr, text, x, y, align, style);
}

// Draws frame `frame` of a sprite sheet SVG scaled by `scale` with its top-left at (x, y), turned by
// `degrees` counterclockwise about the frame's centre, as the game turns its sprites.
void DrawArtFrame(cairo_t* cr, const char* svg, int sheetWidth, int sheetHeight, int frameWidth,
                  int frameHeight, int frame, double x, double y, double scale, double degrees) {
    const int across = sheetWidth / frameWidth;
    const double fx = (frame % across) * frameWidth, fy = (frame / across) * frameHeight;
    cairo_save(cr);
    cairo_translate(cr, x + frameWidth * scale / 2, y + frameHeight * scale / 2);
    cairo_rotate(cr, -degrees * M_PI / 180);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -frameWidth / 2.0, -frameHeight / 2.0);
    cairo_rectangle(cr, 0, 0, frameWidth, frameHeight);
    cairo_clip(cr);
    DrawSvg(cr, Art(svg), -fx, -fy, sheetWidth, sheetHeight);
    cairo_restore(cr);
}

void Archer(cairo_t* cr, double x, double y, double scale, double aim) {
    DrawArtFrame(cr, "corvane.svg", 384, 96, 96, 96, 0, x, y, scale, 0);
    DrawArtFrame(cr, "corvane.svg", 384, 96, 96, 96, 1, x, y, scale, aim);
}

void Tile(cairo_t* cr, int frame, double x, double y, double scale) {
    DrawArtFrame(cr, "plataformas.svg", 192, 64, 32, 32, frame, x, y, scale, 0);
}

void Target(cairo_t* cr, double x, double y, double scale) {
    DrawArtFrame(cr, "alvo.svg", 32, 64, 32, 64, 0, x, y, scale, 0);
}

// The scene background behind a picture, dimmed by `shade`.
void Backdrop(cairo_t* cr, double shade) {
    DrawSvg(cr, Art("fundo.svg"), 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (shade > 0) FillPage(cr, 0.04, 0.03, 0.10, shade);
}

TextStyle Style(Face face, double size, Rgb top, Rgb bottom, double outline, double shadow) {
    TextStyle style;
    style.face = face;
    style.size = size;
    style.top = top;
    style.bottom = bottom;
    style.outline = INK;
    style.outlineWidth = outline;
    style.shadow = shadow;
    return style;
}

// A key cap with its label, centred on (cx, cy); the label's size is a share of the cap's height.
void KeyCap(cairo_t* cr, const std::string& label, double cx, double cy, double w, double h, bool enabled,
            double labelShare = 0.55) {
    RoundedRect(cr, cx - w / 2, cy - h / 2 + 3, w, h, 7);
    cairo_set_source_rgb(cr, 0.05, 0.04, 0.09);
    cairo_fill(cr);
    RoundedRect(cr, cx - w / 2, cy - h / 2, w, h, 7);
    if (enabled) {
        cairo_pattern_t* face = cairo_pattern_create_linear(0, cy - h / 2, 0, cy + h / 2);
        cairo_pattern_add_color_stop_rgb(face, 0, 0.98, 0.93, 0.80);
        cairo_pattern_add_color_stop_rgb(face, 1, 0.82, 0.72, 0.55);
        cairo_set_source(cr, face);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(face);
    } else {
        cairo_set_source_rgb(cr, 0.42, 0.40, 0.48);
        cairo_fill_preserve(cr);
    }
    cairo_set_source_rgb(cr, INK.r, INK.g, INK.b);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    TextStyle style = Style(Face::SansBold, h * labelShare, INK, INK, 0, 0);
    if (!enabled) style.top = style.bottom = {0.22, 0.2, 0.27};
    DrawText(cr, label, cx, cy + h * 0.2, Align::Center, style);
}

void Padlock(cairo_t* cr, double cx, double cy) {
    cairo_save(cr);
    cairo_set_line_width(cr, 7);
    cairo_set_source_rgb(cr, INK.r, INK.g, INK.b);
    cairo_arc(cr, cx, cy - 8, 10, M_PI, 2 * M_PI);
    cairo_line_to(cr, cx + 10, cy);
    cairo_move_to(cr, cx - 10, cy);
    cairo_line_to(cr, cx - 10, cy - 8);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 3.5);
    cairo_set_source_rgb(cr, 0.72, 0.74, 0.80);
    cairo_arc(cr, cx, cy - 8, 10, M_PI, 2 * M_PI);
    cairo_line_to(cr, cx + 10, cy);
    cairo_move_to(cr, cx - 10, cy);
    cairo_line_to(cr, cx - 10, cy - 8);
    cairo_stroke(cr);
    RoundedRect(cr, cx - 16, cy - 2, 32, 24, 4);
    cairo_set_source_rgb(cr, 0.85, 0.66, 0.25);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, INK.r, INK.g, INK.b);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy + 7, 3, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_rectangle(cr, cx - 1.5, cy + 8, 3, 7);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Writes the canvas as a JPEG of the given quality, or as a PNG for quality 0.
bool Save(cairo_surface_t* canvas, const std::string& path, int jpegQuality) {
    Image image = ImageFromCanvas(canvas);
    // The pictures are drawn over whatever the screen holds: every pixel is opaque.
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    const bool ok = jpegQuality > 0 ? WriteJpeg(image, path, jpegQuality) : WritePng(image, path);
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}

// One entry of the level screen's key legend: its keys, what they do, and whether their labels are
// arrows, which read only when drawn larger than words.
struct LegendEntry {
    std::vector<std::string> keys;
    std::string does;
    bool arrows;
};

// The strip the legend is drawn in: below the lowest tile of every level (stones end at y 608) and clear
// of the heads-up display at the top left, so nothing the game draws while aiming covers it.
const double LEGEND_TOP = 610;
const double LEGEND_CAP_HEIGHT = 26;
const double LEGEND_CAP_GAP = 4;         // between the keys of one entry
const double LEGEND_LABEL_GAP = 5;       // between the keys and their label
const double LEGEND_ENTRY_GAP = 10;      // between entries
const double LEGEND_ROOM = 800 - 2 * 8;  // the screen with a margin at each side

// The size of an entry's key labels as a share of the cap's height.
double LabelShare(const LegendEntry& entry) {
    return entry.arrows ? 0.85 : 0.55;
}

// Width of a legend key cap: its label with a margin, and no narrower than a square key.
double CapWidth(cairo_t* cr, const std::string& key, double labelShare) {
    const TextStyle style = Style(Face::SansBold, LEGEND_CAP_HEIGHT * labelShare, INK, INK, 0, 0);
    return std::fmax(LEGEND_CAP_HEIGHT + 4, TextWidth(cr, key, style) + 12);
}

// The level screen's key legend, one row of key caps and labels centred at the foot of the screen.
void KeyLegend(cairo_t* cr, const LanguageTable& t) {
    const LegendEntry entries[] = {
        {{"↑", "↓"}, t.Text("legend.aim"), true},
        {{"←"}, t.Text("legend.more"), true},
        {{"→"}, t.Text("legend.less"), true},
        {{t.Text("legend.space")}, t.Text("legend.shoot"), false},
        {{t.Text("legend.esc")}, t.Text("legend.leave"), false},
        {{"F11"}, t.Text("legend.fullscreen"), false},
    };
    const TextStyle label = Style(Face::SansBold, 13, CREAM, CREAM, 3, 0);
    double width = 0;
    for (const LegendEntry& entry : entries) {
        for (const std::string& key : entry.keys)
            width += CapWidth(cr, key, LabelShare(entry)) + LEGEND_CAP_GAP;
        width += LEGEND_LABEL_GAP - LEGEND_CAP_GAP + TextWidth(cr, entry.does, label) + LEGEND_ENTRY_GAP;
    }
    width -= LEGEND_ENTRY_GAP;
    if (width > LEGEND_ROOM)
        overflows.push_back("the key legend is " + std::to_string(int(std::ceil(width))) +
                            " pixels wide, its room " + std::to_string(int(LEGEND_ROOM)));
    double x = SCREEN_WIDTH / 2.0 - width / 2;
    const double middle = LEGEND_TOP + LEGEND_CAP_HEIGHT / 2;
    for (const LegendEntry& entry : entries) {
        for (const std::string& key : entry.keys) {
            const double w = CapWidth(cr, key, LabelShare(entry));
            KeyCap(cr, key, x + w / 2, middle, w, LEGEND_CAP_HEIGHT, true, LabelShare(entry));
            x += w + LEGEND_CAP_GAP;
        }
        x += LEGEND_LABEL_GAP - LEGEND_CAP_GAP;
        DrawText(cr, entry.does, x, middle + 6, Align::Left, label);
        x += TextWidth(cr, entry.does, label) + LEGEND_ENTRY_GAP;
    }
}

// The scene background of every level, with the key legend.
bool MakeLevelBackground(const std::string& out, const LanguageTable& t) {
    cairo_surface_t* canvas = NewCanvas(SCREEN_WIDTH, SCREEN_HEIGHT);
    cairo_t* cr = cairo_create(canvas);
    Backdrop(cr, 0.0);
    KeyLegend(cr, t);
    cairo_destroy(cr);
    const bool ok = Save(canvas, out + "/" + t.FileName("fundo.jpg"), 95);
    cairo_surface_destroy(canvas);
    return ok;
}

bool MakeTitle(const std::string& out, const LanguageTable& t) {
    cairo_surface_t* canvas = NewCanvas(SCREEN_WIDTH, SCREEN_HEIGHT);
    cairo_t* cr = cairo_create(canvas);
    Backdrop(cr, 0.0);

    // The archer on a ledge at the left takes aim at the target across the valley.
    for (int i = 0; i < 3; ++i) {
        Tile(cr, i, i * 96.0, 560, 3);
    }
    Archer(cr, -6, 560 - 81 * 3, 3, 14);
    Tile(cr, 9, 640, 560, 2.5);
    Tile(cr, 11, 720, 560, 2.5);
    Target(cr, 680, 560 - 64 * 2.5, 2.5);

    // Name of the game.
    DrawText(cr, "Corvane", 400, 132, Align::Center, Style(Face::SerifBold, 104, PALE_GOLD, GOLD, 8, 4));
    DrawTextIn(cr, 760, t.Text("title.tagline"), 400, 166, Align::Center,
               Style(Face::SansBold, 20, CREAM, CREAM, 3, 0));

    // The menu: the cursor is drawn at x 300 and y 187, 237, 287, 56 x 36 pixels; each entry sits
    // to its right on the cursor's middle line.
    Panel(cr, 280, 178, 300, 154, 0.62);
    // The entries start at x 370 and end clear of the panel's right edge at 580.
    const double MENU_ROOM = 580 - 370 - 10;
    const std::string entries[3] = {t.Text("menu.play"), t.Text("menu.credits"), t.Text("menu.quit")};
    for (int i = 0; i < 3; ++i) {
        const double middle = 187 + 50 * i + 18;
        DrawTextIn(cr, MENU_ROOM, entries[i], 370, middle + 12.5, Align::Left,
                   Style(Face::SansBold, 34, CREAM, {0.97, 0.84, 0.55}, 4, 2));
    }
    DrawTextIn(cr, 400, t.Text("title.keys"), 400, 628, Align::Center,
               Style(Face::SansBold, 17, CREAM, CREAM, 3, 0));
    cairo_destroy(cr);
    const bool ok = Save(canvas, out + "/" + t.FileName("splash.jpg"), 92);
    cairo_surface_destroy(canvas);
    return ok;
}

bool MakeCredits(const std::string& out, const LanguageTable& t) {
    cairo_surface_t* canvas = NewCanvas(SCREEN_WIDTH, SCREEN_HEIGHT);
    cairo_t* cr = cairo_create(canvas);
    Backdrop(cr, 0.35);
    DrawTextIn(cr, 680, t.Text("credits.title"), 400, 78, Align::Center,
               Style(Face::SerifBold, 60, PALE_GOLD, GOLD, 6, 3));
    Panel(cr, 60, 100, 680, 440, 0.78);
    double y = 140;
    for (const CreditsLine& line : t.credits) {
        if (line.kind == CreditsLine::Heading) {
            DrawTextIn(cr, 656, line.text, 400, y, Align::Center,
                       Style(Face::SansBold, 24, PALE_GOLD, GOLD, 3, 0));
            y += 29;
        } else if (line.kind == CreditsLine::Line) {
            DrawTextIn(cr, 656, line.text, 400, y, Align::Center, Style(Face::Sans, 18, CREAM, CREAM, 0, 0));
            y += 23;
        } else {
            y += 11;
        }
    }
    for (int i = 0; i < 3; ++i) Tile(cr, 9 + i, 40 + i * 32.0, 608, 1);
    Archer(cr, 40, 608 - 81, 1, 10);
    Tile(cr, 9, 696, 608, 1);
    Tile(cr, 11, 728, 608, 1);
    Target(cr, 712, 608 - 64, 1);
    cairo_destroy(cr);
    const bool ok = Save(canvas, out + "/" + t.FileName("creditos.png"), 0);
    cairo_surface_destroy(canvas);
    return ok;
}

// The game centres each passed level's best count (two characters measured by their advances) on
// LEVEL_COUNT_CENTRES. A one-digit count is a blank and a digit, so its digit shows about 7 pixels right of
// that x; the two digits of a larger count show about 1 pixel left of it. Each card is centred between the
// two, so either count sits within 5 pixels of the middle of its box.
const double COUNT_INK_SHIFT = 3;
const double CARD_WIDTH = 150;
const double CARD_ROOM = CARD_WIDTH - 12;  // a card's texts, clear of its border

// Level selection picture with `open` levels open (1 to LEVEL_COUNT); the levels before the last open one
// have been passed and get their best count drawn by the game at LevelCountTop.
bool MakeLevelSelect(const std::string& out, const LanguageTable& t, int open) {
    cairo_surface_t* canvas = NewCanvas(SCREEN_WIDTH, SCREEN_HEIGHT);
    cairo_t* cr = cairo_create(canvas);
    Backdrop(cr, 0.30);
    DrawTextIn(cr, 760, t.Text("select.title"), 400, 60, Align::Center,
               Style(Face::SerifBold, 46, PALE_GOLD, GOLD, 5, 3));
    for (int level = 1; level <= LEVEL_COUNT; ++level) {
        const double cx = LEVEL_COUNT_CENTRES[level - 1] + COUNT_INK_SHIFT;
        const double left = cx - CARD_WIDTH / 2;
        const bool isOpen = level <= open;
        Panel(cr, left, 84, CARD_WIDTH, 222, isOpen ? 0.80 : 0.55);
        const Rgb titleTop = isOpen ? PALE_GOLD : Rgb{0.62, 0.6, 0.68};
        const Rgb titleBottom = isOpen ? GOLD : Rgb{0.5, 0.48, 0.56};
        DrawTextIn(cr, CARD_ROOM, t.Text("select.level") + " " + std::to_string(level), cx, 120,
                   Align::Center, Style(Face::SansBold, 26, titleTop, titleBottom, 3, 0));
        // The count box: the game writes two 32-pixel characters with their top at countTop.
        const double countTop = LevelCountTop(open - 1, level);
        if (isOpen) {
            DrawTextIn(cr, CARD_ROOM, t.Text("select.best"), cx, countTop - 8, Align::Center,
                       Style(Face::SansBold, 15, CREAM, CREAM, 2.5, 0));
            RoundedRect(cr, cx - 38, countTop - 3, 76, 40, 8);
            cairo_set_source_rgba(cr, 0.02, 0.02, 0.06, 0.75);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0.55, 0.45, 0.25);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            if (level == open && open < LEVEL_COUNT) {
                DrawTextIn(cr, CARD_ROOM, t.Text("select.new"), cx, countTop + 26, Align::Center,
                           Style(Face::SansBold, 18, {0.75, 0.95, 0.6}, {0.5, 0.8, 0.4}, 2.5, 0));
            }
        } else {
            Padlock(cr, cx, 186);
            DrawTextIn(cr, CARD_ROOM, t.Text("select.locked"), cx, 232, Align::Center,
                       Style(Face::SansBold, 15, {0.75, 0.73, 0.8}, {0.75, 0.73, 0.8}, 2.5, 0));
        }
        DrawTextIn(cr, CARD_ROOM, t.Text("select.key"), cx, 252, Align::Center,
                   Style(Face::Sans, 13, CREAM, CREAM, 0, 0));
        KeyCap(cr, std::to_string(level), cx, 278, 40, 34, isOpen);
    }
    // The hint under the cards, by the number of open levels.
    DrawTextIn(cr, 760, t.Text("select.hint" + std::to_string(open)), 400, 358, Align::Center,
               Style(Face::SansBold, 24, CREAM, {0.97, 0.84, 0.55}, 3.5, 2));
    DrawTextIn(cr, 760, t.Text("select.goal"), 400, 386, Align::Center,
               Style(Face::SansBold, 17, CREAM, CREAM, 3, 0));
    KeyCap(cr, t.Text("legend.esc"), 62, 606, 62, 36, true);
    DrawTextIn(cr, 680, t.Text("select.back"), 104, 613, Align::Left,
               Style(Face::SansBold, 18, CREAM, CREAM, 3, 0));
    cairo_destroy(cr);
    const bool ok = Save(canvas, out + "/" + t.FileName("fases" + std::to_string(open) + ".jpg"), 92);
    cairo_surface_destroy(canvas);
    return ok;
}

// The game's own texts of a language other than Portuguese (which the game has built in), as the Latin-1
// table the game reads: "key = text" lines. Each character must have a glyph in the game font.
bool WriteGameTexts(const std::string& out, const LanguageTable& t) {
    std::string table = "# Corvane's texts in " + t.code + ", made by tools/assets from text/" + t.code +
                        ".txt: \"key = text\", Latin-1.\n";
    for (const auto& entry : t.texts) {
        if (entry.first.rfind("game.", 0) != 0) continue;
        std::string latin1;
        bool drawable = ToLatin1(entry.second, latin1) && !latin1.empty();
        for (unsigned char c : latin1) drawable = drawable && ((c >= 32 && c < 127) || c > 160);
        if (!drawable || latin1.size() >= GAME_TEXT_SIZE) {
            std::fprintf(stderr,
                         "text/%s.txt: %s is empty, longer than %d bytes or has characters the game "
                         "font lacks\n",
                         t.code.c_str(), entry.first.c_str(), GAME_TEXT_SIZE - 1);
            return false;
        }
        table += entry.first + " = " + latin1 + "\n";
    }
    const std::string path = out + "/" + t.FileName("textos.txt");
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool ok = file && std::fwrite(table.data(), 1, table.size(), file) == table.size();
    if (file) std::fclose(file);
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}
}  // namespace

bool MakePictures(const std::string& out) {
    std::vector<LanguageTable> tables;
    if (!LoadLanguageTables(tables)) return false;
    bool ok = true;
    for (const LanguageTable& t : tables) {
        ok = MakeLevelBackground(out, t) && ok;
        ok = MakeTitle(out, t) && ok;
        ok = MakeCredits(out, t) && ok;
        for (int open = 1; open <= LEVEL_COUNT; ++open) ok = MakeLevelSelect(out, t, open) && ok;
        if (&t != &tables.front()) ok = WriteGameTexts(out, t) && ok;
        for (const std::string& overflow : overflows)
            std::fprintf(stderr, "text/%s.txt: %s\n", t.code.c_str(), overflow.c_str());
        ok = overflows.empty() && ok;
        overflows.clear();
    }
    return ok;
}
