#!/usr/bin/env bash
# Compiles the Windows resource script with the cross resource compiler and reads the result back: the
# icon group CORVANEICON with every icon size, a version block carrying the project's version, its company
# and copyright, and the application manifest.
# Run as: bash tests/windows_resources_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
binary_dir=$(cd "$2" && pwd)
windres=x86_64-w64-mingw32-windres
command -v "$windres" > /dev/null || { echo "FAIL: $windres is missing (bash tools/setup.sh --tests)"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$binary_dir/CMakeCache.txt")
[[ "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] || { echo "FAIL: no project version in the cache: '$version'"; exit 1; }
numbers="${BASH_REMATCH[1]}, ${BASH_REMATCH[2]}, ${BASH_REMATCH[3]}, 0"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The host's C preprocessor stands in for the cross compiler's: the script needs no Windows header.
"$windres" --preprocessor=cpp --preprocessor-arg=-DRC_INVOKED -I "$binary_dir/packaging/windows" \
    -O res "$source_dir/packaging/windows/corvane.rc" -o "$work/corvane.res"
"$windres" -i "$work/corvane.res" -O rc -o "$work/decoded.rc"

failures=0
expect() {
    grep -qF -- "$1" "$work/decoded.rc" || { echo "FAIL: the compiled resources lack: $1"; failures=$((failures + 1)); }
}
expect '"CORVANEICON" 14 /* RT_GROUP_ICON */'
expect 'Has 7 elements'
# Each size as the group records it (256 is written as 0), 32 bits a pixel.
for size in '\020' '\030' '\040' '\060' '\100' '\200' '\000'; do
    expect "\"$size$size\\000\\000\", 1, 32,"
done
expect "FILEVERSION $numbers"
expect "PRODUCTVERSION $numbers"
expect "VALUE \"FileVersion\", \"$version\""
expect "VALUE \"ProductVersion\", \"$version\""
expect 'VALUE "OriginalFilename", "corvane.exe"'
expect 'VALUE "Translation", 0x416, 1252'
expect 'VALUE "CompanyName", "The Corvane developers"'
expect 'VALUE "LegalCopyright", "Copyright (c) 2026 The Corvane developers"'
# The manifest, resource 1 of type 24, with per-monitor awareness v2 and the Windows 10 id among the
# supported systems.
expect '1 24'
windres_manifest=$(sed -n '/^1 24/,/^END/p' "$work/decoded.rc" | grep -o '"[^"]*"' | tr -d '"' | tr -d '\n')
for part in 'PerMonitorV2' 'true/pm' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' 'asInvoker'; do
    [[ "$windres_manifest" == *"$part"* ]] || { echo "FAIL: the manifest lacks $part"; failures=$((failures + 1)); }
done
if ((failures > 0)); then
    echo "--- decoded resources without the icon data:"
    grep -v '^  0x' "$work/decoded.rc"
    exit 1
fi
echo "windows resources test passed"
