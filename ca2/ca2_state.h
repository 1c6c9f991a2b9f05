// The audio layer's one global state and the slot-table steps that effects and music share.
#ifndef CA2_STATE_H
#define CA2_STATE_H

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "ca2.h"

struct CA2_State {
    bool started;
    struct {
        unsigned music;    // percent, 0 to 100
        unsigned effects;  // percent, 0 to 100
    } volume;
    int displayWidth;  // width of the video surface seen by CA2_Init; -1 before
    CA2_EffectSlot effects[CA2_MAX_EFFECTS];
    CA2_MusicSlot musics[CA2_MAX_MUSICS];
};

// The layer's one global state.
extern CA2_State ca2;

// Sets both stored volumes to 100 and empties both tables without freeing anything.
void CA2_ResetSlots();

// Id of the first loaded slot whose name equals the file name byte for byte, or 0. A free slot's empty
// name matches nothing, so no name can share a free slot.
template <typename Slot, typename Handle, std::size_t N>
unsigned CA2_FindSlot(const Slot (&slots)[N], Handle* Slot::*handle, const char* file) {
    if (file == nullptr) return 0;
    for (std::size_t i = 0; i < N; ++i)
        if (slots[i].*handle != nullptr && std::strcmp(slots[i].name, file) == 0)
            return static_cast<unsigned>(i + 1);
    return 0;
}

// Counts one more use of a loaded file, or decodes it into the lowest free slot; the id, or 0.
// fullLine is printed when no slot is free, loadedPrefix and the file name after a load.
template <typename Slot, typename Handle, std::size_t N, typename Loader>
unsigned CA2_LoadSlot(Slot (&slots)[N], Handle* Slot::*handle, const char* file, Loader load,
                      const char* fullLine, const char* loadedPrefix) {
    if (file == nullptr) return 0;
    unsigned id = CA2_FindSlot(slots, handle, file);
    if (id != 0) {
        slots[id - 1].uses++;
        return id;
    }
    Slot* free = nullptr;
    for (std::size_t i = 0; i < N && free == nullptr; ++i)
        if (slots[i].*handle == nullptr) free = &slots[i];
    if (free == nullptr) {
        std::puts(fullLine);
        return 0;
    }
    // Refused without a load: the empty name, which names no file; a name that does not fit the name field
    // (rather than cut); and any file while the device is closed, since a track loaded then would never
    // play and no shutdown would free it.
    bool loadable = file[0] != '\0' && std::strlen(file) < sizeof free->name &&
                    Mix_QuerySpec(nullptr, nullptr, nullptr) != 0;
    Handle* loaded = loadable ? load(file) : nullptr;
    if (loaded == nullptr) {
        std::printf("Erro ao carregar o arquivo %s.\n", file);
        return 0;
    }
    std::memcpy(free->name, file, std::strlen(file) + 1);
    free->*handle = loaded;
    free->uses = 1;
    std::printf("%s%s.\n", loadedPrefix, file);
    return static_cast<unsigned>(free - slots + 1);
}

// The handle of the slot named by id; null for ids 0 and above N and for a free slot.
template <typename Slot, typename Handle, std::size_t N>
Handle* CA2_SlotHandle(const Slot (&slots)[N], Handle* Slot::*handle, unsigned id) {
    return id == 0 || id > N ? nullptr : slots[id - 1].*handle;
}

// Releases a slot's handle, if any, and leaves the slot empty.
template <typename Slot, typename Handle>
void CA2_ReleaseSlot(Slot& slot, Handle* Slot::*handle, void (*release)(Handle*)) {
    if (slot.*handle != nullptr) release(slot.*handle);
    slot.*handle = nullptr;
    slot.name[0] = '\0';
    slot.uses = 0;
}

// Gives up one use of the slot named by id, releasing it on the last; ids 0 and above N are ignored.
template <typename Slot, typename Handle, std::size_t N>
void CA2_FreeSlot(Slot (&slots)[N], Handle* Slot::*handle, unsigned id, void (*release)(Handle*)) {
    if (id == 0 || id > N) return;
    Slot& slot = slots[id - 1];
    if (slot.uses > 1)
        slot.uses--;
    else
        CA2_ReleaseSlot(slot, handle, release);
}

#endif
