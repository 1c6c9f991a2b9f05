#!/usr/bin/env bash
# Builds the benchmarks in a Release build folder and runs every one of them under a private X server
# (OpenGL on the CPU rasteriser when there is no GPU), then prints one table: figure, value, what it is
# compared with, the ratio and the result, followed by notes on the machine and its noise.
# Usage: bench/run.sh [BUILD_DIR]   (default: build-release in the checkout). Exit status 1 when a target is missed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${CORVANE_BENCH_BUILD:-$root/build-release}}"

if [[ "${CORVANE_BENCH_INSIDE:-}" != 1 ]]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON >/dev/null
    cmake --build "$build" -j "$(nproc)" >/dev/null
    export CORVANE_BENCH_INSIDE=1
    exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$build"
fi

# Both the game and the baseline open the audio device of the same driver, one that needs no sound card.
export SDL_AUDIODRIVER=dummy
rows="$(mktemp)"
game_dir="$(mktemp -d /tmp/corvane-bench-run-XXXXXX)"
trap 'rm -rf "$rows" "$game_dir"' EXIT

# The start-up programs read ./files/ from a folder of links to the checkout's assets, without a score file.
mkdir "$game_dir/files"
for asset in "$root"/files/*; do
    [[ "$(basename "$asset")" == highscore.bsc ]] || ln -s "$asset" "$game_dir/files/"
done

note() { printf 'NOTE\t%s\n' "$*" >>"$rows"; }
# Runs one benchmark program, keeping its rows and notes; a program that fails outright leaves a FAIL row.
collect() {
    local label="$1"
    shift
    local out status=0
    out="$("$@" 2>&1)" || status=$?
    grep -E $'^(ROW|NOTE)\t' <<<"$out" >>"$rows" || true
    if ! grep -q $'^ROW\t' <<<"$out"; then
        printf 'ROW\t%s\tno result (exit %s)\t-\t-\tFAIL\n' "$label" "$status" >>"$rows"
        printf '%s\n' "$out" | tail -n 5 >&2
    fi
}

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
bench="$build/bench"

# Pacing first, while nothing of this run has warmed the machine up.
collect "pacing (OpenGL)" "$bench/game_bench" pacing opengl
collect "pacing (software)" "$bench/game_bench" pacing software
(cd "$game_dir" && collect "start-up" "$bench/startup_bench" "$bench/frame_marker.so" "$build/corvane" \
    "$bench/startup_baseline" 9)
# The bare window's memory of each backend, the floor's first part for the whole-game runs' memory rows.
collect "bare memory (OpenGL)" "$bench/startup_baseline" bare
collect "bare memory (software)" "$bench/startup_baseline" bare software
bare_mib() { grep -F "peak resident memory, bare window" "$rows" | grep -F "($1)" | cut -f3 | sed 's/ MiB$//'; }
CORVANE_BENCH_BARE_MIB="$(bare_mib OpenGL)" collect "frames (OpenGL)" "$bench/game_bench" frames opengl
collect "floor (OpenGL)" "$bench/game_bench" floor opengl
CORVANE_BENCH_BARE_MIB="$(bare_mib software)" collect "frames (software)" "$bench/game_bench" frames software
collect "floor (software)" "$bench/game_bench" floor software
# The scaled window and full screen, each screen size on an X server of its own.
for screen in 800x640 1920x1080 3840x2160; do
    for renderer in opengl software; do
        collect "scaling $screen ($renderer)" xvfb-run -a -s "-screen 0 ${screen}x24 -noreset" \
            "$bench/scale_bench" "$renderer"
    done
done

# The collision benchmark prints its own summary: case, ours ns, per-pixel ns, ratio, target, result.
if [[ -x "$bench/collision_bench" ]]; then
    collision="$("$bench/collision_bench" --benchmark_min_time=0.2 2>/dev/null || true)"
    awk '
        /^case +ours ns/ { table = 1; next }
        table && NF >= 5 {
            result = "info"
            if ($NF == "met" || $NF == "MISSED") { result = ($NF == "met") ? "pass" : "FAIL"; last = NF - 1 } else last = NF
            target = $last; ratio = $(last - 1); ref = $(last - 2); ours = $(last - 3)
            name = $1
            for (i = 2; i <= last - 4; i++) name = name " " $i
            against = (target == "-") ? "per-pixel reference" : "per-pixel reference; target >= " target
            printf "ROW\tcollision: %s\t%s ns (per-pixel %s ns)\t%s\t%sx\t%s\n", name, ours, ref, against, ratio, result
        }' <<<"$collision" >>"$rows"
else
    note "collision benchmark not built (Google Benchmark missing: tools/setup.sh --tests installs it)"
fi

note "machine: $(lscpu | sed -n 's/^Model name: *//p') x $(nproc) CPUs, $(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo) RAM, Linux $(uname -r)"
note "load average (1, 5, 15 min): $load_before before the run, $(cut -d' ' -f1-3 /proc/loadavg) after"
note "audio: SDL_AUDIODRIVER=dummy for the game and the baseline; X: Xvfb 1024x768x24 started by xvfb-run (the scaling rows: 800x640x24, 1920x1080x24 and 3840x2160x24)"

{
    printf 'figure\tvalue\tbaseline / target\tratio\tresult\n'
    grep $'^ROW\t' "$rows" | cut -f2-
} | column -t -s $'\t'
echo
grep $'^NOTE\t' "$rows" | cut -f2- | sed 's/^/- /'
echo
passed="$(grep -c $'\tpass$' "$rows" || true)"
failed="$(grep -c $'\tFAIL$' "$rows" || true)"
echo "targets met: $passed, missed: $failed"
[[ "$failed" == 0 ]]
