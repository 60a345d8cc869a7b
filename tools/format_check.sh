#!/usr/bin/env bash
# Lists the C++ files that differ from what clang-format makes of them (.clang-format).
#   ./tools/format_check.sh            reports only (exit 0)
#   ./tools/format_check.sh --strict   fails when any file differs
# ./test.sh runs it strict (STARWARD_FORMAT_STRICT=0 there: report only).
set -euo pipefail
cd "$(dirname "$0")/.."
strict=false
[ "${1:-}" = "--strict" ] && strict=true
command -v clang-format >/dev/null || { echo "format: clang-format is not installed" >&2; exit 2; }
differ=0
while IFS= read -r -d '' f; do
    if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
        echo "format: $f differs from .clang-format"
        differ=$((differ + 1))
    fi
done < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp')
if [ "$differ" -eq 0 ]; then
    echo "format: every file matches .clang-format"
elif $strict; then
    echo "format: $differ files differ; run clang-format -i on them" >&2
    exit 1
else
    echo "format: $differ files differ (reported only)"
fi
