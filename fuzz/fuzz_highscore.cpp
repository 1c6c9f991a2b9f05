// Fuzz target: the high-score file reader against a plain reading of the same bytes, then a save and a
// second load that must give back exactly the counts in memory.
#include <algorithm>
#include <climits>
#include <cstring>

#include "fuzz_support.h"
#include "scores.h"

namespace {

const char* const SCORE_PATH = "./files/highscore.bsc";
// Counts in memory before a load; a count the file does not give keeps its value.
const int BEFORE[4] = {11, 22, 33, 44};

bool IsBlank(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// The counts the file should yield: a UTF-8 byte order mark at the very start is passed over; then the
// text is read word by word (a word runs up to the next blank). A word that starts with a decimal int (an
// optional sign, digits) gives the next count, whatever follows the number in the word; a word that does not
// is passed over; a number that does not fit an int takes its level's turn and leaves its count as it was.
void ExpectedCounts(const uint8_t* data, size_t size, int counts[LEVEL_COUNT]) {
    size_t pos = 0;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) pos = 3;
    int i = 0;
    while (i < LEVEL_COUNT) {
        while (pos < size && IsBlank(data[pos])) pos++;
        if (pos >= size) return;
        size_t wordEnd = pos;
        while (wordEnd < size && !IsBlank(data[wordEnd])) wordEnd++;
        size_t at = pos;
        pos = wordEnd;
        bool negative = false;
        if (data[at] == '+' || data[at] == '-') negative = data[at++] == '-';
        if (at >= wordEnd || !IsDigit(data[at])) continue;
        int level = i++;
        // Leading zeros do not count towards the size; more than ten significant digits never fit.
        while (at < wordEnd && data[at] == '0') at++;
        size_t start = at;
        while (at < wordEnd && IsDigit(data[at])) at++;
        if (at - start > 10) continue;
        long long magnitude = 0;
        for (size_t k = start; k < at; k++) magnitude = magnitude * 10 + (data[k] - '0');
        long long value = negative ? -magnitude : magnitude;
        if (value < INT_MIN || value > INT_MAX) continue;
        counts[level] = int(value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fz::EnterTempGameDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Check(fz::WriteInput(SCORE_PATH, data, size), "the input could be written");
    int counts[LEVEL_COUNT], expected[LEVEL_COUNT];
    std::memcpy(counts, BEFORE, sizeof counts);
    std::memcpy(expected, BEFORE, sizeof expected);
    ExpectedCounts(data, size, expected);

    HighScoreFile file(counts);
    int loaded = file.Load();
    fz::Check(loaded == 0, "Load of an existing file gives 0", loaded, 0);
    for (int i = 0; i < LEVEL_COUNT; i++)
        fz::Check(counts[i] == expected[i], "count read from the file", counts[i], expected[i]);

    // Every count, whatever its value, formats as two characters and a terminator within three bytes.
    for (int i = 0; i < LEVEL_COUNT; i++) {
        char* text = new char[3];
        FormatCount(text, counts[i]);
        fz::Check(text[2] == '\0' && text[0] != '\0' && text[1] != '\0', "FormatCount gives two characters",
                  counts[i]);
        delete[] text;
    }

    // No best count is lost: the save, merging with the file just read, keeps the counts in memory, and
    // what is saved is read back unchanged.
    int saved = file.Save();
    fz::Check(saved == 0, "Save into a writable folder gives 0", saved, 0);
    for (int i = 0; i < LEVEL_COUNT; i++)
        fz::Check(counts[i] == expected[i], "count after merging with the file it came from", counts[i],
                  expected[i]);
    int again[LEVEL_COUNT];
    std::fill(again, again + LEVEL_COUNT, -7);
    HighScoreFile reread(again);
    fz::Check(reread.Load() == 0, "the saved file loads");
    for (int i = 0; i < LEVEL_COUNT; i++)
        fz::Check(again[i] == counts[i], "count after a save and a load", again[i], counts[i]);
    return 0;
}
