#!/usr/bin/env bash
# Installs the Debian packages the game needs; with --tests, what the tests need too; with --deb, --web,
# --web-test, --windows or --assets, what that build needs instead or besides. Idempotent.
set -euo pipefail

packages=(build-essential cmake pkg-config libsdl1.2-compat-dev libsdl-image1.2-dev libsdl-mixer1.2-dev libgl-dev)
# Debian's packaging tools, for tools/deb.sh; the package's build dependencies are the packages above.
deb_tools=(git debhelper dpkg-dev fakeroot lintian)
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(googletest libgtest-dev xvfb xauth libgl1-mesa-dri libbenchmark-dev libvorbis-dev
        xdotool procps desktop-file-utils appstream binutils-mingw-w64-x86-64
        clang libclang-rt-14-dev valgrind imagemagick man-db mmdebstrap piuparts "${deb_tools[@]}"
        # assets_test remakes the pictures with the asset maker.
        libcairo2-dev librsvg2-dev libfreetype-dev libpng-dev libjpeg-dev fonts-dejavu-core)
elif [[ "${1:-}" == "--web" || "${1:-}" == "--web-test" ]]; then
    # The browser build (tools/web.sh): emscripten and iconv, and node for the page's server; its test
    # and bench drive chromium with puppeteer-core from npm.
    packages=(make cmake emscripten nodejs libc-bin)
    if [[ "$1" == "--web-test" ]]; then
        packages+=(chromium)
        # A node from elsewhere brings its own npm, which Debian's package would conflict with.
        command -v npm > /dev/null || packages+=(npm)
    fi
elif [[ "${1:-}" == "--windows" ]]; then
    # The Windows cross-build of tools/windows.sh, its installer and its test under Wine on a private X
    # server.
    packages=(cmake make pkg-config xz-utils g++-mingw-w64-x86-64 wine64 icoutils zip unzip xvfb xauth
        libgl1-mesa-dri xdotool imagemagick nsis git)
elif [[ "${1:-}" == "--assets" ]]; then
    # The asset maker of tools/assets/ and the icon maker of packaging/ (not needed to build or play the game).
    packages+=(libcairo2-dev librsvg2-dev libfreetype-dev libpng-dev libjpeg-dev libvorbis-dev fonts-dejavu-core
        librsvg2-bin imagemagick)
elif [[ "${1:-}" == "--deb" ]]; then
    packages+=("${deb_tools[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
# Another apt or dpkg (an unattended upgrade, a second set-up) may hold apt's lock for a while: each apt-get
# waits for it, up to lock_wait seconds in all (CORVANE_APT_LOCK_WAIT), trying again every lock_retry.
lock_wait=${CORVANE_APT_LOCK_WAIT:-600}
lock_retry=${CORVANE_APT_LOCK_RETRY:-5}
lock_waited=0
apt_get() {
    local errors status
    errors=$(mktemp)
    while :; do
        status=0
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2> "$errors" || status=$?
        if ((status == 0)) || ! grep -qi 'could not get lock\|unable to lock\|unable to acquire' "$errors"; then
            cat "$errors" >&2
            rm -f "$errors"
            return "$status"
        fi
        if ((lock_waited == 0)); then
            echo "setup.sh: apt is busy (another apt or dpkg holds its lock); waiting up to $lock_wait s for it"
        fi
        if ((lock_waited >= lock_wait)); then
            cat "$errors" >&2
            rm -f "$errors"
            echo "setup.sh: apt's lock was still held after $lock_wait s; nothing was installed. Let the other apt or dpkg finish (or stop it), then run this again." >&2
            exit 1
        fi
        sleep "$lock_retry"
        lock_waited=$((lock_waited + lock_retry))
    done
}
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
