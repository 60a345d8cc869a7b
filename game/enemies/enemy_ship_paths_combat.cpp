// The fighting half of the pirate ship: its repeating fire at the crosshair, the hits it
// counts on its health bar, its smoke, and its death with effects, sounds, camera shake,
// the win counter, the lock list, the sky's exposure dip and the power-up drop.
#include <algorithm>

#include "engine/core/world.h"
#include "game/core/audio_manager.h"
#include "game/core/camera_shake.h"
#include "game/core/static_astroid_name.h"
#include "game/enemies/enemy_ship_paths.h"

namespace game {

namespace {
constexpr float fire_range = 2000.0f;
constexpr float hit_particle_life = 3.0f;
constexpr float explosion_life = 10.0f;
constexpr float flare_life = 4.0f;
constexpr float power_up_life = 20.0f;
constexpr float removal_delay = 0.1f;
constexpr float smoke_health_share = 3.0f;  // smokes below a third of the starting health
}  // namespace

void enemy_ship_paths::play(std::string_view sound_name) {
    play_sound(world(), sound_name);
}

void enemy_ship_paths::initialise_combat() {
    switch (bullet_sound_index) {
        case 1:
            enemy_bullet_sound = "enemy_bullet_1";
            break;
        case 2:
            enemy_bullet_sound = "enemy_bullet_2";
            break;
        case 3:
            enemy_bullet_sound = "enemy_bullet_3";
            break;
        default:
            enemy_bullet_sound = "enemy_bullet";
            break;
    }
    store_actual_health_count = health_count;
    take_damage = static_astroid_name::damage_given_by_user;
    // The per-hit share comes from the health before the shared damage is taken off.
    // A ship with no health to start with loses the whole bar at its first (deadly) hit.
    if (enable_health_system)
        if (const engine::rect_transform* bar = scale_health_bar.get())
            total_scales = health_count > 0.0f ? bar->size().x / health_count : bar->size().x;
    health_count -= take_damage;
}

void enemy_ship_paths::fire_bullet() {
    const engine::transform& t = transform();
    const engine::scene_object* aim = fire_at.get();
    if (aim && engine::distance(t.position(), aim->transform().position()) < fire_range) {
        const float off_nose = engine::angle(aim->transform().position() - t.position(), t.forward());
        if (off_nose < static_cast<float>(angle_to_fire) && should_fire) {
            engine::vec3 position = t.position();
            engine::quat rotation = t.rotation();
            if (!multiple_fire_points.empty()) {
                if (bullet_fire_pos_iterator >= static_cast<int>(multiple_fire_points.size()))
                    bullet_fire_pos_iterator = 0;
                // A muzzle that is gone fires from the ship itself, keeping the turn order.
                if (const engine::scene_object* muzzle =
                        multiple_fire_points[bullet_fire_pos_iterator].get()) {
                    position = muzzle->transform().position();
                    rotation = muzzle->transform().rotation();
                }
                ++bullet_fire_pos_iterator;
                if (bullet_fire_pos_iterator >= static_cast<int>(multiple_fire_points.size()))
                    bullet_fire_pos_iterator = 0;
            }
            // The shot ends itself; it gets no lifetime here.
            if (type_of_bullet) world().instantiate(type_of_bullet, position, rotation);
            play(enemy_bullet_sound);
        }
    }
    schedule("fire_bullet", fire_rate);
}

void enemy_ship_paths::on_contact_begin(engine::scene_object& /*other*/) {
    engine::random_generator& rng = world().random();
    health_count -= 1.0f;
    if (extra_particle) {
        engine::scene_object& spark =
            world().instantiate(extra_particle, transform().position(), transform().rotation());
        world().destroy(spark, hit_particle_life);
    }
    if (health_count < 1.0f && !stop_hit_again) {
        die();
    } else {
        // Chances 1/3, 2/9 and 4/9.
        if (rng.range(0, 3) == 0)
            play("self_hit_1");
        else if (rng.range(0, 3) == 1)
            play("self_hit_2");
        else
            play("self_hit_3");
    }
    if (enable_health_system) calculate_health();
    if (health_count < store_actual_health_count / smoke_health_share)
        if (engine::scene_object* smoke = self_smoke.get()) smoke->set_active(true);
}

void enemy_ship_paths::die() {
    engine::random_generator& rng = world().random();
    // Contacts in the remaining 0.1 s (even in the same step) still cost health, but the
    // death runs once.
    stop_hit_again = true;
    if (enable_power_ups) instantiate_power_up();
    --static_astroid_name::destoy_for_win;
    auto& locked = static_astroid_name::current_locked_ship_list;
    if (const auto it = std::find(locked.begin(), locked.end(), object().name); it != locked.end())
        locked.erase(it);
    static_astroid_name::ship_destroyed = true;
    const float shake_duration = rng.range(0.8f, 1.3f);
    const float shake_magnitude = rng.range(0.9f, 1.4f);
    shake_camera_once(world(), shake_duration, shake_magnitude);
    play(rng.range(0, 2) == 1 ? "electric_explosion" : "explosion_random");
    const engine::vec3 position = transform().position();
    const engine::quat rotation = transform().rotation();
    if (explosion) world().destroy(world().instantiate(explosion, position, rotation), explosion_life);
    if (point_flare) world().destroy(world().instantiate(point_flare, position, rotation), flare_life);
    // Everything under the ship's parent goes with it.
    engine::scene_object* parent = transform().parent();
    world().destroy(parent ? *parent : object(), removal_delay);
}

void enemy_ship_paths::calculate_health() {
    engine::rect_transform* bar = scale_health_bar.get();
    if (!bar) return;
    const engine::vec2 size = bar->size();
    bar->set_size({size.x - total_scales, size.y});
}

void enemy_ship_paths::instantiate_power_up() {
    if (all_power_ups.empty()) return;  // a template without power-ups drops nothing
    const auto& chosen = all_power_ups[world().random().range(0, static_cast<int>(all_power_ups.size()))];
    world().destroy(world().instantiate(chosen, transform().position(), transform().rotation()),
                    power_up_life);
}

}  // namespace game
