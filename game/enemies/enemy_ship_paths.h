// A pirate ship. It roams from chase point to chase point (boosting towards far ones,
// sliding or flying-and-turning by its template), and a boss alternates between closing
// in on the player and breaking off. It fires at the player's crosshair inside its cone,
// counts every contact as a hit on an optional health bar, smokes when badly hurt, and
// at death drops a power-up, counts down the win counter, leaves the lock list, dips the
// sky's exposure, shakes the camera and explodes.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/widgets/widgets.h"

namespace game {

class enemy_ship_paths final : public engine::component {
public:
    // Set by the ship's template unless marked otherwise.
    float speed = 0.0f;                     // cruise speed: a cruise step covers speed / 3 units
    float boosted_speed_multiplier = 2.0f;  // units per physics step while boosting (a length, not a factor)
    bool boss_type = false;
    std::vector<engine::object_ref> boss_chase_points;  // targets of ships with always_run_to_ship
    bool should_fire = false;                           // firing permission; bosses switch it
    engine::object_template type_of_bullet;
    engine::object_template explosion;
    float fire_rate = 1.3f;                                // seconds between two firing attempts
    std::vector<engine::object_ref> multiple_fire_points;  // muzzles used in turn
    bool chang_look_at = true;                             // blend towards the chase point's own orientation
    bool rotational_movement = false;  // true: fly forward and turn; false: slide to the point
    float rotational_force = 1.0f;     // largest turn per physics step, degrees
    bool enable_health_system = false;
    engine::ref<engine::rect_transform> scale_health_bar;  // shrunk by each hit
    float health_count = 10.0f;                            // remaining health, in hits
    bool enable_power_ups = false;
    std::vector<engine::object_template> all_power_ups;
    engine::object_ref self_smoke;           // inactive until badly damaged; may be absent
    engine::object_template extra_particle;  // spawned at every hit; may be absent
    engine::object_template point_flare;
    int bullet_sound_index = 0;
    bool always_run_to_ship = false;  // steer at the target object instead of the chase point
    std::string chase_point_tags = "roam_around_point";
    int angle_to_fire = 60;  // fires only while the aim point is less than this many degrees off the nose

    enemy_ship_paths();

    void on_create() override;
    void on_start() override;
    void on_physics_step() override;
    // Every contact costs one health, whatever the other collider is.
    void on_contact_begin(engine::scene_object& other) override;

    // One steering step.
    void move_ship();
    // The next physics step picks a new chase point.
    void dont_switch_location_till_now();
    void start_look_at_ship_again_boss_ship();  // named delayed call: "start_look_at_ship_again_boss_ship"
    // One firing attempt; always comes back after fire_rate seconds.
    void fire_bullet();  // named delayed call: "fire_bullet"
    // Shrinks the health bar by one hit's share.
    void calculate_health();
    // Drops one of the power-ups at the ship.
    void instantiate_power_up();

private:
    static std::vector<engine::scene_object*>& found_chase_points();
    engine::routine LateStart(float waitTime);
    void initialise_combat();
    void die();
    void play(std::string_view sound_name);

    float distance_away_to_boost = 1500.0f;
    bool boss_ship_look_ship = true;
    engine::object_ref fire_at;         // the "cross_hair" object
    float total_scales = 0.0f;          // width one hit takes off the health bar
    engine::object_ref the_ship_child;  // the current target object
    float store_actual_health_count = 0.0f;
    float take_damage = 0.0f;
    std::string enemy_bullet_sound = "enemy_bullet";
    bool start_move_ship_method = false;
    bool change_pos = true;
    engine::vec3 temp_chase_pos{0.0f};
    engine::object_ref correct_chase_point;
    int bullet_fire_pos_iterator = 0;
    bool stop_hit_again = false;
};

}  // namespace game
