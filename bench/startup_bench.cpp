// Times the game from process start to its first presented title frame against the baseline program that only
// opens the same window, context and audio device and decodes the same files, in turns within one run.
// Usage: startup_bench FRAME_MARKER_SO GAME BASELINE [ROUNDS]; run from a folder holding the game's files/.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_table.h"

extern char** environ;

namespace {

struct Program {
    const char* label;
    std::string path;
    int markFrame;  // the presented frame that counts as started
    std::vector<double> ms;
    std::vector<double> peakMiB;  // peak resident memory of each run, up to the marked frame
};

// Runs the program once with the marker preloaded; the milliseconds from the spawn to the marked frame, or
// -1. peakMiB receives the run's peak resident memory.
double TimeOnce(const Program& program, const std::string& marker, const std::string& markFile,
                double& peakMiB) {
    std::remove(markFile.c_str());
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++) env.push_back(*e);
    env.push_back("LD_PRELOAD=" + marker);
    env.push_back("CORVANE_MARK_FRAME=" + std::to_string(program.markFrame));
    env.push_back("CORVANE_MARK_FILE=" + markFile);
    env.push_back("CORVANE_MARK_EXIT=1");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::string path = program.path;
    char* argv[] = {&path[0], nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    double start = bench::WallMs();
    int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    rusage usage = {};
    wait4(pid, &status, 0, &usage);
    peakMiB = double(usage.ru_maxrss) / 1024.0;
    std::ifstream in(markFile);
    long long ns = 0;
    if (!(in >> ns)) return -1;
    return double(ns) / 1e6 - start;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FRAME_MARKER_SO GAME BASELINE [ROUNDS]\n", argv[0]);
        return 2;
    }
    std::string marker = argv[1];
    int rounds = argc > 4 ? std::atoi(argv[4]) : 9;
    std::string markFile = "/tmp/corvane-startup-mark-" + std::to_string(getpid());
    // The game presents a black frame when its display starts; the second frame is the first title frame.
    Program game{"game", argv[2], 2, {}, {}};
    Program baseline{"baseline", argv[3], 1, {}, {}};

    // One untimed round warms the file cache and the dynamic loader's caches for both.
    double peak = 0;
    if (TimeOnce(game, marker, markFile, peak) < 0 || TimeOnce(baseline, marker, markFile, peak) < 0) {
        std::fprintf(stderr, "startup_bench: a program did not reach its marked frame\n");
        bench::Row("start-up to first title frame", "did not start", "baseline", "-", false);
        return 1;
    }
    for (int round = 0; round < rounds; round++) {
        // The order alternates so that neither program always runs right after the other.
        Program* order[2] = {&game, &baseline};
        if (round % 2 == 1) std::swap(order[0], order[1]);
        for (Program* p : order) {
            double ms = TimeOnce(*p, marker, markFile, peak);
            if (ms >= 0) {
                p->ms.push_back(ms);
                p->peakMiB.push_back(peak);
            }
        }
    }
    std::remove(markFile.c_str());
    double g = bench::Median(game.ms), b = bench::Median(baseline.ms);
    double ratio = b > 0 ? g / b : 0;
    bench::Row("start-up to first title frame (median of " + std::to_string(game.ms.size()) + ")",
               bench::Format("%.1f ms", g), bench::Format("baseline %.1f ms; target <= 1.5x", b),
               bench::Format("%.2fx", ratio), !game.ms.empty() && ratio <= 1.5);
    double gamePeak = bench::Median(game.peakMiB), baselinePeak = bench::Median(baseline.peakMiB);
    bench::Row("peak resident memory up to the first title frame", bench::Format("%.1f MiB", gamePeak),
               bench::Format("baseline %.1f MiB (window, context, audio, decoded assets)", baselinePeak),
               bench::Format("%.2fx", baselinePeak > 0 ? gamePeak / baselinePeak : 0), std::string("info"));
    bench::Note(bench::Format("start-up: game %.1f..%.1f ms, baseline %.1f..%.1f ms over %d rounds in turns",
                              bench::Percentile(game.ms, 0), bench::Percentile(game.ms, 100),
                              bench::Percentile(baseline.ms, 0), bench::Percentile(baseline.ms, 100),
                              rounds));
    return 0;
}
