// The best counts and their high-score file, the game font id, and the count and gauge texts.
#include "scores.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>

int bestCounts[4];
char bestCountText[4][3];
unsigned fontMain;
HighScoreFile* highScoreFile;

namespace {

const char* const kScorePath = "./files/highscore.bsc";
// A save is written here first and then renamed over the score file, so the file is never half written.
const char* const kScoreTempPath = "./files/highscore.bsc.tmp";
const char* const kScoreDir = "./files";

// Reads one decimal int the way "%d" does (blanks, optional sign, digits); false when there is none,
// and also when the digits do not fit an int, which counts as a value that cannot be read.
bool ReadCount(FILE* file, int* value) {
    int c = fgetc(file);
    while (c != EOF && std::isspace(c)) c = fgetc(file);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = fgetc(file);
    }
    if (c == EOF || !std::isdigit(c)) return false;
    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    bool fits = true;
    for (; c != EOF && std::isdigit(c); c = fgetc(file)) {
        if (fits) {
            magnitude = magnitude * 10 + (c - '0');
            fits = magnitude <= limit;
        }
    }
    if (c != EOF) ungetc(c, file);
    if (!fits) return false;
    *value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

// Writes the four counts into a new file at path and forces them to disk; false on any failure.
// Whatever a crashed save left at path is unlinked first, so a stale file or link is never written through.
bool WriteCountsFile(const char* path, const int* counts) {
    unlink(path);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return false;
    FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        close(fd);
        return false;
    }
    bool ok = true;
    for (int i = 0; i < 4; i++) ok = fprintf(file, "%d\n", counts[i]) >= 0 && ok;
    ok = fflush(file) == 0 && ok;
    ok = fsync(fileno(file)) == 0 && ok;
    ok = fclose(file) == 0 && ok;
    return ok;
}

// Makes a finished rename durable; a folder that cannot be synced changes nothing already done.
void SyncScoreDir() {
    int fd = open(kScoreDir, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

HighScoreFile::HighScoreFile(int* counts) : counts(counts) {}

int HighScoreFile::Create() {
    FILE* file = fopen(kScorePath, "w+");
    if (file == nullptr) return 1;
    bool ok = true;
    for (int i = 0; i < 4; i++) ok = fputs("0\n", file) >= 0 && ok;
    ok = fclose(file) == 0 && ok;
    return ok ? 0 : 1;
}

int HighScoreFile::Save() {
    // The score file has to be writable where it exists; a missing one is made by the rename.
    FILE* existing = fopen(kScorePath, "r+");
    if (existing != nullptr) {
        fclose(existing);
    } else if (errno != ENOENT) {
        return 1;
    }
    if (!WriteCountsFile(kScoreTempPath, counts) || rename(kScoreTempPath, kScorePath) != 0) {
        unlink(kScoreTempPath);
        return 1;
    }
    SyncScoreDir();
    return 0;
}

int HighScoreFile::Load() {
    FILE* file = fopen(kScorePath, "r");
    if (file == nullptr) return Create();
    for (int i = 0; i < 4; i++) {
        int value;
        if (!ReadCount(file, &value)) break;
        counts[i] = value;
    }
    fclose(file);
    return 0;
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

// Writes the digits of n into buffer[0..count-1], most significant first.
static void WriteDigits(char* buffer, long long n, int count) {
    for (int i = count - 1; i >= 0; i--) {
        buffer[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
}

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
