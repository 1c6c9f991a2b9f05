// The game's sounds: the shot cue (bowstring and the rush of the arrow), the confirm chime and the music.
#include <cmath>
#include <cstdio>
#include <vector>

#include "makers.h"
#include "synth.h"

namespace {
int Samples(double seconds) {
    return static_cast<int>(std::lround(seconds * SAMPLE_RATE));
}

// Short linear ramps at both ends, so that a cue starts and stops on silence.
void FadeEnds(std::vector<double>& samples, double in, double out) {
    const int a = Samples(in), b = Samples(out);
    const int n = static_cast<int>(samples.size());
    for (int i = 0; i < a && i < n; ++i) samples[static_cast<size_t>(i)] *= static_cast<double>(i) / a;
    for (int i = 0; i < b && i < n; ++i)
        samples[static_cast<size_t>(n - 1 - i)] *= static_cast<double>(i) / b;
}

// Two-pole resonant band-pass (state-variable filter) whose centre moves with time.
struct BandPass {
    double low = 0, band = 0;
    double Step(double input, double centre, double q) {
        const double f = 2 * std::sin(M_PI * centre / SAMPLE_RATE);
        low += f * band;
        const double high = input - low - band / q;
        band += f * high;
        return band;
    }
};

std::vector<double> Shot() {
    const int n = Samples(0.62);
    std::vector<double> out(static_cast<size_t>(n), 0.0);
    // The string lets go: a low twang that dies quickly.
    const std::vector<double> twang = Pluck(NoteFrequency(43), Samples(0.3), 0.7, 17);
    for (int i = 0; i < static_cast<int>(twang.size()); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        out[static_cast<size_t>(i)] += 0.55 * twang[static_cast<size_t>(i)] * std::exp(-t / 0.07);
    }
    // The arrow rushes past: noise through a band that falls in pitch, swelling then fading.
    Noise noise(4242);
    BandPass band, body;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double swell = t < 0.06 ? t / 0.06 : std::exp(-(t - 0.06) / 0.16);
        const double centre = 700 + 2600 * std::exp(-t / 0.18);
        const double x = noise.Next();
        out[static_cast<size_t>(i)] += 0.5 * swell * band.Step(x, centre, 3.0);
        out[static_cast<size_t>(i)] += 0.25 * swell * body.Step(x, centre * 0.5, 1.2);
    }
    Normalise(out, 0.8);
    FadeEnds(out, 0.002, 0.05);
    return out;
}

std::vector<double> Enter() {
    std::vector<double> out(static_cast<size_t>(Samples(0.42)), 0.0);
    Bell(out, 0.0, NoteFrequency(76), 0.8);    // E5
    Bell(out, 0.075, NoteFrequency(83), 0.7);  // B5
    Normalise(out, 0.7);
    FadeEnds(out, 0.001, 0.04);
    return out;
}
}  // namespace

bool MakeMusic(const std::string& out);

bool MakeSounds(const std::string& out) {
    bool ok = WriteWav(Shot(), out + "/arrow-woosh_cut.wav");
    ok = WriteWav(Enter(), out + "/enter.wav") && ok;
    if (!ok) std::fprintf(stderr, "cannot write the sound cues\n");
    return MakeMusic(out) && ok;
}
