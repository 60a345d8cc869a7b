// The match controller of the match scene ("one_way"). It resets the shared match state
// at start, shows the chosen control layout, starts the mission's music, runs the pause
// panel and the ways out of the match, watches the shared pirate counter for the win and
// runs the two end sequences (the loss is reported by the player ship), each opening with
// its sting ("win_sting", "loss_sting"). At the end of
// either it shows the mission's score and pays it into the saved balance, once per match.
// When the window loses the focus or the app goes to the background it pauses the match.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/widgets/controls.h"
#include "engine/widgets/widgets.h"

namespace game {

class in_game_settings final : public engine::component {
public:
    in_game_settings();

    // Set by the scene.
    std::vector<engine::object_ref> button_types;  // one per control layout; entry i for "button_type" i
    engine::ref<engine::toggle> tg;                // the frame-rate display switch
    engine::object_ref frame_rate_calculator;      // the frame-rate overlay (engine::frame_rate_counter)
    engine::object_ref pause_panel_obj;
    std::vector<engine::object_ref> disable_object_at_over;  // hidden at the end, win or loss
    std::vector<engine::object_ref> enable_object_at_win;    // shown when the win sequence runs
    std::vector<engine::object_ref> enable_object_at_over;   // shown when the loss sequence runs
    engine::object_ref game_over_button_groups;              // shown 1.2 s into the loss sequence
    engine::object_ref game_win_button_groups;               // shown 1.2 s into the win sequence
    engine::ref<engine::animator> cameraAnimator;            // "speed_active" is cleared at the loss
    engine::ref<engine::text_label> pirate_score_board;      // "200 x 4"
    engine::ref<engine::text_label> level_bouns_score;       // the mission reward
    engine::ref<engine::text_label> final_score;             // the total paid

    // Bound to HUD controls and buttons (also callable by these names).
    void toggle_framerate();
    void pause_the_game();
    void resume_the_game();
    void go_to_menu();
    void go_to_level_select();
    void restart_one_way();
    // The loss, reported by the player ship. Each call runs the sequence again; the score
    // is paid only by the first end sequence that reaches its payment.
    void game_over_operation();
    // The win sequence (delayed call from the win check).
    void game_win_operation();

    // Read-only views of the private state, for the HUD and tests.
    int pirates_required() const { return initial_pirate_count; }
    bool won() const { return !game_is_not_winned; }
    bool score_paid() const { return score_was_paid; }
    int loss_reports() const { return game_over_calls; }

private:
    void on_start() override;
    void on_frame() override;
    void pause_on_focus_loss();
    void show_saved_frame_rate();

    void some_default_values_set();
    void get_initial_pirate_count();  // delayed call "get_initial_pirate_count"
    void delay_in_button_activate();  // delayed call "delay_in_button_activate"
    void start_game_music();          // delayed call "start_game_music"
    void keep_check_win_status();     // delayed call "keep_check_win_status", every 3 s
    void leave_match(const char* scene_name, bool restore_volume);
    engine::routine enable_game_object_with_delay(engine::object_ref gamobj, float delay_time);

    int layout_index = 0;
    int initial_pirate_count = 0;
    bool game_is_not_winned = true;
    bool score_was_paid = false;
    int game_over_calls = 0;
    bool shown_frame_rate = false;             // the "show_frame_rate" option as last shown
    std::optional<float> volume_before_pause;  // set while the pause has silenced the match
};

// The music track of a mission number; empty for none (0 or below).
std::string mission_music(int level_no);

}  // namespace game
