// Save files on Windows: a lock file beside each save file, and a new file moved over the old one.
//
// Windows refuses to replace a file that any process holds open, so the lock cannot live on the file that
// a save replaces: games lock "<file>.lock" instead, which is never replaced, and open the file itself
// only under that lock. A save writes a new file beside the old one, closes the old one and moves the new
// one over it (MoveFileEx), so the file is either the old one or the new one, never half written.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/save_platform.h"
#include "platform/windows/wide_text.h"

namespace {

const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Without a lock file, the lock covers one byte of the file far beyond any score file's end: Windows
// locks are mandatory, and a lock over the content would keep other games from even reading it.
const DWORD IN_FILE_LOCK_OFFSET_HIGH = 0x40000000;
// How often, 10 ms apart, a save tries to move its new file over the old one while a process outside the
// lock (a virus scanner, a backup) holds the old one open.
const int MOVE_ATTEMPTS = 200;
const DWORD MOVE_RETRY_MILLISECONDS = 10;
// How many names a new file tries before the save gives up.
const int TEMP_NAME_ATTEMPTS = 100;

bool LockByte(HANDLE file, bool exclusive, DWORD offsetHigh) {
    OVERLAPPED where = {};
    where.OffsetHigh = offsetHigh;
    return LockFileEx(file, exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &where) != 0;
}

void UnlockByte(HANDLE file, DWORD offsetHigh) {
    OVERLAPPED where = {};
    where.OffsetHigh = offsetHigh;
    UnlockFileEx(file, 0, 1, 0, &where);
}

// Opens (making it when missing) and locks the lock file of the save file at path; null when the folder
// takes no new file and none is there, or the lock cannot be taken.
HANDLE OpenLockFile(const std::wstring& path, bool exclusive) {
    HANDLE lock = CreateFileW((path + L".lock").c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (lock == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(lock) != FILE_TYPE_DISK || !LockByte(lock, exclusive, 0)) {
        CloseHandle(lock);
        return nullptr;
    }
    return lock;
}

void CloseLockFile(HANDLE lock) {
    UnlockByte(lock, 0);
    CloseHandle(lock);
}

// Opens the file at path as a regular file on a disk; INVALID_HANDLE_VALUE otherwise.
HANDLE OpenRegularFile(const std::wstring& path, DWORD access, DWORD disposition) {
    HANDLE file =
        CreateFileW(path.c_str(), access, SHARE_ALL, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// The folder part of path, with its separator; empty for a bare name.
std::wstring FolderOf(const std::wstring& path) {
    size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

// Removes the new files that saves killed before their move left beside the file at path. Called under
// the exclusive lock, when no other game is writing one.
void RemoveLeftoverFiles(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L".*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    std::wstring folder = FolderOf(path);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

bool WriteAll(HANDLE file, const char* data, int length) {
    while (length > 0) {
        DWORD wrote = 0;
        if (!WriteFile(file, data, DWORD(length), &wrote, nullptr) || wrote == 0) return false;
        data += wrote;
        length -= int(wrote);
    }
    return true;
}

bool RewriteInPlace(HANDLE file, const char* data, int length) {
    LARGE_INTEGER start = {};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && WriteAll(file, data, length) &&
           SetEndOfFile(file) && FlushFileBuffers(file);
}

// Whether the open file has further names (hard links), which only a rewrite of the file itself keeps.
bool HasFurtherNames(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(file, &info) && info.nNumberOfLinks > 1;
}

// Writes data durably to a new file of a name of its own beside path; the name, or empty when no new file
// could be made or written.
std::wstring WriteNewFile(const std::wstring& path, const char* data, int length) {
    for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS; attempt++) {
        wchar_t suffix[64];
        std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%lu-%lu-%d.tmp",
                      static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned long>(GetTickCount()), attempt);
        std::wstring temp = path + suffix;
        HANDLE file =
            CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED)
                continue;
            return std::wstring();
        }
        bool written = WriteAll(file, data, length) && FlushFileBuffers(file);
        written = CloseHandle(file) && written;
        if (written) return temp;
        DeleteFileW(temp.c_str());
        return std::wstring();
    }
    return std::wstring();
}

// Moves the new file over the one at path, waiting a little for processes outside the lock to let go of
// the old one; false when it stayed in the way.
bool MoveOver(const std::wstring& temp, const std::wstring& path) {
    for (int attempt = 0; attempt < MOVE_ATTEMPTS; attempt++) {
        if (MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
        Sleep(MOVE_RETRY_MILLISECONDS);
    }
    return false;
}

}  // namespace

C2D2_SaveOpening C2D2_SaveOpenLocked(const char* path, bool update, C2D2_SaveHandle* handle) {
    std::wstring wide = C2D2_Widen(path);
    if (wide.empty()) return C2D2_SaveOpening::Failed;
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (!update || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND))
            return C2D2_SaveOpening::Failed;
    } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        return C2D2_SaveOpening::Failed;
    }
    DWORD access = update ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    HANDLE lock = OpenLockFile(wide, update);
    if (lock != nullptr) {
        if (update) RemoveLeftoverFiles(wide);
        // A missing file is left missing until its first save moves one into place: a save killed
        // before then leaves no empty file behind.
        HANDLE file = OpenRegularFile(wide, access, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE && !(update && GetLastError() == ERROR_FILE_NOT_FOUND)) {
            CloseLockFile(lock);
            return C2D2_SaveOpening::Failed;
        }
        handle->lock = lock;
        handle->file = file == INVALID_HANDLE_VALUE ? nullptr : file;
        return C2D2_SaveOpening::Opened;
    }
    // The folder takes no lock file: the file itself carries the lock, and a save rewrites it.
    HANDLE file = OpenRegularFile(wide, access, update ? OPEN_ALWAYS : OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return C2D2_SaveOpening::Failed;
    LockByte(file, update, IN_FILE_LOCK_OFFSET_HIGH);
    handle->lock = nullptr;
    handle->file = file;
    return C2D2_SaveOpening::Opened;
}

void C2D2_SaveRelease(C2D2_SaveHandle handle) {
    if (handle.file != nullptr) {
        if (handle.lock == nullptr) UnlockByte(handle.file, IN_FILE_LOCK_OFFSET_HIGH);
        CloseHandle(handle.file);
    }
    if (handle.lock != nullptr) CloseLockFile(handle.lock);
}

// Only a symbolic link (a reparse point) is followed: its final target gets the counts, and the link
// stays. Any other path is used as it is.
bool C2D2_SaveFollowLinks(const char* path, std::string& target) {
    target = path;
    std::wstring wide = C2D2_Widen(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    HANDLE file =
        CreateFileW(wide.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::wstring final(32768, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, &final[0], DWORD(final.size()), FILE_NAME_NORMALIZED);
    CloseHandle(file);
    if (length == 0 || length >= final.size()) return false;
    final.resize(length);
    target = C2D2_Narrow(final);
    return true;
}

int C2D2_SaveReadFromStart(C2D2_SaveHandle handle, char* buffer, int size) {
    // A file not made yet reads as empty.
    if (handle.file == nullptr) return 0;
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(handle.file, start, nullptr, FILE_BEGIN)) return -1;
    int total = 0;
    while (total < size) {
        DWORD got = 0;
        if (!ReadFile(handle.file, buffer + total, DWORD(size - total), &got, nullptr)) return -1;
        if (got == 0) break;
        total += int(got);
    }
    return total;
}

bool C2D2_SaveReplace(C2D2_SaveSlot& slot, const char* data, int length) {
    C2D2_SaveHandle& handle = slot.handle;
    // Without a lock file the folder takes no new file; a file with further names keeps them only when it
    // is rewritten itself.
    if (handle.lock == nullptr || (handle.file != nullptr && HasFurtherNames(handle.file)))
        return RewriteInPlace(handle.file, data, length);
    std::wstring path = C2D2_Widen(slot.path);
    std::wstring temp = WriteNewFile(path, data, length);
    if (temp.empty()) return false;
    // Windows moves nothing over a file that is open, this game's own handle included.
    if (handle.file != nullptr) CloseHandle(handle.file);
    bool moved = MoveOver(temp, path);
    if (!moved) DeleteFileW(temp.c_str());
    HANDLE file = OpenRegularFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    handle.file = file == INVALID_HANDLE_VALUE ? nullptr : file;
    return moved;
}
