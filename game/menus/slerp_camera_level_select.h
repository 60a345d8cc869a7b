// The mission select's camera: glides along an arc about the world origin towards the
// station of the card under the snap (read from "weapon_index"), 2 % of the way each
// physics step.
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace game {

class slerp_camera_level_select final : public engine::component {
public:
    // Set by the scene: the camera station of each card, card order.
    std::vector<engine::object_ref> traversePoints;

private:
    void on_frame() override;
    void on_physics_step() override;

    int scroll_index = 0;
};

// Spherical interpolation of two position vectors: the direction turns along the arc
// about the origin, the length changes linearly. t is clamped to [0, 1].
engine::vec3 slerp_positions(const engine::vec3& from, const engine::vec3& to, float t);

}  // namespace game
