// Spins several scenery objects at once, each by its own Euler angles per physics step.
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace game {

class multiple_self_rotator final : public engine::component {
public:
    // Set by the scene; self_rotate_speed runs parallel to self_transform.
    std::vector<engine::object_ref> self_transform;
    std::vector<engine::vec3> self_rotate_speed;  // Euler degrees per physics step, own axes

    void on_physics_step() override;
};

}  // namespace game
