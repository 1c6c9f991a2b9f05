// The game's sound ids and the points at which the game calls the audio layer.
#include "sound.h"

#include "ca2.h"

unsigned shotSound;
unsigned enterSound;
unsigned gameMusic;

void StartGameAudio() {
    // The result is not needed: the layer reports what fails, and the game runs on without sound.
    CA2_Init();
}

void LoadGameSounds() {
    shotSound = CA2_LoadEffect("./files/arrow-woosh_cut.wav");
    enterSound = CA2_LoadEffect("./files/enter.wav");
    gameMusic = CA2_LoadMusic("./files/ZadoruViz.ogg");
    // Started at the full volume of the start-up and turned down in the same instant.
    CA2_PlayMusic(gameMusic, -1);
    CA2_SetVolumes(60, 80);
}

void PlayConfirmCue() {
    CA2_PlayEffect(enterSound, 0);
}

void PlayShotCue() {
    CA2_PlayEffect(shotSound, 0);
}

void ReleaseGameSounds() {
    CA2_FreeEffect(shotSound);
    CA2_FreeEffect(enterSound);
    CA2_Shutdown();
}
