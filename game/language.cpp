// The language in use, its table of texts read from files/, and the choice from the command line or the
// user's languages.
#include "language.h"

#include <cstdio>
#include <cstring>

#include "c2d2.h"

namespace {

const char* const OWN_LANGUAGE = "pt";
// The language of a player whose languages have no table: the one beside the game's own.
const char* const OTHER_LANGUAGE = "en";
// A language code is two or three lower-case letters.
enum { CODE_SIZE = 4, TABLE_SIZE = 2048, LOCALES_SIZE = 256 };

const GameTexts PORTUGUESE = {
    "Angulo", "Forca", "Disparos", "Voce passou de nivel!",
    "Nenhuma pasta aceita os recordes (nem files\\ ao lado do jogo nem %APPDATA%\\Corvane): "
    "o jogo funciona, mas não guarda os recordes."};

struct Language {
    char code[CODE_SIZE];
    GameTexts texts;
};
Language current = {"pt", PORTUGUESE};

// The code of the language a locale name names ("pt_BR.UTF-8" gives "pt"); false when it does not start
// with two or three letters followed by its end, '_', '-', '.' or '@'.
bool CodeOf(const char* locale, size_t length, char code[CODE_SIZE]) {
    size_t n = 0;
    while (n < length && n < CODE_SIZE &&
           ((locale[n] >= 'a' && locale[n] <= 'z') || (locale[n] >= 'A' && locale[n] <= 'Z'))) {
        code[n] = char(locale[n] | 0x20);
        n++;
    }
    if (n < 2 || n > 3 || (n < length && !std::strchr("_-.@", locale[n]))) return false;
    code[n] = '\0';
    return true;
}

// Copies the text of `key` from the table's "key = text" lines; false when it is missing, empty or too long.
bool TableText(const char* table, const char* key, char text[GAME_TEXT_SIZE]) {
    const size_t keyLength = std::strlen(key);
    for (const char* line = table; *line; line += std::strcspn(line, "\n"), line += *line == '\n') {
        if (std::strncmp(line, key, keyLength) != 0 || std::strncmp(line + keyLength, " = ", 3) != 0)
            continue;
        const char* start = line + keyLength + 3;
        size_t length = std::strcspn(start, "\r\n");
        if (length == 0 || length >= GAME_TEXT_SIZE) return false;
        std::memcpy(text, start, length);
        text[length] = '\0';
        return true;
    }
    return false;
}

// Reads the table of a language other than Portuguese; false when it is missing or incomplete.
bool ReadTable(const char* code, GameTexts& texts) {
    char path[64];
    std::snprintf(path, sizeof path, "./files/textos-%s.txt", code);
    // An asset like the pictures beside it, read as they are: no lock, nothing written.
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char table[TABLE_SIZE];
    const size_t length = std::fread(table, 1, TABLE_SIZE - 1, file);
    std::fclose(file);
    table[length] = '\0';
    return TableText(table, "game.angle", texts.angle) && TableText(table, "game.force", texts.force) &&
           TableText(table, "game.shots", texts.shots) && TableText(table, "game.win", texts.win) &&
           TableText(table, "game.nokeep", texts.noKeep);
}

}  // namespace

bool UseLanguage(const char* code) {
    char clean[CODE_SIZE];
    if (code == nullptr || !CodeOf(code, std::strlen(code), clean) || std::strlen(clean) != std::strlen(code))
        return false;
    Language chosen = {};
    std::memcpy(chosen.code, clean, sizeof clean);
    if (std::strcmp(clean, OWN_LANGUAGE) == 0)
        chosen.texts = PORTUGUESE;
    else if (!ReadTable(clean, chosen.texts))
        return false;
    current = chosen;
    return true;
}

void UseLanguageOf(const char* locales) {
    bool named = false;
    for (const char* item = locales; item && *item; item += std::strcspn(item, ":"), item += *item == ':') {
        const size_t length = std::strcspn(item, ":");
        char code[CODE_SIZE];
        if (length == 0 || !CodeOf(item, length, code)) continue;
        named = true;
        if (UseLanguage(code)) return;
    }
    if (!named || !UseLanguage(OTHER_LANGUAGE)) UseLanguage(OWN_LANGUAGE);
}

const char* CurrentLanguage() {
    return current.code;
}

const GameTexts& CurrentTexts() {
    return current.texts;
}

const GameTexts& OwnTexts() {
    return PORTUGUESE;
}

void LanguageFile(char* path, int size, const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (std::strcmp(current.code, OWN_LANGUAGE) == 0 || dot == nullptr)
        std::snprintf(path, size_t(size), "./files/%s", name);
    else
        std::snprintf(path, size_t(size), "./files/%.*s-%s%s", int(dot - name), name, current.code, dot);
}

void ChooseLanguage(int argc, char** argv) {
    const char* asked = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc)
            asked = argv[++i];
        else if (std::strncmp(argv[i], "--lang=", 7) == 0)
            asked = argv[i] + 7;
    }
    if (asked != nullptr) {
        if (UseLanguage(asked)) return;
        std::fprintf(stderr,
                     "corvane: the language \"%s\" has no table ./files/textos-%s.txt; using the "
                     "player's languages\n",
                     asked, asked);
    }
    char locales[LOCALES_SIZE];
    C2D2_UserLanguages(locales, LOCALES_SIZE);
    UseLanguageOf(locales);
}
