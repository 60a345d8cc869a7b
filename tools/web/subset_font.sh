#!/usr/bin/env bash
# subset_font.sh OUT.ttf: DejaVu Sans cut down to the characters the game shows (Latin-1
# and the few signs its texts use), about 17 KB instead of 740 KB.
set -euo pipefail
out="$1"
src=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
mkdir -p "$(dirname "$out")"
[ "$out" -nt "$src" ] && [ "$out" -nt "$0" ] && exit 0
pyftsubset "$src" --output-file="$out" --no-hinting --desubroutinize --layout-features='kern' \
    --unicodes="U+0020-007E,U+00A0-00FF,U+2013,U+2014,U+2018,U+2019,U+201C,U+201D,U+2022,U+2026,U+03C0,U+2190-2193" \
    2> >(grep -v "FFTM NOT subset" >&2)
