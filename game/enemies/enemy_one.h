// A roaming drone: it glides at a constant speed towards where the player ship was when
// it last looked (at start, 2 s later and then every 8 s). It neither turns nor fires.
#pragma once
#include "engine/core/object.h"

namespace game {

class enemy_one final : public engine::component {
public:
    // Set by the scene.
    int speed = 3;  // units per second

    enemy_one();

    void on_start() override;
    void on_physics_step() override;

    // Takes a new sample of the player ship's position.
    void get_new_pos();  // named delayed call: "get_new_pos"

private:
    engine::object_ref player_ship;  // the object named "ship"
    engine::vec3 old_pos{0.0f};      // the latest sample: where the drone glides to
};

}  // namespace game
