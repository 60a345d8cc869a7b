// The match's meshes made ahead of need: every model the match scene builds, one model at
// a time, hung under objects of a world of its own that is thrown away at the end. The
// meshes go into the process-wide mesh library under the keys the match's own build asks
// for, so that build then only finds them. A mesh depends on nothing but its key, so the
// match is the same whether they were made ahead or on demand. Of the planets (big, and
// one mission draws two or three of them) only those of the mission stored as chosen when
// the menu starts are made; the match makes another mission's in its build.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "game/game.h"
#include "game/scenes/art/art.h"
#include "game/scenes/game_data.h"
#include "game/scenes/match_scene.h"

namespace game {

namespace {

using model_maker = std::function<void(engine::scene_object&)>;

// The models, the slowest (the chosen mission's planets) first.
std::vector<model_maker> match_models(const mission_info& mission) {
    const std::vector<match_build::planet_look> planets = match_build::planet_looks(mission);
    std::vector<model_maker> out;
    out.reserve(planets.size() + art::boss_look_count + art::pirate_look_count + art::player_ship_count +
                art::drone_look_count + art::satellite_look_count + art::asteroid_variant_count + 8);
    for (const match_build::planet_look& look : planets)
        out.emplace_back([look](engine::scene_object&) { art::make_planet_meshes(look.style, look.rings); });
    for (int look = 0; look < art::boss_look_count; ++look)
        out.emplace_back(
            [look](engine::scene_object& o) { art::add_boss_model(o, look, "pirate_drone_boss"); });
    for (int look = 0; look < art::pirate_look_count; ++look)
        out.emplace_back(
            [look](engine::scene_object& o) { art::add_pirate_ship_model(o, look, "pirate_drone_0"); });
    for (int ship = 0; ship < art::player_ship_count; ++ship)
        out.emplace_back([ship](engine::scene_object& o) {
            art::add_player_ship_model(o, ship);
            art::add_engine_flames(o, ship);
        });
    for (int look = 0; look < art::drone_look_count; ++look)
        out.emplace_back([look](engine::scene_object& o) { art::add_drone_model(o, look); });
    for (int look = 0; look < art::satellite_look_count; ++look)
        out.emplace_back([look](engine::scene_object& o) { art::add_satellite_model(o, look); });
    for (int variant = 0; variant < art::asteroid_variant_count; ++variant)
        out.emplace_back([variant](engine::scene_object& o) { art::add_asteroid_model(o, variant, 1.0f); });
    out.emplace_back([](engine::scene_object& o) {
        art::add_waypoint_marker(o);
        art::add_waypoint_tracker(o);
        art::add_waypoint_arrow_model(o);
        art::add_jump_gate_model(o);
        art::add_health_powerup_model(o);
        art::add_lightning(o);
    });
    out.emplace_back([](engine::scene_object& o) {
        for (int weapon = 0; weapon < art::weapon_look_count; ++weapon) {
            art::add_weapon_powerup_model(o, weapon);
            art::add_player_shot_model(o, weapon);
        }
        for (int look = 0; look < 3; ++look) art::add_enemy_shot_model(o, look);
    });
    return out;
}

struct art_ahead {
    explicit art_ahead(const mission_info& mission) : models(match_models(mission)) {}
    std::vector<model_maker> models;
    std::size_t next = 0;
    engine::world scratch;
};

}  // namespace

bool make_match_art_ahead(engine::world& w) {
    static std::unique_ptr<art_ahead> work = std::make_unique<art_ahead>(
        shipped_data().missions.at(static_cast<std::size_t>(match_build::chosen_mission(w) - 1)));
    if (!work) return false;
    work->models[work->next](work->scratch.create_object("model"));
    if (++work->next < work->models.size()) return true;
    work.reset();
    return false;
}

}  // namespace game
