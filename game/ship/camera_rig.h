// The match camera's rig. animate_camera_on_input leans the camera (its local position)
// while the player steers and eases it back when the stick rests; camera_script keeps an
// object at a fixed world offset from a target; FollowTargetCamera keeps an object on a
// target and turns it smoothly to the target's rotation. The shake is CameraShake.
#pragma once
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/widgets/controls.h"

namespace game {

class animate_camera_on_input final : public engine::component {
public:
    // Set by the scene.
    std::vector<engine::ref<engine::joystick>> both_joystick;  // entry i for "button_type" i
    float sensitivity = 0.02f;                                 // interpolation factor per physics step

    // Read-only views, for tests.
    engine::vec3 rest_position() const { return original_transform; }
    bool leaning() const { return start_fixed_update; }

private:
    void on_start() override;
    void on_physics_step() override;
    engine::routine LateStart(float wait);

    engine::ref<engine::joystick> j_real;
    engine::vec3 original_transform{0.0f};
    bool start_fixed_update = false;
    engine::vec3 chase_point{0.0f};
};

class camera_script final : public engine::component {
public:
    engine::object_ref car;
    engine::vec3 offset{0.0f};

private:
    void on_physics_step() override;
};

class FollowTargetCamera final : public engine::component {
public:
    engine::object_ref Target;
    float RotationFolowForce = 3.7f;  // rotation catch-up rate per second

private:
    void on_frame() override;
};

}  // namespace game
