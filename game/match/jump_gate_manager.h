// Jump gates: when this object passes a gate's trigger point it picks the gate's
// destination, and while steering is on it turns the player ship towards it until the
// ship is within 10 units.
#pragma once
#include "engine/core/object.h"

namespace game {

class jump_gate_manager final : public engine::component {
public:
    jump_gate_manager();

    // Turns the ship towards the destination; clears the steering within 10 units.
    // Also callable by the name "move_to_next_point".
    void move_to_next_point();

    engine::scene_object* destination() const { return move_to.get(); }
    bool steering() const { return start_moving; }

private:
    void on_start() override;
    void on_trigger_enter(engine::scene_object& other) override;
    void on_physics_step() override;

    engine::object_ref ship;
    engine::object_ref move_to;
    // Nothing in the game switches the steering on yet; the trigger only picks the goal.
    bool start_moving = false;
};

}  // namespace game
