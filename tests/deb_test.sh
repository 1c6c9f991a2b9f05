#!/usr/bin/env bash
# The Debian package as Debian builds it, tested in clean Debian systems and never on this machine's own:
# tools/deb.sh builds it here (twice: the same source and binary packages each time) and lintian checks
# it; then, in a private mount namespace, a clean chroot made by mmdebstrap from the configured mirror
# with exactly the Build-Depends builds it again from the source package, and that .deb must equal this
# machine's byte for byte. The chroot installs it with apt, plays the installed /usr/games/corvane for a
# fresh HOME on a private X server (the title, then level 1 passed with one shot), checks the best count,
# purges it and checks that nothing it installed is left; piuparts runs its install and purge test in a
# minimal chroot. The machine's package set is never read nor changed, so a corvane package installed
# here changes nothing. The chroots' tarballs stay in the build folder (deb_test-chroots/) for the next
# run, one pair for each Build-Depends and set of apt sources.
# Needs root (chroot, mounts); otherwise it says so and exits 77, which CTest counts as skipped.
# Run as: bash tests/deb_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail

# ---------------------------------------------------------------------------------------------------
# One game session, on its own X server, of the game installed in a chroot:
# bash deb_test.sh --session ROOT SHIM WORK KEEP (WORK: a folder inside ROOT; KEEP: where the title's
# images are kept when they differ).
# The keys are pressed through the frame_keys shim, preloaded into the installed game: each hold lasts an
# exact number of presented frames, so the holds the level solver found for level 1 pass it.
if [[ "${1:-}" == "--session" ]]; then
    root=$2 shim=$3 work=$4 keep=$5
    inside=${work#"$root"}
    home="$work/home"
    commands="$work/keys" status="$work/keys.status"
    : > "$commands"
    mkdir -p "$home"
    cp "$shim" "$work/frame_keys.so"
    [[ -n "${XAUTHORITY:-}" ]] && cp "$XAUTHORITY" "$work/xauth"
    chroot "$root" env -i PATH=/usr/bin:/bin:/usr/games DISPLAY="$DISPLAY" XAUTHORITY="$inside/xauth" \
        HOME="$inside/home" SDL_AUDIODRIVER=dummy LD_PRELOAD="$inside/frame_keys.so" \
        CORVANE_KEYS="$inside/keys" CORVANE_KEYS_STATUS="$inside/keys.status" /usr/games/corvane > "$work/game.out" 2>&1 &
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
    run shot "$inside/title.ppm"
    assets="$root/usr/share/games/corvane/files"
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
# In a private mount namespace, where every mount made below ends with this process:
# bash deb_test.sh --inside SOURCE_DIR WORK DIST CHROOTS
if [[ "${1:-}" == "--inside" ]]; then
    source_dir=$2 work=$3 dist=$4 chroots=$5 binary_dir=$6
    failures=0
    # The checks of tests/support/script_checks.sh, without its scratch folder: the outer part removes it.
    check() { local message=$1; shift; "$@" || { echo "FAIL: $message"; failures=$((failures + 1)); }; }
    same() {
        [[ "$2" == "$3" ]] && return 0
        printf 'FAIL: %s\n  expected: %s\n  came:     %s\n' "$1" "${3//$'\n'/ }" "${2//$'\n'/ }"
        failures=$((failures + 1))
    }
    not() { ! "$@"; }
    # shellcheck source=tests/support/doc_links.sh
    source "$source_dir/tests/support/doc_links.sh"
    mount --make-rprivate /
    root="$work/root"
    mkdir -p "$root"
    tar -C "$root" -xf "$chroots/build.tar"
    mount --rbind /dev "$root/dev"
    mount -t proc proc "$root/proc"
    mkdir -p "$root/tmp/.X11-unix"
    in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }

    # The build, from the source package alone, as a build daemon runs it.
    mkdir -p "$root/build"
    cp "$dist"/corvane_*.dsc "$dist"/corvane_*.orig.tar.xz "$dist"/corvane_*.debian.tar.xz "$root/build/"
    started=$SECONDS
    in_root sh -c 'cd /build && dpkg-source -x corvane_*.dsc src > /dev/null && cd src && dpkg-buildpackage -us -uc -b' \
        > "$work/chroot-build.log" 2>&1 || { tail -n 40 "$work/chroot-build.log"; echo "FAIL: the build in the clean chroot failed"; exit 1; }
    echo "clean chroot build: $((SECONDS - started)) s"
    deb=$(cd "$dist" && ls corvane_*_*.deb)
    if ! cmp -s "$root/build/$deb" "$dist/$deb"; then
        # The chroot takes today's packages from the mirror, and this machine may hold older ones. Where
        # the build's tools and headers differ, the debug data (and with it the build id) may differ while
        # every installed byte else is the same: that is accepted, and said. Where they are the same, or
        # anything but the build ids differs, the package is not the one this machine builds.
        toolchain=(gcc-12 g++-12 cpp-12 libstdc++-12-dev binutils libc6-dev linux-libc-dev dpkg-dev debhelper
            cmake libsdl1.2-compat-dev libsdl-image1.2-dev libsdl-mixer1.2-dev libgl-dev libglx-dev)
        versions() { "$@" dpkg-query -W -f='${Package} ${Version}\n' "${toolchain[@]}" 2> /dev/null | sort; }
        moved=$(diff <(versions in_root) <(versions) | sed -n 's/^< /chroot: /p; s/^> /here: /p' | tr '\n' ' ' || true)
        unpacked="$work/compare"
        mkdir -p "$unpacked/chroot" "$unpacked/here"
        dpkg-deb -R "$root/build/$deb" "$unpacked/chroot"
        dpkg-deb -R "$dist/$deb" "$unpacked/here"
        for tree in "$unpacked/chroot" "$unpacked/here"; do
            rm "$tree/DEBIAN/md5sums"
            while IFS= read -r -d '' elf; do
                [[ $(head -c 4 "$elf" | tr -d '\177') == ELF ]] || continue
                objcopy --remove-section=.note.gnu.build-id --remove-section=.gnu_debuglink "$elf"
            done < <(find "$tree" -type f -perm -u+x -print0)
        done
        if [[ -n "$moved" ]] && diff -r "$unpacked/chroot" "$unpacked/here" > "$work/compare.txt"; then
            echo "NOTE: the clean chroot's .deb differs from this machine's only in its build ids; the build's packages differ: $moved"
        else
            echo "FAIL: the .deb built in the clean chroot differs from this machine's${moved:+ (packages: $moved)}"
            diff <(dpkg-deb -I "$root/build/$deb"; dpkg-deb -c "$root/build/$deb") \
                <(dpkg-deb -I "$dist/$deb"; dpkg-deb -c "$dist/$deb") | head -n 20 || true
            head -n 20 "$work/compare.txt" 2> /dev/null || true
            failures=$((failures + 1))
        fi
    fi

    # Installed with apt from the configured mirror, as a player installs it.
    cp "$dist/$deb" "$root/build/installed.deb"
    in_root sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /build/installed.deb' \
        > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; echo "FAIL: apt cannot install $deb in the chroot"; exit 1; }
    contents=$(dpkg -c "$dist/$deb" | awk '{ print $6 }')
    for path in /usr/games/corvane /usr/lib/games/corvane/corvane /usr/share/games/corvane/files/fundo.jpg \
        /usr/share/applications/org.corvane.Corvane.desktop /usr/share/metainfo/org.corvane.Corvane.metainfo.xml \
        /usr/share/icons/hicolor/256x256/apps/org.corvane.Corvane.png /usr/share/man/man6/corvane.6.gz \
        /usr/share/doc/corvane/copyright /usr/share/doc/corvane/README.md /usr/share/doc/corvane/docs/install.md; do
        check "the package has no $path" grep -qx "\.$path" <<< "$contents"
        check "the installed package has no $path" test -e "$root$path"
    done
    same "links of the installed documents that do not resolve" "$(broken_links "$root/usr/share/doc/corvane")" ""
    game="$root/usr/lib/games/corvane/corvane"
    check "the installed game binary still has its symbol table" test -z "$(readelf -S "$game" | grep -E '\.symtab|\.debug_info')"
    build_id=$(readelf -n "$game" | awk '/Build ID/ { print $3 }')
    same "the -dbgsym package's symbols" "$(dpkg -c "$dist"/corvane-dbgsym_*.deb | grep -o '\.build-id/.*\.debug')" \
        ".build-id/${build_id:0:2}/${build_id:2}.debug"
    version=$(dpkg-deb -f "$dist/$deb" Version)
    same "what the installed launcher says to --version" "$(in_root /usr/games/corvane --version 2>&1)" "corvane ${version%-*}"

    # Play it, as a player with a fresh home would, on an X server of this machine's.
    play="$root/play"
    mkdir -p "$play"
    # The X server's socket: its file where the folder exists already, else the abstract one (shared anyway).
    [[ -d /tmp/.X11-unix ]] && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$source_dir/tests/deb_test.sh" --session "$root" \
        "$binary_dir/tests/frame_keys.so" "$play" "$binary_dir/deb_test-images" || failures=$((failures + 1))
    same "the player's counts after passing level 1" \
        "$(tr '\n' ' ' < "$play/home/.local/share/corvane/files/highscore.bsc" 2> /dev/null)" "1 0 0 0 "

    # Purged: none of the package's files is left, nor a folder that only it brought.
    installed_files=$(in_root dpkg -L corvane)
    in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq corvane > "$work/apt.log" 2>&1 ||
        { cat "$work/apt.log"; echo "FAIL: apt cannot purge corvane in the chroot"; exit 1; }
    same "the package's state after the purge" "$(in_root dpkg-query -W -f='${db:Status-Status}' corvane 2> /dev/null || echo not-installed)" not-installed
    left=$(while read -r path; do
        [[ -n "$path" && (-e "$root$path" || -L "$root$path") && ! -d "$root$path" ]] && echo "$path"
    done <<< "$installed_files" || true)
    same "files left after the purge" "$left" ""
    for folder in /usr/share/games/corvane /usr/lib/games/corvane /usr/share/doc/corvane; do
        check "$folder is left after the purge" not test -e "$root$folder"
    done

    # piuparts: install, purge and the system's state after both, in a minimal chroot of its own.
    started=$SECONDS
    mkdir -p "$work/piuparts"
    piuparts --basetgz="$chroots/base.tar.gz" --distribution=bookworm --keep-sources-list \
        --tmpdir="$work/piuparts" --no-upgrade-test "$dist/$deb" > "$work/piuparts.log" 2>&1 ||
        { tail -n 40 "$work/piuparts.log"; echo "FAIL: piuparts failed"; failures=$((failures + 1)); }
    echo "piuparts: $((SECONDS - started)) s: $(grep -a -o 'PASS: .*' "$work/piuparts.log" | tail -n 1)"

    umount -R "$root/tmp/.X11-unix" "$root/proc" "$root/dev" 2> /dev/null || true
    exit $((failures > 0))
fi

# ---------------------------------------------------------------------------------------------------
source_dir=$(cd "$1" && pwd)
binary_dir=$(cd "$2" && pwd)
if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: the package test builds and installs in chroots, with mounts of their own, so it runs only as root"
    exit 77
fi
shim="$binary_dir/tests/frame_keys.so"
[[ -f "$shim" ]] || { echo "FAIL: build the frame_keys shim first ($shim)"; exit 1; }
for tool in xvfb-run xdotool convert compare mmdebstrap piuparts unshare lintian; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (bash tools/setup.sh --tests)"; exit 1; }
done

# shellcheck source=tests/support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"
chmod 755 "$work"

# The configured mirror: the machine's own apt sources, the chroots' too.
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -s "$file" ]] && grep -q '^[^#]*\(deb\|Types:\)' "$file" && sources+=("$file")
done
((${#sources[@]} > 0)) || { echo "FAIL: no apt sources on this machine to make the chroots from"; exit 1; }
# The Build-Depends as apt-get satisfy takes them, one line.
build_depends=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$source_dir/debian/control" | sed '$!b; /^[^ ]/d' |
    sed 's/^Build-Depends://' | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
chroots="$binary_dir/deb_test-chroots/$(cat "${sources[@]}" <(echo "$build_depends") | sha256sum | cut -c1-16)"
# The chroots: a build system (build-essential, apt) with exactly the Build-Depends, and a minimal one.
if [[ ! -f "$chroots/build.tar" || ! -f "$chroots/base.tar.gz" ]]; then
    rm -rf "$binary_dir/deb_test-chroots"
    mkdir -p "$chroots"
    started=$SECONDS
    mmdebstrap --quiet --variant=buildd --customize-hook="chroot \"\$1\" apt-get satisfy -y -qq --no-install-recommends '$build_depends'" \
        bookworm "$chroots/build.part.tar" "${sources[@]}" > "$work/mmdebstrap.log" 2>&1 &&
        mmdebstrap --quiet --variant=minbase bookworm "$chroots/base.part.tar.gz" "${sources[@]}" >> "$work/mmdebstrap.log" 2>&1 ||
        { tail -n 30 "$work/mmdebstrap.log"; echo "FAIL: mmdebstrap cannot make the chroots"; rm -rf "$chroots"; exit 1; }
    mv "$chroots/build.part.tar" "$chroots/build.tar"
    mv "$chroots/base.part.tar.gz" "$chroots/base.tar.gz"
    echo "chroots made in $((SECONDS - started)) s"
fi

# This machine's build: from a clean copy of the tracked files, into a folder of the test's own.
started=$SECONDS
deb=$(bash "$source_dir/tools/deb.sh" "$work/dist" 2> "$work/build.log") || {
    tail -n 40 "$work/build.log"
    echo "FAIL: tools/deb.sh failed"
    exit 1
}
echo "tools/deb.sh: $((SECONDS - started)) s"
# A second run at the same commit, with another umask, time zone and locale: the same source package and
# the same binary packages, byte for byte (the .changes and .buildinfo name the build's date).
(umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C bash "$source_dir/tools/deb.sh" "$work/again" > /dev/null 2> "$work/again.log") ||
    { tail -n 20 "$work/again.log"; echo "FAIL: the second tools/deb.sh run failed"; exit 1; }
for made in "$work/dist"/*; do
    case $made in *.changes | *.buildinfo) continue ;; esac
    check "the second tools/deb.sh run made another ${made##*/}" cmp -s "$made" "$work/again/${made##*/}"
done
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

unshare --mount --propagation private bash "$source_dir/tests/deb_test.sh" --inside "$source_dir" "$work" \
    "$work/dist" "$chroots" "$binary_dir" || failures=$((failures + 1))

finish "package test passed"
