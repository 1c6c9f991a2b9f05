// The texts of one language, read from text/<code>.txt: keyed texts for the pictures and the game, and
// the credits' lines in order. Portuguese (pt) is the game's own language and the reference table.
#ifndef ASSETS_LANGUAGE_TABLE_H
#define ASSETS_LANGUAGE_TABLE_H

#include <map>
#include <string>
#include <vector>

// One line of the credits picture: a heading, a line of text or a small gap.
struct CreditsLine {
    enum Kind { Heading, Line, Gap } kind;
    std::string text;
};

struct LanguageTable {
    std::string code;  // "pt", "en", ...
    std::map<std::string, std::string> texts;
    std::vector<CreditsLine> credits;

    // The UTF-8 text of a key; every key the pictures use is checked at load, so it is always there.
    const std::string& Text(const std::string& key) const;
    // The file a picture of this language is written to: the Portuguese name as it is, any other
    // language's with "-<code>" before the extension (splash.jpg, splash-en.jpg).
    std::string FileName(const std::string& name) const;
};

// Every table under text/, Portuguese first; false, with the reasons on standard error, when a table
// cannot be read, lacks a key of the Portuguese table or holds a key that table does not.
bool LoadLanguageTables(std::vector<LanguageTable>& tables);

// A UTF-8 text as Latin-1 bytes; false when it holds a character beyond Latin-1 or malformed UTF-8.
bool ToLatin1(const std::string& utf8, std::string& latin1);

#endif
