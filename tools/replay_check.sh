#!/usr/bin/env bash
# Records a bot match with the first binary and replays it with every other one; all must
# end on the same state hash: ./tools/replay_check.sh build/release/starward build/fuzz/starward ...
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 RECORDING_BINARY REPLAY_BINARY..." >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
"$1" --headless --scene one_way --pref level_no=5 --pref first_time=1 --pref-float ship_endurance_capacity=0.015 \
    --bot --seed 3 --seconds 40 --save-dir "$work/save0" --record "$work/run.rec" --dump-state "$work/0.json" 2>/dev/null
expected="$(grep -o '"state_hash": "[0-9a-f]*"' "$work/0.json")"
status=0
i=0
for binary in "${@:2}"; do
    i=$((i + 1))
    "$binary" --headless --replay "$work/run.rec" --save-dir "$work/save$i" --dump-state "$work/$i.json" 2>/dev/null
    got="$(grep -o '"state_hash": "[0-9a-f]*"' "$work/$i.json")"
    if [ "$got" = "$expected" ]; then
        echo "replay with $binary: same state ($expected)"
    else
        echo "replay with $binary: $got, recording with $1: $expected" >&2
        status=1
    fi
done
exit $status
