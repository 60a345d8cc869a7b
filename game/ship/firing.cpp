#include "game/ship/firing.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/store/store.h"
#include "game/core/audio_manager.h"
#include "game/core/object_pooler.h"
#include "game/core/saved_progress.h"
#include "game/core/static_astroid_name.h"

namespace game {

namespace {
constexpr int heavy_weapon = 10;
}  // namespace

firing::firing() {
    bind_call<firing>("delay_fire_activate", &firing::delay_fire_activate);
    bind_call<firing>("stop_heavy_fire_sound_delay", &firing::stop_heavy_fire_sound_delay);
    // Bound to the fire button and input scripts.
    bind_call<firing>("fire_from_ui_down", &firing::fire_from_ui_down);
    bind_call<firing>("fire_from_ui_up", &firing::fire_from_ui_up);
}

void firing::on_start() {
    int i = world().store().read_int(keys::current_bullet_index);
    const std::size_t tables = std::min({bullet.size(), fire_rates_array.size(), fire_damage_array.size()});
    // The index comes from the save: one outside the tables must not take the gun down.
    if (tables == 0) {
        world().log().write("firing: the weapon tables are empty; the gun has nothing to fire");
        i = 0;
    } else if (i < 0 || static_cast<std::size_t>(i) >= tables) {
        const int clamped = std::clamp(i, 0, static_cast<int>(tables) - 1);
        world().log().write("firing: saved \"current_bullet_index\" " + std::to_string(i) +
                            " lies outside the weapon tables; using weapon " + std::to_string(clamped));
        i = clamped;
    }
    objectPooler = ObjectPooler::Instance;
    if (tables > 0) {
        const auto at = static_cast<std::size_t>(i);
        current_bullet = i;
        fire_rate = fire_rates_array[at];
        giving_bullet_damage_val = fire_damage_array[at];
    }
    if (i >= 0 && i <= 2) {
        left_right_fire = true;
    } else if (i == heavy_weapon) {
        heavy_fire = true;
        sound_bullet = "multi_shot";
        // Runs silently from the start; the fire button turns it up.
        play_sound(world(), sound_bullet);
        change_sound_volume(world(), sound_bullet, 0.0f);
        return;
    }
    if (multiple_firepos_holder) world().destroy(*multiple_firepos_holder);
    sound_bullet = "basic_laser";
}

void firing::fire_from_ui_down() {
    start_firing = true;
    if (heavy_fire) change_sound_volume(world(), sound_bullet, 1.0f);
}

void firing::fire_from_ui_up() {
    start_firing = false;
    if (heavy_fire) schedule("stop_heavy_fire_sound_delay", 0.1f);
}

void firing::delay_fire_activate() {
    delay_fire = true;
}

void firing::stop_heavy_fire_sound_delay() {
    change_sound_volume(world(), sound_bullet, 0.0f);
}

bool firing::take_next_muzzle(const std::vector<engine::object_ref>& muzzles) {
    if (muzzles.empty()) return false;
    if (firepos_index < 0 || static_cast<std::size_t>(firepos_index) >= muzzles.size()) firepos_index = 0;
    const engine::scene_object* muzzle = muzzles[static_cast<std::size_t>(firepos_index)].get();
    ++firepos_index;
    if (static_cast<std::size_t>(firepos_index) >= muzzles.size()) firepos_index = 0;
    if (!muzzle) return false;
    temp_firepos = muzzle->transform().position();
    return true;
}

void firing::Inputs() {
    // The heavy battery moves on every step, fired or not; the alternating pair on every
    // step in which a shot may go. Deliberate: the next first shot may leave either side.
    bool chosen = false;
    if (heavy_fire)
        chosen = take_next_muzzle(firing_pos_multiples);
    else if (left_right_fire && delay_fire)
        chosen = take_next_muzzle(left_right_alternate_pos);
    else if (firing_pos) {
        temp_firepos = firing_pos->transform().position();
        chosen = true;
    }
    if (!chosen && firing_pos) temp_firepos = firing_pos->transform().position();

    if (world().input().key("space") && delay_fire && !static_astroid_name::ship_boosted) fire_one_shot();
}

void firing::on_physics_step() {
    Inputs();
    if (static_astroid_name::ship_boosted) {
        // A held fire button counts as released: the player presses again after the boost.
        start_firing = false;
        if (heavy_fire) change_sound_volume(world(), sound_bullet, 0.0f);
        return;
    }
    if (start_firing && delay_fire) fire_one_shot();
}

void firing::fire_one_shot() {
    // Button and key share this one gate, so holding both never fires faster.
    delay_fire = false;
    schedule("delay_fire_activate", fire_rate);
    if (const engine::object_template& tpl = fired_template()) {
        auto& shot = world().instantiate(tpl, temp_firepos, transform().rotation());
        world().destroy(shot, bullet_destroy_time);
    }
    play_sound(world(), sound_bullet);
}

void firing::on_trigger_enter(engine::scene_object& other) {
    check_for_the_new_bullet_type(other);
}

void firing::check_for_the_new_bullet_type(engine::scene_object& other) {
    if (!std::string_view(other.tag).starts_with("bullet_type")) return;
    play_sound(world(), "power_up");
    if (bullet.empty()) return;
    int n = get_int_from_string(other.tag);
    const int last = static_cast<int>(bullet.size()) - 1;
    if (n > last) n = last;
    current_bullet = n;
}

const engine::object_template& firing::fired_template() const {
    static const engine::object_template none;
    if (current_bullet < 0 || static_cast<std::size_t>(current_bullet) >= bullet.size()) return none;
    return bullet[static_cast<std::size_t>(current_bullet)];
}

int firing::get_int_from_string(std::string_view s) {
    std::string digits;
    for (char c : s)
        if (c >= '0' && c <= '9') digits.push_back(c);
    if (digits.empty()) return 0;
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)end;
    // More digits than an int holds: as large as it gets, so the pickup gives the last template.
    if (error == std::errc::result_out_of_range) return INT_MAX;
    return value;
}

}  // namespace game
