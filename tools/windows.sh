#!/usr/bin/env bash
# Cross-builds Corvane for 64-bit Windows: every dependency from the vendored source tarballs, then the
# game, packed as dist/corvane-VERSION-windows-x86_64.zip (corvane.exe, the DLLs it needs, files/).
# Run from anywhere: bash tools/windows.sh [--vendor DIR]. The tarballs come from DIR, or from
# $CORVANE_VENDOR_DIR, or by default from ../shared/vendor beside the checkout; nothing is downloaded.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
vendor="${CORVANE_VENDOR_DIR:-$root/../shared/vendor}"
while (($# > 0)); do
    case "$1" in
        --vendor) vendor="$2"; shift 2 ;;
        --vendor=*) vendor="${1#--vendor=}"; shift ;;
        *) echo "usage: bash tools/windows.sh [--vendor DIR]" >&2; exit 2 ;;
    esac
done

bash "$root/tools/setup.sh" --windows

host=x86_64-w64-mingw32
out="$root/build-windows"
prefix="$out/prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs=$(nproc)
mkdir -p "$out/src" "$out/deps" "$out/logs" "$out/stamps" "$prefix"
export CORVANE_WINDOWS_PREFIX="$prefix"
# Autoconf builds look for libraries and .pc files in the prefix only, never on the host.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=""

# Two builds of the same sources give the same bytes: the time of the last commit (or SOURCE_DATE_EPOCH
# as given) stands for the time of the build, in the compilers' __DATE__ and __TIME__, in the binaries
# that strip rewrites and in the zip.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2> /dev/null || echo 315532800)}"

# The tarballs must be exactly the ones the project lists: their names and sums are in the repository.
sums="$root/packaging/windows/SHA256SUMS"
[[ -d "$vendor" ]] || { echo "No folder of source tarballs at $vendor (name one with --vendor DIR)" >&2; exit 1; }
vendor="$(cd "$vendor" && pwd)"
echo "Checking the source tarballs in $vendor against packaging/windows/SHA256SUMS"
(cd "$vendor" && sha256sum --check --strict --quiet "$sums") || {
    echo "A tarball in $vendor is missing or differs from packaging/windows/SHA256SUMS" >&2
    exit 1
}
tarball() {  # the file of packaging/windows/SHA256SUMS whose name starts with $1-
    awk -v p="$1-" 'index($2, p) == 1 { print $2 }' "$sums"
}

# Unpacks the tarball of $1 afresh and prints the folder it unpacked into.
unpack() {
    local file dir
    file="$(tarball "$1")"
    dir="$out/src/${file%.tar.xz}"
    rm -rf "$dir"
    tar -xJf "$vendor/$file" -C "$out/src"
    echo "$dir"
}

# Configures, builds and installs a CMake project $2 (named $1) into the prefix.
cmake_project() {
    local name="$1" source="$2"
    shift 2
    rm -rf "$out/deps/$name"
    cmake -S "$source" -B "$out/deps/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCORVANE_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release "$@"
    cmake --build "$out/deps/$name" -j"$jobs"
    cmake --install "$out/deps/$name"
}

# Configures, builds and installs an autoconf project in its source folder $1.
configure_project() {
    local source="$1"
    shift
    (cd "$source" && ./configure --host="$host" --prefix="$prefix" --disable-static --enable-shared \
        CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib -Wl,--no-insert-timestamp" SDL_CONFIG="$prefix/bin/sdl-config" "$@" &&
        make -j"$jobs" && make install)
}

build_zlib() {
    cmake_project zlib "$(unpack zlib)" -DINSTALL_PKGCONFIG_DIR="$prefix/lib/pkgconfig"
    # zlib.pc and the libraries that follow it link with -lz: it must find this zlib's import library
    # here before the linker's search reaches the toolchain's own static zlib.
    cp "$prefix/lib/libzlib.dll.a" "$prefix/lib/libz.dll.a"
}
build_libpng() {
    cmake_project libpng "$(unpack libpng)" -DZLIB_ROOT="$prefix" -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_TOOLS=OFF
}
build_libjpeg() {
    # The SIMD code needs nasm; the plain C decoder is plenty for a few pictures at start-up.
    cmake_project libjpeg "$(unpack libjpeg-turbo)" -DWITH_SIMD=0 -DENABLE_STATIC=0 -DWITH_TURBOJPEG=0
}
# The export lists of libogg and libvorbis begin with a LIBRARY line: a bare one, which GNU ld rejects,
# or one naming ogg.dll while CMake makes libogg.dll. Without it, each import library names the DLL
# actually built.
strip_def_library_lines() {
    sed -i '/^LIBRARY/d' "$1"/win32/*.def
}
build_libogg() {
    local source
    source="$(unpack libogg)"
    strip_def_library_lines "$source"
    cmake_project libogg "$source" -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF -DINSTALL_DOCS=OFF
}
build_libvorbis() {
    local source
    source="$(unpack libvorbis)"
    strip_def_library_lines "$source"
    cmake_project libvorbis "$source" -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF -DCMAKE_PREFIX_PATH="$prefix"
}
build_sdl2() {
    # Its assertions name their source files: by a path inside the tarball, not the checkout's.
    cmake_project sdl2 "$(unpack SDL2)" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL_TESTS=OFF \
        -DCMAKE_C_FLAGS="-ffile-prefix-map=$out/src/=''"
}
build_sdl12compat() {
    # Its entry wrapper leaves the standard streams alone: the game sends its log to a file itself, on a
    # wide-character path that any folder name survives and that a second copy cannot empty.
    cmake_project sdl12compat "$(unpack sdl12-compat)" -DSDL2_INCLUDE_DIR="$prefix/include/SDL2" -DSDL12TESTS=OFF \
        -DCMAKE_C_FLAGS=-DNO_STDIO_REDIRECT
    # The game and SDL_image and SDL_mixer ask pkg-config for "sdl", the SDL 1.2 name.
    cp "$prefix/lib/pkgconfig/sdl12_compat.pc" "$prefix/lib/pkgconfig/sdl.pc"
}
build_sdlimage() {
    local source
    source="$(unpack SDL_image)"
    # Linked against libpng and libjpeg rather than loading them by name at run time, so that a
    # missing codec fails the build, not the first picture.
    configure_project "$source" --disable-png-shared --disable-jpg-shared --disable-tif --disable-webp \
        --disable-imageio
    # The game's pictures are PNG and JPEG: a build without either is refused.
    grep -q -- '-DLOAD_PNG=1' "$source/Makefile" || { echo "SDL_image was configured without PNG" >&2; return 1; }
    grep -q -- '-DLOAD_JPG=1' "$source/Makefile" || { echo "SDL_image was configured without JPEG" >&2; return 1; }
}
build_sdlmixer() {
    local source
    source="$(unpack SDL_mixer)"
    configure_project "$source" --disable-music-ogg-shared --disable-music-mod --disable-music-midi \
        --disable-music-mp3 --disable-music-flac --disable-music-cmd --disable-smpegtest
    grep -q -- '-DOGG_MUSIC' "$source/Makefile" || { echo "SDL_mixer was configured without Ogg Vorbis" >&2; return 1; }
}

# Each dependency's tarball, and the dependencies it is built on.
declare -A tarball_prefix=([zlib]=zlib [libpng]=libpng [libjpeg]=libjpeg-turbo [libogg]=libogg
    [libvorbis]=libvorbis [sdl2]=SDL2 [sdl12compat]=sdl12-compat [sdlimage]=SDL_image [sdlmixer]=SDL_mixer)
declare -A built_on=([libpng]=zlib [libvorbis]=libogg [sdl12compat]=sdl2
    [sdlimage]="libpng libjpeg sdl12compat" [sdlmixer]="libvorbis sdl12compat")

# Everything that a dependency's build is made from: its tarball's sum, its recipe, the toolchain file
# and the same of each dependency it is built on.
recipe() {
    local other
    grep -F " $(tarball "${tarball_prefix[$1]}")" "$sums"
    declare -f "build_$1" strip_def_library_lines cmake_project configure_project unpack
    cat "$toolchain"
    for other in ${built_on[$1]:-}; do recipe "$other"; done
}

# Builds dependency $1 with build_$1 unless its stamp holds the recipe it was last built from.
dependency() {
    local name="$1" stamp log start
    stamp="$(recipe "$name")"
    if [[ -f "$out/stamps/$name" && "$(cat "$out/stamps/$name")" == "$stamp" ]]; then
        return
    fi
    rm -f "$out/stamps/$name"
    log="$out/logs/$name.txt"
    start=$SECONDS
    # Run as a job of its own so that errexit holds inside the recipe (it does not in a condition).
    "build_$name" > "$log" 2>&1 &
    if ! wait $!; then
        tail -n 40 "$log"
        echo "Building $name failed; the whole log is $log" >&2
        exit 1
    fi
    printf '%s\n' "$stamp" > "$out/stamps/$name"
    echo "Built $name in $((SECONDS - start)) s"
}

# Runs each argument, a list of dependencies built one after the other, beside the others.
side_by_side() {
    local chain pids=() failed=0
    for chain in "$@"; do
        (for name in $chain; do dependency "$name"; done) &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    ((failed == 0)) || exit 1
}
# SDL2's configure alone takes about a minute, so the image and sound libraries build meanwhile.
side_by_side "sdl2 sdl12compat" "zlib libpng libjpeg" "libogg libvorbis"
side_by_side sdlimage sdlmixer

# The game, cross-built against the prefix; a rebuild compiles only what changed.
game="$out/corvane"
# A changed toolchain file or prefix takes a fresh configure: the cache keeps the flags of the first.
game_stamp="$(cat "$toolchain" "$out/stamps/"*)"
if [[ ! -f "$game/stamp" || "$(cat "$game/stamp")" != "$game_stamp" ]]; then
    rm -rf "$game"
    mkdir -p "$game"
    printf '%s\n' "$game_stamp" > "$game/stamp"
fi
cmake -S "$root" -B "$game" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCORVANE_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF > "$out/logs/corvane-configure.txt"
cmake --build "$game" --target corvane -j"$jobs"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$game/CMakeCache.txt")"

# The folder a player unpacks: corvane.exe beside files/ and every DLL it loads that is not Windows' own,
# found by following the imports from corvane.exe through the prefix.
name="corvane-$version-windows-x86_64"
stage="$out/stage/$name"
rm -rf "$out/stage"
cmake --install "$game" --prefix "$stage" > /dev/null
imports() { "$host-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
pending=("$stage/corvane.exe")
ship() {  # copies DLL $1 of the prefix beside the game, once, and follows its imports in turn
    [[ -f "$prefix/bin/$1" && ! -f "$stage/$1" ]] || return 0
    cp "$prefix/bin/$1" "$stage/$1"
    "$host-strip" --strip-unneeded "$stage/$1"
    pending+=("$stage/$1")
}
# The SDL 1.2 layer loads SDL2.dll by name when it starts rather than importing it.
ship SDL2.dll
while ((${#pending[@]} > 0)); do
    for dll in $(imports "${pending[0]}"); do ship "$dll"; done
    pending=("${pending[@]:1}")
done
"$host-strip" --strip-unneeded "$stage/corvane.exe"
# The licences go with the binaries: the game's and each library's (the BSD-style ones ask for it).
mkdir -p "$stage/licenses"
cp "$root/LICENSE" "$stage/licenses/corvane-LICENSE"
for file in $(awk '{ print $2 }' "$sums"); do
    for notice in LICENSE LICENSE.txt LICENSE.md COPYING README.ijg; do
        source="$out/src/${file%.tar.xz}/$notice"
        if [[ -f "$source" ]]; then cp "$source" "$stage/licenses/${file%.tar.xz}-$notice"; fi
    done
done
# The readmes, in CR LF and UTF-8 with a byte order mark, which every Notepad reads with its accents.
for readme in LEIA-ME.txt README.txt; do
    { printf '\xef\xbb\xbf'; sed "s/@PROJECT_VERSION@/$version/g; s/\$/\r/" "$root/packaging/windows/$readme"; } > "$stage/$readme"
done
# Every file dated at the last commit, and the zip's dates written in UTC.
find "$out/stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$root/dist"
zip="$root/dist/$name.zip"
rm -f "$zip"
(cd "$out/stage" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$zip")
unzip -l "$zip"
echo "Packed $zip ($(stat -c %s "$zip") bytes)"

# The installer, from the same folder: the lists of what it installs and what its uninstaller removes
# are made from the folder, so that the two always agree.
nsis="$out/nsis"
rm -rf "$nsis"
mkdir -p "$nsis"
(
    cd "$stage"
    find . -type f | LC_ALL=C sort | while read -r file; do
        folder=$(dirname "${file#./}")
        [[ "$folder" == . ]] && folder="" || folder="\\${folder//\//\\}"
        printf 'SetOutPath "$INSTDIR%s"\nFile "%s"\n' "$folder" "$stage/${file#./}"
    done > "$nsis/install.nsh"
    {
        find . -type f | LC_ALL=C sort | while read -r file; do
            relative=${file#./}
            printf 'Delete "$INSTDIR\\%s"\n' "${relative//\//\\}"
        done
        # Folders deepest first, each removed only once it is empty.
        find . -mindepth 1 -type d | LC_ALL=C sort -r | while read -r folder; do
            relative=${folder#./}
            printf 'RMDir "$INSTDIR\\%s"\n' "${relative//\//\\}"
        done
    } > "$nsis/remove.nsh"
)
setup="$root/dist/$name-setup.exe"
makensis -V2 -DVERSION="$version" -DOUTFILE="$setup" -DINSTALL_LIST="$nsis/install.nsh" \
    -DREMOVE_LIST="$nsis/remove.nsh" -DSIZE_KB="$(du -sk "$stage" | cut -f1)" "$root/packaging/windows/corvane.nsi"
echo "Made the installer $setup ($(stat -c %s "$setup") bytes)"
