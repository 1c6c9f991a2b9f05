#!/usr/bin/env bash
# The browser build's benchmark: builds the page and the desktop Release game, then runs
# bench/web_bench.js (headless chromium beside the desktop game under Xvfb) and prints its table.
# Usage: bench/web_bench.sh [BUILD_DIR]   (the desktop Release build; default build-release).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-release}"
bash "$root/tools/setup.sh" --web-test
bash "$root/tools/setup.sh" --tests
bash "$root/tools/web.sh" > /dev/null
(cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON > /dev/null
cmake --build "$build" --target corvane frame_marker -j"$(nproc)" > /dev/null
out="$(node "$root/bench/web_bench.js" "$root/build-web" "$build/corvane" "$build/bench/frame_marker.so" "$@")"
{
    printf 'figure\tvalue\tcompared with\tratio\tresult\n'
    grep $'^ROW\t' <<< "$out" | cut -f2-
} | column -t -s $'\t'
grep $'^NOTE\t' <<< "$out" | cut -f2- | sed 's/^/note: /'
