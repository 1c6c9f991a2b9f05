// The audio layer's state, device start-up and shutdown, and the two volumes.
#include <SDL.h>
#include <SDL_mixer.h>
#include <cstdio>
#include <string>

#include "ca2_state.h"

CA2_State ca2 = {false, {100, 100}, -1, {}, {}};

void CA2_ResetSlots() {
    ca2.volume.music = 100;
    ca2.volume.effects = 100;
    for (CA2_EffectSlot& slot : ca2.effects) {
        slot.uses = 0;
        slot.name[0] = '\0';
        slot.chunk = nullptr;
    }
    for (CA2_MusicSlot& slot : ca2.musics) {
        slot.uses = 0;
        slot.name[0] = '\0';
        slot.music = nullptr;
    }
}

bool CA2_Init() {
    if (ca2.started) return true;
    CA2_ResetSlots();
    // Someone else owns the audio subsystem: leave it to them.
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        std::printf("Não conseguiu iniciar a Dazid Audio 2 (subseistema SDL). Erro do sistema: %s\n",
                    SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048) < 0) {
        // Closing the subsystem clears SDL's error text, so it is kept for the line first.
        std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::printf("Não conseguiu iniciar a Dazid Audio 2 (formato de áudio). Erro do sistema: %s\n",
                    error.c_str());
        return false;
    }
    ca2.started = true;
    CA2_SetVolumes(100, 100);
    // The graphics layer has opened the display by now; without one the width stays as it was.
    if (SDL_Surface* screen = SDL_GetVideoSurface()) ca2.displayWidth = screen->w;
    return true;
}

void CA2_Shutdown() {
    if (!ca2.started) return;
    if (Mix_PlayingMusic()) Mix_HaltMusic();
    Mix_HaltChannel(-1);
    for (CA2_EffectSlot& slot : ca2.effects) CA2_ReleaseSlot(slot, &CA2_EffectSlot::chunk, Mix_FreeChunk);
    for (CA2_MusicSlot& slot : ca2.musics) CA2_ReleaseSlot(slot, &CA2_MusicSlot::music, Mix_FreeMusic);
    // The mixer frees its channels on close but keeps their count; dropping them first lets the
    // channel operations that run while closed find no channels instead of freed memory.
    Mix_AllocateChannels(0);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ca2.started = false;
}

bool CA2_SetVolumes(unsigned music, unsigned effects) {
    if (!ca2.started) {
        std::puts("Atenção: tentativa de mudar o volume do áudio sem iniciar o sistema de áudio!");
        return false;
    }
    ca2.volume.music = music > 100 ? 100 : music;
    ca2.volume.effects = effects > 100 ? 100 : effects;
    Mix_Volume(-1, static_cast<int>(ca2.volume.effects * MIX_MAX_VOLUME / 100));
    Mix_VolumeMusic(static_cast<int>(ca2.volume.music * MIX_MAX_VOLUME / 100));
    return true;
}
