// The platform half of save files, which platform/posix/ and platform/windows/ each define over their own
// save handle (save_handle.h beside them): locked opens, reads, link following and durable replacement.
#ifndef C2D2_SAVE_PLATFORM_H
#define C2D2_SAVE_PLATFORM_H

#include <string>

#include "core/c2d2_state.h"

// What an open of a save file came to: opened and locked, not opened, or given up waiting for the lock of
// another program.
enum class C2D2_SaveOpening { Opened, Failed, LockGivenUp };

// Opens path as a regular file (created when missing for an update) and locks it, shared for a read and
// exclusive for an update; handle is set only when it was opened.
C2D2_SaveOpening C2D2_SaveOpenLocked(const char* path, bool update, C2D2_SaveHandle* handle);
// Releases the lock of a handle from C2D2_SaveOpenLocked and closes it.
void C2D2_SaveRelease(C2D2_SaveHandle handle);
// The file whose content a save at path replaces, in target; false when it cannot be found.
bool C2D2_SaveFollowLinks(const char* path, std::string& target);
// Reads up to size bytes from the start of the open file; the bytes read, or -1 on an error.
int C2D2_SaveReadFromStart(C2D2_SaveHandle handle, char* buffer, int size);
// Replaces the content of the slot's file with length bytes of data, durably; false when it could not.
bool C2D2_SaveReplace(C2D2_SaveSlot& slot, const char* data, int length);

#endif
