// The player's screen settings file and the command line's screen mode.
#include "screen_settings.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "c2d2.h"
#include "c2d2_main.h"

const char* const SCREEN_SETTINGS_FILE_NAME = "screen.cfg";

int screenModeForRun = -1;

namespace {

// The most of the file that is read; its one line takes a few dozen bytes.
const int MAX_SETTINGS_TEXT = 128;
// The largest window side taken from the file: a bigger one is no window any display opens.
const int MAX_WINDOW_SIDE = 16384;

struct ScreenSettings {
    int screenMode;
    int width, height;
};

// Parses the file's text; false when it is not one mode word and two sizes in range, each line break and
// space aside.
bool ParseSettings(const char* text, ScreenSettings& settings) {
    char mode[16] = "";
    int width = 0, height = 0, used = 0;
    if (std::sscanf(text, "%15s %d %d %n", mode, &width, &height, &used) != 3 || text[used] != '\0') return false;
    if (width < 1 || height < 1 || width > MAX_WINDOW_SIDE || height > MAX_WINDOW_SIDE) return false;
    if (std::strcmp(mode, "fullscreen") == 0)
        settings.screenMode = C2D2_SCREEN_FULL;
    else if (std::strcmp(mode, "window") == 0)
        settings.screenMode = C2D2_SCREEN_WINDOW;
    else
        return false;
    settings.width = width;
    settings.height = height;
    return true;
}

// The file in the folder the best counts are kept in; empty when no folder keeps files.
std::string SettingsPath() {
    const char* folder = C2D2_KeepFolder();
    return folder[0] == '\0' ? std::string() : folder + std::string(SCREEN_SETTINGS_FILE_NAME);
}

// Reads the file into settings; false, with the log line for a file that is there, when it gives none.
bool ReadSettings(ScreenSettings& settings) {
    const std::string path = SettingsPath();
    if (path.empty()) return false;
    char text[MAX_SETTINGS_TEXT + 1];
    const int length = C2D2_ReadSaveFile(path.c_str(), text, MAX_SETTINGS_TEXT);
    if (length < 0) {
        struct stat status;
        if (stat(path.c_str(), &status) == 0)
            printf("Não foi possível ler o arquivo de tela %s. Ele será ignorado.\n", path.c_str());
        return false;
    }
    text[length] = '\0';
    // A NUL byte inside, or more than the most read, is no settings line either.
    if (int(std::strlen(text)) != length || length == MAX_SETTINGS_TEXT || !ParseSettings(text, settings)) {
        printf("O arquivo de tela %s está danificado. Ele será ignorado.\n", path.c_str());
        return false;
    }
    return true;
}

// Writes the window's mode and size as they are now.
void WriteSettings() {
    int mode = C2D2_SCREEN_WINDOW, width = 0, height = 0;
    C2D2_GetWindow(&mode, &width, &height);
    char text[MAX_SETTINGS_TEXT];
    const int length = std::snprintf(text, sizeof text, "%s %d %d\n",
                                     mode == C2D2_SCREEN_FULL ? "fullscreen" : "window", width, height);
    const std::string path = SettingsPath();
    if (path.empty()) return;
    unsigned file = C2D2_OpenSaveFile(path.c_str());
    if (file == 0) return;
    C2D2_WriteSaveFile(file, text, length);
    C2D2_CloseSaveFile(file);
}

}  // namespace

void ReadScreenArguments(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--fullscreen") == 0) screenModeForRun = C2D2_SCREEN_FULL;
        if (std::strcmp(argv[i], "--window") == 0) screenModeForRun = C2D2_SCREEN_WINDOW;
    }
}

void StartScreenSettings() {
    ScreenSettings settings = {C2D2_SCREEN_WINDOW, 0, 0};
    const bool read = ReadSettings(settings);
    if (screenModeForRun >= 0) settings.screenMode = screenModeForRun;
    // The window's size first, so that leaving full screen comes back to it.
    if (read) C2D2_SetWindow(C2D2_SCREEN_WINDOW, settings.width, settings.height);
    if (settings.screenMode == C2D2_SCREEN_FULL) C2D2_SetWindow(C2D2_SCREEN_FULL, 0, 0);
    C2D2_SetWindowCallback(WriteSettings);
}
