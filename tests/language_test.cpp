// The language of a run: the user's languages as the platform reads them from the environment, the
// choice among the languages the game has a table for, the command line's --lang, and the picture names.
#include <cstdlib>
#include <string>

#include "c2d2.h"
#include "language.h"
#include "test_support.h"

namespace {

const char* const LOCALE_VARIABLES[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the four locale variables for the object's life (nullptr unsets one) and restores them after.
class LocaleEnvironment {
  public:
    explicit LocaleEnvironment(const char* const values[4]) {
        for (int i = 0; i < 4; i++) {
            const char* old = std::getenv(LOCALE_VARIABLES[i]);
            saved_[i] = old ? old : "";
            had_[i] = old != nullptr;
            if (values[i])
                setenv(LOCALE_VARIABLES[i], values[i], 1);
            else
                unsetenv(LOCALE_VARIABLES[i]);
        }
    }
    ~LocaleEnvironment() {
        for (int i = 0; i < 4; i++) {
            if (had_[i])
                setenv(LOCALE_VARIABLES[i], saved_[i].c_str(), 1);
            else
                unsetenv(LOCALE_VARIABLES[i]);
        }
        UseLanguage("pt");
    }

  private:
    std::string saved_[4];
    bool had_[4];
};

// The language ChooseLanguage picks with these arguments, in a game folder holding the real assets and a
// third language's table, German, made here.
std::string Chosen(std::vector<std::string> arguments) {
    std::vector<char*> argv = {const_cast<char*>("corvane")};
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    ChooseLanguage(int(argv.size()), argv.data());
    return CurrentLanguage();
}

const char* const GERMAN =
    "game.angle = Winkel\ngame.force = Kraft\ngame.shots = Schüsse\ngame.win = Geschafft!\n"
    "game.nokeep = Kein Ordner nimmt die Bestwerte auf.\n";

TEST(Language, ChosenFromTheEnvironmentInTheUsualOrder) {
    tst::GameDir dir;
    ASSERT_TRUE(tst::WriteFile("files/textos-de.txt", GERMAN));
    struct Case {
        const char* values[4];  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        const char* language;
    };
    const Case cases[] = {
        {{nullptr, nullptr, nullptr, nullptr}, "pt"},           // no locale at all
        {{nullptr, nullptr, nullptr, "C"}, "pt"},               // the C locale
        {{nullptr, nullptr, nullptr, "C.UTF-8"}, "pt"},         // the C locale with a character set
        {{"en", "POSIX", nullptr, "en_US.UTF-8"}, "pt"},        // POSIX wins, LANGUAGE unheard
        {{"en", nullptr, nullptr, "C"}, "pt"},                  // LANGUAGE counts only beside a locale
        {{nullptr, nullptr, nullptr, "pt_BR.UTF-8"}, "pt"},     // Portuguese
        {{nullptr, nullptr, nullptr, "pt_PT"}, "pt"},           // any Portuguese
        {{nullptr, nullptr, nullptr, "en_GB.UTF-8"}, "en"},     // English
        {{nullptr, nullptr, nullptr, "fr_FR.UTF-8"}, "en"},     // a language without a table
        {{nullptr, nullptr, nullptr, "de_DE.UTF-8"}, "de"},     // a third language by its table
        {{nullptr, "en_US.UTF-8", "pt_BR", "pt_BR"}, "en"},     // LC_ALL over the others
        {{nullptr, nullptr, "en_US.UTF-8", "pt_BR"}, "en"},     // LC_MESSAGES over LANG
        {{nullptr, "", "", "en_US"}, "en"},                     // empty variables count as unset
        {{"pt_BR:en", nullptr, nullptr, "en_US.UTF-8"}, "pt"},  // LANGUAGE over the locale
        {{"fr:es:en", nullptr, nullptr, "pt_BR.UTF-8"}, "en"},  // the first of the list with a table
        {{"fr:pt", nullptr, nullptr, "en_US.UTF-8"}, "pt"},     // ... which may be Portuguese
        {{"fr:de:en", nullptr, nullptr, "fr_FR"}, "de"},        // ... or the third language
        {{"::x/../..:en", nullptr, nullptr, "fr_FR"}, "en"},    // names that are no language skipped
    };
    for (const Case& c : cases) {
        std::string what;
        for (int i = 0; i < 4; i++)
            what += std::string(LOCALE_VARIABLES[i]) + "=" + (c.values[i] ? c.values[i] : "(unset)") + " ";
        SCOPED_TRACE(what);
        LocaleEnvironment environment(c.values);
        EXPECT_EQ(c.language, Chosen({}));
    }
}

TEST(Language, TheCommandLineOverridesTheEnvironment) {
    tst::GameDir dir;
    ASSERT_TRUE(tst::WriteFile("files/textos-de.txt", GERMAN));
    const char* const english[4] = {nullptr, nullptr, nullptr, "en_US.UTF-8"};
    LocaleEnvironment environment(english);
    EXPECT_EQ("pt", Chosen({"--lang", "pt"}));
    EXPECT_EQ("en", Chosen({"--lang=en"}));
    EXPECT_EQ("de", Chosen({"--lang", "de"}));
    // A language without a table, or no language at all, leaves the choice to the environment.
    EXPECT_EQ("en", Chosen({"--lang", "fr"}));
    EXPECT_EQ("en", Chosen({"--lang", "../de"}));
    EXPECT_EQ("en", Chosen({"--lang"}));
}

// A table is used only when it holds every text, each short enough; the texts are the table's.
TEST(Language, ATableIsUsedWholeOrNotAtAll) {
    tst::GameDir dir(false);
    struct Case {
        const char* table;
        bool used;
    };
    const std::string tooLong(GAME_TEXT_SIZE, 'x');
    const std::string longTable = "game.angle = Winkel\ngame.force = Kraft\ngame.shots = " + tooLong +
                                  "\ngame.win = Geschafft!\ngame.nokeep = N\n";
    const Case cases[] = {
        {GERMAN, true},
        {"# notes\r\ngame.win = Geschafft!\r\ngame.nokeep = N\r\ngame.shots = S\r\ngame.force = "
         "K\r\ngame.angle = W\r\n",
         true},
        {"game.angle = Winkel\ngame.force = Kraft\ngame.shots = Schüsse\ngame.nokeep = N\n",
         false},  // no level-passed line
        {"game.angle = Winkel\ngame.force = \ngame.shots = S\ngame.win = G\ngame.nokeep = N\n",
         false},  // an empty text
        {longTable.c_str(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_TRUE(tst::WriteFile("files/textos-de.txt", c.table));
        ASSERT_TRUE(UseLanguage("pt"));
        EXPECT_EQ(c.used, UseLanguage("de"));
        EXPECT_EQ(c.used ? "de" : "pt", std::string(CurrentLanguage()));
    }
    ASSERT_TRUE(tst::WriteFile("files/textos-de.txt", GERMAN));
    ASSERT_TRUE(UseLanguage("de"));
    EXPECT_EQ("Winkel", std::string(CurrentTexts().angle));
    EXPECT_EQ("Geschafft!", std::string(CurrentTexts().win));
    char path[64];
    LanguageFile(path, sizeof path, "fases3.jpg");
    EXPECT_EQ("./files/fases3-de.jpg", std::string(path));
    ASSERT_TRUE(UseLanguage("pt"));
    LanguageFile(path, sizeof path, "fases3.jpg");
    EXPECT_EQ("./files/fases3.jpg", std::string(path));
    EXPECT_EQ("Voce passou de nivel!", std::string(CurrentTexts().win));
    EXPECT_FALSE(UseLanguage("de/x")) << "a code is letters only";
}

}  // namespace
