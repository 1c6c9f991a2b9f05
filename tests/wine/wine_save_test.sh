#!/usr/bin/env bash
# Tries the layer's Windows save files under Wine with tests/wine/save_probe.cpp, built from the layer's
# own sources: a save makes a new file (a new file index); a save killed at random moments leaves the old
# counts or the new ones, never a torn or empty file, and the next save removes what the killed one left;
# two copies saving at once lose none of each other's counts.
# Run as: bash tests/wine/wine_save_test.sh SOURCE_DIR [SEED] (after bash tools/windows.sh)
set -euo pipefail
source_dir=$(cd "$1" && pwd)
seed=${2:-$((RANDOM))}
host=x86_64-w64-mingw32
prefix="$source_dir/build-windows/prefix"
[[ -d "$prefix/include/SDL" ]] || { echo "FAIL: no $prefix/include/SDL (bash tools/windows.sh makes it)"; exit 1; }
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
start=$SECONDS

work=$(mktemp -d)
probe_pids=()
cleanup() {
    for pid in "${probe_pids[@]}"; do kill -9 "$pid" 2> /dev/null || true; done
    WINEPREFIX="$work/wineprefix" "$wineserver" -k 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

"$host-g++" -std=c++17 -O2 -Wall -Wextra -static -o "$work/save_probe.exe" "$source_dir/tests/wine/save_probe.cpp" \
    "$source_dir/c2d2/platform/save_file.cpp" "$source_dir"/c2d2/platform/windows/{save_file,wide_text}.cpp \
    -I "$source_dir/c2d2" -I "$prefix/include/SDL"
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
probe() { "$wine" "$work/save_probe.exe" "$@"; }
mkdir -p "$work/files"
scores="$work/files/highscore.bsc"
windows_scores="Z:$scores"

# A new file index for each save.
printf '0\r\n0\r\n7\r\n0\r\n' > "$scores"
before=$(probe id "$windows_scores")
probe merge "$windows_scores" 0 1 || fail "a save failed"
after=$(probe id "$windows_scores")
[[ "$before" != "$after" ]] || fail "the save kept the file's index $before: the file was rewritten in place"
[[ "$(cat "$scores")" == $'1\r\n0\r\n7\r\n0\r' ]] ||
    fail "the save wrote '$(od -c "$scores" | head -n 2)', not 1 0 7 0 with Windows line ends"

# Saves killed at random moments, every one of them while saving again and again.
RANDOM=$seed
echo "kill loop seed $seed"
kills=10
valid=$'^([0-9]+)\r\n\\1\r\n\\1\r\n\\1\r\n$'
for ((i = 1; i <= kills; i++)); do
    # Wine itself, not a subshell around it, so that the kill reaches the probe.
    "$wine" "$work/save_probe.exe" loop "$windows_scores" > /dev/null 2>&1 &
    probe_pids=($!)
    # A start of Wine, then between 0 and 400 ms of saving.
    sleep "0.$((3 + RANDOM % 5))$((RANDOM % 10))"
    kill -9 "${probe_pids[0]}" 2> /dev/null || true
    wait "${probe_pids[0]}" 2> /dev/null || true
    probe_pids=()
    text=$(cat "$scores"; echo x)
    text=${text%x}
    [[ "$text" =~ $valid ]] ||
        { fail "kill $i left highscore.bsc holding $(od -c "$scores" | head -n 3 | tr '\n' ' ')"; break; }
done
echo "after $kills kills the file holds ${BASH_REMATCH[1]:-?} in every line"
# What the killed saves left is gone after the next save.
probe merge "$windows_scores" 3 1 || fail "the save after the kills failed"
leftovers=$(find "$work/files" -name 'highscore.bsc.*.tmp' | wc -l)
((leftovers == 0)) || fail "$leftovers new files of killed saves are still beside highscore.bsc"

# Two copies at once, each improving its own level 100 times: both levels end at 1.
printf '0\r\n0\r\n0\r\n0\r\n' > "$scores"
"$wine" "$work/save_probe.exe" merge "$windows_scores" 0 100 > "$work/merge0.log" 2>&1 &
first=$!
probe_pids=($first)
probe merge "$windows_scores" 1 100 > "$work/merge1.log" 2>&1 || fail "the second copy failed: $(cat "$work/merge1.log")"
wait $first || fail "the first copy failed: $(cat "$work/merge0.log")"
counts=$(tr -d '\r' < "$scores" | tr '\n' ' ')
[[ "$counts" == "1 1 0 0 " ]] || fail "two copies saving at once left '$counts', not 1 1 0 0"

if ((failures > 0)); then
    echo "windows save test: $failures failures ($((SECONDS - start)) s, seed $seed)"
    exit 1
fi
echo "windows save test passed in $((SECONDS - start)) s: a new file index per save, $kills kills, two copies merged"
