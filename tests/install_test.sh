#!/usr/bin/env bash
# Installs the game into a temporary prefix and plays it through the installed launcher on a private X
# server, with keys pressed for exact numbers of frames: the best count of level 1 must land in the player's own folder
# while the install stays read-only, and survive a reinstall and an upgrade. Also checks the layout of a
# DESTDIR install, the desktop entry, metainfo and icons, the documents' links, and an uninstall by the
# install manifest.
# Run as: bash tests/install_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail

# ---------------------------------------------------------------------------------------------------
# One game session, run on its own X server: bash install_test.sh --session MOUNT PREFIX XDG ACTION ...
# MOUNT "mount" means this runs in a private mount namespace and first makes PREFIX read-only there.
# ACTION "level1 ANGLE FORCE" aims at the given read-outs, shoots and waits for the saved best count;
# "quit" only starts a level and leaves. Either way the game is then quit from its title menu.
if [[ "${1:-}" == "--session" ]]; then
    mount_mode=$2 prefix=$3 xdg=$4 action=$5
    if [[ "$mount_mode" == mount ]]; then
        mount --bind "$prefix" "$prefix"
        mount -o remount,bind,ro "$prefix"
    fi
    if [[ -w "$prefix" ]]; then
        [[ $(id -u) -ne 0 ]] && { echo "FAIL: the install folder is writable during the session"; exit 1; }
        echo "note: root without a private mount namespace: the install is checked unchanged afterwards"
    fi
    folder="$xdg/corvane"
    log="$folder/corvane.log"
    best="$folder/files/highscore.bsc"
    # The keys go through the frame_keys shim preloaded into the game (FRAME_KEYS_SHIM): each hold lasts
    # an exact number of presented frames, however busy the machine is. The game's log goes to the game
    # folder, since stdout is no terminal.
    keys=$(mktemp -d)
    commands="$keys/commands" status="$keys/status"
    : > "$commands"
    XDG_DATA_HOME="$xdg" SDL_AUDIODRIVER=dummy LD_PRELOAD="$FRAME_KEYS_SHIM" CORVANE_KEYS="$commands" \
        CORVANE_KEYS_STATUS="$status" "$prefix/bin/corvane" < /dev/null > /dev/null 2>&1 &
    game=$!
    trap 'kill "$game" 2> /dev/null || true; rm -rf "$keys"' EXIT

    fail() {
        echo "FAIL: $*"
        [[ -f "$log" ]] && { echo "--- end of the game's log:"; tail -c 1500 "$log"; echo; }
        exit 1
    }
    # shellcheck source=tests/support/frame_keys.sh
    source "$(dirname "${BASH_SOURCE[0]}")/support/frame_keys.sh"
    # The last read-out of a gauge in the log ("angulo_alfa" or "intensidade"), as printed.
    reading() { grep -ao "$1 = -\?[0-9]*\.[0-9]*" "$log" 2> /dev/null | tail -n 1 | sed 's/.* = //'; }

    first_frame
    # Into level 1: Enter on the title's play entry, then the digit 1.
    run wait 10
    run hold Return 1
    run wait 10
    run hold 1 1
    run wait 10
    if [[ "$action" == level1 ]]; then
        # The solver's aim as holds: 0.3 degrees a frame of Up (Down below 0), 0.1 of force a frame of Left.
        target_angle=$6 target_force=$7
        if ((target_angle < 0)); then run hold Down $((-target_angle / 30)); else run hold Up $((target_angle / 30)); fi
        run hold Left $((target_force / 10))
        expected_angle=$(printf '%.2f' "${target_angle}e-2") expected_force=$(printf '%.2f' "${target_force}e-2")
        [[ "$(reading angulo_alfa)" == "$expected_angle" ]] ||
            fail "angulo_alfa reads $(reading angulo_alfa), not $expected_angle"
        [[ "$(reading intensidade)" == "$expected_force" ]] ||
            fail "intensidade reads $(reading intensidade), not $expected_force"
        run hold space 1
        for ((wait = 0; wait < 100; wait++)); do
            [[ "$(head -n 1 "$best" 2> /dev/null)" == 1 ]] && break
            sleep 0.1
        done
        [[ "$(head -n 1 "$best")" == 1 ]] || fail "no best count of 1 saved after the shot"
        # The game shows the passed level for five seconds, presenting nothing, then the level selection.
        run wait 30
    fi
    # Back to the title menu and its quit entry (up from the play entry), and Enter.
    run hold Escape 1
    run wait 10
    [[ "$action" == level1 ]] && { run hold Escape 1; run wait 10; }
    quit_from_title
    trap 'rm -rf "$keys"' EXIT
    wait "$game" || fail "the launcher ended with status $?"
    exit 0
fi

# ---------------------------------------------------------------------------------------------------
source_dir=$(cd "$1" && pwd)
binary_dir=$(cd "$2" && pwd)
self="$source_dir/tests/install_test.sh"
for tool in xvfb-run desktop-file-validate appstreamcli; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (bash tools/setup.sh --tests)"; exit 1; }
done
solver="$binary_dir/tools/solver/corvane-solver"
export FRAME_KEYS_SHIM="$binary_dir/tests/frame_keys.so"
[[ -f "$FRAME_KEYS_SHIM" ]] || { echo "FAIL: build the frame_keys shim first ($FRAME_KEYS_SHIM)"; exit 1; }
[[ -x "$solver" ]] || { echo "FAIL: build the level solver first ($solver)"; exit 1; }

# shellcheck source=tests/support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"
# shellcheck source=tests/support/doc_links.sh
source "$source_dir/tests/support/doc_links.sh"
prefix="$work/prefix"

install_to --prefix "$prefix"
cp "$manifest" "$work/manifest.prefix"
# The aim that passes level 1 with one shot, as the game's own read-outs show it; the search takes a
# while, so it runs from the installed assets while the checks below go on.
(cd "$prefix/share/games/corvane" && "$solver" 1 > "$work/solution" 2> "$work/solver.err") &
solver_job=$!
id=org.corvane.Corvane
data="$prefix/share/games/corvane/files"

# Layout: the launcher on the PATH, the game beside it, every asset of the checkout but a high-score file.
check "no launcher installed" test -x "$prefix/bin/corvane"
check "no game installed" test -x "$prefix/libexec/corvane/corvane"
expected_assets=$(cd "$source_dir/files" && find . -mindepth 1 -maxdepth 1 ! -name highscore.bsc -printf '%f\n' | sort)
same "installed assets" "$(cd "$data" && find . -mindepth 1 -printf '%f\n' | sort)" "$expected_assets"
check "desktop entry does not validate" desktop-file-validate "$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
check "metainfo does not validate" appstreamcli validate --no-net "$metainfo"
check "metainfo without a default screenshot" grep -q '<screenshot type="default">' "$metainfo"
same "levels described in the metainfo" "$(grep -c '<li>Level' "$metainfo")" 4
for size in 16 24 32 48 64 128 256; do
    # Width and height from the PNG header, big-endian at bytes 16 to 23.
    same "size of the ${size}x$size icon" \
        "$(od --endian=big -An -tu4 -j16 -N8 "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png" | tr -s ' ')" \
        " $size $size"
done

# The documents: the README with the pages and screenshots it links, every relative link resolving.
docs="$prefix/share/doc/corvane"
check "no README installed" test -f "$docs/README.md"
same "links of the installed documents that do not resolve" "$(broken_links "$docs")" ""

# A staged install (DESTDIR) lays out the same tree under the staging folder and nothing elsewhere.
DESTDIR="$work/stage" install_to --prefix /usr/local
same "tree of a DESTDIR install" "$(cd "$work/stage/usr/local" && find . | sort)" "$(cd "$prefix" && find . | sort)"
same "top of the staging folder" "$(ls -A "$work/stage")" usr
check "the launcher names an absolute folder, which a staged or moved tree would not have" \
    not grep -q "$binary_dir\|/usr/local" "$work/stage/usr/local/bin/corvane"

wait "$solver_job" || { echo "FAIL: the level solver failed: $(cat "$work/solution" "$work/solver.err")"; exit 1; }
solution=$(cat "$work/solution")
[[ "$solution" =~ angle\ (-?)([0-9]+)\.([0-9]+),\ force\ ([0-9]+)\.([0-9]+) ]] || { echo "FAIL: solver said: $solution"; exit 1; }
target_angle=$((10#${BASH_REMATCH[2]}${BASH_REMATCH[3]}))
[[ -n "${BASH_REMATCH[1]}" ]] && target_angle=$((-target_angle))
target_force=$((10#${BASH_REMATCH[4]}${BASH_REMATCH[5]}))

# Sessions see the install read-only: in a private mount namespace when root may make one, else by modes.
mount_mode=modes
# shellcheck disable=SC2016 # the inner shell expands $0, the prefix
if [[ $(id -u) -eq 0 ]] &&
    unshare -m sh -c 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0"' "$prefix" 2> /dev/null; then
    mount_mode=mount
fi
session() {
    local runner=()
    [[ "$mount_mode" == mount ]] && runner=(unshare -m)
    chmod -R a-w "$prefix"
    local before
    before=$(snapshot "$prefix")
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "${runner[@]}" bash "$self" --session "$mount_mode" "$prefix" "$@" ||
        failures=$((failures + 1))
    unchanged "the install after a session" "$(snapshot "$prefix")" "$before"
    chmod -R u+w "$prefix"
}
counts() { tr '\n' ' ' 2> /dev/null < "$1"; }

player="$work/home-a/.local/share"
session "$player" level1 "$target_angle" "$target_force"
best="$player/corvane/files/highscore.bsc"
check "the player's high-score file is not a file of its own" test -f "$best" -a ! -L "$best"
same "the player's counts after passing level 1" "$(counts "$best")" "1 0 0 0 "
for asset in $expected_assets; do
    same "link to the installed $asset" "$(readlink "$player/corvane/files/$asset")" "$data/$asset"
done

# Reinstall, then an upgrade that adds one asset and drops another: the links follow, the best count stays.
install_to --prefix "$prefix"
cp "$data/alvo.png" "$data/novo.png"
rm "$data/LICENSES"
session "$player" quit
same "the player's counts after a reinstall and an upgrade" "$(counts "$best")" "1 0 0 0 "
same "link to an asset added by an upgrade" "$(readlink "$player/corvane/files/novo.png")" "$data/novo.png"
check "the link to an asset that the upgrade dropped is still there" not test -L "$player/corvane/files/LICENSES"

# A second player gets a folder and counts of their own; the first player's stay as they were.
other="$work/home-b/.local/share"
first_counts=$(counts "$best")
session "$other" quit
same "the second player's counts" "$(counts "$other/corvane/files/highscore.bsc")" "0 0 0 0 "
same "the first player's counts after a second player's game" "$(counts "$best")" "$first_counts"

# Uninstalling by the manifest leaves no file of the install behind (the players' folders stay).
xargs -d '\n' rm -f < "$work/manifest.prefix"
rm -f "$data/novo.png"
same "files left after uninstalling" "$(find "$prefix" -not -type d)" ""

finish "install test passed (sessions with the install read-only by $mount_mode)"
