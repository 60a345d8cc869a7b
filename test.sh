#!/usr/bin/env bash
# Sets up what is missing, builds and runs every test; exits non-zero on any failure.
# On CI (CI=true) the tests also run once more under AddressSanitizer + UBSan.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
jobs="$(nproc)"

# No display or sound card is needed: SDL renders offscreen on Mesa and plays to nothing.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

if [ "${CI:-}" = "true" ]; then
    cmake --preset asan >/dev/null
    cmake --build --preset asan -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --preset asan -j "$jobs"
    tools/fuzz.sh 20
fi
