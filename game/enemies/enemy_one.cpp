/*
 * Glides towards a stored position that a self-repeating delayed call refreshes, so between
 * samples the drone ignores the ship's movement.
 */
#include "game/enemies/enemy_one.h"

#include "engine/core/world.h"

namespace game {

namespace {
constexpr float first_resample = 2.0f;
constexpr float resample_interval = 8.0f;
}  // namespace

enemy_one::enemy_one() {
    bind_call<enemy_one>("get_new_pos", &enemy_one::get_new_pos);
}

void enemy_one::on_start() {
    player_ship = world().find("ship");
    // Without a player ship the drone holds its place until one can be sampled.
    old_pos = player_ship ? player_ship->transform().position() : transform().position();
    schedule("get_new_pos", first_resample);
}

void enemy_one::get_new_pos() {
    // If the ship is gone the last sample stays the goal, and the call still schedules itself
    // again.
    if (const engine::scene_object* ship = player_ship.get()) old_pos = ship->transform().position();
    schedule("get_new_pos", resample_interval);
}

void enemy_one::on_physics_step() {
    // At speed 3, a step of 0.02 s covers 0.06 units.
    const float step = static_cast<float>(speed) * world().delta_time();
    transform().set_position(engine::move_towards(transform().position(), old_pos, step));
}

}  // namespace game
