#!/usr/bin/env bash
# Builds the browser version into build-web/ (index.html, corvane.js, corvane.wasm, corvane.data) with
# Debian's emscripten; installs what is missing. --serve [PORT] then serves the folder on 127.0.0.1 (port
# 8080 unless given), compressed for a browser that accepts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
site="$root/build-web"
work="$site/_work"

serve=0
port=8080
usage="usage: bash tools/web.sh [--serve [PORT]]"
while [[ $# -gt 0 ]]; do
    case "$1" in
        --serve)
            serve=1
            if [[ $# -gt 1 && "$2" != -* ]]; then
                [[ "$2" =~ ^[0-9]+$ && "$2" -le 65535 ]] || { echo "tools/web.sh: not a port: $2" >&2; exit 2; }
                port="$2"
                shift
            fi
            ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
    shift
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
    exec node "$root/tools/web/serve.js" "$site" "$port"
fi
