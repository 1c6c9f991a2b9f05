#!/usr/bin/env bash
# Retakes the README's screenshots of the levels from the real game: the desktop build (OpenGL) on a
# private X server, keys played by frame number by tests/wine/key_shim.c, each picture read from the
# game's 800x640 window while the shim holds the game at a "pause" and stripped of metadata. Level 1 while
# aiming in Portuguese and in English, the start of levels 2, 3 and 4, and level 4's flight with the
# solver's shot (the holds of tests/support/level_holds.h).
# Usage: bash tools/screenshots.sh [BUILD_DIR] (default: build, with the game built; writes docs/screenshots/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
[[ -x "$build/corvane" ]] || { echo "no game at $build/corvane (build it first)" >&2; exit 1; }
out="$root/docs/screenshots"
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2> /dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

source "$root/tests/support/private_display.sh"
start_private_display "$work" >&2 || exit 1
export DISPLAY SDL_AUDIODRIVER=dummy
gcc -O2 -Wall -shared -fPIC -o "$work/key_shim.so" "$root/tests/wine/key_shim.c" -ldl

# The key scripts, the tests' own: tap, hold, wait_frames and pause from script_frame on.
source "$root/tests/wine/key_script.sh"
script_frame=30
# From the title menu, Play and level $1.
open_level() {
    tap $KEY_ENTER
    wait_frames 8
    tap $((KEY_0 + $1))
}
# From a level, back to the title menu.
leave_level() {
    tap $KEY_ESCAPE
    wait_frames 8
}

# Runs the game in a folder of its own with every level open, in language $1, with the key script on its
# standard input; each pause's window is saved as the next name of the rest of the arguments.
play() {
    local language="$1" game="$work/game-$1" script="$work/keys-$1.txt" pid name window
    shift
    mkdir -p "$game"
    cp -r "$root/files" "$game/files"
    printf '1\n1\n1\n0\n' > "$game/files/highscore.bsc"
    rm -f "$game/files/screen.cfg"
    cat > "$script"
    (cd "$game" && CORVANE_KEY_SCRIPT="$script" LD_PRELOAD="$work/key_shim.so" \
        exec timeout 300 "$build/corvane" --lang "$language" --window > "$work/log-$language.txt" 2>&1) &
    pid=$!
    for name in "$@"; do
        for _ in $(seq 1200); do
            [[ -f "$script.paused" ]] && break
            kill -0 "$pid" 2> /dev/null || { echo "the game ended before $name: $(cat "$work/log-$language.txt")" >&2; exit 1; }
            sleep 0.1
        done
        window=$(xdotool search --onlyvisible --name '^Corvane$' | head -n 1)
        import -window "$window" "$work/shot.png"
        [[ "$(identify -format '%wx%h' "$work/shot.png")" == 800x640 ]] || { echo "$name is not 800x640" >&2; exit 1; }
        convert "$work/shot.png" -strip "$out/$name.png"
        echo "$out/$name.png"
        rm -f "$script.paused"
    done
    wait "$pid"
}

aim_level_one() {
    open_level 1
    hold $KEY_UP 80
    hold $KEY_LEFT 124
    wait_frames 2
    pause
    wait_frames 1
}
quit() {
    leave_level
    tap $KEY_UP
    tap $KEY_ENTER
}

{
    aim_level_one
    for level in 2 3; do
        leave_level
        open_level $level
        wait_frames 4
        pause
        wait_frames 1
    done
    leave_level
    open_level 4
    wait_frames 4
    pause
    wait_frames 1
    hold $KEY_UP 276
    hold $KEY_LEFT 168
    tap $KEY_SPACE
    wait_frames 10
    pause
    # The rest of the flight and the win's five seconds, then from the level selection to the title menu.
    wait_frames 300
    tap $KEY_ESCAPE
    wait_frames 8
    tap $KEY_UP
    tap $KEY_ENTER
} | play pt level1-aiming level2-start level3-start level4-start level4-flight

{
    aim_level_one
    quit
} | play en level1-aiming-en
