// The main menu ("main_menu", the first scene). It brightens the sky, writes the saved
// progress's first-launch values while "first_time" reads 0, shows a second group of
// display ships after 5 s, and its buttons click and, 0.2 s later, open the match, the
// hangar, the mission select or the settings, or quit the game.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/widgets/widgets.h"

namespace game {

class level_select final : public engine::component {
public:
    level_select();

    // Set by the scene: an inactive group of display ships, shown 5 s after start.
    engine::object_ref second_group_ship;
    // Set by the scene: the direct-start button's caption, kept naming the mission the
    // match will play, and how many missions the match scene holds.
    engine::ref<engine::text_label> start_caption;
    int mission_count = 0;

    // Bound to the menu's buttons (also callable by these names). start_level_1 sets no
    // mission: the match replays the one stored under "level_no" with its rewards.
    void start_level_1();
    void load_out();
    void select_levels();
    void settings();
    void exit_game();

private:
    void on_start() override;
    void on_frame() override;

    void first_time_game_launch();
    void start_second_group();  // delayed call "start_second_group"
    // Delayed calls of the buttons, by these exact names.
    void level_1_delay();
    void load_out_delay();
    void select_level_delay();
    void settings_delay();
    void exit_delay();

    void press(const char* delayed_call);

    float invoke_delay = 0.2f;
};

// The mission the direct start plays for a stored "level_no": that mission when the match
// scene holds it, else mission 1, which is what the match falls back to. With
// `mission_count` below 1 (unknown) only numbers below 1 fall back.
int direct_start_mission(int level_no, int mission_count);
// "PLAY  MISSION 7": the direct-start button's caption.
std::string direct_start_caption(int level_no, int mission_count);

}  // namespace game
