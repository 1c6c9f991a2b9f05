// Times C2D2_SpritesCollide on the game's collision cases next to the per-pixel reference and prints the
// ratios. Usage: collision_bench [FILES_DIR] [benchmark options]. The frames come from the game's images in
// FILES_DIR (default: the checkout's files/); where those are missing, from stand-in frames of the same sizes
// and shapes.
#include <benchmark/benchmark.h>

#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/c2d2_state.h"
#include "pixel_reference.h"

namespace {

// Spriteset ids the benchmark places its frames in.
enum : unsigned { ARCHER = 1, PLATFORMS = 2, TARGET = 3, SPARSE_A = 4, SPARSE_B = 5 };

using Collide = bool (*)(unsigned, unsigned, int, int, unsigned, unsigned, int, int);

// Fills a slot with frames cut from a 32-bit RGBA surface, through the layer's own mask building.
void PutSurface(unsigned id, SDL_Surface* rgba, int frameWidth, int frameHeight) {
    C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
    slot.frameWidth = frameWidth;
    slot.frameHeight = frameHeight;
    slot.framesAcross = rgba->w / frameWidth;
    slot.framesDown = rgba->h / frameHeight;
    slot.masks = C2D2_CreateFrameBitmasks(frameWidth, frameHeight, rgba->w, rgba->h);
    C2D2_BuildFrameBitmasks(rgba, frameWidth, frameHeight, rgba->w, rgba->h, slot.masks);
}

// Loads an image of the game as the loader sees it: 32-bit RGBA, pixels without alpha made opaque.
SDL_Surface* LoadRgba(const std::string& path) {
    SDL_Surface* image = IMG_Load(path.c_str());
    if (image == nullptr) return nullptr;
    SDL_Surface* rgba =
        SDL_CreateRGBSurface(0, image->w, image->h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    if (rgba != nullptr) {
        if (image->format->BytesPerPixel == 4) {
            for (int y = 0; y < image->h; y++)
                std::memcpy(static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch,
                            static_cast<uint8_t*>(image->pixels) + y * image->pitch, size_t(image->w) * 4);
        } else {
            SDL_BlitSurface(image, nullptr, rgba, nullptr);
        }
    }
    SDL_FreeSurface(image);
    return rgba;
}

// A slot of frames drawn by a rule, for the stand-ins and the sparse masks.
void PutDrawn(unsigned id, int frameWidth, int frameHeight, int frames,
              const std::function<bool(int, int, int)>& solid) {
    C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
    slot.frameWidth = frameWidth;
    slot.frameHeight = frameHeight;
    slot.framesAcross = frames;
    slot.framesDown = 1;
    slot.masks = C2D2_CreateFrameBitmasks(frameWidth, frameHeight, frameWidth * frames, frameHeight);
    for (int f = 0; f < frames; f++) {
        C2D2_Bitmask* mask = slot.masks[f];
        for (int i = 0; i < mask->wordsPerRow * mask->height; i++)
            mask->bits[i] = 0xA5A5A5A5u;  // garbage spare bits
        for (int y = 0; y < frameHeight; y++)
            for (int x = 0; x < frameWidth; x++) C2D2_SetBitmaskBit(mask, x, y, solid(f, x, y));
    }
}

// The game's frames: imgArcher (96 x 96, frame 3 the arrow), imgPlatforms (32 x 32, frame 0) and imgTarget
// (32 x 64). Returns a description of where they came from.
std::string PutGameFrames(const std::string& filesDir) {
    SDL_Surface* archer = LoadRgba(filesDir + "/corvane.png");
    SDL_Surface* platforms = LoadRgba(filesDir + "/plataformas.png");
    SDL_Surface* target = LoadRgba(filesDir + "/alvo.png");
    std::string source;
    if (archer != nullptr && platforms != nullptr && target != nullptr) {
        PutSurface(ARCHER, archer, 96, 96);
        PutSurface(PLATFORMS, platforms, 32, 32);
        PutSurface(TARGET, target, 32, 64);
        source = "the game's images in " + filesDir;
    } else {
        // An arrow across the middle of its frame: fletching, a 4-pixel shaft, a head.
        PutDrawn(ARCHER, 96, 96, 4, [](int f, int x, int y) {
            if (f != 3) return false;
            bool shaft = y >= 46 && y <= 49 && x >= 14 && x <= 78;
            bool head = x > 78 && x <= 92 && std::abs(2 * y - 95) <= 92 - x;
            bool fletching = x >= 6 && x < 20 && std::abs(2 * y - 95) <= 2 * (20 - x) && (x + y) % 3 != 0;
            return shaft || head || fletching;
        });
        // A platform end tile: solid earth under a rounded grassy top.
        PutDrawn(PLATFORMS, 32, 32, 1,
                 [](int, int x, int y) { return x + y >= 6 && !(y < 3 && x % 5 == 0); });
        // A round board on a post.
        PutDrawn(TARGET, 32, 64, 1, [](int, int x, int y) {
            int cx = 2 * x - 31, cy = 2 * y - 40;
            return cx * cx * 324 + cy * cy * 225 <= 4 * 225 * 324 || (x >= 14 && x <= 17 && y >= 38);
        });
        source = "stand-in frames (no game images in " + filesDir + ")";
    }
    for (SDL_Surface* s : {archer, platforms, target})
        if (s != nullptr) SDL_FreeSurface(s);
    return source;
}

// Two sparse 96 x 96 masks that never share a pixel in a row-aligned overlap: A on even rows, B on odd ones.
void PutSparseMasks() {
    std::mt19937 rng(96);
    std::vector<bool> a(96 * 96), b(96 * 96);
    for (int i = 0; i < 96 * 96; i++) {
        bool dot = rng() % 100 < 4;
        ((i / 96) % 2 == 0 ? a : b)[size_t(i)] = dot;
    }
    PutDrawn(SPARSE_A, 96, 96, 1, [&](int, int x, int y) { return bool(a[size_t(y * 96 + x)]); });
    PutDrawn(SPARSE_B, 96, 96, 1, [&](int, int x, int y) { return bool(b[size_t(y * 96 + x)]); });
}

struct Placement {
    int dx, dy;
};

// Every placement of the second sprite whose frame rectangle meets the arrow's.
std::vector<Placement> MeetingPlacements(unsigned other) {
    const C2D2_Spriteset& s = c2d2.spritesets[other - 1];
    std::vector<Placement> all;
    for (int dy = -s.frameHeight; dy <= 96; dy++)
        for (int dx = -s.frameWidth; dx <= 96; dx++) all.push_back({dx, dy});
    return all;
}

// The hit and the miss with the largest overlap rectangle: the arrow across the frame, the longest scan
// without a hit.
void LargestHitAndMiss(unsigned other, Placement& hit, Placement& miss) {
    const C2D2_Spriteset& s = c2d2.spritesets[other - 1];
    long bestMiss = -1, bestHit = -1;
    for (const Placement& p : MeetingPlacements(other)) {
        long w = std::min(96 - std::max(p.dx, 0), s.frameWidth + std::min(p.dx, 0));
        long h = std::min(96 - std::max(p.dy, 0), s.frameHeight + std::min(p.dy, 0));
        long area = w > 0 && h > 0 ? w * h : 0;
        bool collides = ReferenceSpritesCollide(ARCHER, 3, 0, 0, other, 0, p.dx, p.dy);
        long& best = collides ? bestHit : bestMiss;
        if (area > best) {
            best = area;
            (collides ? hit : miss) = p;
        }
    }
}

struct Case {
    std::string name;
    unsigned first, frame1, second;
    std::vector<Placement> placements;  // one iteration tests them all
    double target;                      // required ratio, 0 for none
};

std::vector<Case> cases;
std::map<std::string, double> nanoseconds;

void Time(benchmark::State& state, Collide collide, const Case* c) {
    int hits = 0;
    for (auto _ : state) {
        for (const Placement& p : c->placements)
            hits += collide(c->first, c->frame1, 0, 0, c->second, 0, p.dx, p.dy);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits/iter"] = benchmark::Counter(double(hits) / double(state.iterations()));
}

// Console output as usual, keeping each benchmark's CPU time per iteration for the summary: the median
// when the runs are repeated (--benchmark_repetitions), else the single run's.
class Reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedCPUTime();
            else if (run.run_type == Run::RT_Iteration)
                nanoseconds[name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Puts the medians in place of the single runs.
    void Settle() {
        for (const auto& median : medians) nanoseconds[median.first] = median.second;
    }

  private:
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    std::string filesDir = std::string(CORVANE_SOURCE_DIR) + "/files";
    if (argc > 1 && argv[1][0] != '-') {
        filesDir = argv[1];
        argv[1] = argv[0];
        argv++;
        argc--;
    }
    benchmark::Initialize(&argc, argv);
    std::string source = PutGameFrames(filesDir);
    PutSparseMasks();

    Placement tileHit{}, tileMiss{}, targetHit{}, targetMiss{};
    LargestHitAndMiss(PLATFORMS, tileHit, tileMiss);
    LargestHitAndMiss(TARGET, targetHit, targetMiss);
    cases = {
        {"arrow-tile hit", ARCHER, 3, PLATFORMS, {tileHit}, 0},
        {"arrow-tile miss", ARCHER, 3, PLATFORMS, {tileMiss}, 0},
        {"arrow-target hit", ARCHER, 3, TARGET, {targetHit}, 0},
        {"arrow-target miss", ARCHER, 3, TARGET, {targetMiss}, 0},
        {"arrow-tile every meeting placement", ARCHER, 3, PLATFORMS, MeetingPlacements(PLATFORMS), 6},
        {"arrow-target every meeting placement", ARCHER, 3, TARGET, MeetingPlacements(TARGET), 0},
        {"sparse 96x96 no hit, aligned", SPARSE_A, 0, SPARSE_B, {{0, 0}}, 30},
        {"sparse 96x96 no hit, shifted 1", SPARSE_A, 0, SPARSE_B, {{1, 0}}, 30},
    };
    // Both implementations must give the same answers before their times mean anything.
    for (const Case& c : cases)
        for (const Placement& p : c.placements)
            if (C2D2_SpritesCollide(c.first, c.frame1, 0, 0, c.second, 0, p.dx, p.dy) !=
                ReferenceSpritesCollide(c.first, c.frame1, 0, 0, c.second, 0, p.dx, p.dy)) {
                std::printf("answers differ: %s at %d, %d\n", c.name.c_str(), p.dx, p.dy);
                return 2;
            }
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark(("ours/" + c.name).c_str(), Time, C2D2_SpritesCollide, &c)
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(("reference/" + c.name).c_str(), Time, ReferenceSpritesCollide, &c)
            ->Unit(benchmark::kNanosecond);
    }
    std::printf("Frames: %s\n", source.c_str());
    std::printf(
        "Placements (arrow at 0, 0): tile hit %d, %d; tile miss %d, %d; target hit %d, %d; target miss %d, "
        "%d\n",
        tileHit.dx, tileHit.dy, tileMiss.dx, tileMiss.dy, targetHit.dx, targetHit.dy, targetMiss.dx,
        targetMiss.dy);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Settle();

    std::printf("\n%-40s %12s %12s %8s %8s  %s\n", "case", "ours ns", "per-pixel ns", "ratio", "target",
                "result");
    bool allMet = true;
    for (const Case& c : cases) {
        auto ours = nanoseconds.find("ours/" + c.name), reference = nanoseconds.find("reference/" + c.name);
        if (ours == nanoseconds.end() || reference == nanoseconds.end()) continue;  // filtered out
        double ratio = reference->second / ours->second;
        bool met = c.target == 0 || ratio >= c.target;
        allMet = allMet && met;
        std::printf("%-40s %12.1f %12.1f %8.1f %8s  %s\n", c.name.c_str(), ours->second, reference->second,
                    ratio, c.target > 0 ? (std::to_string(int(c.target)) + "x").c_str() : "-",
                    c.target > 0 ? (met ? "met" : "MISSED") : "");
    }
    benchmark::Shutdown();
    return allMet ? 0 : 1;
}
