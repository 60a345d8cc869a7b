// On each temporary asteroid of boosted mode: switches it off once it is more than 150
// units from the player ship's body.
#pragma once
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace game {

class astroid_temp final : public engine::component {
public:
    astroid_temp();

    void on_start() override;

    // One range check; reschedules itself every 2 s.
    void check_distance_to_inactive_self();  // named delayed call: "check_distance_to_inactive_self"

private:
    engine::routine LateStart(float waitTime);

    engine::object_ref ship_transform;  // the object named "ship_child"
};

}  // namespace game
