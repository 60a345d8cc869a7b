// The mission backdrop's cruise: a group of scenery that travels a loop of way points,
// last to first and round again, always facing the player ship.
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace game {

class moving_space_graphics final : public engine::component {
public:
    // Set by the scene.
    engine::object_ref game_objects_to_move;
    std::vector<engine::object_ref> positions;  // way points of the loop
    engine::object_ref ship_to_look_at;

    void on_start() override;
    void on_physics_step() override;

private:
    int pos_index = 0;  // the way point the group heads for
};

}  // namespace game
