// Save files: the slot table and the calls of the layer, over the platform half of platform/save_platform.h.
#include <cstring>
#include <string>

#include "core/c2d2_state.h"
#include "platform/save_platform.h"

// A page's files live in memory and reach the browser's storage (IndexedDB, which the page mounts on the
// files folder) when the file system is flushed. A save's own syncs flush it as well, but the folder's
// sync after the rename may fail unnoticed; a save counts only once this flush has succeeded. Pages of
// the game in other tabs share the storage but not the memory: an open save file holds a lock that the
// tabs share (the Web Locks API) and first reads in what the storage holds, another tab's save included,
// so that the game merges with it.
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

// Waits for the tabs' score lock (where the browser has locks) and holds it until C2D2_ReleasePageLock,
// then reads the stored files in; a storage that cannot be read leaves the page's copy as it is. A second
// open file of the page shares the lock it holds already. Defined in JavaScript like the flush.
EM_ASYNC_JS(void, C2D2_TakePageLock, (), {
    Module['c2d2ScoreLockUsers'] = (Module['c2d2ScoreLockUsers'] || 0) + 1;
    if (Module['c2d2ScoreLockUsers'] > 1) return;
    if (navigator.locks) {
        await new Promise(function(taken) {
            navigator.locks.request('corvane-scores', function() {
                return new Promise(function(release) {
                    Module['c2d2ReleaseScoreLock'] = release;
                    taken();
                });
            });
        });
    }
    await new Promise(function(resolve) { FS.syncfs(true, function() { resolve(); }); });
});

EM_JS(void, C2D2_ReleasePageLock, (), {
    if (--Module['c2d2ScoreLockUsers'] > 0) return;
    var release = Module['c2d2ReleaseScoreLock'];
    Module['c2d2ReleaseScoreLock'] = null;
    if (release) release();
});
// clang-format on
#else
namespace {

int C2D2_FlushPageStorage() {
    return 1;
}
void C2D2_TakePageLock() {}
void C2D2_ReleasePageLock() {}

}  // namespace
#endif

namespace {

// The open slot named by id, or null.
C2D2_SaveSlot* OpenSlot(unsigned id) {
    if (id == 0 || id > C2D2_MAX_SAVE_FILES) return nullptr;
    C2D2_SaveSlot& slot = c2d2.saves[id - 1];
    return slot.open ? &slot : nullptr;
}

}  // namespace

int C2D2_ReadSaveFile(const char* path, char* buffer, int size) {
    if (path == nullptr || buffer == nullptr || size < 0) return -1;
    C2D2_SaveHandle handle;
    C2D2_SaveOpening opening = C2D2_SaveOpenLocked(path, false, &handle);
    if (opening != C2D2_SaveOpening::Opened) return opening == C2D2_SaveOpening::LockGivenUp ? -2 : -1;
    int got = C2D2_SaveReadFromStart(handle, buffer, size);
    C2D2_SaveRelease(handle);
    return got;
}

unsigned C2D2_OpenSaveFile(const char* path) {
    if (path == nullptr) return 0;
    unsigned id = 1;
    while (id <= C2D2_MAX_SAVE_FILES && c2d2.saves[id - 1].open) id++;
    if (id > C2D2_MAX_SAVE_FILES) return 0;
    C2D2_SaveSlot& slot = c2d2.saves[id - 1];
    C2D2_TakePageLock();
    std::string target;
    C2D2_SaveHandle handle;
    if (!C2D2_SaveFollowLinks(path, target) || target.size() >= sizeof slot.path ||
        C2D2_SaveOpenLocked(target.c_str(), true, &handle) != C2D2_SaveOpening::Opened) {
        C2D2_ReleasePageLock();
        return 0;
    }
    std::memcpy(slot.path, target.c_str(), target.size() + 1);
    slot.handle = handle;
    slot.open = true;
    return id;
}

int C2D2_ReadOpenSaveFile(unsigned id, char* buffer, int size) {
    C2D2_SaveSlot* slot = OpenSlot(id);
    if (slot == nullptr || buffer == nullptr || size < 0) return -1;
    return C2D2_SaveReadFromStart(slot->handle, buffer, size);
}

bool C2D2_WriteSaveFile(unsigned id, const char* data, int length) {
    C2D2_SaveSlot* slot = OpenSlot(id);
    if (slot == nullptr || data == nullptr || length < 0) return false;
    return C2D2_SaveReplace(*slot, data, length) && C2D2_FlushPageStorage() == 1;
}

void C2D2_CloseSaveFile(unsigned id) {
    C2D2_SaveSlot* slot = OpenSlot(id);
    if (slot == nullptr) return;
    C2D2_SaveRelease(slot->handle);
    slot->open = false;
    slot->path[0] = '\0';
    C2D2_ReleasePageLock();
}
