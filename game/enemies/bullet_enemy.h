// A pirate's shot. At creation it decides by chance whether it homes on the player
// ship's body or flies at the scene's fixed aim point; it steers for a while, then flies
// straight until it touches something or its lifetime ends. It deals no damage itself:
// the player ship's trigger handler does that.
#pragma once
#include "engine/core/object.h"

namespace game {

class bullet_enemy final : public engine::component {
public:
    // Set on the shot template.
    float speed_of_bullet = 0.0f;  // units per physics step along the nose
    int hit_probability = 0;       // homes when a draw from [0, N) gives 0
    bool self_destruct = true;
    float self_destruct_time = 5.0f;
    bool chase_ship = false;  // a homing shot; also set at creation when the draw succeeds
    bool rotate_child = false;
    engine::object_ref child_object;  // visual child that spins

    bullet_enemy();

    void on_create() override;
    void on_physics_step() override;
    void on_contact_begin(engine::scene_object& other) override;
    void on_trigger_enter(engine::scene_object& other) override;

    void stop_chase();  // named delayed call: "stop_chase"

private:
    engine::object_ref player_ship_current_pos;  // the steering target
    bool stop_looking_at = false;
    float distance_between = 0.0f;
};

}  // namespace game
