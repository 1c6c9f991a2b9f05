// Small synthesis kit for the game's sounds: seeded noise, a plucked string, filters and file writers.
#ifndef ASSETS_SYNTH_H
#define ASSETS_SYNTH_H

#include <cstdint>
#include <string>
#include <vector>

const int SAMPLE_RATE = 44100;

// Deterministic white noise in [-1, 1): the same seed gives the same sounds on every run.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    double Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double NoteFrequency(double note);
// A plucked string (Karplus-Strong) of the given frequency, length in samples, brightness 0..1.
std::vector<double> Pluck(double frequency, int length, double brightness, uint32_t seed);
// Adds a soft bell (a few inharmonic partials dying at their own rates) of the given fundamental and
// gain to the samples from `start` seconds on.
void Bell(std::vector<double>& out, double start, double frequency, double gain);
// Scales the samples so that the largest magnitude is `peak`.
void Normalise(std::vector<double>& samples, double peak);
// Writes mono 16-bit PCM samples at 44.1 kHz as a RIFF WAVE file.
bool WriteWav(const std::vector<double>& samples, const std::string& path);
// Encodes interleaved stereo samples at 44.1 kHz as Ogg Vorbis with a fixed stream serial number.
bool WriteOgg(const std::vector<double>& left, const std::vector<double>& right, const std::string& path,
              const char* title);

#endif
