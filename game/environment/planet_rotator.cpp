#include "game/environment/planet_rotator.h"

namespace game {

void planet_rotator::on_physics_step() {
    const engine::scene_object* player = ship.get();
    if (!player) return;
    const engine::vec3 ship_position = player->transform().position();
    for (std::size_t i = 0; i < planets.size(); ++i) {
        engine::scene_object* planet = planets[i].get();
        if (!planet) continue;
        planet->transform().look_at(ship_position);
        const bool stays = i < if_stay_at_same_place.size() && if_stay_at_same_place[i];
        // A planet without an offset entry has nowhere to follow to, so it stays too.
        if (!stays && i < offset.size()) planet->transform().set_position(ship_position + offset[i]);
    }
}

}  // namespace game
