#!/usr/bin/env bash
# Screenshots of every scene, headless (offscreen GL): ./tools/screenshots.sh [out_dir]
# Menus after 2 s; the match (missions 1, 4 and 18) after 30 s with the autopilot flying.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
mkdir -p "$out"
save="$(mktemp -d)"
trap 'rm -rf "$save"' EXIT
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
seeded=(--pref first_time=1 --pref unlocked_level=5 --pref user_price=12000 --pref-float ship_endurance_capacity=0.015
        --pref pirate_score=200 --pref mission_reward=1000)
for scene in main_menu level_select load_out setting; do
    ./run.sh --headless --save-dir "$save" --scene "$scene" --seconds 2 "${seeded[@]}" --screenshot "$out/$scene.png" >/dev/null
    echo "$out/$scene.png"
done
for mission in 1 4 18; do
    ./run.sh --headless --save-dir "$save" --scene one_way --pref level_no="$mission" "${seeded[@]}" --bot \
        --seconds 30 --screenshot "$out/one_way_mission_$mission.png" >/dev/null
    echo "$out/one_way_mission_$mission.png"
done
