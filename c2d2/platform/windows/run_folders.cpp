// The folders of a run on Windows: the executable's folder as the working folder, the folder that keeps
// the game's files, and the log sent there through the wide-character calls.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "c2d2.h"
#include "platform/windows/wide_text.h"

namespace {

// The file whose presence beside the executable marks an installed game, which keeps nothing there.
const wchar_t UNINSTALLER[] = L"uninstall.exe";
// Names tried for a log when the first is in use by another copy of the game: stdout.txt, stdout-2.txt...
const int LOG_NAMES = 9;

// What C2D2_StartProcess found; the defaults hold for a process that never called it.
struct RunFolders {
    std::string keep = "./files/";
    std::string earlierKeep;
    std::wstring logs[2];  // the files standard output and standard error go to, or empty
} folders;

// The folder of the running executable, without a trailing separator; empty when it cannot be read.
std::wstring ExecutableFolder() {
    std::wstring path(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, &path[0], DWORD(path.size()));
    if (length == 0 || length >= path.size()) return std::wstring();
    path.resize(length);
    size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

// Whether a new file can be made in folder: one is made there and removed at once.
bool FolderTakesFiles(const std::wstring& folder) {
    wchar_t name[64];
    std::swprintf(name, sizeof name / sizeof name[0], L"\\.corvane-%lu.probe",
                  static_cast<unsigned long>(GetCurrentProcessId()));
    HANDLE probe = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
    return true;
}

// The player's roaming application data folder, where Windows programs keep what follows a player
// (%APPDATA%); empty when Windows names none.
std::wstring ApplicationDataFolder() {
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path))) folder = path;
    CoTaskMemFree(path);
    return folder;
}

// Sends stream (standard output or error) to a new file named stem.txt in folder, or, when another copy of
// the game writes that one, to stem-2.txt and so on; the file's path, or empty.
std::wstring SendStream(FILE* stream, const std::wstring& folder, const wchar_t* stem) {
    for (int n = 1; n <= LOG_NAMES; n++) {
        std::wstring path = folder + L"\\" + stem + (n == 1 ? L"" : L"-" + std::to_wstring(n)) + L".txt";
        // In text mode, so that the log has Windows line ends. Denying other writers keeps a second copy
        // from emptying this copy's log: its open fails instead.
        FILE* file = _wfsopen(path.c_str(), L"w", _SH_DENYWR);
        if (file == nullptr) {
            if (errno == EACCES) continue;
            return std::wstring();
        }
        if (_fileno(stream) >= 0) {
            bool sent = _dup2(_fileno(file), _fileno(stream)) == 0;
            std::fclose(file);
            return sent ? path : std::wstring();
        }
        // A program started without a console (from Explorer, a shortcut) has its standard streams on no
        // descriptor at all, and the runtime reopens no such stream: it takes the new file's stream whole,
        // as SDL's own entry wrapper does, and that stream is never closed apart from it.
        *stream = *file;
        return path;
    }
    return std::wstring();
}

// At exit: the log files closed, and each one that stayed empty removed.
void CloseLogs() {
    FILE* streams[2] = {stdout, stderr};
    for (int i = 0; i < 2; i++) {
        if (folders.logs[i].empty()) continue;
        std::fflush(streams[i]);
        bool empty = _filelengthi64(_fileno(streams[i])) == 0;
        std::fclose(streams[i]);
        if (empty) DeleteFileW(folders.logs[i].c_str());
    }
}

}  // namespace

void C2D2_StartProcess(const char* appName) {
    std::wstring game = ExecutableFolder();
    if (game.empty()) return;
    SetCurrentDirectoryW(game.c_str());
    std::wstring logFolder;
    bool installed = GetFileAttributesW((game + L"\\" + UNINSTALLER).c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!installed && FolderTakesFiles(game + L"\\files")) {
        // A game unpacked where the player may write keeps everything beside itself, as a portable game.
        logFolder = game;
    } else {
        folders.keep.clear();
        std::wstring data = ApplicationDataFolder();
        std::wstring own = data + L"\\" + C2D2_Widen(appName);
        if (!data.empty()) CreateDirectoryW(own.c_str(), nullptr);
        if (!data.empty() && FolderTakesFiles(own)) {
            folders.keep = C2D2_Narrow(own) + "\\";
            folders.earlierKeep = "./files/";
            logFolder = own;
        }
    }
    if (logFolder.empty()) return;
    folders.logs[0] = SendStream(stdout, logFolder, L"stdout");
    folders.logs[1] = SendStream(stderr, logFolder, L"stderr");
    // Errors reach their file at once.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::atexit(CloseLogs);
}

const char* C2D2_KeepFolder() {
    return folders.keep.c_str();
}

const char* C2D2_EarlierKeepFolder() {
    return folders.earlierKeep.c_str();
}

void C2D2_TellPlayer(const char* caption, const char* text) {
    // The game's texts are Latin-1, code page 28591.
    auto widen = [](const char* latin1) {
        int length = MultiByteToWideChar(28591, 0, latin1, -1, nullptr, 0);
        std::wstring wide(size_t(length > 0 ? length : 1), L'\0');
        if (length > 0) MultiByteToWideChar(28591, 0, latin1, -1, &wide[0], length);
        return wide;
    };
    MessageBoxW(nullptr, widen(text).c_str(), widen(caption).c_str(),
                MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}
