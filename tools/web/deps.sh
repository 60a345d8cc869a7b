#!/usr/bin/env bash
# The Debian packages of the browser build and its tests, on top of tools/deps.sh's.
# As root it runs apt-get; otherwise it prints the exact command and fails.
set -euo pipefail
"$(dirname "$0")/../deps.sh"
packages=(emscripten fonttools chromium pngquant)
missing=()
# Node.js and npm may come from Debian or from elsewhere on the machine: any will do.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    echo "The browser build needs these Debian packages: ${missing[*]}" >&2
    echo "Install them as root with:" >&2
    echo "  sudo sh -c '$cmd'" >&2
    exit 1
fi
echo "Installing: ${missing[*]}" >&2
sh -c "$cmd"
