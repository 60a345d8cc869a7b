// The flying half of the pirate ship: start sequence, choice of chase points, cruise,
// boost and turns, and the boss's cycle of closing in and breaking off. Every amount is
// per physics step, so the flight is tied to the fixed physics rate.
#include "engine/core/world.h"
#include "game/enemies/enemy_ship_paths.h"

namespace game {

namespace {
constexpr float attitude_blend = 0.08f;
constexpr float cruise_divisor = 3.0f;  // a cruise step covers speed / 3
constexpr float arrival_distance = 5.0f;
constexpr float boss_break_off_distance = 80.0f;
constexpr int boss_break_off_min_seconds = 4;
constexpr int boss_break_off_max_seconds = 10;  // excluded: 4 to 9 s
constexpr float min_speed_spread = 0.01f;
constexpr float max_speed_spread = 0.2f;
}  // namespace

enemy_ship_paths::enemy_ship_paths() {
    bind_call<enemy_ship_paths>("start_look_at_ship_again_boss_ship",
                                &enemy_ship_paths::start_look_at_ship_again_boss_ship);
    bind_call<enemy_ship_paths>("fire_bullet", &enemy_ship_paths::fire_bullet);
}

std::vector<engine::scene_object*>& enemy_ship_paths::found_chase_points() {
    // One search buffer for every ship (they fly on the main thread, one at a time), made
    // as the first ship is created, so that a search inside a physics step allocates nothing.
    static std::vector<engine::scene_object*> found = [] {
        std::vector<engine::scene_object*> v;
        v.reserve(256);
        return v;
    }();
    return found;
}

void enemy_ship_paths::on_create() {
    (void)found_chase_points();
}

void enemy_ship_paths::on_start() {
    // Copies of one template fly at slightly different speeds.
    speed += world().random().range(min_speed_spread, max_speed_spread);
    start_routine(LateStart(0.0f));
}

engine::routine enemy_ship_paths::LateStart(float waitTime) {
    // Even a wait of 0 puts the rest on a later frame than the start.
    co_await engine::wait_seconds{waitTime};
    initialise_combat();
    the_ship_child = world().find("cross_hair");
    fire_at = the_ship_child;
    start_move_ship_method = true;
    fire_bullet();
}

void enemy_ship_paths::on_physics_step() {
    if (start_move_ship_method) move_ship();
}

void enemy_ship_paths::dont_switch_location_till_now() {
    change_pos = true;
}

void enemy_ship_paths::start_look_at_ship_again_boss_ship() {
    boss_ship_look_ship = true;
}

void enemy_ship_paths::move_ship() {
    engine::random_generator& rng = world().random();
    // A chase point that has gone since it was chosen (the level setup removes the other
    // missions' groups) is replaced like a reached one.
    if (!correct_chase_point) change_pos = true;
    // So is a boss chase point that has gone, since only a switch draws a new target.
    if (always_run_to_ship && !the_ship_child && !boss_chase_points.empty()) change_pos = true;

    if (change_pos) {
        world().find_all_with_tag(chase_point_tags, found_chase_points());
        const std::vector<engine::scene_object*>& found = found_chase_points();
        if (found.empty()) return;  // none yet: stay and search again next step
        correct_chase_point = found[std::size_t(rng.range(0, static_cast<int>(found.size())))];
        // Without boss_chase_points the ship keeps the target it has.
        if (always_run_to_ship && !boss_chase_points.empty())
            the_ship_child = boss_chase_points[rng.range(0, static_cast<int>(boss_chase_points.size()))];
        change_pos = false;
    }

    engine::transform& t = transform();
    const engine::transform& point = correct_chase_point->transform();

    // The chase point's own orientation is copied gradually; this is not a turn towards it.
    if (chang_look_at && !rotational_movement)
        t.set_rotation(engine::nlerp(t.rotation(), point.rotation(), attitude_blend));

    // Without a target object there is nothing to measure the boost against or to steer
    // at: the ship skips the move until it has one.
    if (const engine::scene_object* target = the_ship_child.get()) {
        const engine::vec3 target_position = target->transform().position();
        // Deliberately the distance between the chase point and the target, not the ship's own.
        if (engine::distance(point.position(), target_position) > distance_away_to_boost) {
            const engine::quat wanted = engine::look_rotation(point.position() - t.position());
            t.set_rotation(engine::rotate_towards(t.rotation(), wanted, rotational_force));
            t.set_position(engine::move_towards(t.position(), point.position(), boosted_speed_multiplier));
        } else {
            temp_chase_pos = always_run_to_ship ? target_position : point.position();
            const float cruise_step = speed / cruise_divisor;
            if (rotational_movement) {
                t.translate(t.forward() * cruise_step, engine::transform::space::world);
                const engine::vec3 direction = temp_chase_pos - t.position();
                if (!boss_type || boss_ship_look_ship)
                    t.set_rotation(engine::rotate_towards(t.rotation(), engine::look_rotation(direction),
                                                          rotational_force));
                if (boss_type && boss_ship_look_ship) {
                    if (engine::distance(t.position(), target->transform().position()) <
                        boss_break_off_distance) {
                        boss_ship_look_ship = false;
                        schedule("start_look_at_ship_again_boss_ship",
                                 float(rng.range(boss_break_off_min_seconds, boss_break_off_max_seconds)));
                        should_fire = false;
                    } else {
                        should_fire = true;
                    }
                }
            } else {
                t.set_position(engine::move_towards(t.position(), temp_chase_pos, cruise_step));
            }
        }
    }

    if (engine::distance(t.position(), point.position()) < arrival_distance) change_pos = true;
}

}  // namespace game
