// A shot of the player's weapons. Flies at the ship's speed plus its own, homes on the
// most recently locked pirate, and goes at its first real contact with a small
// explosion. Its contact also runs the rock-breaking rule: rocks, drones and satellites
// break when the shared repeat-hit counter passes its limit.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/physics/physics.h"

namespace game {

class bullet_self final : public engine::component {
public:
    bullet_self();

    // Set on the template.
    float initial_speed = 2500.0f;
    // Shared by every shot of a weapon: a shot copied in inside a physics step copies no template.
    engine::shared_template explosion;
    engine::ref<engine::rigid_body> rb;
    engine::ref<engine::collider> left_collider;  // off in the template, on after 0.05 s
    engine::shared_template normal_particle;
    engine::shared_template astroid_particle;

    // Runs the start step again, for a reused projectile.
    void start_again();

    // Read-only views, for tests.
    engine::scene_object* homing_target() const { return chase_transform.get(); }
    bool homing() const { return look_after_delay; }
    float current_speed() const { return final_speed; }

private:
    void on_start() override;
    void on_physics_step() override;
    void on_contact_begin(engine::scene_object& other) override;

    void active_look_after_delay_value();  // delayed call "active_look_after_delay_value"
    void activate_collider();              // delayed call "activate_collider"
    void count_rock_hit(engine::scene_object& rock);
    void break_rock(engine::scene_object& rock);

    float final_speed = 90.0f;
    engine::object_ref curtain_gameobject;
    engine::object_ref chase_transform;
    bool look_after_delay = false;
    std::string current_astroid_name;
};

}  // namespace game
