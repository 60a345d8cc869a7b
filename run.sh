#!/usr/bin/env bash
# Sets up what is missing, builds Release into build/release/ and starts the game with
# the given arguments: ./run.sh [starward options]
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target starward
exec build/release/starward "$@"
