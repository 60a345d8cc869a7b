// The mission select ("level_select"): 18 mission cards in a snapping scroll list. Shows
// "Start" or a red "Locked" on each card's button, the snapped card's reward, and starts
// an unlocked mission: stores its number (and, for missions 1 to 12, its rewards), plays
// the loading screen and opens the match 0.3 s later. The back button returns to the menu.
#pragma once
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/object.h"
#include "engine/widgets/widgets.h"

namespace game {

class walk_through_levels final : public engine::component {
public:
    walk_through_levels();

    // Set by the scene, one entry per card in card order (card i is mission i + 1).
    std::vector<engine::ref<engine::text_label>> start_btn_texts;
    engine::ref<engine::text_label> level_reward;  // "Mission Reward : 1000"
    std::vector<int> level_bonus;                  // stored as "mission_reward"
    std::vector<int> pirate_scores;                // stored as "pirate_score"
    engine::ref<engine::animator> scene_animator;  // "loading_screen" plays the loading screen

    // The start buttons of cards 0 to 17 and the back button (also callable by these names).
    void wave_1();
    void wave_2();
    void wave_3();
    void wave_4();
    void wave_5();
    void wave_6();
    void wave_7();
    void wave_8();
    void wave_9();
    void wave_10();
    void wave_11();
    void wave_12();
    void wave_13();
    void wave_14();
    void wave_15();
    void wave_16();
    void wave_17();
    void wave_18();
    void back_to_menu();

private:
    void on_start() override;
    void on_frame() override;

    void load_the_scene();  // delayed call "load_the_scene"
    void load_menu();       // delayed call "load_menu"

    void wave(int mission);
    void start_mission(int mission);

    float invoke_time = 0.3f;
    int unlocked_levels = 0;
    int scroll_index = 0;
    int reward = 0;
    int pirate_reward = 0;
};

}  // namespace game
