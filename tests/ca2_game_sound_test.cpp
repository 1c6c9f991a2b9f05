// The game's sound through the real title screens: what is loaded and when, the cues, the release
// at quit, and a start without an audio device.
#include <SDL.h>
#include <SDL_mixer.h>

#include <sstream>
#include <string>
#include <vector>

#include "ca2_state.h"
#include "core/c2d2_state.h"
#include "key_script.h"
#include "resources.h"
#include "scores.h"
#include "sound.h"
#include "test_support.h"
#include "title.h"

namespace {

// What the game asks of the mixer, recorded through link-time wrappers.
std::vector<std::string> events;

// The file name of the effect slot holding a chunk, or "?".
std::string EffectName(const Mix_Chunk* chunk) {
    // A free slot's chunk pointer is null too, so without the null test a null chunk would be
    // given the name of the first free slot.
    for (const CA2_EffectSlot& slot : ca2.effects)
        if (chunk != nullptr && slot.chunk == chunk) return slot.name;
    return "?";
}

// Finds the track by pointer in the layer's table. The wrappers call it before the real function
// runs, while the slot still holds the pointer and the name of a track about to be freed. A null
// or unknown pointer gives "?".
std::string MusicName(const Mix_Music* music) {
    for (const CA2_MusicSlot& slot : ca2.musics)
        if (music != nullptr && slot.music == music) return slot.name;
    return "?";
}

// Tests two handles that stay 0 until they are loaded, so a sound decoded before either of them is
// logged as "too early" and breaks the expected sequence.
const char* ImagesLoaded() {
    return imgLevelSelect[3] != 0 && fontMain != 0 ? "after the images and the font" : "too early";
}

}  // namespace

extern "C" {
// With the linker's wrap option a call to Mix_X lands in __wrap_Mix_X, while __real_Mix_X reaches
// the mixer itself. The symbol names must match exactly, hence the C linkage, and each wrapped
// function needs its own option at link time.
Mix_Chunk* __real_Mix_LoadWAV_RW(SDL_RWops* source, int freeSource);
Mix_Music* __real_Mix_LoadMUS(const char* file);
int __real_Mix_PlayMusic(Mix_Music* music, int loops);
int __real_Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int loops, int ticks);
void __real_Mix_FreeChunk(Mix_Chunk* chunk);
void __real_Mix_FreeMusic(Mix_Music* music);
void __real_Mix_CloseAudio(void);

// The mixer is handed an open stream here, not a path, so the event cannot tell which effect is
// decoded. The lines the layer prints show that order instead.
Mix_Chunk* __wrap_Mix_LoadWAV_RW(SDL_RWops* source, int freeSource) {
    events.push_back(std::string("decode an effect ") + ImagesLoaded());
    return __real_Mix_LoadWAV_RW(source, freeSource);
}

Mix_Music* __wrap_Mix_LoadMUS(const char* file) {
    events.push_back(std::string("decode ") + file + " " + ImagesLoaded());
    return __real_Mix_LoadMUS(file);
}

// Passing -1 reads the volume without changing it. It is read before the real call, so the event
// holds the level at which the music starts.
int __wrap_Mix_PlayMusic(Mix_Music* music, int loops) {
    events.push_back("play music " + MusicName(music) + ", loops " + std::to_string(loops) + ", volume " +
                     std::to_string(Mix_VolumeMusic(-1)));
    return __real_Mix_PlayMusic(music, loops);
}

// The frame number ties the cue to a moment in the key script, so a cue that comes a frame early
// or late changes the log.
int __wrap_Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int loops, int ticks) {
    events.push_back("after frame " + std::to_string(tst::FrameNumber()) + ": play " + EffectName(chunk));
    return __real_Mix_PlayChannelTimed(channel, chunk, loops, ticks);
}

// Logs the latest fake delay to show that the release comes after the closing pause. The empty
// check is needed because back() on an empty vector is undefined. The name is looked up before the
// real free, while the slot can still be matched.
void __wrap_Mix_FreeChunk(Mix_Chunk* chunk) {
    uint32_t pause = tst::FakeDelays().empty() ? 0 : tst::FakeDelays().back();
    events.push_back("free " + EffectName(chunk) + " after a pause of " + std::to_string(pause));
    __real_Mix_FreeChunk(chunk);
}

void __wrap_Mix_FreeMusic(Mix_Music* music) {
    events.push_back("free " + MusicName(music));
    __real_Mix_FreeMusic(music);
}

// Notes whether the graphics layer is still up, which pins the shutdown order: audio closes before
// graphics.
void __wrap_Mix_CloseAudio(void) {
    events.push_back(std::string("close the device, graphics layer ") + (c2d2.started ? "up" : "down"));
    __real_Mix_CloseAudio();
}
}

namespace {

using tst::GameRun;

// Plays the title menu with the given audio driver: Down to the credits, Enter, Down to quit, Enter.
// At every frame the music state is appended to the events.
GameRun RunTitleToQuit(const char* driver) {
    // The driver must be in the environment before the game opens its audio. The event list is
    // shared between runs, so it is emptied here and describes just the latest run once this
    // function returns.
    setenv("SDL_AUDIODRIVER", driver, 1);
    events.clear();
    tst::GameDir dir;
    GameRun run = tst::RunGameWith(
        [](tst::KeyScript& keys) {
            // The calls with -1 only read the levels, so watching does not alter the run. Channel
            // 0 is taken as the sample for the effects volume.
            tst::EveryFrame([](int frame) {
                events.push_back("frame " + std::to_string(frame) + ": music playing " +
                                 std::to_string(Mix_PlayingMusic()) + ", music volume " +
                                 std::to_string(Mix_VolumeMusic(-1)) + ", effects volume " +
                                 std::to_string(Mix_Volume(0, -1)));
            });
            keys.Tap(SDLK_DOWN);
            keys.Tap(SDLK_RETURN);
            keys.Tap(SDLK_DOWN);
            keys.Tap(SDLK_RETURN);
        },
        1, 100);
    // Turns the fake clock off so that it does not stay in force for code that runs afterwards.
    tst::UseFakeClock(false);
    return run;
}

// Makes one string of the list, so a mismatch is reported as a line-by-line difference and the
// order counts as much as the content.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The log without the lines whose start is one of the given ones.
std::string Without(const std::string& log, const std::vector<std::string>& starts) {
    std::istringstream in(log);
    std::string kept, line;
    while (std::getline(in, line)) {
        bool drop = false;
        // A line shorter than a prefix compares as different and is kept.
        for (const std::string& start : starts) drop = drop || line.compare(0, start.size(), start) == 0;
        if (!drop) kept += line + "\n";
    }
    return kept;
}

TEST(GameSound, LoadedAtStartCuedOnEnterAndReleasedAtQuit) {
    GameRun run = RunTitleToQuit("dummy");
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.frames, 7);
    // These are 60 and 80 percent of the mixer's 128 with the fraction dropped: 76.8 gives 76 and
    // 102.4 gives 102.
    const std::string running = "music playing 1, music volume 76, effects volume 102";
    // The run is compared as one sequence. The music starts at 128 but reads 76 in frame 1, so the
    // volumes are set between the two. Effects are freed before the music, and the device is
    // closed last.
    EXPECT_EQ(Joined(events), Joined({
                                  "decode an effect after the images and the font",
                                  "decode an effect after the images and the font",
                                  "decode ./files/ZadoruViz.ogg after the images and the font",
                                  "play music ./files/ZadoruViz.ogg, loops -1, volume 128",
                                  "frame 1: " + running,
                                  "frame 2: " + running,
                                  "frame 3: " + running,
                                  "after frame 3: play ./files/enter.wav",
                                  "frame 4: " + running,  // the credits
                                  "frame 5: " + running,
                                  "frame 6: " + running,
                                  "frame 7: " + running,
                                  "after frame 7: play ./files/enter.wav",
                                  "after frame 7: play ./files/enter.wav",
                                  "free ./files/arrow-woosh_cut.wav after a pause of 800",
                                  "free ./files/enter.wav after a pause of 800",
                                  "free ./files/ZadoruViz.ogg",
                                  "close the device, graphics layer up",
                              }));
    const std::string loaded =
        "Carregou o efeito ./files/arrow-woosh_cut.wav.\n"
        "Carregou o efeito ./files/enter.wav.\n"
        "Carregou a música ./files/ZadoruViz.ogg.\n";
    // Searching for the three lines as one text also checks their order and that nothing is
    // printed between them.
    EXPECT_NE(run.log.find(loaded), std::string::npos) << run.log;
    // The layer prints its own name when it fails to start, and "Atenção" when volumes are set
    // while it is closed, so neither may appear here.
    EXPECT_EQ(run.log.find("Dazid Audio 2"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Atenção"), std::string::npos) << run.log;
}

TEST(GameSound, WithoutAnAudioDeviceTheGameRunsSilentlyAndOtherwiseTheSame) {
    GameRun withSound = RunTitleToQuit("dummy");
    // This second run replaces the recorded events, so the event checks below concern the silent
    // run alone.
    GameRun silent = RunTitleToQuit("no-such-driver");

    EXPECT_EQ(silent.result, 0);
    // The layer says what failed: the start, the two effects, the music track and the volumes.
    size_t start = silent.log.find("Iniciou a Dazid2D 2 com sucesso\n");
    // This has to stop the test, because substr() throws when given npos as its start.
    ASSERT_NE(start, std::string::npos) << silent.log;
    std::string failure =
        "Iniciou a Dazid2D 2 com sucesso\n"
        "Não conseguiu iniciar a Dazid Audio 2 (subseistema SDL). Erro do sistema: "
        "Audio target 'no-such-driver' not available\n";
    EXPECT_EQ(silent.log.substr(start, failure.size()), failure) << silent.log;
    const std::string failedLoads =
        "Erro ao carregar o arquivo ./files/arrow-woosh_cut.wav.\n"
        "Erro ao carregar o arquivo ./files/enter.wav.\n"
        "Erro ao carregar o arquivo ./files/ZadoruViz.ogg.\n"
        "Atenção: tentativa de mudar o volume do áudio sem iniciar o sistema de "
        "áudio!\n";
    EXPECT_NE(silent.log.find(failedLoads), std::string::npos) << silent.log;

    // Nothing reaches a channel, nothing is freed or closed; every frame is silent.
    for (const std::string& event : events) {
        // An effect cue is logged as "play " followed directly by the path, whereas a music start
        // reads "play music", so this looks at effects only.
        EXPECT_EQ(event.find("play ./files"), std::string::npos) << event;
        EXPECT_EQ(event.find("free"), std::string::npos) << event;
        EXPECT_EQ(event.find("close"), std::string::npos) << event;
        if (event.compare(0, 6, "frame ") == 0) {
            EXPECT_NE(event.find("music playing 0"), std::string::npos) << event;
        }
    }

    // Without the audio lines the two runs print, draw and pause alike.
    const std::vector<std::string> audioLines = {"Carregou o efeito ",
                                                 "Carregou a música ",
                                                 "Erro ao carregar o arquivo ./files/arrow",
                                                 "Erro ao carregar o arquivo ./files/enter",
                                                 "Erro ao carregar o arquivo ./files/ZadoruViz",
                                                 "Não conseguiu iniciar a Dazid Audio 2",
                                                 "Atenção: tentativa de mudar o volume"};
    // The load errors are filtered by the start of each sound's path, so a failure to load another
    // file would still show as a difference.
    EXPECT_EQ(Without(silent.log, audioLines), Without(withSound.log, audioLines));
    EXPECT_EQ(silent.frames, withSound.frames);
    // The pauses beyond frame pacing (which depends on where the clock was left by the first run).
    auto pauses = [](const std::vector<uint32_t>& delays) {
        // Keeps delays above 16 ms. For example, 16, 5000, 7, 800 becomes 5000, 800.
        std::vector<uint32_t> longer;
        for (uint32_t delay : delays)
            if (delay > 16) longer.push_back(delay);
        return longer;
    };
    EXPECT_EQ(pauses(silent.delays), pauses(withSound.delays));
    // Naming the values rules out two equal but empty lists. The 800 is the pause that precedes
    // the release of the sounds.
    EXPECT_EQ(pauses(silent.delays), (std::vector<uint32_t>{5000, 800}));
}

}  // namespace
