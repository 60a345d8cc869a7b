#!/usr/bin/env bash
# Screenshots of every scene as a player sees them, headless (offscreen GL):
# ./tools/screenshots.sh [out_dir]
# The save starts empty and is seeded by the main menu's first launch, as a player's is;
# the menus are shot after 2 s, the matches (missions 1, 4 and 18, chosen as the mission
# select would) mid-fight with the autopilot flying, before the mission can be won. Every
# shot is taken at 1280x720 and at 2400x1080 (a 20:9 phone).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
mkdir -p "$out"
save="$(mktemp -d)"
trap 'rm -rf "$save"' EXIT
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# Seconds into each match: mission 1's three pirates fall in about 14 s.
declare -A match_seconds=([1]=9 [4]=25 [18]=30)
for size in 1280x720 2400x1080; do
    for scene in main_menu level_select load_out setting; do
        ./run.sh --headless --window-size "$size" --save-dir "$save" --scene "$scene" --seconds 2 \
            --screenshot "$out/${scene}_$size.png" >/dev/null
        echo "$out/${scene}_$size.png"
    done
    for mission in 1 4 18; do
        ./run.sh --headless --window-size "$size" --save-dir "$save" --scene one_way --pref level_no="$mission" \
            --bot --seconds "${match_seconds[$mission]}" --screenshot "$out/one_way_mission_${mission}_$size.png" >/dev/null
        echo "$out/one_way_mission_${mission}_$size.png"
    done
done
