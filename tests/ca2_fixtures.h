// Audio fixtures made at test time (WAV and OGG tones) and analysis of the disk driver's raw output.
#ifndef CORVANE_CA2_FIXTURES_H
#define CORVANE_CA2_FIXTURES_H

#include <SDL.h>
#include <SDL_mixer.h>
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ca2test {

constexpr int RATE = 44100;

// One piece of a fixture: a sine tone (amplitude 0 for silence) of the given length.
struct Piece {
    double seconds;
    double hertz;
    double amplitude;
};

// 16-bit stereo samples, the same on both sides, of the pieces one after the other.
inline std::vector<int16_t> Samples(const std::vector<Piece>& pieces) {
    std::vector<int16_t> samples;
    for (const Piece& piece : pieces) {
        int frames = int(piece.seconds * RATE);
        for (int i = 0; i < frames; ++i) {
            int16_t value =
                int16_t(std::lround(piece.amplitude * std::sin(2 * M_PI * piece.hertz * i / RATE)));
            samples.push_back(value);
            samples.push_back(value);
        }
    }
    return samples;
}

inline void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// Writes the pieces as a 44 100 Hz 16-bit stereo WAV file; true on success.
inline bool WriteWav(const std::string& path, const std::vector<Piece>& pieces) {
    std::vector<int16_t> samples = Samples(pieces);
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::string out = "RIFF";
    PutLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, 2, 2);  // channels
    PutLe(out, RATE, 4);
    PutLe(out, RATE * 4, 4);  // bytes per second
    PutLe(out, 4, 2);         // bytes per frame
    PutLe(out, 16, 2);        // bits per sample
    out += "data";
    PutLe(out, dataBytes, 4);
    for (int16_t sample : samples) PutLe(out, uint16_t(sample), 2);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && ok;
}

// Root mean square of one side (0 left, 1 right) over frames [from, to) of interleaved stereo samples.
inline double Rms(const std::vector<int16_t>& samples, size_t from, size_t to, int side) {
    double sum = 0;
    for (size_t frame = from; frame < to; ++frame) {
        double value = samples[frame * 2 + side];
        sum += value * value;
    }
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// A stretch of sound in the output: frames [begin, end).
struct Segment {
    size_t begin;
    size_t end;
};

// The stretches where either side goes above the threshold, joined across gaps shorter than 100 ms.
inline std::vector<Segment> Segments(const std::vector<int16_t>& samples, int threshold = 64) {
    std::vector<Segment> segments;
    const size_t join = RATE / 10;
    size_t frames = samples.size() / 2;
    for (size_t frame = 0; frame < frames; ++frame) {
        if (std::abs(samples[frame * 2]) <= threshold && std::abs(samples[frame * 2 + 1]) <= threshold)
            continue;
        if (!segments.empty() && frame - segments.back().end < join)
            segments.back().end = frame + 1;
        else
            segments.push_back({frame, frame + 1});
    }
    return segments;
}

// Left and right level of a segment, measured away from its edges (the first mixer buffer of a
// sound may be mixed before its panning is set).
struct Levels {
    double left;
    double right;
};

inline Levels MiddleLevels(const std::vector<int16_t>& samples, Segment segment) {
    size_t length = segment.end - segment.begin;
    size_t from = segment.begin + length * 3 / 10;
    size_t to = segment.end - length / 10;
    return {Rms(samples, from, to, 0), Rms(samples, from, to, 1)};
}

// Reads the disk driver's output: raw signed 16-bit little-endian stereo.
inline std::vector<int16_t> ReadRaw(const std::string& path) {
    std::vector<int16_t> samples;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return samples;
    unsigned char bytes[2];
    while (std::fread(bytes, 1, 2, file) == 2)
        samples.push_back(int16_t(uint16_t(bytes[0] | (bytes[1] << 8))));
    std::fclose(file);
    return samples;
}

// Counts the bytes the mixer has produced, from its own thread.
inline volatile uint64_t mixedBytes = 0;

inline void CountMixed(void*, Uint8*, int length) {
    mixedBytes = mixedBytes + uint64_t(length);
}

// Sleeps a little in real time (SDL_Delay belongs to the tests' fake clock).
inline void Nap() {
    timespec pause = {0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

// Waits until the condition holds, giving up after the given real seconds; whether it held.
template <typename Condition>
bool WaitUntil(Condition condition, double seconds = 20) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (!condition()) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9 > seconds)
            return false;
        Nap();
    }
    return true;
}

// Waits until the mixer has produced the given number of further sample frames.
inline bool WaitFrames(uint64_t frames) {
    uint64_t target = mixedBytes + frames * 4;
    return WaitUntil([&] { return mixedBytes >= target; });
}

// Points SDL's audio at the disk driver writing to the given file; the driver paces its buffers
// as a real device would, so a sound takes about its own length to come out.
inline void UseDiskAudio(const std::string& path) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
}

}  // namespace ca2test

#endif
