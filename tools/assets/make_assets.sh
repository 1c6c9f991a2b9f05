#!/usr/bin/env bash
# Remakes every file under files/ from the sources in tools/assets/: bash tools/assets/make_assets.sh
# Installs the maker's Debian packages if missing, builds it apart from the game and runs it; the same
# sources give the same bytes on every run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bash "$root/tools/setup.sh" --assets
build="$root/build-assets"
cmake -S "$root/tools/assets" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j"$(nproc)"
"$build/corvane_assets" "$root/tools/assets" "$root/files"
echo "assets written to $root/files"
