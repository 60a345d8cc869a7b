/*
 * Runs the hangar's two shopping paths, which meet in the store. The ship path starts from the
 * saved index, steps a carousel and locks it after a purchase until a delayed call frees it. The
 * weapon path keeps no choice of its own: each frame it rereads the index found in the store. The
 * same frame update writes the labels and zeroes the prices of owned items, and a purchase reads
 * the balance back from the label, not from the store. Both paths end by writing the owned flag,
 * the new balance and the equipped item.
 */
#include "game/menus/loadouts.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/audio_manager.h"
#include "game/core/saved_progress.h"

namespace game {

namespace {

constexpr float carousel_lock_seconds = 2.5f;
constexpr float back_delay = 0.7f;
// Only a tint: a darkened arrow still takes presses, and step_carousel is what refuses to move
// past the end.
constexpr engine::color unusable_arrow{0, 0, 0, 1};

// Tests the sign before the cast, so -1 is refused without relying on its wrap to a huge unsigned
// number. An empty list has no valid index.
template <class T>
bool has_index(const std::vector<T>& items, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < items.size();
}

void set_text(const engine::ref<engine::text_label>& label, std::string text) {
    if (label) label->text = std::move(text);
}

void set_active(const engine::object_ref& object, bool active) {
    if (object) object->set_active(active);
}

}  // namespace

// The last two names are the ones passed to schedule() below, so each string must stay the same in
// both places.
loadouts::loadouts() {
    bind_call<loadouts>("next_ship", &loadouts::next_ship);
    bind_call<loadouts>("previous_ship", &loadouts::previous_ship);
    bind_call<loadouts>("save_ship_loadout", &loadouts::save_ship_loadout);
    bind_call<loadouts>("save_weapon_loadout", &loadouts::save_weapon_loadout);
    bind_call<loadouts>("ship_selection_menu", &loadouts::ship_selection_menu);
    bind_call<loadouts>("weapon_selection_menu", &loadouts::weapon_selection_menu);
    bind_call<loadouts>("disable_not_enough_panel_object", &loadouts::disable_not_enough_panel_object);
    bind_call<loadouts>("main_menu", &loadouts::main_menu);
    bind_call<loadouts>("enable_selecting_ship", &loadouts::enable_selecting_ship);
    bind_call<loadouts>("go_to_main_menu", &loadouts::go_to_main_menu);
}

void loadouts::on_start() {
    // Taken before the first step, because that step may paint the right arrow black. The left
    // arrow is restored to this colour too.
    if (right_button) old_color = right_button->color;
    int saved_ship = world().store().read_int(keys::ship_index);
    // A saved index outside the carousel (a save from another ship list) opens on ship 0.
    if (!has_index(all_ships, saved_ship)) saved_ship = 0;
    // One place before the target, so that the +1 step lands on it: saved ship 2 gives 1, then 2;
    // saved ship 0 gives -1, then 0.
    a = saved_ship - 1;
    // Steps onto the saved ship (and clicks, as every carousel step does).
    next_ship();
    // The holder's resting place is where it now stands: the origin of its parent.
    if (ship_child) default_transform = ship_child->transform().local_position;
}

void loadouts::on_frame() {
    update_weapon_label_price();
    update_ship_label_price();
    set_text(userPriceTxt, std::to_string(world().store().read_int(keys::user_price)));
}

bool loadouts::owned(const std::string& save_name) const {
    return world().store().read_int(save_name) == 1;
}

// The price labels are written before the owned items' prices are zeroed, so an owned
// item shows its scene price for one frame and 0 after that.
void loadouts::update_weapon_label_price() {
    // The member keeps the raw stored index and only the local copy is clamped. With 5 weapons and
    // a stored 17 the labels show weapon 4, while save_weapon_loadout still sees 17 and refuses
    // it.
    weapon_index = world().store().read_int(keys::weapon_index);
    const int count = static_cast<int>(bulletPrices.size());
    // The mission list shares "weapon_index" and leaves up to 17 there: until the weapon
    // list snaps, the labels show the last weapon (or the first, for a negative index).
    const int shown = std::clamp(weapon_index, 0, std::max(count - 1, 0));
    if (count > 0) set_text(weapon_price, std::to_string(bulletPrices[static_cast<std::size_t>(shown)]));
    if (has_index(bullet_display_names, shown))
        set_text(weapon_label, bullet_display_names[static_cast<std::size_t>(shown)]);
    for (std::size_t i = 0; i < bulletPrices.size() && i < bullet_save_names.size(); ++i)
        if (owned(bullet_save_names[i])) bulletPrices[i] = 0;
    // Decided after the zeroing above, so an owned weapon reads "Equip" from the first frame. A
    // weapon whose scene price is 0 reads "Equip" as well.
    if (count > 0)
        set_text(buyOrEquipBtnText, bulletPrices[static_cast<std::size_t>(shown)] != 0 ? "Buy" : "Equip");
}

void loadouts::update_ship_label_price() {
    // The cast is harmless before the checks: ship_index starts at 0 and step_carousel gives it
    // valid positions only. Each label checks its own array, so a short array leaves just its own
    // label unchanged.
    const auto i = static_cast<std::size_t>(ship_index);
    if (has_index(display_ship_names, ship_index)) set_text(current_ship_name_txt, display_ship_names[i]);
    if (has_index(ship_prices, ship_index)) set_text(current_ship_price_txt, std::to_string(ship_prices[i]));
    if (has_index(ship_power_to_display_as, ship_index))
        set_text(display_ship_power_txt, ship_power_to_display_as[i]);
    for (std::size_t j = 0; j < ship_prices.size() && j < ship_save_names.size(); ++j)
        if (owned(ship_save_names[j])) ship_prices[j] = 0;
    if (has_index(ship_prices, ship_index))
        set_text(buy_equip_ship_text, ship_prices[i] != 0 ? "Buy" : "Equip");
}

void loadouts::next_ship() {
    step_carousel(+1);
}
void loadouts::previous_ship() {
    step_carousel(-1);
}

// One step of the carousel, without wrap-around. While a purchase animation plays the
// arrows only click.
void loadouts::step_carousel(int direction) {
    play_sound(world(), "simple_click");
    if (stop_selecting_ship_operation) return;
    const int count = static_cast<int>(all_ships.size());
    // The bounds stop the index at both ends. With 3 ships, a next step from 2 stays at 2, and the
    // display below is simply applied again.
    if (direction > 0 && a < count - 1) ++a;
    if (direction < 0 && a > 0) --a;
    // Both arrows are repainted on each step, so leaving an end restores its arrow. With a single
    // ship both conditions hold and both arrows are dark.
    if (right_button) right_button->color = a == count - 1 ? unusable_arrow : old_color;
    if (left_button) left_button->color = a == 0 ? unusable_arrow : old_color;
    for (int i = 0; i < count; ++i) set_active(all_ships[static_cast<std::size_t>(i)], i == a);
    // With no ships the position stays at -1 and ship_index keeps its earlier value, so it never
    // turns negative.
    if (has_index(all_ships, a)) ship_index = a;
    // Clears the animation flag and puts the holder back, so the newly shown ship appears at the
    // resting place and not where the animation had moved it.
    if (ship_animator) ship_animator->set_bool("move_now", false);
    if (ship_child) ship_child->transform().local_position = default_transform;
}

// The whole label must be one integer: "250" passes, while "250 cr", an empty text or a number too
// large for int fails. A failed parse may still have changed `balance` ("250 cr" leaves 250), so
// callers must test the result first.
bool loadouts::shown_balance(int& balance) const {
    const std::string text = userPriceTxt ? userPriceTxt->text : std::string();
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, balance);
    if (error == std::errc() && last == end) return true;
    world().log().write("loadouts: the balance label reads \"" + text + "\", not a number; nothing bought");
    return false;
}

void loadouts::save_ship_loadout() {
    ship_saving_operation();
    play_sound(world(), "equip");
}

// Buys or equips the shown ship. All checks come before the first write, so a refusal leaves the
// store and the carousel lock untouched.
void loadouts::ship_saving_operation() {
    if (!has_index(ship_prices, ship_index) || !has_index(ship_save_names, ship_index) ||
        !has_index(ship_power, ship_index))
        return;
    int balance = 0;
    if (!shown_balance(balance)) return;
    const auto i = static_cast<std::size_t>(ship_index);
    // Ownership is read from the store here, so equipping an owned ship is free even if its listed
    // price has not been zeroed yet.
    const int price = owned(ship_save_names[i]) ? 0 : ship_prices[i];
    // An exact match is enough: a balance of 500 buys a ship for 500 and leaves 0, while 499 opens
    // the panel.
    if (balance < price) {
        set_active(not_enough_panel, true);
        return;
    }
    engine::key_value_store& store = world().store();
    store.write_int(ship_save_names[i], 1);
    store.write_int(keys::user_price, balance - price);
    store.write_int(keys::ship_index, ship_index);
    store.write_float(keys::ship_endurance_capacity, ship_power[i]);
    if (ship_animator) ship_animator->set_bool("move_now", true);
    // A second purchase while locked schedules a second unlock; the first one frees it.
    stop_selecting_ship_operation = true;
    schedule("enable_selecting_ship", carousel_lock_seconds);
}

// Ends the purchase animation and resets the holder before the arrows work again, so the next step
// starts from the resting place.
void loadouts::enable_selecting_ship() {
    if (ship_animator) ship_animator->set_bool("move_now", false);
    if (ship_child) ship_child->transform().local_position = default_transform;
    stop_selecting_ship_operation = false;
}

void loadouts::save_weapon_loadout() {
    // An index beyond the weapons (left by the mission list) buys nothing.
    if (has_index(bulletPrices, weapon_index) && has_index(bullet_save_names, weapon_index)) {
        int balance = 0;
        if (shown_balance(balance)) {
            const auto i = static_cast<std::size_t>(weapon_index);
            // Same pricing rule as for ships, but a weapon purchase starts no animation and does
            // not lock the carousel.
            const int price = owned(bullet_save_names[i]) ? 0 : bulletPrices[i];
            if (balance < price) {
                set_active(not_enough_panel, true);
            } else {
                engine::key_value_store& store = world().store();
                store.write_int(bullet_save_names[i], 1);
                store.write_int(keys::user_price, balance - price);
                store.write_int(keys::current_bullet_index, weapon_index);
            }
        }
    }
    // Outside all the checks, so the sound plays even when the purchase was refused.
    play_sound(world(), "equip");
}

// The tabs exclude each other: this method and weapon_selection_menu set the same three objects to
// opposite states, so a new tab object belongs in both.
void loadouts::ship_selection_menu() {
    set_active(ship_selection, true);
    set_active(ship_selection_panel, true);
    set_active(weapon_selection, false);
    play_sound(world(), "simple_click");
}

void loadouts::weapon_selection_menu() {
    set_active(ship_selection, false);
    set_active(ship_selection_panel, false);
    set_active(weapon_selection, true);
    play_sound(world(), "simple_click");
}

void loadouts::disable_not_enough_panel_object() {
    set_active(not_enough_panel, false);
    play_sound(world(), "simple_click");
}

void loadouts::main_menu() {
    schedule("go_to_main_menu", back_delay);
    play_sound(world(), "simple_click");
}

void loadouts::go_to_main_menu() {
    world().load_scene("main_menu");
}

}  // namespace game
