#include "game/bot/campaign.h"
#include "game/game.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "engine/widgets/widget_system.h"
#include "game/bot/autopilot.h"
#include "game/core/saved_progress.h"

namespace game {

namespace {
constexpr int mission_count = 18;
}

bool campaign::press(const std::string& object_name) {
    auto* ws = world().system<engine::widget_system>();
    std::string problem;
    if (ws && ws->press_widget(world(), object_name, "click", problem)) return true;
    world().log().write("campaign: cannot press " + object_name + (problem.empty() ? "" : ": " + problem));
    return false;
}

bool campaign::scroll(const std::string& object_name, float value) {
    auto* ws = world().system<engine::widget_system>();
    std::string problem;
    if (ws && ws->scroll_widget(world(), object_name, value, problem)) return true;
    world().log().write("campaign: cannot scroll " + object_name + (problem.empty() ? "" : ": " + problem));
    return false;
}

// The hangar shows this panel when the balance is short of the price.
void campaign::close_not_enough_panel() {
    if (world().find("not_enough_close_button")) press("not_enough_close_button");
}

void campaign::on_frame() {
    if (world().scene_name() != scene_) {
        scene_ = world().scene_name();
        step_ = 0;
        wait_ = pause;
    }
    wait_ -= world().unscaled_delta_time();
    if (wait_ > 0) return;
    wait_ = pause;
    if (scene_ == "main_menu")
        in_main_menu();
    else if (scene_ == "level_select")
        in_mission_select();
    else if (scene_ == "load_out")
        in_hangar();
    else if (scene_ == "one_way")
        in_match();
}

void campaign::in_main_menu() {
    // One press per visit; the scene switch that follows resets the step.
    if (step_++ == 0) press(hangar_due_ ? "hangar_button" : "mission_select_button");
}

void campaign::in_mission_select() {
    if (hangar_due_) {
        if (step_++ == 0) press("back_button");
        return;
    }
    const int unlocked = std::clamp(world().store().read_int(keys::unlocked_level), 0, mission_count - 1);
    const bool all_unlocked = world().store().read_int(keys::unlocked_level) >= mission_count;
    const int card = all_unlocked ? next_mission_ : unlocked;
    switch (step_++) {
        case 0:
            scroll("mission_scroll_bar", float(card) / float(mission_count - 1));
            break;
        case 1:
            break;  // let the list snap to the card
        case 2:
            if (press("start_mission_" + std::to_string(card + 1))) {
                if (all_unlocked) next_mission_ = (next_mission_ + 1) % mission_count;
            }
            break;
        default:
            step_ = 0;
            break;  // the press did not start a match: try again
    }
}

void campaign::in_hangar() {
    // Look at the next ship and buy it if the balance allows, then the next weapon, then leave.
    switch (step_++) {
        case 0:
            press("next_ship_button");
            break;
        case 1:
            break;  // the carousel turns
        case 2:
            press("buy_ship_button");
            break;
        case 3:
            close_not_enough_panel();
            break;
        case 4:
            press("weapon_tab_button");
            break;
        case 5:
            scroll("weapon_scroll_bar", float((matches_ / 3) % 11) / 10.0f);
            break;
        case 6:
            break;
        case 7:
            press("buy_weapon_button");
            break;
        case 8:
            close_not_enough_panel();
            break;
        case 9:
            hangar_due_ = false;
            press("back_button");
            break;
        default:
            break;
    }
}

void campaign::in_match() {
    if (step_++ == 0) {
        ++matches_;
        if (matches_ % 3 == 0) hangar_due_ = true;
        switch_autopilot(world(), true);
    }
    // The autopilot presses the end panel's buttons; with the hangar due it goes to the menu.
    if (hangar_due_) {
        if (auto* pilot = world().find_component<autopilot>()) pilot->win_buttons = {"menu", "level_select"};
    } else if (auto* pilot = world().find_component<autopilot>()) {
        pilot->win_buttons = {"level_select", "select", "next", "mission"};
    }
}

void start_campaign(engine::world& w) {
    if (w.find_component<campaign>()) return;
    auto& o = w.create_object("campaign");
    o.dont_destroy_on_load();
    o.add_component<campaign>();
}

}  // namespace game
