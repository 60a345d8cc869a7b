// The settings screen ("setting"): three tabs (controls, music, game). The controls tab
// picks the match's control layout ("button_type"); the screen shows the stored layout and
// the selected tab every physics step, so it follows the store, not the presses. The game
// tab resets the progress and opens the privacy-policy page in the system's browser.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/widgets/widgets.h"

namespace game {

class settings_script final : public engine::component {
public:
    settings_script();

    // Set by the scene.
    std::vector<engine::object_ref> button_groups;          // one per control layout, layouts 0 and 1
    std::vector<engine::ref<engine::image>> header_images;  // tab headers: controls, music, game
    std::vector<engine::object_ref> header_related_panels;  // the tabs' panels, same order
    engine::object_ref game_reset_text;                     // confirmation shown after a reset
    // Owned-flag keys cleared by the reset; the same names as the hangar's lists.
    std::vector<std::string> saved_bullet_names;
    std::vector<std::string> saved_ship_names;
    // Designer data: the privacy-policy page (an http or https address).
    std::string privacy_policy_url;

    // Bound to the screen's buttons (also callable by these names).
    void button_type_0();
    void button_type_1();
    void joystick_settings_header();
    void music_settings_header();
    void game_settings_header();
    void GameReset();
    void open_privacy_policy_url();
    void goto_menu();

    int selected_tab() const { return selected_panel; }

private:
    void on_start() override;
    void on_physics_step() override;

    void select_tab(int tab);

    int layout_index = 0;
    int selected_panel = 0;
};

}  // namespace game
