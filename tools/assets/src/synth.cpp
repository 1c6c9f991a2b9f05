// Plucked strings, normalising and the WAV and Ogg Vorbis writers of the sound maker.
#include "synth.h"

#include <vorbis/vorbisenc.h>
#include <cmath>
#include <cstdio>

// Builds sounds as vectors of samples and writes them to disk. Pluck returns a new buffer, while
// Bell and Normalise change the caller's buffer, Bell by adding to what it holds. Neither writer
// rescales: WriteWav clips to -1 to 1 and WriteOgg passes the values to the encoder as they are,
// so normalising belongs after the last sound is mixed in and before writing.
double NoteFrequency(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

std::vector<double> Pluck(double frequency, int length, double brightness, uint32_t seed) {
    // The loop holds whole samples, so the pitch is rounded: 440 Hz gives 100.2, a period of 100.
    // The period must be at least 1, since line[0] is read below.
    const int period = static_cast<int>(std::lround(SAMPLE_RATE / frequency));
    std::vector<double> line(static_cast<size_t>(period));
    Noise noise(seed);
    // A softened burst: fewer high partials for a darker string.
    double smooth = 0;
    for (double& v : line) {
        smooth += (noise.Next() - smooth) * (0.05 + 0.6 * brightness);
        v = smooth;
    }
    std::vector<double> out(static_cast<size_t>(length));
    int index = 0;
    double previous = line[0];
    for (int i = 0; i < length; ++i) {
        const double current = line[static_cast<size_t>(index)];
        out[static_cast<size_t>(i)] = current;
        // Averaging neighbours wears down the high partials first, and 2 * 0.4985 = 0.997 makes
        // the whole string die away. `previous` holds the value read, not the one written back.
        line[static_cast<size_t>(index)] = 0.4985 * (current + previous);
        previous = current;
        index = (index + 1) % period;
    }
    return out;
}

void Bell(std::vector<double>& out, double start, double frequency, double gain) {
    // Each row is a frequency ratio, a gain and the seconds in which the partial falls to 1/e.
    const double partials[4][3] = {
        {1.0, 1.0, 0.35}, {2.0, 0.35, 0.18}, {3.01, 0.12, 0.09}, {4.2, 0.05, 0.05}};
    // Must not be negative, being the first index written. The buffer is not extended: a start
    // past its end adds nothing.
    const int first = static_cast<int>(std::lround(start * SAMPLE_RATE));
    for (int i = first; i < static_cast<int>(out.size()); ++i) {
        const double t = static_cast<double>(i - first) / SAMPLE_RATE;
        const double attack = t < 0.004 ? t / 0.004 : 1.0;
        double v = 0;
        for (const auto& p : partials)
            v += p[1] * std::exp(-t / p[2]) * std::sin(2 * M_PI * frequency * p[0] * t);
        out[static_cast<size_t>(i)] += gain * attack * v;
    }
}

void Normalise(std::vector<double>& samples, double peak) {
    double largest = 0;
    for (double v : samples) largest = std::fmax(largest, std::fabs(v));
    // Silence stays as it is; scaling it would divide by zero.
    if (largest <= 0) return;
    for (double& v : samples) v *= peak / largest;
}

namespace {
void Put16(FILE* file, unsigned v) {
    std::fputc(static_cast<int>(v & 0xFF), file);
    std::fputc(static_cast<int>((v >> 8) & 0xFF), file);
}
void Put32(FILE* file, uint32_t v) {
    Put16(file, v & 0xFFFF);
    Put16(file, v >> 16);
}
int16_t ToPcm(double v) {
    // Clamped before scaling, so the result fits 16 bits: 1.0 gives 32767 and -1.0 gives -32767.
    const double scaled = std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32767.0);
    return static_cast<int16_t>(scaled);
}
}  // namespace

bool WriteWav(const std::vector<double>& samples, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, file);
    // The size of all that follows this field: 4 for WAVE, 8 + 16 for the format chunk and 8 for
    // the data chunk's header make 36.
    Put32(file, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    Put32(file, 16);
    Put16(file, 1);  // PCM
    Put16(file, 1);  // mono
    Put32(file, SAMPLE_RATE);
    Put32(file, SAMPLE_RATE * 2);
    Put16(file, 2);
    Put16(file, 16);
    std::fwrite("data", 1, 4, file);
    Put32(file, dataBytes);
    for (double v : samples) Put16(file, static_cast<uint16_t>(ToPcm(v)));
    return std::fclose(file) == 0;
}

bool WriteOgg(const std::vector<double>& left, const std::vector<double>& right, const std::string& path,
              const char* title) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, SAMPLE_RATE, 0.4f) != 0) {
        std::fclose(file);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", title);
    vorbis_comment_add_tag(&comment, "ARTIST", "Corvane");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x436F7276);  // fixed serial number: the same file on every run

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing writes out the header packets even on a part-filled page, so that the audio starts
    // on a page of its own.
    while (ogg_stream_flush(&stream, &page) != 0) {
        std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), file);
        std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), file);
    }

    const size_t total = left.size();
    const size_t chunk = 4096;
    size_t done = 0;
    bool end = false;
    bool flushed = false;
    while (!end) {
        // 10000 samples go in as 4096, 4096 and 1808; the next count is 0, which marks the end.
        // The right channel must be at least as long as the left, which sets the total.
        const size_t count = total - done < chunk ? total - done : chunk;
        if (count == 0) {
            if (flushed) break;  // the last page was written without an end mark: nothing more can come
            vorbis_analysis_wrote(&dsp, 0);
            flushed = true;
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i) {
                buffer[0][i] = static_cast<float>(left[done + i]);
                buffer[1][i] = static_cast<float>(right[done + i]);
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            done += count;
        }
        // Submitting samples need not complete a block, and one submission may complete several,
        // so blocks, packets and pages are each drained in a loop.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), file);
                    std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), file);
                    if (ogg_page_eos(&page)) end = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return std::fclose(file) == 0;
}
