#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/setup.sh" --tests
build="$root/build"
# The build folder is shared with tools/play.sh, whose options turn the tests off: set them on here.
cmake -S "$root" -B "$build" -DCORVANE_TESTS=ON -DCORVANE_BENCH=ON > /dev/null
cmake --build "$build" -j"$(nproc)"
# -noreset: an X server resets when its last client leaves and drops connections meanwhile, so a test
# that opened its window just then would find no display. A stage that finds no tests fails.
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)"
# The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzz target for
# a bounded time (seconds each), then a whole game run under valgrind memcheck.
bash "$root/tools/sanitize.sh"
bash "$root/tools/fuzz.sh" 25
bash "$root/tools/valgrind.sh" "$build"
