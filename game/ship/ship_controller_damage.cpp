#include <string_view>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/core/audio_manager.h"
#include "game/core/camera_shake.h"
#include "game/core/player_options.h"
#include "game/hud/ui_bar_script.h"
#include "game/match/in_game_settings.h"
#include "game/ship/firing.h"
#include "game/ship/ship_controller.h"

namespace game {

namespace {

constexpr float hit_cost = 0.1f;
constexpr float pickup_heal = 0.3f;
constexpr float pickup_lock_seconds = 3.0f;
constexpr float effect_seconds = 3.0f;

}  // namespace

void ship_controller::on_trigger_enter(engine::scene_object& other) {
    if (other.tag == "bullet") return;
    if (other.tag == "healthobject" && enable_power_up) {
        take_health_pickup(other);
        return;
    }
    // Everything else is a hit: also a pickup touched during its lock, and weapon pickups.
    take_hit(other);
}

void ship_controller::take_health_pickup(engine::scene_object& pickup) {
    enable_power_up = false;
    schedule("enable_power_up_delay", pickup_lock_seconds);
    world().destroy(pickup, 1.0f);
    if (power_up_glow_again) {
        auto& glow =
            world().instantiate(power_up_glow_again, pickup.transform().position(), transform().rotation());
        world().destroy(glow, effect_seconds);
    }
    health += pickup_heal;
    if (health > 1.0f) health = 1.0f;
    if (HPS) HPS->UpdateValue(health);
    play_sound(world(), "health_up");
}

void ship_controller::take_hit(engine::scene_object& other) {
    // Armour is added back at every hit; above 0.1 a hit heals, past 1, on purpose.
    health = health - hit_cost + ship_endurance_power;
    if (HPS) HPS->UpdateValue(health);

    auto& random = world().random();
    if (random.range(0, 3) == 0)
        play_sound(world(), "self_hit_1");
    else
        play_sound(world(), random.range(0, 3) == 1 ? "self_hit_2" : "self_hit_3");
    // A gamepad with motors feels the hit, unless the player asked for less motion.
    if (!current_options(world()).reduce_motion) world().input().rumble(0.45f, 0.18f);

    if (!std::string_view(other.tag).starts_with("bullet_type") && explosion) {
        auto& blast = world().instantiate(explosion, transform().position(), transform().rotation());
        world().destroy(blast, effect_seconds);
    }

    // Not guarded against a second loss: every later hit below 0 reports it again.
    if (health < 0.0f) {
        shake_camera_once(world(), 1.3f, 1.0f);
        if (ship_child) ship_child->set_active(false);
        if (self_explosion_gameover) self_explosion_gameover->set_active(true);
        play_sound(world(), "electric_explosion");
        schedule("game_over_call", 2.0f);
    }

    if (other.name == "bullet_sphere") {
        --get_hit_count;
        if (get_hit_count == 0) game_over_call();
    }
}

void ship_controller::enable_power_up_delay() {
    enable_power_up = true;
}

void ship_controller::game_over_call() {
    if (auto* match = world().find_component<in_game_settings>()) match->game_over_operation();
    if (firing_script) world().destroy(*firing_script);
}

}  // namespace game
