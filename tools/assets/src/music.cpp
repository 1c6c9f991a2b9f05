// The music track: a calm dusk tune in D minor for plucked strings, pad, bass, flute, chimes and frame drum.
// It is rendered into a circular buffer, every note's tail, the reverb and the filters wrapping round to
// the start, so the last sample leads into the first and the track loops without a seam. The mix keeps
// energy in the upper octaves (bright strings, the bass's harmonics, chimes, shaker) so that it still
// carries on small speakers, which give little below a few hundred hertz.
#include <cmath>
#include <cstdio>
#include <vector>

#include "makers.h"
#include "synth.h"

namespace {
const double TEMPO = 90;  // beats per minute
const double BEAT = 60.0 / TEMPO;
const int BEATS_PER_BAR = 4;
const int BARS = 24;               // 64 seconds
const double MUSIC_LEVEL = 0.067;  // root mean square of the finished loop, of full scale

struct Chord {
    int root;  // MIDI note of the bass
    bool minor;
};
// Bars 1-8 and 17-24 (the theme), bars 9-16 (the middle section).
const Chord THEME[8] = {{38, true}, {34, false}, {41, false}, {36, false},
                        {38, true}, {34, false}, {43, true},  {45, false}};
const Chord MIDDLE[8] = {{41, false}, {36, false}, {38, true}, {34, false},
                         {41, false}, {36, false}, {43, true}, {45, false}};

struct Note {
    int bar;        // from 0
    double beat;    // within the bar
    double length;  // in beats
    int pitch;      // MIDI note
};
// The flute: the middle section and the theme's return.
const Note MELODY[] = {
    {8, 0, 1.5, 69},    {8, 1.5, 0.5, 72},  {8, 2, 1, 77},      {8, 3, 1, 76},      {9, 0, 1.5, 76},
    {9, 1.5, 0.5, 74},  {9, 2, 2, 72},      {10, 0, 1, 74},     {10, 1, 1, 77},     {10, 2, 1.5, 81},
    {10, 3.5, 0.5, 79}, {11, 0, 2, 77},     {11, 2, 2, 74},     {12, 0, 1.5, 72},   {12, 1.5, 0.5, 74},
    {12, 2, 1, 77},     {12, 3, 1, 81},     {13, 0, 2, 79},     {13, 2, 1, 76},     {13, 3, 1, 72},
    {14, 0, 1, 74},     {14, 1, 1, 70},     {14, 2, 1, 74},     {14, 3, 1, 79},     {15, 0, 2, 76},
    {15, 2, 2, 73},     {16, 0, 1, 69},     {16, 1, 1, 74},     {16, 2, 1, 77},     {16, 3, 0.5, 76},
    {16, 3.5, 0.5, 74}, {17, 0, 1.5, 74},   {17, 1.5, 0.5, 72}, {17, 2, 2, 70},     {18, 0, 1, 69},
    {18, 1, 1, 72},     {18, 2, 2, 77},     {19, 0, 1.5, 76},   {19, 1.5, 0.5, 74}, {19, 2, 1, 72},
    {19, 3, 1, 67},     {20, 0, 1, 69},     {20, 1, 1, 74},     {20, 2, 1, 77},     {20, 3, 1, 81},
    {21, 0, 1.5, 79},   {21, 1.5, 0.5, 77}, {21, 2, 2, 74},     {22, 0, 1, 70},     {22, 1, 1, 74},
    {22, 2, 1, 79},     {22, 3, 1, 77},     {23, 0, 2.5, 76},   {23, 2.5, 1, 73},
};

// Stereo circular buffer: writing past the end continues at the start.
struct Loop {
    std::vector<double> left, right;
    int length;
    explicit Loop(int n) : left(static_cast<size_t>(n), 0.0), right(static_cast<size_t>(n), 0.0), length(n) {}
    void Add(int at, double v, double pan) {
        const size_t i = static_cast<size_t>(((at % length) + length) % length);
        left[i] += v * std::sqrt(0.5 * (1 - pan));
        right[i] += v * std::sqrt(0.5 * (1 + pan));
    }
};

int At(double seconds) {
    return static_cast<int>(std::lround(seconds * SAMPLE_RATE));
}
double BarStart(int bar) {
    return bar * BEATS_PER_BAR * BEAT;
}
const Chord& ChordOf(int bar) {
    return (bar >= 8 && bar < 16) ? MIDDLE[bar % 8] : THEME[bar % 8];
}

// Eighth-note arpeggios of plucked strings over every bar.
void Arpeggios(Loop& loop) {
    uint32_t seed = 1;
    for (int bar = 0; bar < BARS; ++bar) {
        const Chord& chord = ChordOf(bar);
        const int third = chord.minor ? 3 : 4;
        const int pattern[8] = {0, 7, 12, 12 + third, 19, 12 + third, 12, 7};
        for (int step = 0; step < 8; ++step) {
            const int pitch = chord.root + 12 + pattern[step];
            const int length = At(1.6);
            const std::vector<double> string = Pluck(NoteFrequency(pitch), length, 0.8, seed++);
            const int start = At(BarStart(bar) + step * BEAT / 2);
            const double accent = step == 0 ? 1.0 : (step % 2 == 0 ? 0.8 : 0.65);
            const double pan = -0.35 + 0.1 * (step % 4);
            double soft = 0;  // one-pole low-pass: a warm string that keeps its bite
            for (int i = 0; i < length; ++i) {
                const double t = static_cast<double>(i) / SAMPLE_RATE;
                soft += (string[static_cast<size_t>(i)] - soft) * 0.85;
                loop.Add(start + i, 0.34 * accent * soft * std::exp(-t / 0.9), pan);
            }
        }
    }
}

// Sustained chords: sawtooth partials on two slightly detuned voices, rising and falling slowly.
void Pad(Loop& loop) {
    for (int bar = 0; bar < BARS; ++bar) {
        const Chord& chord = ChordOf(bar);
        const int tones[3] = {chord.root + 24, chord.root + 24 + (chord.minor ? 3 : 4), chord.root + 31};
        const double length = BEATS_PER_BAR * BEAT + 1.2;
        const int start = At(BarStart(bar));
        for (int tone : tones) {
            for (double detune : {-0.06, 0.06}) {
                const double f = NoteFrequency(tone + detune);
                for (int i = 0; i < At(length); ++i) {
                    const double t = static_cast<double>(i) / SAMPLE_RATE;
                    const double envelope = std::fmin(1.0, t / 0.8) * std::fmin(1.0, (length - t) / 1.2);
                    double v = 0;
                    for (int h = 1; h <= 12; ++h) v += std::sin(2 * M_PI * f * h * t) / (h * std::sqrt(h));
                    loop.Add(start + i, 0.014 * envelope * v, detune < 0 ? -0.5 : 0.5);
                }
            }
        }
    }
}

// Levels of the bass's first six harmonics.
const double BASS_HARMONICS[6] = {1.0, 0.5, 0.35, 0.25, 0.15, 0.1};

// The bass: the chord's root on the first and third beats, with the upper harmonics that let a small
// speaker suggest a fundamental it cannot play.
void Bass(Loop& loop) {
    for (int bar = 0; bar < BARS; ++bar) {
        const Chord& chord = ChordOf(bar);
        for (int half = 0; half < 2; ++half) {
            const double f = NoteFrequency(chord.root + (half == 1 && bar % 2 == 1 ? 7 : 0));
            const double length = 2 * BEAT;
            const int start = At(BarStart(bar) + half * 2 * BEAT);
            for (int i = 0; i < At(length); ++i) {
                const double t = static_cast<double>(i) / SAMPLE_RATE;
                const double envelope = std::fmin(1.0, t / 0.01) * (0.55 + 0.45 * std::exp(-t / 0.25)) *
                                        std::fmin(1.0, (length - t) / 0.08);
                double v = 0;
                for (int h = 1; h <= 6; ++h) v += std::sin(2 * M_PI * f * h * t) * BASS_HARMONICS[h - 1];
                loop.Add(start + i, 0.08 * envelope * v, 0);
            }
        }
    }
}

// The flute: sine partials with a slow vibrato, a breath of noise and the hiss of the air at the lip.
void Flute(Loop& loop) {
    Noise breath(99);
    double airLow = 0, airPrevious = 0;
    for (const Note& note : MELODY) {
        const double f = NoteFrequency(note.pitch);
        const double length = note.length * BEAT;
        const double tail = 0.12;
        const int start = At(BarStart(note.bar) + note.beat * BEAT);
        double phase = 0;
        for (int i = 0; i < At(length + tail); ++i) {
            const double t = static_cast<double>(i) / SAMPLE_RATE;
            const double vibrato = 1 + 0.004 * std::fmin(1.0, t / 0.4) * std::sin(2 * M_PI * 5.2 * t);
            phase += 2 * M_PI * f * vibrato / SAMPLE_RATE;
            const double attack = std::fmin(1.0, t / 0.05);
            const double release = t < length ? 1.0 : std::fmax(0.0, 1 - (t - length) / tail);
            const double air = breath.Next();
            airLow += (air - airLow) * 0.08;
            const double hiss = air - airPrevious;
            airPrevious = air;
            const double v = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.18 * std::sin(3 * phase) +
                             0.12 * std::sin(4 * phase) + 0.08 * std::sin(5 * phase) +
                             0.05 * std::sin(6 * phase) + 0.35 * airLow + 0.05 * hiss;
            loop.Add(start + i, 0.075 * attack * release * v, 0.15);
        }
    }
}

// A soft frame drum on the first and third beats from bar 5, with a shaker on the off-beats from bar 5,
// louder from bar 9.
void Drums(Loop& loop) {
    Noise noise(7);
    for (int bar = 4; bar < BARS; ++bar) {
        for (int b = 0; b < BEATS_PER_BAR; b += 2) {
            const int start = At(BarStart(bar) + b * BEAT);
            double phase = 0;
            for (int i = 0; i < At(0.45); ++i) {
                const double t = static_cast<double>(i) / SAMPLE_RATE;
                const double f = 52 + 60 * std::exp(-t / 0.04);
                phase += 2 * M_PI * f / SAMPLE_RATE;
                const double hit = (b == 0 ? 0.2 : 0.15) * std::exp(-t / 0.16);
                loop.Add(start + i, hit * (std::sin(phase) + 0.5 * noise.Next() * std::exp(-t / 0.008)), 0);
            }
        }
        for (int e = 1; e < 2 * BEATS_PER_BAR; e += 2) {
            const int start = At(BarStart(bar) + e * BEAT / 2);
            double previous = 0;
            for (int i = 0; i < At(0.08); ++i) {
                const double t = static_cast<double>(i) / SAMPLE_RATE;
                const double x = noise.Next();
                const double high = x - previous;
                previous = x;
                loop.Add(start + i, (bar < 8 ? 0.06 : 0.1) * std::exp(-t / 0.025) * high, 0.4);
            }
        }
    }
}

// Chimes: the chord's third and fifth two octaves above the pad, on the second beat of every other
// bar of the theme, the fifth half a beat after the third.
void Chimes(Loop& loop) {
    for (int bar = 0; bar < BARS; bar += 2) {
        if (bar >= 8 && bar < 16) continue;
        const Chord& chord = ChordOf(bar);
        const int tones[2] = {chord.root + 48 + (chord.minor ? 3 : 4), chord.root + 55};
        for (int n = 0; n < 2; ++n) {
            std::vector<double> bell(static_cast<size_t>(At(1.6)), 0.0);
            Bell(bell, 0, NoteFrequency(tones[n]), 0.14);
            const int start = At(BarStart(bar) + (1 + n * 0.5) * BEAT);
            for (size_t i = 0; i < bell.size(); ++i)
                loop.Add(start + static_cast<int>(i), bell[i], n == 0 ? 0.3 : -0.3);
        }
    }
}

// A small reverb (parallel combs into allpasses) run twice round the loop, so that its state at the
// start of the second round is the state that the end of the track leaves.
void Reverb(Loop& loop, double wet) {
    const int combs[4] = {1557, 1617, 1491, 1422};
    const int allpasses[2] = {225, 556};
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<double>& dry = channel == 0 ? loop.left : loop.right;
        const int spread = channel == 0 ? 0 : 23;
        std::vector<std::vector<double>> comb(4), allpass(2);
        for (int c = 0; c < 4; ++c)
            comb[static_cast<size_t>(c)].assign(static_cast<size_t>(combs[c] + spread), 0.0);
        for (int a = 0; a < 2; ++a)
            allpass[static_cast<size_t>(a)].assign(static_cast<size_t>(allpasses[a] + spread), 0.0);
        std::vector<size_t> combAt(4, 0), allpassAt(2, 0);
        std::vector<double> damp(4, 0.0);
        std::vector<double> out(dry.size(), 0.0);
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < dry.size(); ++i) {
                const double input = dry[i] * 0.3;
                double sum = 0;
                for (size_t c = 0; c < 4; ++c) {
                    double& cell = comb[c][combAt[c]];
                    const double y = cell;
                    damp[c] = y * 0.8 + damp[c] * 0.2;
                    cell = input + damp[c] * 0.82;
                    combAt[c] = (combAt[c] + 1) % comb[c].size();
                    sum += y;
                }
                for (size_t a = 0; a < 2; ++a) {
                    double& cell = allpass[a][allpassAt[a]];
                    const double y = cell;
                    cell = sum + y * 0.5;
                    sum = y - sum;
                    allpassAt[a] = (allpassAt[a] + 1) % allpass[a].size();
                }
                if (round == 1) out[i] = sum;
            }
        }
        for (size_t i = 0; i < dry.size(); ++i) dry[i] += wet * out[i];
    }
}

// Takes out the offset that the strings' noise bursts and the drum's first half-waves leave: a one-pole
// high-pass near 20 Hz, run twice round the loop like the reverb so that the end leads into the start.
void RemoveOffset(Loop& loop) {
    const double keep = 1 - 2 * M_PI * 20 / SAMPLE_RATE;
    for (std::vector<double>* channel : {&loop.left, &loop.right}) {
        std::vector<double>& samples = *channel;
        std::vector<double> out(samples.size());
        double previousIn = 0, previousOut = 0;
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < samples.size(); ++i) {
                previousOut = samples[i] - previousIn + keep * previousOut;
                previousIn = samples[i];
                if (round == 1) out[i] = previousOut;
            }
        }
        samples = out;
    }
}
}  // namespace

bool MakeMusic(const std::string& out) {
    Loop loop(At(BARS * BEATS_PER_BAR * BEAT));
    Arpeggios(loop);
    Pad(loop);
    Bass(loop);
    Flute(loop);
    Drums(loop);
    Chimes(loop);
    Reverb(loop, 0.9);
    RemoveOffset(loop);
    // The level sets the music's loudness against the cues, which the game plays over it: the cues'
    // loudest moments stand about 9 dB above it at the game's volumes.
    double sum = 0;
    for (size_t i = 0; i < loop.left.size(); ++i)
        sum += loop.left[i] * loop.left[i] + loop.right[i] * loop.right[i];
    const double gain = MUSIC_LEVEL / std::sqrt(sum / (2.0 * loop.left.size()));
    for (size_t i = 0; i < loop.left.size(); ++i) {
        loop.left[i] *= gain;
        loop.right[i] *= gain;
    }
    const std::string path = out + "/ZadoruViz.ogg";
    if (!WriteOgg(loop.left, loop.right, path, "Zadoru Viz")) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
