#!/usr/bin/env bash
# unit_tests.sh [JOBS]: builds the engine and game unit tests with em++ (build/wasm) and runs
# them under node; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs="${1:-4}"
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web --target wasm_tests -j "$jobs"
ctest --preset web -L wasm -j "$jobs"
