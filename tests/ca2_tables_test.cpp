// The audio layer's slot tables, start-up and shutdown, volumes and refusals, on SDL's dummy driver.
#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

#include "ca2.h"
#include "ca2_fixtures.h"
#include "ca2_state.h"
#include "test_support.h"

using namespace ca2test;

namespace {

// The mixer's frees are counted through link-time wrappers.
int chunkFrees;
// SetUp zeroes both counters, so a test sees the frees made since its own start and not those of
// an earlier test's shutdown.
int musicFrees;

}  // namespace
extern "C" void __real_Mix_FreeChunk(Mix_Chunk* chunk);
extern "C" void __real_Mix_FreeMusic(Mix_Music* music);
// Counts the call and passes it on, so the memory is still released and the mixer behaves as it
// would without the wrapper.
extern "C" void __wrap_Mix_FreeChunk(Mix_Chunk* chunk) {
    chunkFrees++;
    __real_Mix_FreeChunk(chunk);
}
extern "C" void __wrap_Mix_FreeMusic(Mix_Music* music) {
    musicFrees++;
    __real_Mix_FreeMusic(music);
}

namespace {

// The same steps over either table.
struct Table {
    // Labels the trace, so a failure inside a loop over both tables says which one it came from.
    const char* what;
    unsigned size;
    // Gives an id counted from 1, or 0 when the load is refused. Loading a name already in the
    // table adds a use to its slot.
    unsigned (*load)(const char*);
    // Gives the same id as the load, or 0 when the name is absent, and adds no use.
    unsigned (*find)(const char*);
    // Takes away one use; the sound itself is released when the last one goes.
    void (*free)(unsigned);
    // This and the next function read the slot at id - 1 without a range check, so the id must lie
    // between 1 and the table size.
    int (*uses)(unsigned id);
    bool (*loaded)(unsigned id);
    // Points at the live counter, so it must be read again after each step.
    int* frees;
    // The line printed for a successful load is this prefix, the file name as given, then a full
    // stop and a newline.
    const char* loadedPrefix;
    const char* fullLine;
};

// The lambdas capture nothing, which lets them convert to the plain function pointers in Table.
// Effects and music have separate slots and counters, so a test can expect id 1 from each in turn.
const Table TABLES[] = {
    {"effects", CA2_MAX_EFFECTS, CA2_LoadEffect, CA2_FindEffect, CA2_FreeEffect,
     [](unsigned id) { return ca2.effects[id - 1].uses; },
     [](unsigned id) { return ca2.effects[id - 1].chunk != nullptr; }, &chunkFrees, "Carregou o efeito ",
     "Estourou o limite de efeitos sonoros carregados no sistema. \n"},
    {"music", CA2_MAX_MUSICS, CA2_LoadMusic, CA2_FindMusic, CA2_FreeMusic,
     [](unsigned id) { return ca2.musics[id - 1].uses; },
     [](unsigned id) { return ca2.musics[id - 1].music != nullptr; }, &musicFrees, "Carregou a música ",
     "Estourou o limite de músicas carregadas no sistema. \n"},
};

// A layer opened on the dummy driver over a folder holding a short tone.
class Ca2Tables : public ::testing::Test {
  protected:
    // The driver is chosen before CA2_Init because SDL reads it when the audio subsystem opens.
    // The tones last 0.01 s, which is 441 frames at 44100 Hz, enough to decode and quick to write.
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        tone = dir.Path() + "/tone.wav";
        other = dir.Path() + "/other.wav";
        ASSERT_TRUE(WriteWav(tone, {{0.01, 441, 8000}}));
        ASSERT_TRUE(WriteWav(other, {{0.01, 882, 8000}}));
        ASSERT_TRUE(CA2_Init());
        // Zeroed last, so a test's counts start from a freshly opened layer.
        chunkFrees = musicFrees = 0;
    }
    // The layer is closed while SDL is still up, as it uses SDL's audio. A test may already have
    // shut it down, since a second shutdown does nothing.
    void TearDown() override {
        CA2_Shutdown();
        SDL_Quit();
    }

    // A name for the tone file that differs from every other i: "dir/./././tone.wav".
    std::string Alias(unsigned i) const {
        // A "./" step leaves the path pointing at the same file, but the layer compares names as
        // bytes. One file can therefore fill a whole table, with Alias(0) equal to the tone's own
        // name.
        std::string name = dir.Path() + "/";
        for (unsigned k = 0; k < i; ++k) name += "./";
        return name + "tone.wav";
    }

    tst::TempDir dir;
    std::string tone;
    std::string other;
    tst::StdoutCapture capture;
};

TEST_F(Ca2Tables, SameFileNameIsSharedAndFreedByUseCount) {
    for (const Table& table : TABLES) {
        SCOPED_TRACE(table.what);
        capture.Start();
        unsigned first = table.load(tone.c_str());
        unsigned second = table.load(tone.c_str());
        std::string log = capture.Stop();
        ASSERT_EQ(first, 1u);
        EXPECT_EQ(second, first) << "a second load of the same name shares the slot";
        // The capture covers both loads, so this single line also proves that the second one
        // printed nothing.
        EXPECT_EQ(log, table.loadedPrefix + tone + ".\n") << "only the first load reads and prints";
        EXPECT_EQ(table.uses(first), 2);
        EXPECT_EQ(table.find(tone.c_str()), first);
        EXPECT_EQ(table.find(Alias(1).c_str()), 0u) << "names are compared byte for byte";

        // The count goes from 2 to 1 here and the sound stays. The next call takes it to 0, which
        // releases the sound and clears the name, so the name can no longer be found.
        table.free(first);
        EXPECT_TRUE(table.loaded(first));
        EXPECT_EQ(table.uses(first), 1);
        EXPECT_EQ(*table.frees, 0);
        table.free(first);
        EXPECT_FALSE(table.loaded(first));
        EXPECT_EQ(table.uses(first), 0);
        EXPECT_EQ(table.find(tone.c_str()), 0u);
        EXPECT_EQ(*table.frees, 1);
        // The id is now stale. The count must stay at 0 rather than wrap, and the mixer must not
        // get a second free.
        table.free(first);
        EXPECT_EQ(*table.frees, 1) << "freeing a free slot releases nothing";

        // The lowest free slot is taken again.
        unsigned a = table.load(other.c_str());
        unsigned b = table.load(tone.c_str());
        EXPECT_EQ(a, 1u);
        EXPECT_EQ(b, 2u);
        // Slot 1 is free again while slot 2 is in use, so the next new name must get id 1, not 3.
        table.free(a);
        EXPECT_EQ(table.load(Alias(1).c_str()), 1u);
    }
}

// The empty name is refused like a missing file; before, it shared the first free slot with the next
// real file, and freeing it freed that file's sound.
TEST_F(Ca2Tables, TheEmptyNameIsRefusedAndSharesNoSlot) {
    for (const Table& table : TABLES) {
        SCOPED_TRACE(table.what);
        capture.Start();
        unsigned empty = table.load("");
        std::string log = capture.Stop();
        EXPECT_EQ(empty, 0u);
        EXPECT_EQ(log, "Erro ao carregar o arquivo .\n");
        // Getting id 1 shows that the refused load before it used up no slot.
        unsigned real = table.load(tone.c_str());
        ASSERT_EQ(real, 1u);
        // Frees id 0, the result of the refused load, which must leave the sound in slot 1 alone.
        table.free(empty);
        EXPECT_TRUE(table.loaded(real)) << "freeing the refused load released the real sound";
        EXPECT_EQ(table.uses(real), 1);
        EXPECT_EQ(table.find(""), 0u) << "a free slot's empty name is no match";
        // Repeated now that a slot is in use, to show that the refusal does not add a use to it.
        EXPECT_EQ(table.load(""), 0u);
        EXPECT_EQ(table.uses(real), 1);
    }
}

TEST_F(Ca2Tables, FullTableRefusesTheNextFileAndKeepsTheLoadedOnes) {
    for (const Table& table : TABLES) {
        SCOPED_TRACE(table.what);
        capture.Start();
        // The ids must come out in order from 1. Each alias is two bytes longer than the one
        // before, so the longest has to stay within CA2_NAME_SIZE - 1 bytes or it would be refused
        // for its length.
        for (unsigned i = 1; i <= table.size; ++i) ASSERT_EQ(table.load(Alias(i).c_str()), i);
        capture.Stop();
        capture.Start();
        unsigned refused = table.load(other.c_str());
        // Works only if the layer looks for the name before it looks for a free slot.
        unsigned shared = table.load(Alias(table.size).c_str());
        std::string log = capture.Stop();
        EXPECT_EQ(refused, 0u);
        // The capture spans both loads, so the shared one must have printed nothing.
        EXPECT_EQ(log, table.fullLine);
        EXPECT_EQ(shared, table.size) << "a file already loaded is still shared when the table is full";
        EXPECT_EQ(table.uses(table.size), 2);
        EXPECT_EQ(table.find(other.c_str()), 0u);
    }
}

TEST_F(Ca2Tables, FailedLoadsPrintTheFileAndLeaveTheSlotFree) {
    // A name of 2047 bytes fits the field; one of 2048 does not and is refused, though the file exists.
    std::string fits = dir.Path() + std::string(CA2_NAME_SIZE - 1 - dir.Path().size() - 8, '/') + "tone.wav";
    // Repeated slashes count as one in a path, so padding lengthens the name without changing the
    // file. With a 20-byte folder, 2047 - 20 - 8 gives 2019 slashes, and 20 + 2019 + 8 is 2047
    // again. The extra slash here makes 2048.
    std::string tooLong = "/" + fits;
    ASSERT_EQ(fits.size(), size_t(CA2_NAME_SIZE - 1));
    std::string missing = dir.Path() + "/missing.wav";
    std::string notSound = dir.Path() + "/not-sound.wav";
    // This file opens but cannot be decoded, which fails at a later step than the missing one.
    ASSERT_TRUE(tst::WriteFile(notSound, "this is not a sound"));

    for (const Table& table : TABLES) {
        SCOPED_TRACE(table.what);
        for (const std::string& name : {missing, notSound, tooLong}) {
            capture.Start();
            unsigned id = table.load(name.c_str());
            std::string log = capture.Stop();
            EXPECT_EQ(id, 0u) << name.size() << " bytes";
            EXPECT_EQ(log, "Erro ao carregar o arquivo " + name + ".\n");
            // Slot 1 is checked after each failure, because it is the one a load into an empty
            // table would take.
            EXPECT_FALSE(table.loaded(1));
        }
        capture.Start();
        unsigned id = table.load(fits.c_str());
        EXPECT_EQ(capture.Stop(), table.loadedPrefix + fits + ".\n");
        ASSERT_EQ(id, 1u);
        EXPECT_EQ(table.find(fits.c_str()), 1u) << "the whole 2047-byte name is kept";
        // The two names differ by one byte at the front, so the long one must not match the stored
        // one.
        EXPECT_EQ(table.find(tooLong.c_str()), 0u);
        EXPECT_EQ(table.load(nullptr), 0u);
        EXPECT_EQ(table.find(nullptr), 0u);
    }
}

TEST_F(Ca2Tables, BadIdsArePlayedAndFreedAsNothing) {
    unsigned effect = CA2_LoadEffect(tone.c_str());
    unsigned music = CA2_LoadMusic(tone.c_str());
    ASSERT_EQ(effect, 1u);
    ASSERT_EQ(music, 1u);
    capture.Start();
    // The bad ids are zero, a free slot inside the table, the first id past its end, and one far
    // beyond it. Only slot 1 is loaded.
    for (unsigned bad : {0u, 2u, unsigned(CA2_MAX_EFFECTS) + 1, 100000u}) {
        EXPECT_EQ(CA2_PlayEffect(bad, 0), 0) << bad;
        EXPECT_EQ(CA2_PlayEffectAtX(bad, 400), 0) << bad;
        CA2_FreeEffect(bad);
    }
    for (unsigned bad : {0u, 2u, unsigned(CA2_MAX_MUSICS) + 1, 100000u}) {
        EXPECT_FALSE(CA2_PlayMusic(bad, -1)) << bad;
        CA2_FreeMusic(bad);
    }
    EXPECT_EQ(capture.Stop(), "");
    // With -1 the mixer counts the playing channels, which confirms that nothing started whatever
    // the return values were.
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(chunkFrees + musicFrees, 0);
    // A free with a bad id that reached slot 1 would have lowered this count.
    EXPECT_EQ(ca2.effects[0].uses, 1);
    EXPECT_EQ(ca2.musics[0].uses, 1);

    // The good ids still play.
    EXPECT_GE(CA2_PlayEffect(effect, 0), 0);
    EXPECT_TRUE(CA2_PlayMusic(music, 0));
}

TEST_F(Ca2Tables, ShutdownHaltsAndReleasesEverySlotWhateverItsCount) {
    unsigned effect = CA2_LoadEffect(tone.c_str());
    CA2_LoadEffect(tone.c_str());
    CA2_LoadEffect(other.c_str());
    unsigned music = CA2_LoadMusic(tone.c_str());
    CA2_LoadMusic(tone.c_str());
    CA2_FreeEffect(effect);  // still one use left
    // Both sounds are started so that the shutdown has to deal with sounds in use. At this point
    // effect slot 1 has one use left, slot 2 has one, and the music slot has two.
    ASSERT_GE(CA2_PlayEffect(effect, 0), 0);
    ASSERT_TRUE(CA2_PlayMusic(music, -1));

    CA2_Shutdown();
    // Each loaded slot is freed once whatever its count: two effects and one track.
    EXPECT_EQ(chunkFrees, 2);
    EXPECT_EQ(musicFrees, 1);
    EXPECT_FALSE(ca2.started);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the audio subsystem is closed";
    for (const CA2_EffectSlot& slot : ca2.effects)
        ASSERT_TRUE(slot.chunk == nullptr && slot.uses == 0 && slot.name[0] == '\0');
    for (const CA2_MusicSlot& slot : ca2.musics)
        ASSERT_TRUE(slot.music == nullptr && slot.uses == 0 && slot.name[0] == '\0');

    CA2_Shutdown();
    EXPECT_EQ(chunkFrees + musicFrees, 3) << "a second shutdown does nothing";
}

TEST_F(Ca2Tables, VolumesAreStoredInPercentAndGivenToTheMixerOutOf128) {
    struct Case {
        // The percentages asked for come first, then what the layer stores after limiting them to
        // 100, then what the mixer reports.
        unsigned music, effects;
        unsigned storedMusic, storedEffects;
        int mixerMusic, mixerEffects;
    };
    // The mixer's value is percent * 128 / 100 with the fraction dropped: 3 gives 3.84, so 3, and
    // 1 gives 1.28, so 1. As an unsigned number -5 wraps to a huge value and is limited to 100.
    const Case cases[] = {
        {60, 80, 60, 80, 76, 102},         {100, 100, 100, 100, 128, 128}, {250, 0, 100, 0, 128, 0},
        {unsigned(-5), 3, 100, 3, 128, 3}, {1, 101, 1, 100, 1, 128},
    };
    // Sets the channel count to four, so the loop below covers every channel and shows that the
    // effects volume reaches them all.
    Mix_AllocateChannels(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.music) + ", " + std::to_string(c.effects));
        ASSERT_TRUE(CA2_SetVolumes(c.music, c.effects));
        EXPECT_EQ(ca2.volume.music, c.storedMusic);
        EXPECT_EQ(ca2.volume.effects, c.storedEffects);
        EXPECT_EQ(Mix_VolumeMusic(-1), c.mixerMusic);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(Mix_Volume(channel, -1), c.mixerEffects) << "channel " << channel;
    }
}

TEST_F(Ca2Tables, InitWhileOpenKeepsTheTablesAndReopeningEmptiesThem) {
    unsigned effect = CA2_LoadEffect(tone.c_str());
    ASSERT_TRUE(CA2_SetVolumes(60, 80));
    capture.Start();
    // A second start while open reports success, prints nothing and leaves slots and volumes as
    // they were.
    EXPECT_TRUE(CA2_Init());
    EXPECT_EQ(capture.Stop(), "");
    EXPECT_EQ(CA2_FindEffect(tone.c_str()), effect);
    EXPECT_EQ(ca2.volume.music, 60u);

    CA2_Shutdown();
    // While closed, the operations that go straight to the mixer find nothing to act on.
    capture.Start();
    CA2_PauseEffects();
    CA2_ResumeEffects();
    CA2_PauseMusic();
    CA2_ResumeMusic();
    CA2_FadeOutMusic(100);
    // The id dates from before the shutdown and now refers to an emptied slot.
    EXPECT_EQ(CA2_PlayEffect(effect, 0), 0);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(capture.Stop(), "");

    ASSERT_TRUE(CA2_Init());
    EXPECT_EQ(CA2_FindEffect(tone.c_str()), 0u);
    // Reopening brings back full volume, so the 60 and 80 set earlier do not carry over.
    EXPECT_EQ(ca2.volume.music, 100u);
    EXPECT_EQ(ca2.volume.effects, 100u);
    EXPECT_EQ(Mix_VolumeMusic(-1), 128);
    unsigned again = CA2_LoadEffect(tone.c_str());
    EXPECT_EQ(again, 1u);
    EXPECT_GE(CA2_PlayEffect(again, 0), 0) << "the reopened device has channels again";
}

// A layer that is not opened at all.
TEST(Ca2Closed, VolumesRefusedWithAWarningBeforeInit) {
    tst::StdoutCapture capture;
    capture.Start();
    bool set = CA2_SetVolumes(60, 80);
    std::string log = capture.Stop();
    EXPECT_FALSE(set);
    EXPECT_EQ(log, "Atenção: tentativa de mudar o volume do áudio sem iniciar o sistema de áudio!\n");
    // The refused call must leave the stored percentages untouched.
    EXPECT_EQ(ca2.volume.music, 100u);
    EXPECT_EQ(ca2.volume.effects, 100u);
    EXPECT_EQ(ca2.displayWidth, -1);
}

TEST(Ca2Closed, AudioSubsystemOwnedElsewhereFailsSilently) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Opens the subsystem outside the layer. CA2_Init then refuses, unlike a second start of the
    // layer itself, which succeeds.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
    tst::StdoutCapture capture;
    capture.Start();
    bool started = CA2_Init();
    std::string log = capture.Stop();
    EXPECT_FALSE(started);
    EXPECT_EQ(log, "");
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the owner's subsystem is left open";
    // The test opened the subsystem, so the test closes it.
    SDL_Quit();
}

struct FailureCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* what;
    const char* driver;
    const char* file;  // for the disk driver
    const char* line;  // followed by SDL's error text
};

// Used by the test library to print the parameter; without it the struct would be shown as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << "driver " << c.driver;
}

// Has no set-up of its own, so the layer is still closed when each case picks its driver.
class Ca2InitFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Ca2InitFailure, PrintsWhatFailedAndLeavesTheLayerClosed) {
    setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
    setenv("SDL_DISKAUDIOFILE", GetParam().file, 1);
    tst::StdoutCapture capture;
    capture.Start();
    bool started = CA2_Init();
    std::string log = capture.Stop();
    EXPECT_FALSE(started);
    // One line: the layer's words, then SDL's reason, which must not be lost.
    std::string line = GetParam().line;
    // Stops the test on a mismatch, since taking the rest of a log shorter than the expected words
    // would throw.
    ASSERT_EQ(log.substr(0, line.size()), line) << log;
    std::string reason = log.substr(line.size());
    // SDL's wording is shown in the test output but not compared.
    std::printf("reason: %s", reason.c_str());
    // A lone newline has size 1, so anything larger means there is some text. The next check wants
    // the first newline to be the last character, which makes it one line.
    EXPECT_GT(reason.size(), 1u) << "SDL's error text is missing";
    EXPECT_EQ(reason.find('\n'), reason.size() - 1) << log;
    // When the device fails to open, the subsystem is already up, so the layer has to close it
    // again.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_FALSE(ca2.started);
    EXPECT_FALSE(CA2_SetVolumes(60, 80));

    // Without a device every load fails with the file's line and takes no slot: a track loaded anyway
    // would never play, and no shutdown would free it.
    tst::TempDir dir;
    const std::string tone = dir.Path() + "/tone.wav";
    ASSERT_TRUE(WriteWav(tone, {{0.01, 441, 8000}}));
    for (const Table& table : TABLES) {
        SCOPED_TRACE(table.what);
        capture.Start();
        unsigned id = table.load(tone.c_str());
        log = capture.Stop();
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(log, "Erro ao carregar o arquivo " + tone + ".\n");
        EXPECT_FALSE(table.loaded(1));
        EXPECT_EQ(table.find(tone.c_str()), 0u);
    }
    CA2_Shutdown();  // closed: does nothing
    SDL_Quit();
}

// The two cases fail at different steps. An unknown driver name stops the audio subsystem from
// starting, while the disk driver starts but cannot create its output in a folder that does not
// exist, so opening the device fails.
INSTANTIATE_TEST_SUITE_P(
    Devices, Ca2InitFailure,
    ::testing::Values(
        FailureCase{"NoSuchDriver", "no-such-driver", "",
                    "Não conseguiu iniciar a Dazid Audio 2 (subseistema SDL). Erro do sistema: "},
        FailureCase{"DeviceCannotOpen", "disk", "/no-such-folder/out.raw",
                    "Não conseguiu iniciar a Dazid Audio 2 (formato de áudio). Erro do sistema: "}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.what); });

}  // namespace
