// Public interface of the audio layer: the device, effects and music shared by file name, volumes.
#ifndef CA2_H
#define CA2_H

#include <SDL_mixer.h>

enum {
    CA2_MAX_EFFECTS = 512,
    CA2_MAX_MUSICS = 8,
    CA2_NAME_SIZE = 2048,
};

// One slot of the effect table; free exactly when chunk is null.
struct CA2_EffectSlot {
    int uses;                  // loads not yet matched by a free
    char name[CA2_NAME_SIZE];  // file name the slot was loaded from, empty when free
    Mix_Chunk* chunk;
};

// One slot of the music table; free exactly when music is null.
struct CA2_MusicSlot {
    int uses;
    char name[CA2_NAME_SIZE];
    Mix_Music* music;
};

// Opens the audio device (44 100 Hz, 16-bit stereo) after the graphics layer; true when audio is ready.
bool CA2_Init();
// Halts everything, frees every loaded sound whatever its use count and closes the device.
void CA2_Shutdown();
// Sets the music and the effects volume in percent (music first); false while the layer is closed.
bool CA2_SetVolumes(unsigned music, unsigned effects);

// Loads a WAV effect or counts one more use of an already loaded file; its id, or 0.
unsigned CA2_LoadEffect(const char* file);
// Id of the effect loaded from exactly this file name, or 0.
unsigned CA2_FindEffect(const char* file);
// Gives up one use of an effect, freeing it on the last; bad ids are ignored.
void CA2_FreeEffect(unsigned id);
// Plays an effect once with a balance from -100 (left) to 100 (right); the mixer channel, or 0 for a bad id.
int CA2_PlayEffect(unsigned id, int balance);
// Plays an effect once, balanced by a screen x over 800 pixels; the mixer channel, or 0 for a bad id.
int CA2_PlayEffectAtX(unsigned id, int x);
// Pauses every effect channel.
void CA2_PauseEffects();
// Resumes every effect channel.
void CA2_ResumeEffects();

// Loads a music track or counts one more use of an already loaded file; its id, or 0.
unsigned CA2_LoadMusic(const char* file);
// Id of the music loaded from exactly this file name, or 0.
unsigned CA2_FindMusic(const char* file);
// Gives up one use of a music track, freeing it on the last; bad ids are ignored.
void CA2_FreeMusic(unsigned id);
// Starts a music track; loops -1 (or below) plays forever, other values go to the mixer as they are.
bool CA2_PlayMusic(unsigned id, int loops);
// Pauses the music.
void CA2_PauseMusic();
// Resumes the music.
void CA2_ResumeMusic();
// Fades the music out over ms milliseconds; nonzero when a fade began.
int CA2_FadeOutMusic(int ms);

#endif
