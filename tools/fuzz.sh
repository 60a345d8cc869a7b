#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each for a bounded time over a copy of
# its seed corpus: ./tools/fuzz.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
cmake --preset fuzz >/dev/null
targets=$(sed -n 's/^fuzz_target(\([a-z_]*\) .*/\1/p' fuzz/CMakeLists.txt)
for t in $targets; do
    cmake --build --preset fuzz --target "${t}_fuzz" >/dev/null
done
for t in $targets; do
    work="build/fuzz/corpus/$t"
    mkdir -p "$work"
    cp -n fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
    echo "fuzzing $t for ${seconds}s"
    ASAN_OPTIONS=detect_leaks=1 build/fuzz/fuzz/"${t}_fuzz" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=0 "$work" fuzz/corpus/"$t" 2>build/fuzz/"$t".log \
        || { tail -50 build/fuzz/"$t".log; echo "fuzz target $t failed" >&2; exit 1; }
done
