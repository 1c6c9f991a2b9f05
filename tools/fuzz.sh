#!/usr/bin/env bash
# Builds the fuzz targets with clang, makes their seed corpora from the game's files and runs each one
# for a bounded time; a crash, a sanitizer report or a failed check stops with the input that did it.
# Usage: tools/fuzz.sh [SECONDS_EACH] (default 25); the build goes to build-fuzz/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CORVANE_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-25}"
jobs="${CORVANE_JOBS:-$(nproc)}"

cmake -S "$root/fuzz" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > /dev/null
cmake --build "$build" -j"$jobs"

work="$build/run"
rm -rf "$work"
mkdir -p "$work"
# The targets make their working folders under TMPDIR: in memory where the machine has a tmpfs, since
# the score file target syncs every save to disk, else in the build folder.
scratch="$(mktemp -d /dev/shm/corvane-fuzz.XXXXXX 2>/dev/null || mktemp -d "$work/tmp.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
# A request for more than 2 GiB fails as it would on a machine without that memory, and the loaders
# must cope; an input that really fills the memory still stops the run (-rss_limit_mb).
export ASAN_OPTIONS="allocator_may_return_null=1:max_allocation_size_mb=2048:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export SDL_AUDIODRIVER=dummy
"$build/make_seeds" "$root/files" "$work/seeds" > /dev/null

# The OpenGL targets draw on a virtual X server, with the software driver kept loaded (tools/sanitize.sh).
gl=(xvfb-run -a -s "-screen 0 1024x768x24 -noreset")
driver="$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)"
[[ -n "$driver" ]] && gl+=(env "LD_PRELOAD=$driver")

printf '%-20s %12s %8s %14s\n' target executions seconds "corpus files"
run() {
    local target="$1" seeds="$2"
    shift 2
    local dir="$work/$target"
    mkdir -p "$dir/corpus"
    cp "$work/seeds/$seeds"/* "$dir/corpus/"
    local start=$SECONDS status=0
    "$@" "$build/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -close_fd_mask=1 \
        -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" > "$dir/log" 2>&1 || status=$?
    local executions
    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)"
    printf '%-20s %12s %8s %14s\n' "$target" "${executions:-?}" "$((SECONDS - start))" "$(ls "$dir/corpus" | wc -l)"
    if [[ $status -ne 0 ]]; then
        echo "FAILED: $target (exit $status); the input is kept in $dir/:"
        tail -n 60 "$dir/log"
        exit 1
    fi
}
run fuzz_highscore highscore
run fuzz_bitmasks bitmasks
run fuzz_spriteset_sw spriteset env SDL_VIDEODRIVER=dummy
run fuzz_spriteset_gl spriteset "${gl[@]}"
run fuzz_font_sw font env SDL_VIDEODRIVER=dummy
run fuzz_font_gl font "${gl[@]}"
echo "fuzz: every target ran ${seconds} s without a failure"
