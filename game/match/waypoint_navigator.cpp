#include "game/match/waypoint_navigator.h"

#include "engine/core/world.h"

namespace game {

namespace {

constexpr float capture_delay = 3.0f;
constexpr float arrival_distance = 1000.0f;

}  // namespace

void waypoint_navigator::on_start() {
    start_routine(capture_target(capture_delay));
}

engine::routine waypoint_navigator::capture_target(float wait_time) {
    co_await engine::wait_seconds{wait_time};
    // The target is taken once; with no way point in the scene the arrow never shows.
    if (engine::scene_object* point = world().find("waypoint")) {
        waypoint = point->transform().position();
        start_fixed_update = true;
    }
}

void waypoint_navigator::on_physics_step() {
    if (!start_fixed_update) return;
    if (arrowObject) {
        arrowObject->transform().look_at(waypoint);
        arrowObject->set_active(true);
    }
    if (ship && engine::distance(ship->transform().position(), waypoint) < arrival_distance)
        world().destroy(object());
}

}  // namespace game
