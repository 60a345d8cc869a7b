// A scenery body that spins on its own axes, orbits a centre about a world axis, and
// may turn to face something, every physics step.
#pragma once
#include "engine/core/object.h"

namespace game {

class rotate_around_script final : public engine::component {
public:
    // Set by the scene.
    engine::object_ref around;  // centre of the orbit; may be absent
    engine::vec3 axis_of_rot{0.0f};
    bool rotate_around = true;
    float rot_speed = 0.0f;  // degrees per second
    bool self_rotate = true;
    engine::vec3 self_rotate_speed{0.0f};  // Euler degrees per physics step, own axes
    bool if_look_at = false;
    engine::object_ref lookAtTransform;

    void on_physics_step() override;
};

}  // namespace game
