#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each for a bounded time over a copy of
# its seed corpus: ./tools/fuzz.sh [seconds per target, default 30]
# The targets run side by side, one per core (FUZZ_JOBS=N sets how many at once): each
# fuzzer is one process on one core, so the time per target buys the same inputs either way.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
jobs="${FUZZ_JOBS:-$(nproc)}"
cmake --preset fuzz ${STARWARD_UNITY:+-DCMAKE_UNITY_BUILD=$STARWARD_UNITY} >/dev/null
targets=$(sed -n 's/^fuzz_target(\([a-z_]*\) .*/\1/p' fuzz/CMakeLists.txt)
cmake --build --preset fuzz --target $(printf '%s_fuzz ' $targets) >/dev/null

fuzz_one() {
    local t="$1" work="build/fuzz/corpus/$1"
    mkdir -p "$work"
    cp -n fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
    echo "fuzzing $t for ${seconds}s"
    ASAN_OPTIONS=detect_leaks=1 build/fuzz/fuzz/"${t}_fuzz" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=0 "$work" fuzz/corpus/"$t" 2>build/fuzz/"$t".log \
        || { tail -50 build/fuzz/"$t".log; echo "fuzz target $t failed" >&2; return 1; }
}
status=0
running=()
for t in $targets; do
    fuzz_one "$t" &
    running+=($!)
    if [ ${#running[@]} -ge "$jobs" ]; then
        wait "${running[0]}" || status=1
        running=("${running[@]:1}")
    fi
done
for p in "${running[@]}"; do wait "$p" || status=1; done
exit $status
