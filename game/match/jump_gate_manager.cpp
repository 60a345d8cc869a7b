#include "game/match/jump_gate_manager.h"

#include "engine/core/world.h"

namespace game {

namespace {

constexpr float arrival_distance = 10.0f;

}  // namespace

jump_gate_manager::jump_gate_manager() {
    bind_call<jump_gate_manager>("move_to_next_point", &jump_gate_manager::move_to_next_point);
}

void jump_gate_manager::on_start() {
    ship = world().find("ship_child");
}

void jump_gate_manager::on_trigger_enter(engine::scene_object& other) {
    // Both trigger points of the gate lead to the same destination.
    if (other.name == "trigger_point_1" || other.name == "trigger_point_2")
        move_to = world().find("reach_point_1");
}

void jump_gate_manager::on_physics_step() {
    if (start_moving) move_to_next_point();
}

void jump_gate_manager::move_to_next_point() {
    // No destination picked yet (or it is gone): nothing to turn towards.
    if (!ship || !move_to) return;
    const engine::vec3 goal = move_to->transform().position();
    ship->transform().look_at(goal);
    if (engine::distance(ship->transform().position(), goal) < arrival_distance) start_moving = false;
}

}  // namespace game
