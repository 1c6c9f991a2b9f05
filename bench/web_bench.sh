#!/usr/bin/env bash
# The browser build's benchmark: builds the page and the desktop Release game, then runs
# the floor program (bench/web_floor), then runs bench/web_bench.js (headless chromium beside the desktop
# game under Xvfb) and prints its table.
# Usage: bench/web_bench.sh [BUILD_DIR] [--start]   (the desktop Release build; default build-release;
# --start: only the start-up rows, without the desktop game).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-release"
only=()
for arg in "$@"; do
    if [[ "$arg" == --start ]]; then only=(--start); else build="$arg"; fi
done
bash "$root/tools/setup.sh" --web-test
bash "$root/tools/setup.sh" --tests
bash "$root/tools/web.sh" > /dev/null
# The floor program, linked as the page is, with the emscripten set-up that tools/web.sh made.
export NODE_PATH=/usr/share/nodejs EM_CACHE="$root/build-web/_work/emcache"
emcmake cmake -S "$root/bench/web_floor" -B "$root/build-web/_work/floor" -DCMAKE_BUILD_TYPE=Release \
    -DCORVANE_WEB_SITE="$root/build-web/_work/floor/site" > /dev/null
cmake --build "$root/build-web/_work/floor" -j"$(nproc)" > /dev/null
(cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
if [[ ${#only[@]} -eq 0 ]]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON > /dev/null
    cmake --build "$build" --target corvane frame_marker -j"$(nproc)" > /dev/null
fi
out="$(node "$root/bench/web_bench.js" "$root/build-web" "$build/corvane" "$build/bench/frame_marker.so" "${only[@]}")"
{
    printf 'figure\tvalue\tcompared with\tratio\tresult\n'
    grep $'^ROW\t' <<< "$out" | cut -f2-
} | column -t -s $'\t'
grep $'^NOTE\t' <<< "$out" | cut -f2- | sed 's/^/note: /'
