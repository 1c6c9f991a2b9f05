// Sound effects: loading shared by file name, freeing by use count, playing with a balance.
#include <SDL.h>
#include <SDL_mixer.h>

#include "ca2_state.h"

namespace {

// Decodes a WAV file; the mixer closes the stream itself.
Mix_Chunk* DecodeEffect(const char* file) {
    return Mix_LoadWAV_RW(SDL_RWFromFile(file, "rb"), 1);
}

}  // namespace

unsigned CA2_LoadEffect(const char* file) {
    return CA2_LoadSlot(ca2.effects, &CA2_EffectSlot::chunk, file, DecodeEffect,
                        "Estourou o limite de efeitos sonoros carregados no sistema. ", "Carregou o efeito ");
}

unsigned CA2_FindEffect(const char* file) {
    return CA2_FindSlot(ca2.effects, &CA2_EffectSlot::chunk, file);
}

void CA2_FreeEffect(unsigned id) {
    CA2_FreeSlot(ca2.effects, &CA2_EffectSlot::chunk, id, Mix_FreeChunk);
}

int CA2_PlayEffect(unsigned id, int balance) {
    Mix_Chunk* chunk = CA2_SlotHandle(ca2.effects, &CA2_EffectSlot::chunk, id);
    if (chunk == nullptr) return 0;
    if (balance < -100) balance = -100;
    if (balance > 100) balance = 100;
    int channel = Mix_PlayChannelTimed(-1, chunk, 0, -1);
    if (channel != -1) {
        // Full side is 254: -100 gives 254/0, 0 gives 127/127, 100 gives 0/254.
        Uint8 left = static_cast<Uint8>(254 * (100 - balance) / 200);
        Uint8 right = static_cast<Uint8>(254 * (100 + balance) / 200);
        Mix_SetPanning(channel, left, right);
    }
    return channel;
}

int CA2_PlayEffectAtX(unsigned id, int x) {
    if (x > ca2.displayWidth) x = ca2.displayWidth;
    if (x < 0) x = 0;
    // The balance runs over 800 pixels whatever the display width.
    return CA2_PlayEffect(id, x * 200 / 800 - 100);
}

void CA2_PauseEffects() {
    Mix_Pause(-1);
}

void CA2_ResumeEffects() {
    Mix_Resume(-1);
}
