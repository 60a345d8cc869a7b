#include "game/environment/moving_space_graphics.h"

namespace game {

namespace {
constexpr float step_length = 3.0f;          // units per physics step
constexpr float turn_off_distance = 100.0f;  // heads for the next way point this far before one
}  // namespace

void moving_space_graphics::on_start() {
    pos_index = static_cast<int>(positions.size()) - 1;
    if (pos_index < 0 || !game_objects_to_move) return;  // no loop to travel
    if (const engine::scene_object* last = positions[pos_index].get())
        game_objects_to_move->transform().set_position(last->transform().position());
}

void moving_space_graphics::on_physics_step() {
    engine::scene_object* group = game_objects_to_move.get();
    if (!group || positions.empty()) return;
    if (pos_index < 0 || pos_index >= static_cast<int>(positions.size()))
        pos_index = static_cast<int>(positions.size()) - 1;
    engine::transform& t = group->transform();
    if (const engine::scene_object* ship = ship_to_look_at.get()) t.look_at(ship->transform().position());

    const engine::scene_object* target = positions[pos_index].get();
    if (!target) return;  // a way point that is gone holds the group where it is
    const engine::vec3 goal = target->transform().position();
    t.set_position(engine::move_towards(t.position(), goal, step_length));
    if (engine::distance(t.position(), goal) < turn_off_distance) {
        --pos_index;
        if (pos_index < 0) pos_index = static_cast<int>(positions.size()) - 1;
    }
}

}  // namespace game
