#!/usr/bin/env bash
# The browser test: builds the page (tools/web.sh), composes the reference screens with the desktop
# build's corvane-screens, and runs tests/web/web_test.js in headless chromium. Usage: run.sh [BUILD_DIR]
# (the desktop build holding tools/screens/corvane-screens; default build/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
bash "$root/tools/setup.sh"
bash "$root/tools/setup.sh" --web-test
[[ -f "$build/CMakeCache.txt" ]] || cmake -S "$root" -B "$build" > /dev/null
bash "$root/tools/web.sh" > /dev/null
# puppeteer-core as pinned by the lock file, into tests/web/node_modules.
(cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
cmake --build "$build" --target corvane-screens > /dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# corvane-screens composes from ./files/, so it runs from the checkout's root.
mkdir "$work/screens"
(cd "$root" && "$build/tools/screens/corvane-screens" "$work/screens" > /dev/null)
mkdir -p "$build/web-test"
node "$root/tests/web/web_test.js" "$root/build-web" "$work/screens" "$build/web-test"
