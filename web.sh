#!/usr/bin/env bash
# The browser build: installs what is missing (emscripten and the rest from apt), builds the
# game with em++ and puts the page into build/web/ (index.html, starward.js, .wasm, .data,
# service worker, manifest, icons).
#   ./web.sh            build
#   ./web.sh --serve    build, then serve build/web on http://127.0.0.1:8080 (PORT=..., HOST=...)
#   ./web.sh --test     build, run the engine and game unit tests under node, then the
#                       browser tests in headless Chromium (tests/web)
#   ./web.sh --prebuild only compile and link what --test needs under emscripten (./test.sh
#                       does it on CI beside the desktop stages; --test then finds it built)
set -euo pipefail
cd "$(dirname "$0")"
mode="${1:-build}"
case "$mode" in build|--serve|--test|--unit|--prebuild) ;; *) echo "usage: ./web.sh [--serve|--test|--unit|--prebuild]" >&2; exit 2;; esac
tools/web/deps.sh
jobs="${JOBS:-$(nproc)}"
[ "$jobs" -gt 6 ] && jobs=6
export NODE_PATH=/usr/share/nodejs

# The icon is drawn by the game's own renderer (native build, offscreen GL); the desktop game
# makes the recordings that the browser build must replay hash for hash (tests/web).
if [ "$mode" != "--prebuild" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target make_icon starward -j "$jobs"
fi
# STARWARD_UNITY=ON (./test.sh on CI): sources compiled in batches (cmake/unity.cmake).
cmake --preset web ${STARWARD_UNITY:+-DCMAKE_UNITY_BUILD=$STARWARD_UNITY} >/dev/null
tools/web/subset_font.sh build/wasm/font/font.ttf
# With the tests, their executables are built in the same run: their compiles fill the cores
# while the game's two executables link.
targets=(starward starward_node)
if [ "$mode" != "build" ] && [ "$mode" != "--serve" ]; then targets+=(wasm_tests); fi
cmake --build --preset web --target "${targets[@]}" -j "$jobs"
[ "$mode" = "--prebuild" ] && exit 0
tools/web/assemble.sh build/wasm build/web

case "$mode" in
    --serve) exec tools/web/serve.sh build/web ;;
    --unit) tools/web/unit_tests.sh "$jobs" ;;
    --test) tools/web/unit_tests.sh "$jobs"; tools/web/browser_tests.sh build/web ;;
esac
