// The player's gun. Loads the weapon equipped in the hangar, fires its shot from the
// ship's muzzles while fire (button or space) is held, at the weapon's interval, holds
// fire while the ship boosts, and swaps the shot at weapon pickups.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/template.h"

namespace game {

class ObjectPooler;

class firing final : public engine::component {
public:
    firing();

    // Set by the scene, by weapon index.
    std::vector<engine::object_template> bullet;
    engine::object_ref firing_pos;
    std::vector<engine::object_ref> firing_pos_multiples;      // the heavy weapon's battery
    engine::object_ref multiple_firepos_holder;                // destroyed unless the heavy weapon is on
    std::vector<engine::object_ref> left_right_alternate_pos;  // weapons 0, 1 and 2
    std::vector<float> fire_rates_array;
    std::vector<float> fire_damage_array;

    // Bound to the fire button.
    void fire_from_ui_down();
    void fire_from_ui_up();

    // The digits of a pickup tag as a number ("bullet_type_12" gives 12; none gives 0).
    static int get_int_from_string(std::string_view s);

    // Read-only views, for the HUD and tests.
    const engine::object_template& fired_template() const;
    // How long a shot flies before it goes, when it hits nothing.
    float shot_lifetime() const { return bullet_destroy_time; }
    float interval() const { return fire_rate; }
    float weapon_damage() const { return giving_bullet_damage_val; }
    bool heavy() const { return heavy_fire; }
    bool alternating() const { return left_right_fire; }
    bool ready_to_fire() const { return delay_fire; }
    const std::string& shot_sound() const { return sound_bullet; }
    int next_muzzle() const { return firepos_index; }

private:
    void on_start() override;
    void on_physics_step() override;
    void on_trigger_enter(engine::scene_object& other) override;

    void Inputs();
    void fire_one_shot();
    void delay_fire_activate();          // delayed call "delay_fire_activate"
    void stop_heavy_fire_sound_delay();  // delayed call "stop_heavy_fire_sound_delay"
    void check_for_the_new_bullet_type(engine::scene_object& other);
    // Position of the next muzzle of a battery; moves the index on.
    bool take_next_muzzle(const std::vector<engine::object_ref>& muzzles);

    // The template fired, by its index in `bullet` (-1: none). An index and not a copy: a
    // weapon pickup inside a physics step then swaps the shot without copying a template.
    int current_bullet = -1;
    float bullet_destroy_time = 5.0f;
    bool start_firing = false;
    bool is_boosting = false;
    engine::vec3 temp_firepos{0.0f};
    ObjectPooler* objectPooler = nullptr;
    engine::object_ref spawn_bullet;
    float giving_bullet_damage_val = 0.0f;
    bool delay_fire = true;
    float fire_rate = 0.0f;
    bool heavy_fire = false;
    bool left_right_fire = false;
    std::string sound_bullet;
    int firepos_index = 0;
};

}  // namespace game
