// The game's sound: the music that loops for the whole run and the confirm and shot cues.
#ifndef CORVANE_SOUND_H
#define CORVANE_SOUND_H

extern unsigned shotSound;
extern unsigned enterSound;
extern unsigned gameMusic;

// Starts the audio layer right after the graphics layer; without a device the game runs silently.
void StartGameAudio();
// Loads the two effects and the music, starts the music forever and sets music 60 %, effects 80 %.
void LoadGameSounds();
// The confirm cue of menu and level choices.
void PlayConfirmCue();
// The cue of an arrow fired.
void PlayShotCue();
// Frees the two effects and shuts the audio layer down, which also releases the music.
void ReleaseGameSounds();

#endif
