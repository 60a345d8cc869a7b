// The match's meshes made ahead of need: every model the match scene builds, one model at
// a time, hung under objects of a world of its own that is thrown away at the end. The
// meshes go into the process-wide mesh library under the keys the match's own build asks
// for, so that build then only finds them. A mesh depends on nothing but its key, so the
// match is the same whether they were made ahead or on demand. The planets are not among
// them: the match makes the chosen mission's in build pieces of their own (a few ms each)
// and never makes the others', so made ahead they would only sit in memory.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "game/game.h"
#include "game/scenes/art/art.h"

namespace game {

namespace {

using model_maker = std::function<void(engine::scene_object&)>;

// The models.
std::vector<model_maker> match_models() {
    std::vector<model_maker> out;
    out.reserve(art::boss_look_count + art::pirate_look_count + art::player_ship_count +
                art::drone_look_count + art::satellite_look_count + art::asteroid_variant_count + 8);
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
    std::vector<model_maker> models = match_models();
    std::size_t next = 0;
    engine::world scratch;
};

}  // namespace

bool make_match_art_ahead() {
    static std::unique_ptr<art_ahead> work = std::make_unique<art_ahead>();
    if (!work) return false;
    work->models[work->next](work->scratch.create_object("model"));
    if (++work->next < work->models.size()) return true;
    work.reset();
    return false;
}

}  // namespace game
