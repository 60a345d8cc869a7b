#!/usr/bin/env bash
# The browser build: installs what is missing (emscripten and the rest from apt), builds the
# game with em++ and puts the page into build/web/ (index.html, starward.js, .wasm, .data,
# service worker, manifest, icons).
#   ./web.sh            build
#   ./web.sh --serve    build, then serve build/web on http://127.0.0.1:8080 (PORT=..., HOST=...)
#   ./web.sh --test     build, run the engine and game unit tests under node, then the
#                       browser tests in headless Chromium (tests/web)
set -euo pipefail
cd "$(dirname "$0")"
mode="${1:-build}"
case "$mode" in build|--serve|--test|--unit) ;; *) echo "usage: ./web.sh [--serve|--test|--unit]" >&2; exit 2;; esac
tools/web/deps.sh
jobs="${JOBS:-$(nproc)}"
[ "$jobs" -gt 6 ] && jobs=6
export NODE_PATH=/usr/share/nodejs

# The icon is drawn by the game's own renderer (native build, offscreen GL); the desktop game
# makes the recordings that the browser build must replay hash for hash (tests/web).
cmake --preset release >/dev/null
cmake --build --preset release --target make_icon starward -j "$jobs"
cmake --preset web >/dev/null
tools/web/subset_font.sh build/wasm/font/font.ttf
# With the tests, their executables are built in the same run: their compiles fill the cores
# while the game's two executables link.
targets=(starward starward_node)
if [ "$mode" = "--test" ] || [ "$mode" = "--unit" ]; then targets+=(wasm_tests); fi
cmake --build --preset web --target "${targets[@]}" -j "$jobs"
tools/web/assemble.sh build/wasm build/web

case "$mode" in
    --serve) exec tools/web/serve.sh build/web ;;
    --unit) tools/web/unit_tests.sh "$jobs" ;;
    --test) tools/web/unit_tests.sh "$jobs"; tools/web/browser_tests.sh build/web ;;
esac
