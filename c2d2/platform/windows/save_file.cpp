// Save files on Windows: file handles, byte-range locks and MoveFileEx over the old file.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/save_platform.h"

namespace {

// How often an open gives way to a save of another game that replaced the file meanwhile.
const int OPEN_ATTEMPTS = 64;

// The lock covers one byte far beyond any score file's end: Windows locks are mandatory, and a lock over
// the content would keep other games from even reading it.
const DWORD LOCK_OFFSET_HIGH = 0x40000000;

// Whether two handles name one file.
bool SameFile(HANDLE handle, const char* path) {
    HANDLE other = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    bool same = GetFileInformationByHandle(handle, &a) && GetFileInformationByHandle(other, &b) &&
                a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(other);
    return same;
}

}  // namespace

C2D2_SaveOpening C2D2_SaveOpenLocked(const char* path, bool update, C2D2_SaveHandle* result) {
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; attempt++) {
        DWORD attributes = GetFileAttributesA(path);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            DWORD error = GetLastError();
            if (!update || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND))
                return C2D2_SaveOpening::Failed;
        } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
            return C2D2_SaveOpening::Failed;
        }
        HANDLE handle = CreateFileA(path, update ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    update ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return C2D2_SaveOpening::Failed;
        if (GetFileType(handle) != FILE_TYPE_DISK) {
            CloseHandle(handle);
            return C2D2_SaveOpening::Failed;
        }
        OVERLAPPED where = {};
        where.OffsetHigh = LOCK_OFFSET_HIGH;
        LockFileEx(handle, update ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &where);
        // Another game may have renamed a new file into place while this one waited for the lock.
        if (SameFile(handle, path)) {
            *result = handle;
            return C2D2_SaveOpening::Opened;
        }
        CloseHandle(handle);
    }
    return C2D2_SaveOpening::Failed;
}

void C2D2_SaveRelease(C2D2_SaveHandle handle) {
    OVERLAPPED where = {};
    where.OffsetHigh = LOCK_OFFSET_HIGH;
    UnlockFileEx(handle, 0, 1, 0, &where);
    CloseHandle(handle);
}

// Links are left to the system on Windows: the path is used as it is.
bool C2D2_SaveFollowLinks(const char* path, std::string& target) {
    target = path;
    return true;
}

int C2D2_SaveReadFromStart(C2D2_SaveHandle handle, char* buffer, int size) {
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return -1;
    int total = 0;
    while (total < size) {
        DWORD got = 0;
        if (!ReadFile(handle, buffer + total, DWORD(size - total), &got, nullptr)) return -1;
        if (got == 0) break;
        total += int(got);
    }
    return total;
}

namespace {

bool WriteAll(HANDLE handle, const char* data, int length) {
    while (length > 0) {
        DWORD wrote = 0;
        if (!WriteFile(handle, data, DWORD(length), &wrote, nullptr) || wrote == 0) return false;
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

}  // namespace

bool C2D2_SaveReplace(C2D2_SaveSlot& slot, const char* data, int length) {
    std::string temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    // A name of this process, the time and a counter; one that is taken (even by a folder) is skipped.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; attempt++) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%lu-%lu-%d.tmp",
                      static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned long>(GetTickCount()), attempt);
        temp = std::string(slot.path) + suffix;
        file =
            CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD error = GetLastError();
        if (file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS &&
            error != ERROR_ACCESS_DENIED)
            break;
    }
    // The folder takes no new file: the file itself is rewritten.
    if (file == INVALID_HANDLE_VALUE) return RewriteInPlace(slot.handle, data, length);
    bool written = WriteAll(file, data, length) && FlushFileBuffers(file);
    written = CloseHandle(file) && written;
    if (!written) {
        DeleteFileA(temp.c_str());
        return false;
    }
    if (MoveFileExA(temp.c_str(), slot.path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    // A file that is open elsewhere may refuse to be replaced; under the lock it is rewritten instead.
    DeleteFileA(temp.c_str());
    return RewriteInPlace(slot.handle, data, length);
}
