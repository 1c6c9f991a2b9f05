// The best counts and their high-score file, the game font id, and the count and gauge texts.
#include "scores.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "c2d2.h"

int bestCounts[LEVEL_COUNT];
char bestCountText[LEVEL_COUNT][3];
unsigned fontMain;
HighScoreFile* highScoreFile;

namespace {

const char* const SCORE_FILE_NAME = "highscore.bsc";
// The most of a score file that is read; four counts take a few dozen bytes.
const int MAX_FILE_TEXT = 1 << 20;

// What reading one count found: a number that fits an int, a number that does not, or no number.
enum class CountRead { Value, TooLarge, None };

// Reads one decimal count the way "%d" does (blanks, optional sign, digits) from the text at [at, end),
// moving at past what it read.
CountRead ReadCount(const char*& at, const char* end, int* value) {
    while (at < end && std::isspace(static_cast<unsigned char>(*at))) at++;
    bool negative = false;
    if (at < end && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        at++;
    }
    if (at == end || !std::isdigit(static_cast<unsigned char>(*at))) return CountRead::None;
    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    bool fits = true;
    for (; at < end && std::isdigit(static_cast<unsigned char>(*at)); at++) {
        if (fits) {
            magnitude = magnitude * 10 + (*at - '0');
            fits = magnitude <= limit;
        }
    }
    if (!fits) return CountRead::TooLarge;
    *value = static_cast<int>(negative ? -magnitude : magnitude);
    return CountRead::Value;
}

// Reads up to LEVEL_COUNT counts from a score file's text into counts, word by word (a word runs up to the
// next blank or line end). A word that starts with a number gives a count, whatever follows the number in it
// ("5x", "5.0"); a word that does not ("#", "mine") is passed over, so a note beside a count does not hide
// the counts after it. A number too large for an int leaves only its own count as it was. A UTF-8 byte
// order mark before the first word is skipped.
void ParseCounts(const char* text, int length, int* counts) {
    const char* at = text;
    const char* end = text + length;
    const char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
    const int markLength = int(sizeof BYTE_ORDER_MARK - 1);
    if (length >= markLength && std::memcmp(text, BYTE_ORDER_MARK, markLength) == 0) at += markLength;
    int i = 0;
    while (i < LEVEL_COUNT) {
        while (at < end && std::isspace(static_cast<unsigned char>(*at))) at++;
        if (at == end) break;
        int value;
        CountRead read = ReadCount(at, end, &value);
        if (read == CountRead::Value) counts[i] = value;
        if (read != CountRead::None) i++;
        while (at < end && !std::isspace(static_cast<unsigned char>(*at))) at++;
    }
}

// The score file in folder.
std::string ScorePath(const char* folder) {
    return std::string(folder) + SCORE_FILE_NAME;
}

// Reads the counts of the score file in folder into counts; the result of C2D2_ReadSaveFile (-1 when the
// file cannot be read, -2 when another program kept it locked).
int ReadCounts(const char* folder, int* counts) {
    std::unique_ptr<char[]> text(new (std::nothrow) char[MAX_FILE_TEXT]);
    int length = text ? C2D2_ReadSaveFile(ScorePath(folder).c_str(), text.get(), MAX_FILE_TEXT) : -1;
    if (length >= 0) ParseCounts(text.get(), length, counts);
    return length;
}

// The better of two best counts: the lower one, where 0 means the level was not passed.
int BetterCount(int a, int b) {
    if (a == 0) return b;
    if (b == 0) return a;
    return a < b ? a : b;
}

// Under the file's lock, merges counts with the counts the file holds now, level by level, keeps the
// merged counts in counts once the file was read, and writes them to the file; 0 written, 1 when the file
// could not be opened, read or written.
int MergeAndWrite(int* counts) {
    std::unique_ptr<char[]> text(new (std::nothrow) char[MAX_FILE_TEXT]);
    if (!text || C2D2_KeepFolder()[0] == '\0') return 1;
    unsigned file = C2D2_OpenSaveFile(ScorePath(C2D2_KeepFolder()).c_str());
    if (file == 0) return 1;
    int length = C2D2_ReadOpenSaveFile(file, text.get(), MAX_FILE_TEXT);
    if (length < 0) {
        // A file that cannot be read cannot be merged with; writing over it could lose its counts.
        C2D2_CloseSaveFile(file);
        return 1;
    }
    int stored[LEVEL_COUNT] = {};
    ParseCounts(text.get(), length, stored);
    for (int i = 0; i < LEVEL_COUNT; i++) counts[i] = BetterCount(counts[i], stored[i]);
    // Each count in at most 11 characters and a line end of at most 2, then the terminator.
    char out[LEVEL_COUNT * 13 + 1];
    int used = 0;
    for (int i = 0; i < LEVEL_COUNT; i++)
        used += std::snprintf(out + used, sizeof out - used, "%d" C2D2_LINE_END, counts[i]);
    bool written = C2D2_WriteSaveFile(file, out, used);
    C2D2_CloseSaveFile(file);
    return written ? 0 : 1;
}

}  // namespace

HighScoreFile::HighScoreFile(int* counts) : counts(counts) {}

int HighScoreFile::Create() {
    // A zero per level merged with whatever the file holds: a new file of zeros, and no count already saved
    // (by another game meanwhile) lost.
    int zeros[LEVEL_COUNT] = {};
    return MergeAndWrite(zeros);
}

int HighScoreFile::Save() {
    int result = MergeAndWrite(counts);
    // The new best stays in memory for the rest of the run; the player learns that the file lacks it.
    if (result != 0)
        printf("Não foi possível salvar os recordes no arquivo %s.\n", ScorePath(C2D2_KeepFolder()).c_str());
    return result;
}

int HighScoreFile::Load() {
    const char* keep = C2D2_KeepFolder();
    if (keep[0] != '\0') {
        int read = ReadCounts(keep, counts);
        if (read >= 0) return 0;
        // A file that another program keeps locked is there: it is neither read nor made anew, and the next
        // save merges with what it holds then.
        if (read == -2) return 1;
    }
    // The first start that keeps the counts elsewhere than before takes the counts kept before with it.
    if (C2D2_EarlierKeepFolder()[0] != '\0' && ReadCounts(C2D2_EarlierKeepFolder(), counts) >= 0)
        return Save();
    return Create();
}

void FormatCount(char* buffer, int n) {
    if (n >= 99) {
        buffer[0] = '9';
        buffer[1] = '9';
    } else if (n >= 10) {
        buffer[0] = static_cast<char>('0' + n / 10);
        buffer[1] = static_cast<char>('0' + n % 10);
    } else if (n >= 0) {
        buffer[0] = ' ';
        buffer[1] = static_cast<char>('0' + n);
    } else {
        // Only a hand-edited file holds a negative count; it is shown as two dashes.
        buffer[0] = '-';
        buffer[1] = '-';
    }
    buffer[2] = '\0';
}

namespace {

// Writes the digits of n into buffer[0..count-1], most significant first.
void WriteDigits(char* buffer, long long n, int count) {
    for (int i = count - 1; i >= 0; i--) {
        buffer[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
}

}  // namespace

void FormatGauge(char* buffer, float value) {
    buffer[6] = '\0';
    if (std::isnan(value)) {
        // Not a number has no digits to show: " --.--".
        const char text[] = " --.--";
        for (int i = 0; i < 6; i++) buffer[i] = text[i];
        return;
    }
    double magnitude = value;
    if (value > 0) {
        buffer[0] = '+';
    } else if (value == 0) {
        buffer[0] = ' ';
    } else {
        buffer[0] = '-';
        magnitude = -magnitude;
    }
    // Below 100: two digits, point, hundredths. Larger values keep the six characters by giving up
    // decimals: three digits and tenths below 1000, five digits below 100000, and 99999 beyond.
    if (magnitude < 100.0) {
        long long whole = static_cast<long long>(magnitude);
        WriteDigits(buffer + 1, whole, 2);
        buffer[3] = '.';
        WriteDigits(buffer + 4, static_cast<long long>((magnitude - static_cast<double>(whole)) * 100.0), 2);
    } else if (magnitude < 1000.0) {
        long long whole = static_cast<long long>(magnitude);
        WriteDigits(buffer + 1, whole, 3);
        buffer[4] = '.';
        WriteDigits(buffer + 5, static_cast<long long>((magnitude - static_cast<double>(whole)) * 10.0), 1);
    } else if (magnitude < 100000.0) {
        WriteDigits(buffer + 1, static_cast<long long>(magnitude), 5);
    } else {
        WriteDigits(buffer + 1, 99999, 5);
    }
}
