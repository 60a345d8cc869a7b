/*
 * Reads the steering once a frame and turns it into rotation and velocity once a physics step. The
 * frame side leaves yaw and pitch in h and v and the roll in the shared z; the physics side first
 * turns the ship in any turn-around zone it is in, then applies those values with the shared
 * speed. A routine started with the component waits three seconds before it loads the saved
 * values, picks the joystick and starts the ambience loops. Delayed calls find their methods
 * through names bound in the constructor.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/store/store.h"
#include "game/core/game_statics.h"
#include "game/core/player_options.h"
#include "game/core/saved_progress.h"
#include "game/hud/ui_bar_script.h"
#include "game/ship/firing.h"
#include "game/ship/ship_controller.h"

namespace game {

float ship_controller::z = 0.0f;
float ship_controller::speed = 70.0f;
engine::vec3 ship_controller::self_ship_transform{0.0f};

namespace {

// The lambda runs during static initialisation, and the bool exists just to make that happen. Each
// shared value is registered with a reader that gives it as JSON and a reset to the same value as
// its definition above, so a changed default has to be changed in both places.
[[maybe_unused]] const bool registered = [] {
    register_static(
        "z", [] { return nlohmann::json(ship_controller::z); }, [] { ship_controller::z = 0.0f; });
    register_static(
        "speed", [] { return nlohmann::json(ship_controller::speed); },
        [] { ship_controller::speed = 70.0f; });
    register_static(
        "self_ship_transform",
        [] {
            const engine::vec3& p = ship_controller::self_ship_transform;
            return nlohmann::json::array({p.x, p.y, p.z});
        },
        [] { ship_controller::self_ship_transform = engine::vec3(0.0f); });
    return true;
}();

constexpr float start_up_delay = 3.0f;
constexpr float axis_scale = 0.7f;
constexpr float soft_band = 0.3f;
constexpr float roll_degrees_per_step = 2.6f;
constexpr float turn_around_degrees_per_step = 5.0f;
constexpr float boost_refusal_seconds = 2.0f;
constexpr float auto_roll = 0.15f;
// A gamepad's "Roll" axis (right stick or triggers) rolls like the roll buttons past the
// first value and lets go, like a button's release, below the second.
constexpr float roll_axis_press = 0.5f;
constexpr float roll_axis_release = 0.3f;

// Small deflections count half, so the ship can be trimmed finely.
float soften(float value) {
    // The band excludes its ends, so the response jumps there: 0.29 becomes 0.145, while 0.3 stays
    // 0.3.
    if ((value > 0.0f && value < soft_band) || (value < 0.0f && value > -soft_band)) return value * 0.5f;
    return value;
}

}  // namespace

ship_controller::ship_controller() {
    // These strings must match the ones passed to schedule() here and in the boost and damage
    // code.
    bind_call<ship_controller>("stop_auto_rotate", &ship_controller::stop_auto_rotate);
    bind_call<ship_controller>("enable_speed_up_from_ui_method",
                               &ship_controller::enable_speed_up_from_ui_method);
    bind_call<ship_controller>("chase_point_drop", &ship_controller::chase_point_drop);
    bind_call<ship_controller>("keep_shaking_frequently", &ship_controller::keep_shaking_frequently);
    bind_call<ship_controller>("instantiate_electric_thunder",
                               &ship_controller::instantiate_electric_thunder);
    bind_call<ship_controller>("enable_power_up_delay", &ship_controller::enable_power_up_delay);
    bind_call<ship_controller>("game_over_call", &ship_controller::game_over_call);
    // Bound to on-screen controls and input scripts.
    bind_call<ship_controller>("left_rotate_down", &ship_controller::left_rotate_down);
    bind_call<ship_controller>("left_rotate_up", &ship_controller::left_rotate_up);
    bind_call<ship_controller>("right_rotate_down", &ship_controller::right_rotate_down);
    bind_call<ship_controller>("right_rotate_up", &ship_controller::right_rotate_up);
    bind_call<ship_controller>("speed_up_from_ui", &ship_controller::speed_up_from_ui);
}

void ship_controller::left_rotate_down() {
    left_rotate = true;
}

void ship_controller::left_rotate_up() {
    left_rotate = false;
    // Clears the roll even if another control still asks for one; in that case the next Inputs()
    // sets it again, since the other flag or key is still down.
    z = 0.0f;
}

void ship_controller::right_rotate_down() {
    right_rotate = true;
}

void ship_controller::right_rotate_up() {
    right_rotate = false;
    z = 0.0f;
}

void ship_controller::enable_speed_up_from_ui_method() {
    enable_speed_up_from_ui = true;
}

// Until the start-up step the ship flies with the speed the previous match left.
void ship_controller::on_start() {
    start_routine(LateStart(start_up_delay));
}

engine::routine ship_controller::LateStart(float wait) {
    co_await engine::wait_seconds{wait};
    auto& store = world().store();
    ship_endurance_power = store.read_float(keys::ship_endurance_capacity);
    ship_child = world().find("ship_child");
    if (HPS) HPS->UpdateValue(1.0f);
    speed = actual_initial_speed;
    // Switching the boost off goes back to this value, so it has to be taken before any boost
    // factor is applied.
    increase_speed = speed;
    const int layout = store.read_int(keys::button_type);
    // An index outside the list falls back to the first layout. With an empty list joystick stays
    // null, which Inputs() reads as a stick at rest.
    if (layout >= 0 && static_cast<std::size_t>(layout) < all_joystick.size()) {
        joystick = all_joystick[static_cast<std::size_t>(layout)];
    } else if (!all_joystick.empty()) {
        world().log().write("ship_controller: saved \"button_type\" " + std::to_string(layout) +
                            " has no joystick; using layout 0");
        joystick = all_joystick.front();
    }
    // The first round of each loop happens right here, not after a delay.
    chase_point_drop();
    keep_shaking_frequently();
    instantiate_electric_thunder();
}

void ship_controller::on_frame() {
    if (fire_pos) self_ship_transform = fire_pos->transform().position();
    Inputs();
}

void ship_controller::Inputs() {
    auto& input = world().input();
    // The options are read again when they change, so a change counts from this frame.
    const player_options& options = current_options(world());
    for (const auto& stick : all_joystick)
        if (stick) stick->dead_zone = options.stick_dead_zone;
    h = input.axis("Horizontal");
    v = input.axis("Vertical");
    if (joystick_input) {
        // No joystick is chosen before the start-up step: the stick reads as at rest.
        const engine::joystick* stick = joystick.get();
        // The stick replaces the axis values instead of adding to them, so keyboard steering has
        // no effect while joystick_input is set.
        h = stick ? stick->horizontal() : 0.0f;
        v = stick ? stick->vertical() : 0.0f;
    }
    h *= options.stick_sensitivity;
    v *= options.invert_pitch ? -options.stick_sensitivity : options.stick_sensitivity;
    // Full deflection gives about 1.43; deliberately not clamped.
    h = soften(h / axis_scale);
    // At sensitivity 1, an input of 0.2 becomes 0.286, falls inside the soft band and ends as
    // 0.143; an input of 0.5 becomes 0.714 and is kept.
    v = soften(v / axis_scale);
    const float roll_axis = input.axis("Roll");
    const bool was_rolling = roll_from_axis;
    // Two thresholds keep the roll from flickering: an axis at 0.4 holds a roll that is running
    // but does not start one.
    roll_from_axis = std::abs(roll_axis) > (was_rolling ? roll_axis_release : roll_axis_press);
    // Left is tested first, so it wins when both directions are held.
    if (input.key("e") || left_rotate || (roll_from_axis && roll_axis < 0.0f))
        z = 1.0f;
    else if (input.key("r") || right_rotate || (roll_from_axis && roll_axis > 0.0f))
        z = -1.0f;
    else if (was_rolling && !roll_from_axis)
        z = 0.0f;
    // Releasing a key leaves the roll running on purpose; only the buttons' release stops it.
    check_auto_rotation();
}

// Notices the moment the yaw input returns to zero. The flag is armed while h is non-zero and
// cleared on the first frame at zero, so each release gets one draw, and range(1, 3) gives 1 or 2,
// an even chance of an automatic roll.
void ship_controller::check_auto_rotation() {
    if (h != 0.0f) {
        last_value_of_h = h;
        if_auto_roate_check = true;
    } else if (if_auto_roate_check) {
        if (world().random().range(1, 3) == 1) start_auto_rotation();
        if_auto_roate_check = false;
    }
}

// Keeps the ship rolling gently to the side it was last steered, at 0.15 * 2.6 = 0.39 degrees per
// physics step, for 1 to 6 whole seconds.
void ship_controller::start_auto_rotation() {
    if (last_value_of_h < 0.0f) z = -auto_roll;
    if (last_value_of_h > 0.0f) z = auto_roll;
    schedule("stop_auto_rotate", static_cast<float>(world().random().range(1, 7)));
}

void ship_controller::stop_auto_rotate() {
    z = 0.0f;
}

void ship_controller::on_physics_step() {
    const engine::vec3 here = transform().position();
    for (std::size_t i = 0; i < turn_around_points.size(); ++i) {
        const engine::scene_object* centre = turn_around_points[i].get();
        // Points and distances are paired by index; a point that is gone or has no distance is
        // skipped.
        if (!centre || i >= turn_around_distance.size()) continue;
        if (engine::distance(centre->transform().position(), here) < turn_around_distance[i]) {
            // Zones add up: inside two overlapping ones the ship yaws 10 degrees in a step. One
            // zone alone needs 36 steps for a half turn.
            transform().rotate(engine::vec3(0.0f, turn_around_degrees_per_step, 0.0f));
            enable_speed_up_from_ui = false;
            // Each step inside schedules its own call; the last one re-opens the boost.
            schedule("enable_speed_up_from_ui_method", boost_refusal_seconds);
        }
    }
    Movements();
}

void ship_controller::Movements() {
    // Degrees per physics step, not scaled by time.
    transform().rotate(engine::vec3(-v, h, roll_degrees_per_step * z));
    // The velocity is replaced at each step, so whatever a collision added does not last. With a
    // step of 0.02 s, a speed of 150 gives 3 units per second, and the boosted 3000 gives 60.
    if (rb) rb->velocity = transform().forward() * world().delta_time() * speed;
}

}  // namespace game
