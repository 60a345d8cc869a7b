/*
 * Retires the object it sits on by distance: a delayed first check, then a chain in which each
 * check books its successor. The ship is looked up once, at start, and every check reads that same
 * reference.
 */
#include "game/environment/astroid_temp.h"

#include "engine/core/world.h"

namespace game {

namespace {
constexpr float temp_start_wait = 2.0f;
constexpr float temp_check_interval = 2.0f;
constexpr float temp_keep_distance = 150.0f;
}  // namespace

astroid_temp::astroid_temp() {
    bind_call<astroid_temp>("check_distance_to_inactive_self",
                            &astroid_temp::check_distance_to_inactive_self);
}

void astroid_temp::on_start() {
    // The routine begins before the ship lookup below, but its two-second wait puts the first
    // check after it.
    start_routine(LateStart(temp_start_wait));
    ship_transform = world().find("ship_child");
}

engine::routine astroid_temp::LateStart(float waitTime) {
    co_await engine::wait_seconds{waitTime};
    check_distance_to_inactive_self();
}

void astroid_temp::check_distance_to_inactive_self() {
    // Without the player's body there is nothing to measure; the check just comes back.
    if (const engine::scene_object* ship = ship_transform.get())
        if (engine::distance(transform().position(), ship->transform().position()) > temp_keep_distance)
            object().set_active(false);
    schedule("check_distance_to_inactive_self", temp_check_interval);
}

}  // namespace game
