#!/usr/bin/env bash
# Runs clang-tidy with the committed .clang-tidy over engine/, game/ and app/, using the
# compile commands of a configured build:
#   ./tools/tidy.sh [--report] [build_dir]   (default build/release)
# Exits non-zero on any finding, or only lists them with --report.
set -euo pipefail
cd "$(dirname "$0")/.."
report=false
[ "${1:-}" = "--report" ] && { report=true; shift; }
build="${1:-build/release}"
[ -f "$build/compile_commands.json" ] || { echo "tidy: no $build/compile_commands.json; configure first" >&2; exit 2; }
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
run-clang-tidy -p "$build" -extra-arg=-Wno-unknown-warning-option -j "${TIDY_JOBS:-$(nproc)}" -quiet "$PWD/(engine|game|app)/.*\.cpp$" >"$out" 2>&1 || true
if grep -E "(warning|error): " "$out" | sed 's/\x1b\[[0-9;]*m//g' | sort -u | grep .; then
    $report && { echo "tidy: findings above (reported only)"; exit 0; }
    echo "tidy: findings above (.clang-tidy)" >&2
    exit 1
fi
echo "tidy: clean"
