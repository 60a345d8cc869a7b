// The hangar ("load_out"), the game's shop. A ship carousel with previous and next arrows
// and a snapping weapon list, each with its name, price and a "Buy" or "Equip" button:
// buying spends the saved balance, sets the item's owned flag and equips it, and an owned
// item costs 0. The match reads the equipped ship ("ship_index", its power as
// "ship_endurance_capacity") and weapon ("current_bullet_index").
#pragma once
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/object.h"
#include "engine/widgets/widgets.h"

namespace game {

class loadouts final : public engine::component {
public:
    loadouts();

    // Set by the scene. The ship arrays hold one entry per ship in carousel order; the
    // weapon arrays one entry per weapon in the order of the weapon list's children.
    std::vector<engine::object_ref> all_ships;
    engine::object_ref ship_selection;            // ship tab content
    engine::object_ref weapon_selection;          // weapon tab content (holds the snapping list)
    engine::object_ref ship_selection_panel;      // ship tab's info panel
    engine::object_ref ship_child;                // holder moved by the "move_now" animation
    engine::ref<engine::image> left_button;       // previous arrow
    engine::ref<engine::image> right_button;      // next arrow; its colour is that of a usable arrow
    engine::ref<engine::animator> ship_animator;  // "move_now"
    engine::ref<engine::text_label> buyOrEquipBtnText;
    engine::ref<engine::text_label> weapon_label;
    engine::ref<engine::text_label> weapon_price;
    engine::ref<engine::text_label> userPriceTxt;  // the balance; purchases read it from here
    engine::object_ref not_enough_panel;
    std::vector<std::string> bullet_save_names;  // owned-flag keys
    std::vector<std::string> bullet_display_names;
    std::vector<int> bulletPrices;
    engine::ref<engine::text_label> buy_equip_ship_text;
    engine::ref<engine::text_label> current_ship_name_txt;
    engine::ref<engine::text_label> current_ship_price_txt;
    engine::ref<engine::text_label> display_ship_power_txt;
    std::vector<std::string> ship_save_names;  // owned-flag keys
    std::vector<std::string> display_ship_names;
    std::vector<int> ship_prices;
    std::vector<float> ship_power;  // stored as "ship_endurance_capacity"
    std::vector<std::string> ship_power_to_display_as;

    // Bound to the hangar's buttons (also callable by these names).
    void next_ship();
    void previous_ship();
    void save_ship_loadout();
    void save_weapon_loadout();
    void ship_selection_menu();
    void weapon_selection_menu();
    void disable_not_enough_panel_object();
    void main_menu();

    // Read-only views, for the scene's checks and tests.
    int shown_ship() const { return ship_index; }
    bool carousel_locked() const { return stop_selecting_ship_operation; }

private:
    void on_start() override;
    void on_frame() override;

    void enable_selecting_ship();  // delayed call "enable_selecting_ship", 2.5 s after a ship is saved
    void go_to_main_menu();        // delayed call "go_to_main_menu"
    void ship_saving_operation();
    void update_weapon_label_price();
    void update_ship_label_price();

    void step_carousel(int direction);
    // The balance as the label shows it; false (and a log line) if it is not a number.
    bool shown_balance(int& balance) const;
    bool owned(const std::string& save_name) const;

    int ship_index = 0;
    int a = 0;
    engine::color old_color;
    engine::vec3 default_transform{0.0f};
    bool stop_selecting_ship_operation = false;
    int weapon_index = 0;
};

}  // namespace game
