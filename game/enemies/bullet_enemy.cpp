/*
 * Picks a target once at creation, then on each physics step turns towards it until a distance or
 * time limit sets stop_looking_at, and moves along the nose. Nothing clears that flag, so a shot
 * that has stopped steering keeps its last heading.
 */
#include "game/enemies/bullet_enemy.h"

#include "engine/core/world.h"

namespace game {

namespace {
constexpr float homing_seconds = 2.0f;
constexpr float homing_stop_distance = 10.0f;
constexpr float aim_stop_distance = 100.0f;
constexpr float child_spin_degrees = 1.0f;  // per physics step
}  // namespace

bullet_enemy::bullet_enemy() {
    bind_call<bullet_enemy>("stop_chase", &bullet_enemy::stop_chase);
}

void bullet_enemy::on_create() {
    const char* target_name = "enemy_fire_at_this_point";
    // The draw succeeds once in hit_probability shots on average: with 4, one in four homes.
    if (world().random().range(0, hit_probability) == 0) {
        chase_ship = true;
        schedule("stop_chase", homing_seconds);
        target_name = "ship_child";
    }
    player_ship_current_pos = world().find(target_name);
    if (const engine::scene_object* target = player_ship_current_pos.get())
        transform().look_at(target->transform().position());
    if (self_destruct) world().destroy(object(), self_destruct_time);
}

void bullet_enemy::stop_chase() {
    stop_looking_at = true;
}

void bullet_enemy::on_physics_step() {
    engine::transform& t = transform();
    // A shot whose target is gone (or never was) just flies straight on.
    if (!stop_looking_at)
        if (const engine::scene_object* target = player_ship_current_pos.get()) {
            const engine::vec3 goal = target->transform().position();
            distance_between = engine::distance(t.position(), goal);
            t.look_at(goal);
            // The shot has already turned this step, so its final heading points at the target. At
            // a distance of 50 an aimed shot stops steering, while a homing one goes on until it
            // is under 10.
            if (distance_between < homing_stop_distance && chase_ship) stop_looking_at = true;
            if (distance_between < aim_stop_distance && !chase_ship) stop_looking_at = true;
        }
    // Moves after steering, so the new heading counts at once. The step is not scaled by time:
    // changing the physics rate changes the shot's real speed.
    t.translate(t.forward() * speed_of_bullet, engine::transform::space::world);
    if (rotate_child)
        if (engine::scene_object* child = child_object.get())
            child->transform().rotate(engine::vec3(0.0f, 0.0f, child_spin_degrees),
                                      engine::transform::space::self);
}

void bullet_enemy::on_contact_begin(engine::scene_object& other) {
    // Pirate ships do not stop their own side's shots (they count the contact as a hit).
    if (other.tag != "enemy_ship") world().destroy(object());
}

void bullet_enemy::on_trigger_enter(engine::scene_object& other) {
    if (other.tag != "enemy_ship" && other.name == "ship_child") world().destroy(object());
}

}  // namespace game
