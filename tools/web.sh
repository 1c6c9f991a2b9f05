#!/usr/bin/env bash
# Builds the browser version into build-web/ (index.html, corvane.js, corvane.wasm, corvane.data) with
# Debian's emscripten; installs what is missing. --serve then serves the folder on 127.0.0.1.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
site="$root/build-web"
work="$site/_work"

serve=0
for arg in "$@"; do
    case "$arg" in
        --serve) serve=1 ;;
        *) echo "usage: bash tools/web.sh [--serve]" >&2; exit 2 ;;
    esac
done

bash "$root/tools/setup.sh" --web

# Debian's emcc runs its JavaScript tools with the system node, which finds its modules here.
export NODE_PATH=/usr/share/nodejs
# emscripten locks and may add to its cache; Debian's prebuilt one is read-only, so the build gets a
# writable folder of links to it, made again when the package changes.
export EM_CACHE="$work/emcache"
version="$(dpkg-query -W -f='${Version}' emscripten)"
if [[ "$(cat "$EM_CACHE/debian-version" 2> /dev/null)" != "$version" ]]; then
    rm -rf "$EM_CACHE"
    mkdir -p "$EM_CACHE"
    cp -rs /usr/share/emscripten/cache/. "$EM_CACHE/"
    rm -f "$EM_CACHE/cache.lock"
    echo "$version" > "$EM_CACHE/debian-version"
fi

emcmake cmake -S "$root" -B "$work/cmake" -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF \
    -DCORVANE_BENCH=OFF -DCORVANE_WEB_SITE="$site" > /dev/null
cmake --build "$work/cmake" --target corvane -j"$(nproc)"
echo "Built the page in $site"

if [[ $serve -eq 1 ]]; then
    exec node "$root/tools/web/serve.js" "$site"
fi
