// The platform file calls behind save files: regular-file checks, advisory locks and durable replacement.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/c2d2_state.h"

// Windows has no descriptors, flock or rename over an open file; its handles, byte-range locks and
// MoveFileEx serve instead.
#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#endif

// A page's files live in memory and reach the browser's storage (IndexedDB, which the page mounts on the
// files folder) when the file system is flushed. A save's own syncs flush it as well, but the folder's
// sync after the rename may fail unnoticed; a save counts only once this flush has succeeded.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Flushes the page's files to the browser's storage and waits for it; 1 when it succeeded. The browser
// build defines it in JavaScript with C linkage, so it keeps the layer's prefix.
// clang-format off
EM_ASYNC_JS(int, C2D2_FlushPageStorage, (), {
    return await new Promise(function(resolve) {
        FS.syncfs(false, function(error) { resolve(error ? 0 : 1); });
    });
});
// clang-format on
#else
namespace {

int C2D2_FlushPageStorage() {
    return 1;
}

}  // namespace
#endif

namespace {

// How often an open gives way to a save of another game that replaced the file meanwhile.
const int OPEN_ATTEMPTS = 64;

// Set when the last open gave up waiting for another program's lock.
bool lockGivenUp = false;

// The open slot named by id, or null.
C2D2_SaveSlot* OpenSlot(unsigned id) {
    if (id == 0 || id > C2D2_MAX_SAVE_FILES) return nullptr;
    C2D2_SaveSlot& slot = c2d2.saves[id - 1];
    return slot.open ? &slot : nullptr;
}

#ifdef _WIN32

const intptr_t NO_HANDLE = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
// The lock covers one byte far beyond any score file's end: Windows locks are mandatory, and a lock over
// the content would keep other games from even reading it.
const DWORD LOCK_OFFSET_HIGH = 0x40000000;

HANDLE AsHandle(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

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

// Opens path as a regular file (created when missing for an update) and locks it; NO_HANDLE when it is
// anything else or cannot be opened.
intptr_t OpenLocked(const char* path, bool update) {
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; attempt++) {
        DWORD attributes = GetFileAttributesA(path);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            DWORD error = GetLastError();
            if (!update || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)) return NO_HANDLE;
        } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
            return NO_HANDLE;
        }
        HANDLE handle = CreateFileA(path, update ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    update ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return NO_HANDLE;
        if (GetFileType(handle) != FILE_TYPE_DISK) {
            CloseHandle(handle);
            return NO_HANDLE;
        }
        OVERLAPPED where = {};
        where.OffsetHigh = LOCK_OFFSET_HIGH;
        LockFileEx(handle, update ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &where);
        // Another game may have renamed a new file into place while this one waited for the lock.
        if (SameFile(handle, path)) return reinterpret_cast<intptr_t>(handle);
        CloseHandle(handle);
    }
    return NO_HANDLE;
}

void Release(intptr_t handle) {
    OVERLAPPED where = {};
    where.OffsetHigh = LOCK_OFFSET_HIGH;
    UnlockFileEx(AsHandle(handle), 0, 1, 0, &where);
    CloseHandle(AsHandle(handle));
}

// Links are left to the system on Windows: the path is used as it is.
bool FollowLinks(const char* path, std::string& target) {
    target = path;
    return true;
}

int ReadFromStart(intptr_t handle, char* buffer, int size) {
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(AsHandle(handle), start, nullptr, FILE_BEGIN)) return -1;
    int total = 0;
    while (total < size) {
        DWORD got = 0;
        if (!ReadFile(AsHandle(handle), buffer + total, DWORD(size - total), &got, nullptr)) return -1;
        if (got == 0) break;
        total += int(got);
    }
    return total;
}

bool WriteAll(HANDLE handle, const char* data, int length) {
    while (length > 0) {
        DWORD wrote = 0;
        if (!WriteFile(handle, data, DWORD(length), &wrote, nullptr) || wrote == 0) return false;
        data += wrote;
        length -= int(wrote);
    }
    return true;
}

bool RewriteInPlace(intptr_t handle, const char* data, int length) {
    LARGE_INTEGER start = {};
    HANDLE file = AsHandle(handle);
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && WriteAll(file, data, length) &&
           SetEndOfFile(file) && FlushFileBuffers(file);
}

bool Replace(const C2D2_SaveSlot& slot, const char* data, int length) {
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

#else

const intptr_t NO_HANDLE = -1;

// How long an open waits for another program's lock on a save file (a game stopped in the middle of its
// save holds it for as long as it is stopped), and how often it tries again meanwhile.
const int LOCK_WAIT_SECONDS = 5;
const long LOCK_RETRY_NANOSECONDS = 50 * 1000 * 1000;
const int LOCK_RETRIES = int(LOCK_WAIT_SECONDS * 1000000000L / LOCK_RETRY_NANOSECONDS);

// Takes the lock, waiting at most LOCK_WAIT_SECONDS with a line saying so; an end signal ends the game at
// once meanwhile. False when the wait was given up; a file system without locks counts as locked.
bool WaitForLock(int fd, const char* path, bool update) {
    const int operation = (update ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (flock(fd, operation) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) return true;
    printf("A Dazid2D 2 está aguardando o arquivo %s, travado por outro programa.\n", path);
    std::fflush(stdout);
    for (int retry = 0; retry < LOCK_RETRIES; retry++) {
        C2D2_EndIfSignalled();
        struct timespec pause = {0, LOCK_RETRY_NANOSECONDS};
        nanosleep(&pause, nullptr);
        C2D2_EndIfSignalled();
        if (flock(fd, operation) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) return true;
    }
    printf("A Dazid2D 2 desistiu de aguardar o arquivo %s após %i segundos.\n", path, LOCK_WAIT_SECONDS);
    return false;
}

// The letters and digits that mkstemp puts after a temporary file's name.
const size_t TEMPORARY_SUFFIX_LENGTH = 6;

// Whether a name is that of a temporary file a save beside base made: base, a dot and the six letters or
// digits of mkstemp. Six lower-case letters or six digits are left out: a player's own copy
// (highscore.bsc.backup, highscore.bsc.202612) looks like that, a random name seldom does.
bool IsTemporaryName(const char* name, const std::string& base) {
    if (std::strncmp(name, base.c_str(), base.size()) != 0 || name[base.size()] != '.') return false;
    const char* suffix = name + base.size() + 1;
    if (std::strlen(suffix) != TEMPORARY_SUFFIX_LENGTH) return false;
    bool allLower = true, allDigits = true;
    for (size_t i = 0; i < TEMPORARY_SUFFIX_LENGTH; i++) {
        char c = suffix[i];
        bool lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
        if (!lower && !digit && !(c >= 'A' && c <= 'Z')) return false;
        allLower = allLower && lower;
        allDigits = allDigits && digit;
    }
    return !allLower && !allDigits;
}

// Removes the temporary files that saves killed before their rename left beside path: plain files of this
// user's with one name and a temporary's name. Called under the exclusive lock, when no other game's save
// can be writing one.
void RemoveLeftovers(const char* path) {
    std::string full = path;
    size_t slash = full.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);
    std::string base = slash == std::string::npos ? full : full.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        if (!IsTemporaryName(entry->d_name, base)) continue;
        std::string leftover = folder + "/" + entry->d_name;
        struct stat info;
        if (lstat(leftover.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
            info.st_uid == geteuid())
            unlink(leftover.c_str());
    }
    closedir(dir);
}

// Opens path as a regular file (created when missing for an update) and locks it; NO_HANDLE when it is
// anything else or cannot be opened. Nothing but a regular file is opened, so a FIFO never blocks and a
// device never sees an open.
intptr_t OpenLocked(const char* path, bool update) {
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; attempt++) {
        struct stat info;
        if (stat(path, &info) == 0) {
            if (!S_ISREG(info.st_mode)) return NO_HANDLE;
        } else if (!update || errno != ENOENT) {
            return NO_HANDLE;
        }
        int flags = (update ? O_RDWR | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
        int fd = open(path, flags, 0666);
        if (fd < 0) return NO_HANDLE;
        struct stat opened;
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            close(fd);
            return NO_HANDLE;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // A file system without locks still lets the game save, as it did before locks.
        if (!WaitForLock(fd, path, update)) {
            close(fd);
            lockGivenUp = true;
            return NO_HANDLE;
        }
        // Another game may have renamed a new file into place while this one waited for the lock.
        struct stat now;
        if (stat(path, &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino) {
            if (update) RemoveLeftovers(path);
            return fd;
        }
        close(fd);
    }
    return NO_HANDLE;
}

void Release(intptr_t handle) {
    close(int(handle));
}

// The file a chain of symbolic links at path ends at (path itself when it is no link), so that a save
// replaces the target and keeps the links; false for a loop or an unreadable link.
bool FollowLinks(const char* path, std::string& target) {
    target = path;
    for (int hop = 0; hop < 40; hop++) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char link[PATH_MAX];
        ssize_t length = readlink(target.c_str(), link, sizeof link);
        if (length <= 0 || length >= ssize_t(sizeof link)) return false;
        std::string next(link, size_t(length));
        size_t slash = target.rfind('/');
        if (next[0] != '/' && slash != std::string::npos) next = target.substr(0, slash + 1) + next;
        target = next;
    }
    return false;
}

int ReadFromStart(intptr_t handle, char* buffer, int size) {
    int total = 0;
    while (total < size) {
        ssize_t got = pread(int(handle), buffer + total, size_t(size - total), total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        total += int(got);
    }
    return total;
}

bool WriteAllAt(int fd, const char* data, int length) {
    off_t offset = 0;
    while (offset < length) {
        ssize_t wrote = pwrite(fd, data + offset, size_t(length - offset), offset);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        offset += wrote;
    }
    return true;
}

bool RewriteInPlace(intptr_t handle, const char* data, int length) {
    int fd = int(handle);
    return WriteAllAt(fd, data, length) && ftruncate(fd, length) == 0 && fsync(fd) == 0;
}

// Makes a finished rename durable; a folder that cannot be synced changes nothing already done.
void SyncFolder(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Gives a new file the mode, owner and group of the file it replaces; false when it cannot.
bool TakeOwnerAndMode(int fd, const struct stat& original) {
    struct stat made;
    if (fstat(fd, &made) != 0) return false;
    if ((made.st_uid != original.st_uid || made.st_gid != original.st_gid) &&
        fchown(fd, original.st_uid, original.st_gid) != 0)
        return false;
    return fchmod(fd, original.st_mode & 07777) == 0;
}

bool Replace(const C2D2_SaveSlot& slot, const char* data, int length) {
    int fd = int(slot.handle);
    struct stat original;
    if (fstat(fd, &original) != 0) return false;
    // A file with further names (hard links) keeps them only when it is rewritten itself.
    if (original.st_nlink > 1) return RewriteInPlace(slot.handle, data, length);
    // A unique new name in the file's own folder, which no leftover file or folder can block.
    std::string temp = std::string(slot.path) + ".XXXXXX";
    int made = mkstemp(&temp[0]);
    if (made < 0) {
        // The folder takes no new file, but the file itself may still be written.
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return RewriteInPlace(slot.handle, data, length);
        return false;
    }
    fcntl(made, F_SETFD, FD_CLOEXEC);
    if (!TakeOwnerAndMode(made, original)) {
        // A copy would change who owns the file or its mode; the file itself is rewritten instead.
        close(made);
        unlink(temp.c_str());
        return RewriteInPlace(slot.handle, data, length);
    }
    bool written = WriteAllAt(made, data, length) && fsync(made) == 0;
    written = close(made) == 0 && written;
    if (!written || rename(temp.c_str(), slot.path) != 0) {
        unlink(temp.c_str());
        return false;
    }
    SyncFolder(slot.path);
    return true;
}

#endif

}  // namespace

int C2D2_ReadSaveFile(const char* path, char* buffer, int size) {
    if (path == nullptr || buffer == nullptr || size < 0) return -1;
    lockGivenUp = false;
    intptr_t handle = OpenLocked(path, false);
    if (handle == NO_HANDLE) return lockGivenUp ? -2 : -1;
    int got = ReadFromStart(handle, buffer, size);
    Release(handle);
    return got;
}

unsigned C2D2_OpenSaveFile(const char* path) {
    if (path == nullptr) return 0;
    unsigned id = 1;
    while (id <= C2D2_MAX_SAVE_FILES && c2d2.saves[id - 1].open) id++;
    if (id > C2D2_MAX_SAVE_FILES) return 0;
    C2D2_SaveSlot& slot = c2d2.saves[id - 1];
    std::string target;
    if (!FollowLinks(path, target) || target.size() >= sizeof slot.path) return 0;
    intptr_t handle = OpenLocked(target.c_str(), true);
    if (handle == NO_HANDLE) return 0;
    std::memcpy(slot.path, target.c_str(), target.size() + 1);
    slot.handle = handle;
    slot.open = true;
    return id;
}

int C2D2_ReadOpenSaveFile(unsigned id, char* buffer, int size) {
    C2D2_SaveSlot* slot = OpenSlot(id);
    if (slot == nullptr || buffer == nullptr || size < 0) return -1;
    return ReadFromStart(slot->handle, buffer, size);
}

bool C2D2_WriteSaveFile(unsigned id, const char* data, int length) {
    C2D2_SaveSlot* slot = OpenSlot(id);
    if (slot == nullptr || data == nullptr || length < 0) return false;
    return Replace(*slot, data, length) && C2D2_FlushPageStorage() == 1;
}

void C2D2_CloseSaveFile(unsigned id) {
    C2D2_SaveSlot* slot = OpenSlot(id);
    if (slot == nullptr) return;
    Release(slot->handle);
    slot->open = false;
    slot->path[0] = '\0';
}
