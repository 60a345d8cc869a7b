// The player ship: flies forward along its nose at the shared speed while the player
// pitches, yaws and rolls it (joystick, roll buttons, keys); turns itself round in the
// turn-around zones; toggles the boost; drops chase points for the pirates and runs the
// ship's ambience; takes hits and pickups, and reports the loss to the match controller.
// Flight, boost/ambience and damage live in ship_controller_flight.cpp, _boost.cpp and
// _damage.cpp.
#pragma once
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/physics/physics.h"
#include "engine/widgets/controls.h"

namespace game {

class firing;
class ObjectPooler;
class UIBarScript;

class ship_controller final : public engine::component {
public:
    ship_controller();

    // Shared with the rest of the match (kept across scenes).
    static float z;                           // roll input: 1, -1, 0.15, -0.15 or 0
    static float speed;                       // forward speed factor
    static engine::vec3 self_ship_transform;  // world position of fire_pos, every frame

    // Set by the scene.
    float actual_initial_speed = 150.0f;
    engine::ref<firing> firing_script;
    engine::object_template explosion;
    engine::object_ref self_explosion_gameover;
    std::vector<engine::ref<engine::joystick>> all_joystick;  // entry i for "button_type" i
    bool joystick_input = false;
    engine::ref<engine::rigid_body> rb;
    std::vector<engine::object_ref> turn_around_points;
    std::vector<float> turn_around_distance;
    engine::object_ref fire_pos;
    engine::object_ref electric_bolt_point;
    engine::object_template electric_bolt;
    std::vector<engine::object_ref> instantate_chase_points;
    std::vector<engine::object_ref> disable_shoot_buttons;
    engine::ref<engine::animator> camera_animator;
    float health = 1.0f;
    engine::ref<UIBarScript> HPS;
    engine::object_template power_up_glow_again;

    // Bound to the roll buttons.
    void left_rotate_down();
    void left_rotate_up();
    void right_rotate_down();
    void right_rotate_up();
    // Bound to the boost button: toggles the boost.
    void speed_up_from_ui();

    // Read-only views of the private state, for the HUD and tests.
    float steering_h() const { return h; }
    float steering_v() const { return v; }
    bool boost_on() const { return if_speed_increased; }
    bool boost_accepted() const { return enable_speed_up_from_ui; }
    float unboosted_speed() const { return increase_speed; }
    int bullet_sphere_hits_left() const { return get_hit_count; }
    float armour() const { return ship_endurance_power; }
    bool power_up_accepted() const { return enable_power_up; }
    engine::joystick* chosen_joystick() const { return joystick.get(); }

private:
    void on_start() override;
    void on_frame() override;
    void on_physics_step() override;
    void on_trigger_enter(engine::scene_object& other) override;

    // Flight.
    engine::routine LateStart(float wait);
    void Inputs();
    void check_auto_rotation();
    void start_auto_rotation();
    void stop_auto_rotate();  // delayed call "stop_auto_rotate"
    void Movements();
    void enable_speed_up_from_ui_method();  // delayed call "enable_speed_up_from_ui_method"

    // Boost and ambience; each of the three re-schedules itself under its own name.
    void chase_point_drop();
    void keep_shaking_frequently();
    void instantiate_electric_thunder();
    void if_speed_incrase_false_maker();

    // Damage.
    void enable_power_up_delay();  // delayed call "enable_power_up_delay"
    void game_over_call();         // delayed call "game_over_call"
    void take_health_pickup(engine::scene_object& pickup);
    void take_hit(engine::scene_object& other);

    float h = 0.0f;
    float v = 0.0f;
    float increase_speed = 0.0f;
    engine::ref<engine::joystick> joystick;
    bool left_rotate = false;
    bool right_rotate = false;
    int get_hit_count = 8;
    ObjectPooler* objectPooler = nullptr;
    engine::object_ref ship_child;
    float ship_endurance_power = 0.0f;
    bool if_speed_increased = false;
    bool enable_speed_up_from_ui = true;
    bool if_auto_roate_check = false;
    float last_value_of_h = 0.0f;
    bool enable_power_up = true;
    bool roll_from_axis = false;  // the gamepad's "Roll" axis is past its press value
};

}  // namespace game
