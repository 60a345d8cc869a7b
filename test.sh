#!/usr/bin/env bash
# Sets up what is missing, builds and runs every test; exits non-zero on any failure.
# On CI (CI=true) the tests also run once more under AddressSanitizer + UBSan.
#   ./test.sh --soak   runs only the soak run (hours of game time; see tests/soak/).
set -euo pipefail
cd "$(dirname "$0")"
soak=false
[ "${1:-}" = "--soak" ] && soak=true
tools/deps.sh
jobs="$(nproc)"

# No display or sound card is needed: SDL renders offscreen on Mesa and plays to nothing.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

# CI builds treat every compiler warning as an error, and compile each target's sources in
# batches (cmake/unity.cmake): on a 2-core machine the headers' share of the build is large.
werror=OFF
unity=()
if [ "${CI:-}" = "true" ]; then
    werror=ON
    export STARWARD_UNITY=ON
    unity=(-DCMAKE_UNITY_BUILD=ON)
fi

# A C++ file that differs from .clang-format fails the run (STARWARD_FORMAT_STRICT=0: report only).
if [ "${STARWARD_FORMAT_STRICT:-1}" = "1" ]; then tools/format_check.sh --strict | tail -3; else tools/format_check.sh | tail -1; fi

cmake --preset release -DSTARWARD_WERROR="$werror" "${unity[@]}" >/dev/null
cmake --build --preset release -j "$jobs"
if $soak; then
    # Release for the memory and save figures, then a shorter run under the sanitizers
    # for leaks.
    ctest --preset release -L soak --output-on-failure
    cmake --preset asan >/dev/null
    cmake --build --preset asan -j "$jobs"
    STARWARD_SOAK_SECONDS="${STARWARD_SOAK_SECONDS_ASAN:-1800}" ASAN_OPTIONS=detect_leaks=1 \
        ctest --preset asan -L soak --output-on-failure
    exit 0
fi
# CI kills the save writer 1,000 times and cuts its power 3,000 times; a developer's run
# does fewer (tests/engine/store).
[ "${CI:-}" = "true" ] && export STARWARD_KILL_ROUNDS="${STARWARD_KILL_ROUNDS:-1000}"
[ "${CI:-}" = "true" ] && export STARWARD_POWER_CUTS="${STARWARD_POWER_CUTS:-3000}"

# On CI, clang-tidy and the browser build run from here on beside the stages below, at the
# lowest priority: they take the cores whenever a stage leaves one idle (a configure, a link,
# the last long test of a run, the replays) and yield them otherwise. Their output is kept in
# build/ci/ and shown when they are waited for.
tidy_pid=
web_pid=
if [ "${CI:-}" = "true" ]; then
    mkdir -p build/ci
    tools/web/deps.sh
    trap 'for p in $tidy_pid $web_pid; do kill -- -"$p" 2>/dev/null || true; done' EXIT
    set -m  # each in a process group of its own (same session: nice still ranks them lowest)
    if [ "${STARWARD_TIDY_STRICT:-1}" = "1" ]; then tidy=(tools/tidy.sh build/release); else tidy=(tools/tidy.sh --report build/release); fi
    nice -n 19 "${tidy[@]}" </dev/null >build/ci/tidy.log 2>&1 &
    tidy_pid=$!
    nice -n 19 ./web.sh --prebuild </dev/null >build/ci/web-prebuild.log 2>&1 &
    web_pid=$!
    set +m
fi
# Waits for a background stage ($1 = its pid, $2 = its log): shows the log, fails with it.
finish() {
    local status=0
    wait "$1" || status=$?
    if [ $status -ne 0 ]; then tail -100 "$2"; echo "$2: failed ($status)" >&2; exit $status; fi
    tail -3 "$2"
}

ctest --preset release -j "$jobs" -LE soak

if [ "${CI:-}" = "true" ]; then
    # The sanitizer build is -O1 with line tables only (CMakePresets.json): it compiles in
    # about 60 % of the time -O2 -g takes, and its reports still name file and line.
    cmake --preset asan -DSTARWARD_WERROR="$werror" "${unity[@]}" >/dev/null
    cmake --build --preset asan -j "$jobs"
    # The sanitizers make the store's kill and power-cut rounds several times slower: the
    # Release run above does the full count, this one a fifth, within the unit-test timeout.
    # Of the eighteen missions flown end to end, the sanitizers fly the first, a middle one
    # and the last (Release above flies all of them), so a 2-core machine stays well within
    # the hour. Of the missions the allocation test flies (a unit test, one minute each at
    # most) they fly the first and a middle one, and the two other weapons.
    STARWARD_KILL_ROUNDS=200 STARWARD_POWER_CUTS=600 \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --preset asan -j "$jobs" -LE soak \
        -E 'MissionWon.*/mission_([2-8]|1[0-7]) |MatchAllocations.*/mission_([2-8]|1[0-8])_weapon_0 '
    # The clang build is configured once, before the fuzzers are built: its libraries serve
    # both the fuzz targets and the game binary the replays compare.
    cmake --preset fuzz -DSTARWARD_WERROR="$werror" "${unity[@]}" >/dev/null
    tools/fuzz.sh 20
    # Same recording, same game: Release (g++), the sanitizer build (g++) and a clang build.
    cmake --build --preset fuzz --target starward -j "$jobs" >/dev/null
    tools/replay_check.sh build/release/starward build/asan/starward build/fuzz/starward
    # A clang-tidy finding (.clang-tidy) fails the run (STARWARD_TIDY_STRICT=0: report only).
    finish "$tidy_pid" build/ci/tidy.log
    tidy_pid=
    # The browser build: the unit tests under node, then the page in headless Chromium.
    finish "$web_pid" build/ci/web-prebuild.log
    web_pid=
    ./web.sh --test
fi
