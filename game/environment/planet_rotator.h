// Planets of the backdrop: each one faces the player ship, and unless it is marked to
// stay where it is, it keeps a fixed offset from the ship so that it never comes nearer.
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace game {

class planet_rotator final : public engine::component {
public:
    // Set by the scene; offset and if_stay_at_same_place run parallel to planets.
    std::vector<engine::object_ref> planets;
    engine::object_ref ship;
    std::vector<engine::vec3> offset;
    std::vector<bool> if_stay_at_same_place;

    void on_physics_step() override;
};

}  // namespace game
