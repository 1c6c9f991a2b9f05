#!/usr/bin/env bash
# Builds the Debian package with tools/deb.sh, checks it with lintian, installs it with apt, plays the
# installed /usr/games/corvane for a fresh HOME on a private X server (the title, then level 1 passed with
# one shot), checks the best count in the player's folder, purges the package and checks that nothing it
# installed is left. It leaves the machine as it found it: packages it pulled in are purged again.
# Needs root; otherwise it says so and exits 77, which CTest counts as skipped.
# Run as: bash tests/deb_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail

# ---------------------------------------------------------------------------------------------------
# One game session, on its own X server: bash deb_test.sh --session SHIM WORK KEEP
# (KEEP: where the title's images are kept when they differ).
# The keys are pressed through the frame_keys shim, preloaded into the installed game: each hold lasts an
# exact number of presented frames, so the holds the level solver found for level 1 pass it.
if [[ "${1:-}" == "--session" ]]; then
    shim=$2 work=$3 keep=$4
    home="$work/home"
    commands="$work/keys" status="$work/keys.status"
    : > "$commands"
    mkdir -p "$home"
    env -u XDG_DATA_HOME HOME="$home" SDL_AUDIODRIVER=dummy LD_PRELOAD="$shim" \
        CORVANE_KEYS="$commands" CORVANE_KEYS_STATUS="$status" /usr/games/corvane > "$work/game.out" 2>&1 &
    game=$!
    trap 'kill "$game" 2> /dev/null || true' EXIT
    fail() {
        echo "FAIL: $*"
        for log in "$work/game.out" "$home/.local/share/corvane/corvane.log"; do
            [[ -s "$log" ]] && { echo "--- end of $log:"; tail -c 1500 "$log"; echo; }
        done
        exit 1
    }
    # shellcheck source=tests/support/frame_keys.sh
    source "$(dirname "${BASH_SOURCE[0]}")/support/frame_keys.sh"

    # The title: its first frames presented, then one read back and compared with the title picture and
    # the menu cursor on its first entry, composed here from the installed files.
    first_frame
    run wait 10
    run shot "$work/title.ppm"
    assets=/usr/share/games/corvane/files
    convert "$assets/splash.jpg" "$assets/splashMenu.png" -geometry +300+187 -composite "$work/title-expected.png"
    differing=$(compare -metric AE -fuzz 2% -highlight-color white -lowlight-color black \
        "$work/title-expected.png" "$work/title.ppm" "$work/title-diff.png" 2>&1 || true)
    if [[ ! "$differing" =~ ^[0-9]+$ ]] || ((differing > 800)); then
        region=$(convert "$work/title-diff.png" -trim -format '%wx%h%O' info: 2> /dev/null || true)
        mkdir -p "$keep"
        cp "$work/title-expected.png" "$work/title.ppm" "$work/title-diff.png" "$keep/" 2> /dev/null || true
        fail "the title frame differs from splash.jpg with splashMenu.png at (300,187) in $differing pixels, within $region; expected, came and their difference are kept in $keep"
    fi
    echo "title frame: $differing of 800x640 pixels differ by more than 2% from the composed title"
    # The window's class is what the menu entry's StartupWMClass names.
    xdotool search --classname '^corvane$' > /dev/null || fail "no window of class corvane"

    # Play, Jogar (the first entry), level 1, then the solver's holds: Up 80 frames, Left 124, Space.
    run hold Return 1
    run wait 10
    run hold 1 1
    run wait 10
    run hold Up 80
    run hold Left 124
    run hold space 1
    best="$home/.local/share/corvane/files/highscore.bsc"
    for ((wait = 0; wait < 600; wait++)); do
        [[ "$(head -n 1 "$best" 2> /dev/null)" == 1 ]] && break
        sleep 0.1
    done
    [[ "$(head -n 1 "$best" 2> /dev/null)" == 1 ]] || fail "no best count of 1 saved for level 1"
    # After the passed level's five seconds, back from the level selection to the title, up to Sair, Enter.
    run hold Escape 1
    run wait 10
    quit_from_title
    trap - EXIT
    wait "$game" || fail "the game ended with status $?"
    # The holds were exact: the last read-outs are 80 x 0.3 degrees and 124 x 0.1. The log, complete once
    # the game has ended, is the redirected output, or the player's corvane.log where the launcher sends it.
    last() {
        cat "$work/game.out" "$home/.local/share/corvane/corvane.log" 2> /dev/null | grep -ao "$1 = [0-9.-]*" | tail -n 1
        return 0
    }
    readouts="$(last angulo_alfa), $(last intensidade)"
    [[ "$readouts" == "angulo_alfa = 24.00, intensidade = 12.40" ]] ||
        fail "the last read-outs of the level are '$readouts', not angle 24.00 and force 12.40"
    exit 0
fi

# ---------------------------------------------------------------------------------------------------
source_dir=$(cd "$1" && pwd)
binary_dir=$(cd "$2" && pwd)
if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: the package test installs and purges a system package with apt, so it runs only as root"
    exit 77
fi
if dpkg-query -W -f='${db:Status-Status}' corvane 2> /dev/null | grep -qv '^not-installed$'; then
    echo "SKIP: a corvane package is on this machine already, and this test would replace and purge it"
    exit 77
fi
shim="$binary_dir/tests/frame_keys.so"
[[ -f "$shim" ]] || { echo "FAIL: build the frame_keys shim first ($shim)"; exit 1; }
for tool in xvfb-run xdotool convert compare; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (bash tools/setup.sh --tests)"; exit 1; }
done

# shellcheck source=tests/support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"
chmod 755 "$work"
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=600)
# The packages on the machine now, so that those that building or installing pulls in can be purged.
installed() { dpkg-query -W -f='${db:Status-Status} ${binary:Package}\n' | awk '$1 != "not-installed" { print $2 }' | sort; }
packages_before=$(installed)
# At exit, whatever happened: the package purged, what came with it purged, the scratch folder removed.
restore_machine() {
    if dpkg-query -W -f='${db:Status-Status}' corvane 2> /dev/null | grep -qv '^not-installed$'; then
        "${apt[@]}" purge corvane > /dev/null || echo "FAIL: cannot purge corvane"
    fi
    local pulled
    pulled=$(comm -13 <(echo "$packages_before") <(installed))
    if [[ -n "$pulled" ]]; then
        echo "Purging what the test pulled in: ${pulled//$'\n'/ }"
        # shellcheck disable=SC2086 # one package name a word
        "${apt[@]}" purge $pulled > /dev/null || echo "FAIL: cannot purge $pulled"
    fi
    cleanup
}
trap restore_machine EXIT

# Build: from a clean copy of the tracked files, into a folder of the test's own.
deb=$(bash "$source_dir/tools/deb.sh" "$work/dist" 2> "$work/build.log") || {
    tail -n 40 "$work/build.log"
    echo "FAIL: tools/deb.sh failed"
    exit 1
}
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
same "the package tools/deb.sh printed" "$deb" "$work/dist/corvane_${version}_$arch.deb"

# Lintian on everything the build made (source, package, -dbgsym package): no error and no warning.
lintian -I --pedantic --show-overrides "$work/dist/corvane_${version}_$arch.changes" > "$work/lintian.txt" 2>&1 || true
echo "--- lintian:"
grep -v '^running with root privileges' "$work/lintian.txt" || true
same "lintian's errors and warnings" "$(grep -E '^[EW]: ' "$work/lintian.txt")" ""

echo "--- dpkg -c $(basename "$deb"):"
dpkg -c "$deb"
# The package's folders that are not on the machine yet: the purge must take them away again.
new_folders=$(dpkg -c "$deb" | awk '$1 ~ /^d/ { sub("^\\./", "/", $6); print $6 }' | while read -r folder; do
    [[ -e "$folder" ]] || echo "$folder"
done || true)

"${apt[@]}" install "$deb" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; echo "FAIL: apt cannot install $deb"; exit 1; }

# Debian's games layout in the package, a stripped binary and its symbols in the -dbgsym package.
contents=$(dpkg -c "$deb" | awk '{ print $6 }')
for path in /usr/games/corvane /usr/lib/games/corvane/corvane /usr/share/games/corvane/files/fundo.jpg \
    /usr/share/applications/org.corvane.Corvane.desktop /usr/share/metainfo/org.corvane.Corvane.metainfo.xml \
    /usr/share/icons/hicolor/256x256/apps/org.corvane.Corvane.png /usr/share/man/man6/corvane.6.gz \
    /usr/share/doc/corvane/copyright /usr/share/doc/corvane/README.md.gz; do
    check "the package has no $path" grep -qx "\.$path" <<< "$contents"
done
game=/usr/lib/games/corvane/corvane
check "the installed game binary still has its symbol table" test -z "$(readelf -S "$game" | grep -E '\.symtab|\.debug_info')"
build_id=$(readelf -n "$game" | awk '/Build ID/ { print $3 }')
same "the -dbgsym package's symbols" "$(dpkg -c "$work/dist/corvane-dbgsym_${version}_$arch.deb" | grep -o '\.build-id/.*\.debug')" \
    ".build-id/${build_id:0:2}/${build_id:2}.debug"
same "what the installed launcher says to --version" "$(/usr/games/corvane --version 2>&1)" "corvane ${version%-*}"
# A machine whose dpkg leaves out manual pages (path-exclude), or without man, cannot show it.
if command -v man > /dev/null && [[ -f /usr/share/man/man6/corvane.6.gz ]]; then
    check "man corvane does not show the manual page" bash -c 'man -P cat corvane 2> /dev/null | grep -q highscore.bsc'
else
    echo "note: man corvane not tried: no man, or dpkg left the manual page out"
fi

# Play it, as a player with a fresh home would.
chmod 755 "$shim" 2> /dev/null || true
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$source_dir/tests/deb_test.sh" --session "$shim" "$work" \
    "$binary_dir/deb_test-images" ||
    failures=$((failures + 1))
same "the player's counts after passing level 1" "$(tr '\n' ' ' < "$work/home/.local/share/corvane/files/highscore.bsc" 2> /dev/null)" "1 0 0 0 "

# Purge: none of the package's files is left, nor a folder that it brought.
installed_files=$(dpkg -L corvane)
"${apt[@]}" purge corvane > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; echo "FAIL: apt cannot purge corvane"; exit 1; }
same "the package's state after the purge" "$(dpkg-query -W -f='${db:Status-Status}' corvane 2> /dev/null || echo not-installed)" not-installed
# The paths of standard input that are still there, folders only with "folders".
remaining() {
    local path
    while read -r path; do
        [[ -n "$path" && (-e "$path" || -L "$path") ]] || continue
        [[ "$1" == folders || ! -d "$path" ]] && echo "$path"
    done
    return 0
}
same "files left after the purge" "$(remaining files <<< "$installed_files")" ""
same "folders left after the purge" "$(remaining folders <<< "$new_folders")" ""

finish "package test passed"
