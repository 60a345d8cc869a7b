#include "game/ship/bullet_self.h"

#include <string_view>

#include "engine/core/world.h"
#include "game/core/audio_manager.h"
#include "game/core/camera_shake.h"
#include "game/core/static_astroid_name.h"
#include "game/ship/ship_controller.h"

namespace game {

namespace {

bool starts_with(const std::string& s, std::string_view prefix) {
    return std::string_view(s).starts_with(prefix);
}

bool is_breakable(const std::string& name) {
    return starts_with(name, "Asteroid") || starts_with(name, "droid") || starts_with(name, "sattelite");
}

// A copy of an effect template at a pose and scale, gone after `seconds`.
void spawn_effect(engine::world& w, const engine::object_template& tpl, const engine::transform& at,
                  const engine::vec3& scale, float seconds) {
    if (!tpl) return;
    auto& copy = w.instantiate(tpl, at.position(), at.rotation());
    copy.transform().local_scale = scale;
    w.destroy(copy, seconds);
}

}  // namespace

bullet_self::bullet_self() {
    bind_call<bullet_self>("activate_collider", &bullet_self::activate_collider);
    bind_call<bullet_self>("active_look_after_delay_value", &bullet_self::active_look_after_delay_value);
}

void bullet_self::on_start() {
    start_again();
}

void bullet_self::start_again() {
    schedule("activate_collider", 0.05f);
    const auto& locked = static_astroid_name::current_locked_ship_list;
    if (locked.empty()) return;
    // The target is chosen once: later locks do not retarget a shot in flight.
    if (engine::scene_object* target = world().find(locked.back())) {
        chase_transform = target;
        schedule("active_look_after_delay_value", 0.1f);
    }
}

void bullet_self::active_look_after_delay_value() {
    look_after_delay = true;
}

void bullet_self::activate_collider() {
    if (left_collider) left_collider->enabled = true;
}

void bullet_self::on_physics_step() {
    final_speed = ship_controller::speed + initial_speed;
    if (rb) rb->velocity = transform().forward() * world().delta_time() * final_speed;
    // A destroyed target ends the homing; the shot keeps its last heading.
    if (engine::scene_object* target = chase_transform.get(); target && look_after_delay) {
        const engine::vec3 to_target = target->transform().position() - transform().position();
        if (engine::magnitude(to_target) > 0.0f) transform().set_rotation(engine::look_rotation(to_target));
    }
}

void bullet_self::on_contact_begin(engine::scene_object& other) {
    world().log().write(other.name);
    // Enemy shots, the ship and copies of this same shot are flown through.
    if (other.tag == "bullet_enemy" || other.name == "ship" || other.name == object().name) return;

    if (explosion) {
        auto& blast = world().instantiate(explosion, transform().position(), transform().rotation());
        world().destroy(blast, 0.3f);
    }
    if (is_breakable(other.name)) count_rock_hit(other);
    world().destroy(object());
}

void bullet_self::count_rock_hit(engine::scene_object& rock) {
    using s = static_astroid_name;
    // Objects are counted by name, so two rocks of the same name count as one, and a hit
    // on another name renames without resetting the counter. Both deliberate.
    if (rock.name != s::name_of_astroid) {
        s::name_of_astroid = rock.name;
        return;
    }
    ++s::hit_count_astroid;
    if (s::hit_count_astroid > s::count_to_destroy) {
        break_rock(rock);
        return;
    }
    play_sound(world(), world().random().range(0, 2) == 0 ? "astroid_hit_1" : "astroid_hit_2");
}

void bullet_self::break_rock(engine::scene_object& rock) {
    using s = static_astroid_name;
    s::hit_count_astroid = 0;
    s::count_to_destroy = world().random().range(4, 9);
    if (starts_with(rock.name, "sattelite") || starts_with(rock.name, "droid")) {
        // The breakable body of a drone or satellite is the hit collider's parent.
        engine::scene_object* body = rock.transform().parent();
        if (!body) body = &rock;
        const engine::vec3 scale = body->transform().local_scale * 4.0f;
        body->set_active(false);
        play_sound(world(), "explosion_1");
        spawn_effect(world(), normal_particle, rock.transform(), scale, 2.0f);
        shake_camera_once(world(), 0.4f, 0.7f);
        return;
    }
    const engine::vec3 scale = rock.transform().local_scale * 2.0f;
    rock.set_active(false);
    play_sound(world(), "explosion_1");
    spawn_effect(world(), normal_particle, rock.transform(), scale, 3.0f);
    spawn_effect(world(), astroid_particle, rock.transform(), scale, 9.0f);
    shake_camera_once(world(), 0.5f, 0.7f);
}

}  // namespace game
