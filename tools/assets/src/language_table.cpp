// Reads the language tables of text/ and checks that each holds exactly the Portuguese table's keys.
#include "language_table.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "image.h"

namespace {

// The language code that sorts first, keeps its picture names unchanged and is named in the
// messages about key mismatches.
const char* const REFERENCE = "pt";
const char* const CREDITS_PREFIX = "credits.";

// Whitespace trimmed from both ends.
std::string Trim(const std::string& text) {
    // The carriage return counts as blank because getline removes only the line feed, so tables
    // with Windows line ends read the same.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// On failure the table keeps the entries read so far; the caller drops it.
bool ReadTable(const std::string& path, LanguageTable& table) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    // Blank and comment lines are counted too, so the messages give the line an editor shows.
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        // The emptiness test must come first, as it guards the [0]. A # later in a line belongs to
        // the text.
        if (Trim(line).empty() || Trim(line)[0] == '#') continue;
        // The first equals sign splits the line, so a text may hold more of them: "a = b = c"
        // gives the key "a" and the text "b = c".
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "%s:%d: a line of texts is \"key = text\"\n", path.c_str(), number);
            return false;
        }
        const std::string key = Trim(line.substr(0, equals));
        const std::string text = Trim(line.substr(equals + 1));
        // These keys repeat and their order matters, so they go to the list and not the map. They
        // therefore escape the duplicate check and the comparison between languages.
        if (key == "credits.heading" || key == "credits.line" || key == "credits.gap") {
            const CreditsLine::Kind kind = key == "credits.heading" ? CreditsLine::Heading
                                           : key == "credits.line"  ? CreditsLine::Line
                                                                    : CreditsLine::Gap;
            table.credits.push_back({kind, text});
            continue;
        }
        if (!table.texts.emplace(key, text).second) {
            std::fprintf(stderr, "%s:%d: %s is given twice\n", path.c_str(), number, key.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

const std::string& LanguageTable::Text(const std::string& key) const {
    // Throws std::out_of_range for a key the table does not hold.
    return texts.at(key);
}

std::string LanguageTable::FileName(const std::string& name) const {
    if (code == REFERENCE) return name;
    // The name needs a dot: without one, substr would be given npos and throw.
    const size_t dot = name.rfind('.');
    return name.substr(0, dot) + "-" + code + name.substr(dot);
}

bool LoadLanguageTables(std::vector<LanguageTable>& tables) {
    const std::string dir = SourceDir() + "/text";
    std::vector<std::string> codes;
    // A folder that cannot be opened leaves the list empty, which is reported below as a missing
    // Portuguese table.
    if (DIR* folder = opendir(dir.c_str())) {
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
                codes.push_back(name.substr(0, name.size() - 4));
        }
        closedir(folder);
    }
    // Portuguese first, then the others in name order, so every run writes the files in one order.
    std::sort(codes.begin(), codes.end(), [](const std::string& a, const std::string& b) {
        // When just one of the two is the reference it goes first, otherwise byte order decides:
        // en, pt, de becomes pt, de, en.
        return (a == REFERENCE) != (b == REFERENCE) ? a == REFERENCE : a < b;
    });
    if (codes.empty() || codes[0] != REFERENCE) {
        std::fprintf(stderr, "no Portuguese table %s/%s.txt\n", dir.c_str(), REFERENCE);
        return false;
    }
    // Cleared only now, so the failure above leaves the caller's vector as it was.
    tables.clear();
    bool ok = true;
    for (const std::string& code : codes) {
        LanguageTable table;
        table.code = code;
        if (!ReadTable(dir + "/" + code + ".txt", table)) {
            // Reading goes on after a bad table, so one run reports the problems of them all.
            ok = false;
            continue;
        }
        if (!tables.empty()) {
            // This reference must not outlive the block, because the push_back below may move the
            // tables.
            const LanguageTable& reference = tables.front();
            for (const auto& entry : reference.texts)
                if (!table.texts.count(entry.first)) {
                    std::fprintf(stderr, "text/%s.txt lacks %s\n", code.c_str(), entry.first.c_str());
                    ok = false;
                }
            for (const auto& entry : table.texts)
                if (!reference.texts.count(entry.first)) {
                    std::fprintf(stderr, "text/%s.txt has %s, which text/%s.txt has not\n", code.c_str(),
                                 entry.first.c_str(), REFERENCE);
                    ok = false;
                }
        }
        // A table with missing or extra keys is still added, so the caller has to check the result
        // before using the tables.
        tables.push_back(table);
    }
    return ok;
}

bool ToLatin1(const std::string& utf8, std::string& latin1) {
    latin1.clear();
    for (size_t i = 0; i < utf8.size(); i++) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            // Only the lead bytes C2 and C3 encode U+0080 to U+00FF. The length test comes before
            // the look at the next byte, so a sequence cut off at the end is refused.
            latin1 += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // Joins the lead byte's low two bits with the next byte's low six and steps over that
            // byte: C3 A9 gives C0 | 29 = E9.
            latin1 += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            // The output then holds the characters converted before the bad one.
            return false;
        }
    }
    return true;
}
