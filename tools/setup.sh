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
        clang libclang-rt-14-dev valgrind imagemagick man-db "${deb_tools[@]}")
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
    # The Windows cross-build of tools/windows.sh and its test under Wine on a private X server.
    packages=(cmake make pkg-config xz-utils g++-mingw-w64-x86-64 wine64 icoutils zip unzip xvfb xauth
        libgl1-mesa-dri xdotool imagemagick)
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
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
