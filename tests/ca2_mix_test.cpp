// The audio layer's mixed output on SDL's disk driver: panning, volumes, music loops, pause and fade.
#include <vorbis/vorbisenc.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "ca2.h"
#include "ca2_fixtures.h"
#include "test_support.h"

using namespace ca2test;

namespace {

// Writes the pieces as a stereo OGG Vorbis file at high quality; true on success.
bool WriteOgg(const std::string& path, const std::vector<Piece>& pieces) {
    // Samples come interleaved, left then right, so frame f sits at indexes 2f and 2f + 1; the
    // copy loop further down depends on that.
    std::vector<int16_t> samples = Samples(pieces);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, RATE, 1.0f) != 0) {
        std::fclose(file);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_page page;
    // Captured by reference, so it writes whichever page was filled in last. The page points into
    // the stream's own memory and has to be written before the next one is requested.
    auto writePage = [&] {
        std::fwrite(page.header, 1, size_t(page.header_len), file);
        std::fwrite(page.body, 1, size_t(page.body_len), file);
    };

    // A Vorbis stream begins with these three headers in this order. The flush after them closes
    // their last page even if it is not full, because audio must start on a new page.
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page) != 0) writePage();

    // Drains the encoder after new samples arrive: blocks are analysed, passed through the bitrate
    // manager and queued as packets. Pageout hands over full pages and leaves the rest in the
    // stream, so a flush is needed at the end.
    auto encodeBlocks = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) writePage();
            }
        }
    };
    size_t frames = samples.size() / 2;
    for (size_t done = 0; done < frames;) {
        int count = int(std::min<size_t>(1024, frames - done));
        float** buffer = vorbis_analysis_buffer(&dsp, count);
        for (int i = 0; i < count; ++i) {
            // Dividing by 32768 maps 16-bit samples into -1 to just below 1; the amplitude 16000
            // becomes about 0.488.
            buffer[0][i] = float(samples[(done + size_t(i)) * 2]) / 32768.0f;
            buffer[1][i] = float(samples[(done + size_t(i)) * 2 + 1]) / 32768.0f;
        }
        vorbis_analysis_wrote(&dsp, count);
        encodeBlocks();
        done += size_t(count);
    }
    // A count of zero marks the end of the input. The encoder then releases the blocks it was
    // holding back; without this step the tail of the sound would be missing.
    vorbis_analysis_wrote(&dsp, 0);
    encodeBlocks();
    while (ogg_stream_flush(&stream, &page) != 0) writePage();

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return std::fclose(file) == 0;
}

// The fixture tone: 441 Hz at amplitude 16000; its level is 16000 / sqrt(2).
const Piece TONE = {0.3, 441, 16000};
const Piece GAP = {0.1, 0, 0};
const double TONE_RMS = 16000 / std::sqrt(2.0);

// One run of the layer on the disk driver: the device opened on start, the output read at the end.
class DiskRun {
  public:
    explicit DiskRun(bool window = false) {
        tst::UseFakeClock(false);  // the disk driver paces itself on the real clock
        output_ = dir_.Path() + "/mixed.raw";
        UseDiskAudio(output_);
        // Used by the screen-x test: the dummy video driver supplies a 640-pixel-wide display, the
        // width that x is limited to.
        if (window) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            SDL_Init(SDL_INIT_VIDEO);
            SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE);
        }
        // Kept for the tests to assert, since googletest's ASSERT macros cannot be used in a
        // constructor.
        started_ = CA2_Init();
        Mix_SetPostMix(CountMixed, nullptr);
    }

    ~DiskRun() {
        CA2_Shutdown();
        SDL_Quit();
    }

    bool Started() const { return started_; }
    std::string Path(const char* name) const { return dir_.Path() + "/" + name; }

    // Waits until the channel is silent again, then lets a few silent buffers through.
    bool DrainChannel(int channel) {
        // The 6144 extra frames, about 0.14 s, put silence between two sounds so that they count
        // as separate segments. A paused channel still counts as playing, so it must be resumed
        // before draining.
        return WaitUntil([&] { return Mix_Playing(channel) == 0; }) && WaitFrames(3 * 2048);
    }

    bool DrainMusic() {
        return WaitUntil([] { return Mix_PlayingMusic() == 0; }) && WaitFrames(3 * 2048);
    }

    // Closes the layer, which closes the device and its output file, and reads what was written.
    std::vector<int16_t> Finish() {
        // Ends playback for this run, so questions to the mixer, such as whether music still
        // plays, must come before it. The destructor's second shutdown then does nothing.
        CA2_Shutdown();
        return ReadRaw(output_);
    }

  private:
    // Declared first and so destroyed last, after the destructor body has closed the output file
    // inside it.
    tst::TempDir dir_;
    std::string output_;
    bool started_ = false;
};

// Asserts a measured level within a relative tolerance of the expected one (absolute for silence).
::testing::AssertionResult LevelNear(double measured, double expected, double relative) {
    // The tone's level is about 11313.7, so a relative 0.001 allows about 11.3; an expected level
    // of 0 would allow nothing without the floor of 2.
    double allowed = std::max(expected * relative, 2.0);
    if (std::fabs(measured - expected) <= allowed) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "level " << measured << ", expected " << expected << " +- " << allowed;
}

TEST(Ca2Mix, DeviceOpensAsSixteenBitStereoAt44100) {
    DiskRun run;
    ASSERT_TRUE(run.Started());
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
    EXPECT_EQ(frequency, 44100);
    EXPECT_EQ(format, AUDIO_S16LSB);
    EXPECT_EQ(channels, 2);
}

struct PanCase {
    const char* what;
    int position;  // balance, or screen x
    int left;      // panning of each side, out of 255
    int right;
};

// Plays the tone once per case and checks each case's left and right level in the output.
void CheckPanning(DiskRun& run, const std::vector<PanCase>& cases, int (*play)(unsigned, int)) {
    // A failed assert leaves this helper but not the calling test, so callers do nothing after it.
    std::string wav = run.Path("tone.wav");
    ASSERT_TRUE(WriteWav(wav, {TONE}));
    unsigned tone = CA2_LoadEffect(wav.c_str());
    ASSERT_NE(tone, 0u);
    for (const PanCase& c : cases) {
        int channel = play(tone, c.position);
        ASSERT_GE(channel, 0) << c.what;
        // Draining before the next play keeps the sounds apart and in order, so segment i belongs
        // to case i.
        ASSERT_TRUE(run.DrainChannel(channel)) << c.what;
    }
    std::vector<int16_t> out = run.Finish();
    std::vector<Segment> segments = Segments(out);
    ASSERT_EQ(segments.size(), cases.size()) << "one stretch of sound per play";
    for (size_t i = 0; i < cases.size(); ++i) {
        Levels levels = MiddleLevels(out, segments[i]);
        std::printf("%s: left %.1f right %.1f (tone %.1f)\n", cases[i].what, levels.left, levels.right,
                    TONE_RMS);
        // For balance -50 the left side expects 11313.7 * 190 / 255, about 8429.8, within 8.4.
        EXPECT_TRUE(LevelNear(levels.left, TONE_RMS * cases[i].left / 255, 0.001))
            << cases[i].what << ", left";
        EXPECT_TRUE(LevelNear(levels.right, TONE_RMS * cases[i].right / 255, 0.001))
            << cases[i].what << ", right";
    }
}

// The rows fit 127 * (100 - balance) / 100 on the left and 127 * (100 + balance) / 100 on the
// right, cut to whole numbers: -50 gives 190.5 and 63.5, so 190 and 63.
TEST(Ca2Mix, BalanceSetsTheLeftAndRightLevels) {
    DiskRun run;
    ASSERT_TRUE(run.Started());
    CheckPanning(run,
                 {
                     {"balance -100", -100, 254, 0},
                     {"balance 0", 0, 127, 127},
                     {"balance 100", 100, 0, 254},
                     {"balance -50", -50, 190, 63},
                     {"balance -300, limited to -100", -300, 254, 0},
                 },
                 CA2_PlayEffect);
}

// The rows fit a balance of x / 4 - 100 with the quotient cut first: 3 / 4 is 0, so x 3 is still
// -100, and 401 gives 0. At 640 the balance is 60, which gives 50.8 and 203.2, cut to 50 and 203.
TEST(Ca2Mix, ScreenXSetsTheBalanceOver800Pixels) {
    DiskRun run(true);  // a 640-pixel display
    ASSERT_TRUE(run.Started());
    CheckPanning(run,
                 {
                     {"x -20, limited to 0", -20, 254, 0},
                     {"x 3", 3, 254, 0},
                     {"x 401", 401, 127, 127},
                     {"x 700, limited to the display's 640 (balance 60)", 700, 50, 203},
                 },
                 CA2_PlayEffectAtX);
}

TEST(Ca2Mix, VolumesScaleEffectsAndMusic) {
    DiskRun run;
    ASSERT_TRUE(run.Started());
    std::string wav = run.Path("tone.wav");
    std::string ogg = run.Path("tone.ogg");
    ASSERT_TRUE(WriteWav(wav, {TONE}));
    ASSERT_TRUE(WriteOgg(ogg, {TONE}));
    unsigned effect = CA2_LoadEffect(wav.c_str());
    unsigned music = CA2_LoadMusic(ogg.c_str());
    ASSERT_NE(effect, 0u);
    ASSERT_NE(music, 0u);

    // Each sound once at full volume, once at music 60 % and effects 80 %.
    for (unsigned volume : {100u, 60u}) {
        // Set while nothing sounds and after both files are loaded, so a stretch keeps one level
        // and the change must reach sounds already loaded.
        ASSERT_TRUE(CA2_SetVolumes(volume, volume == 100 ? 100 : 80));
        ASSERT_TRUE(run.DrainChannel(CA2_PlayEffect(effect, 100)));
        ASSERT_TRUE(CA2_PlayMusic(music, 0));
        ASSERT_TRUE(run.DrainMusic());
    }
    std::vector<int16_t> out = run.Finish();
    std::vector<Segment> segments = Segments(out);
    ASSERT_EQ(segments.size(), 4u) << "effect, music, effect, music";
    // The effect plays fully right, so the music shows on the left alone.
    double effectFull = MiddleLevels(out, segments[0]).right;
    double musicFull = MiddleLevels(out, segments[1]).left;
    double effectLow = MiddleLevels(out, segments[2]).right;
    double musicLow = MiddleLevels(out, segments[3]).left;
    std::printf("effect %.1f -> %.1f (%.5f), music %.1f -> %.1f (%.5f)\n", effectFull, effectLow,
                effectLow / effectFull, musicFull, musicLow, musicLow / musicFull);
    EXPECT_TRUE(LevelNear(effectFull, TONE_RMS * 254 / 255, 0.001));
    // Music is not panned, so the full tone level is expected, not 254/255 of it. The wider 3 %
    // leaves room for lossy Vorbis coding.
    EXPECT_TRUE(LevelNear(musicFull, TONE_RMS, 0.03)) << "the decoded tone at full volume";
    EXPECT_TRUE(LevelNear(effectLow / effectFull, 102.0 / 128, 0.001)) << "effects at 80 % are 102/128";
    EXPECT_TRUE(LevelNear(musicLow / musicFull, 76.0 / 128, 0.001)) << "music at 60 % is 76/128";
}

struct LoopCase {
    const char* what;
    // 0 plays the track once; -1 and lower values repeat it without end.
    int loops;
    size_t plays;  // tone stretches heard within the time of five plays
};

// Googletest prints this for a failing case in place of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const LoopCase& c) {
    return out << "loops " << c.loops;
}

class Ca2MusicLoops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(Ca2MusicLoops, RepeatsAsAsked) {
    DiskRun run;
    ASSERT_TRUE(run.Started());
    std::string ogg = run.Path("beep.ogg");
    const Piece beep = {0.15, 441, 16000};
    // The rest keeps repeats apart; without it back-to-back beeps would merge into one stretch.
    // Beep and rest last 0.3 s together, so the wait below covers five rounds, 1.5 s.
    const Piece rest = {0.15, 0, 0};
    ASSERT_TRUE(WriteOgg(ogg, {beep, rest}));
    unsigned music = CA2_LoadMusic(ogg.c_str());
    ASSERT_NE(music, 0u);
    ASSERT_TRUE(CA2_PlayMusic(music, GetParam().loops));
    ASSERT_TRUE(WaitFrames(uint64_t(5 * 0.3 * RATE)));
    // Asked before Finish, whose shutdown halts the music.
    bool stillPlaying = Mix_PlayingMusic() != 0;
    std::vector<int16_t> out = run.Finish();
    std::vector<Segment> segments = Segments(out);
    EXPECT_EQ(stillPlaying, GetParam().plays > 1);
    // The stretch cut by the shutdown may be partial.
    EXPECT_GE(segments.size(), GetParam().plays);
    // The wait ends close to a track boundary, so a sixth beep may have begun.
    EXPECT_LE(segments.size(), GetParam().plays + 1);
}

INSTANTIATE_TEST_SUITE_P(Loops, Ca2MusicLoops,
                         ::testing::Values(LoopCase{"Forever", -1, 5},
                                           LoopCase{"BelowMinusOneForever", -5, 5}, LoopCase{"Once", 0, 1}),
                         [](const ::testing::TestParamInfo<LoopCase>& info) {
                             return std::string(info.param.what);
                         });

TEST(Ca2Mix, PauseResumeAndFade) {
    DiskRun run;
    ASSERT_TRUE(run.Started());
    std::string wav = run.Path("long.wav");
    std::string ogg = run.Path("long.ogg");
    ASSERT_TRUE(WriteWav(wav, {{1.0, 441, 16000}}));
    ASSERT_TRUE(WriteOgg(ogg, {{1.0, 441, 16000}}));
    unsigned effect = CA2_LoadEffect(wav.c_str());
    unsigned music = CA2_LoadMusic(ogg.c_str());

    // The effect (right) is paused and resumed: two stretches.
    int channel = CA2_PlayEffect(effect, 100);
    ASSERT_TRUE(WaitFrames(RATE / 5));
    CA2_PauseEffects();
    EXPECT_EQ(Mix_Paused(channel), 1);
    // The mixer keeps writing silence during the pause, and this quarter second of it splits the
    // effect in two.
    ASSERT_TRUE(WaitFrames(RATE / 4));
    CA2_ResumeEffects();
    ASSERT_TRUE(run.DrainChannel(channel));

    // The music (left) is paused, resumed, then faded out before its end.
    ASSERT_TRUE(CA2_PlayMusic(music, 0));
    ASSERT_TRUE(WaitFrames(RATE / 5));
    CA2_PauseMusic();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    ASSERT_TRUE(WaitFrames(RATE / 4));
    CA2_ResumeMusic();
    ASSERT_TRUE(WaitFrames(RATE / 10));
    // The fade starts about 0.3 s into the one-second track, so it has sound to act on and ends
    // before the track would.
    EXPECT_NE(CA2_FadeOutMusic(200), 0);
    ASSERT_TRUE(run.DrainMusic());
    EXPECT_EQ(CA2_FadeOutMusic(200), 0) << "nothing left to fade";

    std::vector<int16_t> out = run.Finish();
    std::vector<Segment> segments = Segments(out);
    ASSERT_EQ(segments.size(), 4u) << "effect, effect resumed, music, music resumed and faded";
    size_t effectLength = (segments[0].end - segments[0].begin) + (segments[1].end - segments[1].begin);
    // Both parts must add up to one second within 1 %, 441 frames at 44100 Hz, so the pause
    // neither skips nor repeats sound.
    EXPECT_NEAR(double(effectLength), RATE, RATE / 100.0) << "the paused effect plays out in full";
    // The faded stretch starts at the music's level and dies away well before the track's end.
    Segment faded = segments[3];
    size_t tenth = (faded.end - faded.begin) / 10;
    double start = Rms(out, faded.begin, faded.begin + tenth, 0);
    double end = Rms(out, faded.end - tenth, faded.end, 0);
    EXPECT_GT(start, TONE_RMS * 0.8);
    EXPECT_LT(end, start / 3);
    // The resumed part should last about 0.3 s: 0.1 s at full level and the 0.2 s fade. Unfaded it
    // would run the remaining 0.8 s and break this limit of 0.6 s.
    EXPECT_LT(faded.end - faded.begin, size_t(RATE * 6 / 10));
}

}  // namespace
