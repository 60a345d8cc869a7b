#!/usr/bin/env bash
# assemble.sh WASM_BUILD_DIR SITE_DIR: the page's files, the build's output and the icons
# in one folder, with the service worker stamped with this build's version. The icons are
# drawn by the game (make_icon) and cut to a 256-colour palette by pngquant: the 512 px one
# falls from about 400 to under 100 KB, and the starfield still looks the same.
set -euo pipefail
from="$1"; to="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$to"
cp "$from"/starward.js "$from"/starward.wasm "$from"/starward.data "$to"/
cp "$root"/web/index.html "$root"/web/app.js "$root"/web/style.css "$root"/web/manifest.webmanifest "$to"/
for size in 192 512; do
    [ "$to/icon-$size.png" -nt "$root/build/release/make_icon" ] ||
        { SDL_VIDEODRIVER=offscreen "$root"/build/release/make_icon "$to/icon-$size.png" "$size" &&
          pngquant --speed 1 --force --output "$to/icon-$size.png" -- "$to/icon-$size.png"; }
done
version="$(cat "$to"/starward.wasm "$to"/starward.data "$to"/starward.js "$to"/app.js "$to"/index.html "$to"/style.css |
    sha256sum | cut -c1-16)"
sed "s/@BUILD_VERSION@/$version/" "$root"/web/sw.js > "$to"/sw.js
total=0
for f in "$to"/*; do total=$((total + $(gzip -9c "$f" | wc -c))); done
echo "build/web: $(ls "$to" | wc -l) files, $((total / 1024)) KiB gzipped in all (version $version)"
