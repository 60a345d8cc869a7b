/*
 * Sets up the chosen mission in a scene that holds the content of all of them. on_start turns the
 * saved mission number into a list index, and the delayed Set_game places the ship's rig, shows
 * that mission's enemies and destroys the other missions' objects. Entry i of each of the three
 * lists belongs to the same mission.
 */
#include "game/match/selected_level_handler_in_game.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/saved_progress.h"

namespace game {

namespace {

// Showing the enemy group starts its herd_manager, which sets the win count that in_game_settings
// copies 3 s after its own start; this delay has to stay well below that.
constexpr float set_game_delay = 0.4f;
constexpr float self_destroy_delay = 11.0f;

engine::scene_object* entry(const std::vector<engine::object_ref>& list, std::size_t i) {
    return i < list.size() ? list[i].get() : nullptr;
}

}  // namespace

selected_level_handler_in_game::selected_level_handler_in_game() {
    bind_call<selected_level_handler_in_game>("Set_game", &selected_level_handler_in_game::Set_game);
}

void selected_level_handler_in_game::on_start() {
    saved_level_no = world().store().read_int(keys::level_no);
    // The lowest int has no predecessor; it is out of range either way.
    level_index = saved_level_no == std::numeric_limits<int>::min() ? -1 : saved_level_no - 1;
    schedule("Set_game", set_game_delay);
}

void selected_level_handler_in_game::Set_game() {
    // Only an index present in all three lists counts as a mission: sizes 20, 20 and 18 give 18,
    // so a saved 19 falls back to mission 1.
    const std::size_t missions =
        std::min({start_game_points.size(), all_enemies_disabled.size(), enemy_roam_around_points.size()});
    if (missions == 0) {
        world().log().write("selected_level_handler_in_game: the scene has no missions to set up");
        return;
    }
    // A stored mission number the scene does not have plays mission 1 instead.
    if (level_index < 0 || static_cast<std::size_t>(level_index) >= missions) {
        world().log().write("selected_level_handler_in_game: saved \"level_no\" " +
                            std::to_string(saved_level_no) + " is outside 1 … " + std::to_string(missions) +
                            "; playing mission 1");
        level_index = 0;
    }
    const auto i = static_cast<std::size_t>(level_index);

    if (ship_and_camera) {
        auto& rig = ship_and_camera->transform();
        // Position first: look_at takes its direction from where the rig stands.
        if (auto* start = entry(start_game_points, i)) rig.set_position(start->transform().position());
        if (auto* chase = entry(enemy_roam_around_points, i)) rig.look_at(chase->transform().position());
    }

    for (std::size_t k = 0; k < all_enemies_disabled.size(); ++k) {
        if (k == i) {
            if (auto* group = entry(all_enemies_disabled, k)) group->set_active(true);
            if (auto* chase = entry(enemy_roam_around_points, i)) chase->set_active(true);
        } else {
            if (auto* group = entry(all_enemies_disabled, k)) world().destroy(*group);
            if (auto* chase = entry(enemy_roam_around_points, k)) world().destroy(*chase);
        }
    }

    // Reached only after a setup; with no missions the early return leaves this object in place.
    world().destroy(object(), self_destroy_delay);
}

}  // namespace game
