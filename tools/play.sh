#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it from the folder that holds files/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/setup.sh"
# The build folder is shared with tools/test.sh: each script sets the options it needs, whatever the
# other left in the cache (the game alone needs neither the tests nor the benchmarks).
cmake -S "$root" -B "$root/build" -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF > /dev/null
cmake --build "$root/build" --target corvane -j"$(nproc)"
cd "$root"
exec "$root/build/corvane"
