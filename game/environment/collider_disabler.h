// Keeps chosen scene objects (colliders) active only while the player ship's body is
// near their reference points, so distant colliders take no part in physics.
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace game {

class collider_disabler final : public engine::component {
public:
    // Set by the scene; the three arrays run parallel.
    std::vector<engine::object_ref> collider_objects;
    std::vector<engine::object_ref> respective_references;
    std::vector<int> respective_distances;
    engine::object_ref ship_child;

    collider_disabler();

    void on_start() override;

    // One pass over the list; reschedules itself every 2 s.
    void calculate_colliders();  // named delayed call: "calculate_colliders"
};

}  // namespace game
