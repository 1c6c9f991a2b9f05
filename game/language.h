// The language of the player's screens: the pictures with text and the texts the game writes over them.
// Portuguese, the game's own, is built in; any other language is a table of texts in files/ beside its
// pictures. The log stays Portuguese whatever the language.
#ifndef CORVANE_LANGUAGE_H
#define CORVANE_LANGUAGE_H

// The size of one text of a language, with its terminator.
enum { GAME_TEXT_SIZE = 192 };

// The texts the game writes: the heads-up labels, the level-passed line, and what the player is told when
// no folder takes the best counts.
struct GameTexts {
    char angle[GAME_TEXT_SIZE];
    char force[GAME_TEXT_SIZE];
    char shots[GAME_TEXT_SIZE];
    char win[GAME_TEXT_SIZE];
    char noKeep[GAME_TEXT_SIZE];
};

// Plays in the language of this code ("pt", "en"): Portuguese always; another language when its table
// "./files/textos-<code>.txt" holds all its texts. False, with the language unchanged, otherwise.
bool UseLanguage(const char* code);
// Picks the language from a list of locale names by preference ("de_DE:en_GB.UTF-8"), as
// C2D2_UserLanguages gives them: the first with a table, Portuguese for its own names, English when the
// list names only languages without a table, Portuguese for an empty list (C, POSIX or no locale).
void UseLanguageOf(const char* locales);
// The code of the language in use.
const char* CurrentLanguage();
// The texts of the language in use.
const GameTexts& CurrentTexts();
// The Portuguese texts, the game's own, which its log keeps whatever the language.
const GameTexts& OwnTexts();
// Writes the path of a picture of the game in the language in use: "./files/splash.jpg" in Portuguese,
// "./files/splash-en.jpg" in English.
void LanguageFile(char* path, int size, const char* name);
// Chooses the language of a run: `--lang CODE` (or `--lang=CODE`) on the command line, else the user's
// languages (C2D2_UserLanguages). A language that cannot be used is reported on standard error.
void ChooseLanguage(int argc, char** argv);

#endif
