#!/usr/bin/env bash
# Builds the Windows game twice (bash tools/windows.sh, the second time with corvane.exe linked anew) and
# compares the bytes: corvane.exe, the zip and the installer must come out the same.
# Run as: bash tests/wine/reproducible_test.sh SOURCE_DIR (after bash tools/windows.sh)
set -euo pipefail
source_dir=$(cd "$1" && pwd)
start=$SECONDS
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shopt -s nullglob
zips=("$source_dir"/dist/corvane-*-windows-x86_64.zip)
setups=("$source_dir"/dist/corvane-*-windows-x86_64-setup.exe)
((${#zips[@]} == 1 && ${#setups[@]} == 1)) ||
    { echo "FAIL: dist/ holds ${#zips[@]} zips and ${#setups[@]} installers, not one of each (bash tools/windows.sh)"; exit 1; }
game="$source_dir/build-windows/corvane/corvane.exe"
cp "${zips[0]}" "$work/first.zip"
cp "${setups[0]}" "$work/first-setup.exe"
unzip -q -j "$work/first.zip" '*/corvane.exe' -d "$work/first"
# Linked again a second later: a time stamp of the link or of the files would now differ.
rm -f "$game"
sleep 1
bash "$source_dir/tools/windows.sh" > "$work/second.log" 2>&1 || { tail -n 20 "$work/second.log"; echo "FAIL: the second build failed"; exit 1; }
unzip -q -j "${zips[0]}" '*/corvane.exe' -d "$work/second"
failures=0
for pair in "$work/first/corvane.exe $work/second/corvane.exe" "$work/first.zip ${zips[0]}" \
    "$work/first-setup.exe ${setups[0]}"; do
    read -r first second <<< "$pair"
    cmp -s "$first" "$second" || { echo "FAIL: $(basename "$second") differs between two builds: $(cmp "$first" "$second" || true)"; failures=$((failures + 1)); }
done
((failures == 0)) || exit 1
echo "windows reproducible build test passed in $((SECONDS - start)) s: corvane.exe, the zip and the installer the same bytes twice"
