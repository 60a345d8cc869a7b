/*
 * Switches listed objects on and off by the ship's distance to a paired reference point, not to
 * the object itself. Each pass books the next, whether or not the ship was there to measure from.
 */
#include "game/environment/collider_disabler.h"

#include "engine/core/world.h"

namespace game {

namespace {
constexpr float first_pass_delay = 1.0f;
constexpr float pass_interval = 2.0f;
}  // namespace

collider_disabler::collider_disabler() {
    bind_call<collider_disabler>("calculate_colliders", &collider_disabler::calculate_colliders);
}

void collider_disabler::on_start() {
    schedule("calculate_colliders", first_pass_delay);
}

void collider_disabler::calculate_colliders() {
    if (const engine::scene_object* ship = ship_child.get()) {
        const engine::vec3 ship_position = ship->transform().position();
        for (std::size_t i = 0; i < collider_objects.size(); ++i) {
            engine::scene_object* target = collider_objects[i].get();
            // An entry lacking a partner in either other list, or whose object is gone, is skipped
            // and keeps its last active state.
            if (!target || i >= respective_references.size() || i >= respective_distances.size()) continue;
            const engine::scene_object* reference = respective_references[i].get();
            if (!reference) continue;
            const float d = engine::distance(ship_position, reference->transform().position());
            // The limit itself counts as outside: with 50, a ship at 49.9 switches the object on,
            // at 50 off.
            target->set_active(d < static_cast<float>(respective_distances[i]));
        }
    }
    schedule("calculate_colliders", pass_interval);
}

}  // namespace game
