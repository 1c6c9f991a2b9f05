// Drives the layer's save files on Windows for tests/wine/wine_save_test.sh, built from the layer's own
// save-file sources with the mingw compiler:
//   save_probe loop PATH               saves four equal lines "k" for k = 1, 2, ... until it is killed
//   save_probe merge PATH LEVEL TIMES  TIMES saves, each reading the four counts, giving LEVEL (0 to 3) a
//                                      better count than the one before and writing them back
//   save_probe id PATH                 prints the file index of PATH, to tell whether a save made a new file
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/c2d2_state.h"

// The SDL headers rename main on Windows; the probe has a plain one.
#undef main

C2D2_State c2d2;

namespace {

// Opens, reads and parses the four counts, lets change() alter them, writes them with Windows line ends
// and closes; false when any step failed.
template <typename Change>
bool Save(const char* path, Change change) {
    unsigned file = C2D2_OpenSaveFile(path);
    if (file == 0) return false;
    char text[256];
    int length = C2D2_ReadOpenSaveFile(file, text, sizeof text - 1);
    int counts[4] = {0, 0, 0, 0};
    if (length >= 0) {
        text[length] = '\0';
        std::sscanf(text, "%d %d %d %d", &counts[0], &counts[1], &counts[2], &counts[3]);
    }
    change(counts);
    char out[128];
    int used = std::snprintf(out, sizeof out, "%d\r\n%d\r\n%d\r\n%d\r\n", counts[0], counts[1], counts[2],
                             counts[3]);
    bool written = length >= 0 && C2D2_WriteSaveFile(file, out, used);
    C2D2_CloseSaveFile(file);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "loop") == 0) {
        for (int k = 1;; k++) {
            if (!Save(argv[2], [k](int* counts) { counts[0] = counts[1] = counts[2] = counts[3] = k; })) {
                std::printf("save %d failed\n", k);
                return 1;
            }
        }
    }
    if (argc == 5 && std::strcmp(argv[1], "merge") == 0) {
        int level = std::atoi(argv[3]), times = std::atoi(argv[4]);
        if (level < 0 || level > 3) return 2;
        for (int i = 0; i < times; i++) {
            int count = times - i;
            bool saved = Save(argv[2], [level, count](int* counts) {
                if (counts[level] == 0 || count < counts[level]) counts[level] = count;
            });
            if (!saved) {
                std::printf("save %d failed\n", i + 1);
                return 1;
            }
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "id") == 0) {
        HANDLE file = CreateFileA(argv[2], 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        BY_HANDLE_FILE_INFORMATION info;
        if (file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &info)) return 1;
        std::printf("%lu-%lu-%lu\n", info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
        CloseHandle(file);
        return 0;
    }
    std::fprintf(stderr, "usage: save_probe loop PATH | merge PATH LEVEL TIMES | id PATH\n");
    return 2;
}
