// The way-point arrow of the HUD: 3 s into the match it takes the position of the first
// way point and from then on points the arrow model at it, until the player ship comes
// within 1000 units, when the navigator removes itself.
#pragma once
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace game {

class waypoint_navigator final : public engine::component {
public:
    // Set by the scene.
    engine::object_ref arrowObject;  // the arrow model
    engine::object_ref ship;         // the player ship

    bool pointing() const { return start_fixed_update; }
    engine::vec3 target() const { return waypoint; }

private:
    void on_start() override;
    void on_physics_step() override;
    engine::routine capture_target(float wait_time);

    engine::vec3 waypoint{0.0f};
    bool start_fixed_update = false;
};

}  // namespace game
