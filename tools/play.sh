#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it from the folder that holds files/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/setup.sh"
cmake -S "$root" -B "$root/build" -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF > /dev/null
cmake --build "$root/build" --target corvane -j"$(nproc)"
cd "$root"
exec "$root/build/corvane"
