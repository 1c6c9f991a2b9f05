// Music tracks: loading shared by file name, freeing by use count, playing with loops, pause and fade.
#include <SDL_mixer.h>

#include "ca2_state.h"

// Runs the shared slot-table templates on SDL_mixer's music calls. Loading or finding a track
// gives the id that playing and freeing take; pause, resume and fade need none, since the mixer
// plays one music at a time.
unsigned CA2_LoadMusic(const char* file) {
    return CA2_LoadSlot(ca2.musics, &CA2_MusicSlot::music, file, Mix_LoadMUS,
                        "Estourou o limite de músicas carregadas no sistema. ", "Carregou a música ");
}

unsigned CA2_FindMusic(const char* file) {
    return CA2_FindSlot(ca2.musics, &CA2_MusicSlot::music, file);
}

void CA2_FreeMusic(unsigned id) {
    CA2_FreeSlot(ca2.musics, &CA2_MusicSlot::music, id, Mix_FreeMusic);
}

bool CA2_PlayMusic(unsigned id, int loops) {
    Mix_Music* music = CA2_SlotHandle(ca2.musics, &CA2_MusicSlot::music, id);
    if (music == nullptr) return false;
    // Any negative count becomes -1, which SDL_mixer loops without end.
    if (loops < -1) loops = -1;
    return Mix_PlayMusic(music, loops) == 0;
}

void CA2_PauseMusic() {
    Mix_PauseMusic();
}

void CA2_ResumeMusic() {
    Mix_ResumeMusic();
}

int CA2_FadeOutMusic(int ms) {
    return Mix_FadeOutMusic(ms);
}
