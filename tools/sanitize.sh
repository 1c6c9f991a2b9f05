#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs every one of them
# under a virtual X server; any sanitizer report fails its test. Usage: tools/sanitize.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-asan}"
jobs="${CORVANE_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -DCORVANE_SANITIZE=ON -DCORVANE_TESTS=ON -DCORVANE_BENCH=OFF > /dev/null
cmake --build "$build" -j"$jobs"

# Leaks are checked at exit; a report of undefined behaviour stops the test with its stack.
export ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

# The software OpenGL driver is loaded for the whole run: left to itself it is unloaded when the display
# closes, and what it still holds would then be reported from an unnamed module that no suppression
# can name.
preload=()
driver="$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)"
[[ -n "$driver" ]] && preload=(env "LD_PRELOAD=$driver")

# The script tests (the only ones without a dot in their name) check packaging and installing, not the
# code that the sanitizers look into, and the install test times its keys in real seconds; they run in
# the ordinary build only.
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "${preload[@]}" \
    ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" -E '^[^.]*$'
