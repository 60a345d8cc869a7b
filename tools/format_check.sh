#!/usr/bin/env bash
# Lists the C++ files that differ from what clang-format makes of them (.clang-format).
#   ./tools/format_check.sh            reports only (exit 0)
#   ./tools/format_check.sh --strict   fails when any file differs
# ./test.sh runs it strict (STARWARD_FORMAT_STRICT=0 there: report only). The files are
# spread over the cores.
set -euo pipefail
cd "$(dirname "$0")/.."
strict=false
[ "${1:-}" = "--strict" ] && strict=true
command -v clang-format >/dev/null || { echo "format: clang-format is not installed" >&2; exit 2; }
differing="$(git ls-files -z -- '*.cpp' '*.h' '*.hpp' |
    xargs -0 -r -n 16 -P "$(nproc)" sh -c \
        'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "format: $f differs from .clang-format"; done' sh |
    sort)"
differ=0
[ -n "$differing" ] && { echo "$differing"; differ=$(echo "$differing" | wc -l); }
if [ "$differ" -eq 0 ]; then
    echo "format: every file matches .clang-format"
elif $strict; then
    echo "format: $differ files differ; run clang-format -i on them" >&2
    exit 1
else
    echo "format: $differ files differ (reported only)"
fi
