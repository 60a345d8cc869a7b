#!/usr/bin/env bash
# Installs the Debian packages Starward needs when any is missing. As root it runs
# apt-get; otherwise it prints the exact command and fails.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libsdl2-dev libepoxy-dev libglm-dev libsqlite3-dev nlohmann-json3-dev libstb-dev
    fonts-dejavu-core libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev libbullet-dev
    libgl1-mesa-dri libegl-mesa0 clang libclang-rt-14-dev clang-tidy clang-format
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    echo "Starward needs these Debian packages: ${missing[*]}" >&2
    echo "Install them as root with:" >&2
    echo "  sudo sh -c '$cmd'" >&2
    exit 1
fi
echo "Installing: ${missing[*]}" >&2
sh -c "$cmd"
