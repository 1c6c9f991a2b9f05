// Save files on POSIX systems and in the browser: descriptors, flock locks and rename over the old file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/save_platform.h"

namespace {

// How often an open gives way to a save of another game that replaced the file meanwhile.
const int OPEN_ATTEMPTS = 64;

// How long an open waits for another program's lock on a save file (a game stopped in the middle of its
// save holds it for as long as it is stopped), and how often it tries again meanwhile.
const int LOCK_WAIT_SECONDS = 5;
const long LOCK_RETRY_NANOSECONDS = 50 * 1000 * 1000;
const int LOCK_RETRIES = int(LOCK_WAIT_SECONDS * 1000000000LL / LOCK_RETRY_NANOSECONDS);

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

// The folder of path ("." for a bare name) and the file's own name in it.
void SplitPath(const std::string& full, std::string& folder, std::string& base) {
    size_t slash = full.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);
    base = slash == std::string::npos ? full : full.substr(slash + 1);
}

// Removes the temporary files that saves killed before their rename left beside path: plain files of this
// user's with one name and a temporary's name. Called under the exclusive lock, when no other game's save
// can be writing one.
void RemoveLeftovers(const char* path) {
    std::string folder, base;
    SplitPath(path, folder, base);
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

// Tries at making a temporary file whose name RemoveLeftovers knows for one; each fails with a chance
// of about 1 in 180 (mkstemp's six characters all lower-case letters or all digits).
const int TEMPORARY_NAME_ATTEMPTS = 8;

// Makes a new file beside path under a unique temporary name (into temp) and returns its descriptor, or
// -1 with errno set. The name is one that RemoveLeftovers removes, so a save killed before its rename
// leaves nothing that stays for good (unless every attempt drew a name like a player's copy).
int MakeTemporaryFile(const char* path, std::string& temp) {
    std::string folder, base;
    SplitPath(path, folder, base);
    for (int attempt = 1;; attempt++) {
        temp = std::string(path) + ".XXXXXX";
        int made = mkstemp(&temp[0]);
        if (made < 0) return -1;
        const char* name = temp.c_str() + temp.size() - TEMPORARY_SUFFIX_LENGTH - 1 - base.size();
        if (IsTemporaryName(name, base) || attempt == TEMPORARY_NAME_ATTEMPTS) return made;
        close(made);
        unlink(temp.c_str());
    }
}

}  // namespace

// Nothing but a regular file is opened, so a FIFO never blocks and a device never sees an open.
C2D2_SaveOpening C2D2_SaveOpenLocked(const char* path, bool update, C2D2_SaveHandle* handle) {
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; attempt++) {
        struct stat info;
        if (stat(path, &info) == 0) {
            if (!S_ISREG(info.st_mode)) return C2D2_SaveOpening::Failed;
        } else if (!update || errno != ENOENT) {
            return C2D2_SaveOpening::Failed;
        }
        int flags = (update ? O_RDWR | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
        int fd = open(path, flags, 0666);
        if (fd < 0) return C2D2_SaveOpening::Failed;
        struct stat opened;
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            close(fd);
            return C2D2_SaveOpening::Failed;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // A file system without locks still lets the game save, as it did before locks.
        if (!WaitForLock(fd, path, update)) {
            close(fd);
            return C2D2_SaveOpening::LockGivenUp;
        }
        // Another game may have renamed a new file into place while this one waited for the lock.
        struct stat now;
        if (stat(path, &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino) {
            if (update) RemoveLeftovers(path);
            *handle = fd;
            return C2D2_SaveOpening::Opened;
        }
        close(fd);
    }
    return C2D2_SaveOpening::Failed;
}

void C2D2_SaveRelease(C2D2_SaveHandle handle) {
    close(handle);
}

// The file a chain of symbolic links at path ends at (path itself when it is no link), so that a save
// replaces the target and keeps the links; false for a loop or an unreadable link.
bool C2D2_SaveFollowLinks(const char* path, std::string& target) {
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

int C2D2_SaveReadFromStart(C2D2_SaveHandle handle, char* buffer, int size) {
    int total = 0;
    while (total < size) {
        ssize_t got = pread(handle, buffer + total, size_t(size - total), total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        total += int(got);
    }
    return total;
}

namespace {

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

bool RewriteInPlace(int fd, const char* data, int length) {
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

}  // namespace

bool C2D2_SaveReplace(C2D2_SaveSlot& slot, const char* data, int length) {
    int fd = slot.handle;
    struct stat original;
    if (fstat(fd, &original) != 0) return false;
    // A file with further names (hard links) keeps them only when it is rewritten itself.
    if (original.st_nlink > 1) return RewriteInPlace(fd, data, length);
    // A unique new name in the file's own folder, which no leftover file or folder can block.
    std::string temp;
    int made = MakeTemporaryFile(slot.path, temp);
    if (made < 0) {
        // The folder takes no new file, but the file itself may still be written.
        if (errno == EACCES || errno == EPERM || errno == EROFS) return RewriteInPlace(fd, data, length);
        return false;
    }
    fcntl(made, F_SETFD, FD_CLOEXEC);
    if (!TakeOwnerAndMode(made, original)) {
        // A copy would change who owns the file or its mode; the file itself is rewritten instead.
        close(made);
        unlink(temp.c_str());
        return RewriteInPlace(fd, data, length);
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
