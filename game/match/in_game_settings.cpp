#include "game/match/in_game_settings.h"

#include <cstddef>
#include <cstdint>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/store/store.h"
#include "game/core/audio_manager.h"
#include "game/core/camera_shake.h"
#include "game/core/player_options.h"
#include "game/core/saved_progress.h"
#include "game/core/static_astroid_name.h"

namespace game {

namespace {

constexpr float layout_delay = 3.1f;
constexpr float pirate_count_delay = 3.0f;
constexpr float music_delay = 3.0f;
constexpr float first_win_check = 10.0f;
constexpr float win_check_interval = 3.0f;
constexpr float win_sequence_delay = 1.0f;
constexpr float button_group_delay = 1.2f;
constexpr float loss_shake_seconds = 1.3f;
constexpr float loss_shake_magnitude = 1.0f;
constexpr float boost_sound_volume = 0.1f;

void set_all_active(const std::vector<engine::object_ref>& objects, bool active) {
    for (const auto& o : objects)
        if (o) o->set_active(active);
}

}  // namespace

std::string mission_music(int level_no) {
    if (level_no <= 0) return {};
    // Missions 16 and later all keep the last track instead of cycling on.
    if (level_no >= 16) return "level_music_3";
    static const char* const tracks[] = {"level_music", "level_music_1", "level_music_2", "level_music_3"};
    return tracks[(level_no - 1) % 4];
}

in_game_settings::in_game_settings() {
    bind_call<in_game_settings>("delay_in_button_activate", &in_game_settings::delay_in_button_activate);
    bind_call<in_game_settings>("get_initial_pirate_count", &in_game_settings::get_initial_pirate_count);
    bind_call<in_game_settings>("start_game_music", &in_game_settings::start_game_music);
    bind_call<in_game_settings>("keep_check_win_status", &in_game_settings::keep_check_win_status);
    bind_call<in_game_settings>("game_win_operation", &in_game_settings::game_win_operation);
    bind_call<in_game_settings>("game_over_operation", &in_game_settings::game_over_operation);
    bind_call<in_game_settings>("toggle_framerate", &in_game_settings::toggle_framerate);
    bind_call<in_game_settings>("pause_the_game", &in_game_settings::pause_the_game);
    bind_call<in_game_settings>("resume_the_game", &in_game_settings::resume_the_game);
    bind_call<in_game_settings>("go_to_menu", &in_game_settings::go_to_menu);
    bind_call<in_game_settings>("go_to_level_select", &in_game_settings::go_to_level_select);
    bind_call<in_game_settings>("restart_one_way", &in_game_settings::restart_one_way);
}

void in_game_settings::on_start() {
    some_default_values_set();
    show_saved_frame_rate();
    schedule("delay_in_button_activate", layout_delay);
    // The menu music has followed us from the menus; the match has its own.
    if (engine::scene_object* menu_music = world().find("intro_music")) world().destroy(*menu_music);
    play_sound(world(), "boosting");
    change_sound_volume(world(), "boosting", boost_sound_volume);
    schedule("get_initial_pirate_count", pirate_count_delay);
    schedule("start_game_music", music_delay);
    schedule("keep_check_win_status", first_win_check);
}

void in_game_settings::some_default_values_set() {
    static_astroid_name::ship_boosted = false;
    static_astroid_name::current_locked_ship.clear();
    static_astroid_name::current_locked_ship_list = std::vector<std::string>();
}

void in_game_settings::get_initial_pirate_count() {
    initial_pirate_count = static_astroid_name::destoy_for_win;
}

void in_game_settings::delay_in_button_activate() {
    layout_index = world().store().read_int(keys::button_type);
    // A saved layout without controls would leave the player none; the ship flies with
    // layout 0's joystick then, so that one is shown.
    if ((layout_index < 0 || static_cast<std::size_t>(layout_index) >= button_types.size()) &&
        !button_types.empty()) {
        world().log().write("in_game_settings: saved \"button_type\" " + std::to_string(layout_index) +
                            " has no controls; showing layout 0");
        layout_index = 0;
    }
    for (std::size_t i = 0; i < button_types.size(); ++i)
        if (button_types[i]) button_types[i]->set_active(static_cast<int>(i) == layout_index);
}

void in_game_settings::start_game_music() {
    const std::string track = mission_music(world().store().read_int(keys::level_no));
    if (!track.empty()) play_sound(world(), track);
}

void in_game_settings::toggle_framerate() {
    if (frame_rate_calculator && tg) frame_rate_calculator->set_active(tg->is_on());
    // The switch is an option: the next match (and the settings screen) show it as left.
    if (tg) {
        write_option(world().store(), keys::show_frame_rate, tg->is_on() ? 1.0f : 0.0f);
        shown_frame_rate = tg->is_on();
    }
}

void in_game_settings::show_saved_frame_rate() {
    shown_frame_rate = current_options(world()).show_frame_rate;
    if (tg) tg->set_is_on(shown_frame_rate, false);
    if (frame_rate_calculator && shown_frame_rate) frame_rate_calculator->set_active(true);
}

void in_game_settings::on_frame() {
    if (current_options(world()).show_frame_rate != shown_frame_rate) {
        show_saved_frame_rate();
        if (frame_rate_calculator) frame_rate_calculator->set_active(shown_frame_rate);
    }
    if (world().input().focus_lost()) pause_on_focus_loss();
}

// The window lost the focus or the app went to the background: the match pauses as the
// pause button would, and stays paused when the player comes back. Once the match is won
// or lost there is nothing left to pause; an open pause panel stays as it is.
void in_game_settings::pause_on_focus_loss() {
    if (!game_is_not_winned || game_over_calls > 0) return;
    if (pause_panel_obj && pause_panel_obj->active_self()) return;
    pause_the_game();
}

void in_game_settings::pause_the_game() {
    play_sound(world(), "game_pause");
    // A second pause (the button and the focus loss) must not record the silence itself.
    if (!volume_before_pause) volume_before_pause = world().audio().listener_volume();
    world().audio().set_listener_volume(0.0f);
    if (pause_panel_obj) pause_panel_obj->set_active(true);
    world().set_time_scale(0.0f);
}

void in_game_settings::resume_the_game() {
    world().set_time_scale(1.0f);
    if (pause_panel_obj) pause_panel_obj->set_active(false);
    world().audio().set_listener_volume(current_options(world()).master_volume);
    volume_before_pause.reset();
    play_sound(world(), "simple_click");
}

// Leaving from the pause panel gives back the volume the pause took away, so that the next
// scene (a restarted match too) is heard again. Leaving from the win or loss panel keeps
// the old rule: the menus come back at full volume, a restart leaves the volume alone.
void in_game_settings::leave_match(const char* scene_name, bool restore_volume) {
    world().set_time_scale(1.0f);
    world().load_scene(scene_name);
    if (volume_before_pause) {
        world().audio().set_listener_volume(*volume_before_pause);
        volume_before_pause.reset();
    } else if (restore_volume) {
        world().audio().set_listener_volume(current_options(world()).master_volume);
    }
    play_sound(world(), "simple_click");
}

void in_game_settings::go_to_menu() {
    leave_match("main_menu", true);
}

void in_game_settings::go_to_level_select() {
    leave_match("level_select", true);
}

void in_game_settings::restart_one_way() {
    leave_match("one_way", false);
}

void in_game_settings::keep_check_win_status() {
    // Deliberately exact: a counter that overshoots below 0 between two checks never wins.
    if (static_astroid_name::destoy_for_win == 0 && game_is_not_winned) {
        game_is_not_winned = false;
        // Also lowers the unlocked mission when an earlier one is won again.
        world().store().write_int(keys::unlocked_level, world().store().read_int(keys::level_no));
        schedule("game_win_operation", win_sequence_delay);
    }
    schedule("keep_check_win_status", win_check_interval);
}

void in_game_settings::game_over_operation() {
    ++game_over_calls;
    // A second loss report replays the panels, not the sting.
    if (game_over_calls == 1) play_sound(world(), "loss_sting");
    set_all_active(disable_object_at_over, false);
    set_all_active(enable_object_at_over, true);
    shake_camera_once(world(), loss_shake_seconds, loss_shake_magnitude);
    if (cameraAnimator) cameraAnimator->set_bool("speed_active", false);
    start_routine(enable_game_object_with_delay(game_over_button_groups, button_group_delay));
}

void in_game_settings::game_win_operation() {
    play_sound(world(), "win_sting");
    set_all_active(disable_object_at_over, false);
    set_all_active(enable_object_at_win, true);
    start_routine(enable_game_object_with_delay(game_win_button_groups, button_group_delay));
}

engine::routine in_game_settings::enable_game_object_with_delay(engine::object_ref gamobj, float delay_time) {
    co_await engine::wait_seconds{delay_time};
    auto& store = world().store();
    const int p = store.read_int(keys::pirate_score);
    const int n = initial_pirate_count;
    const int r = store.read_int(keys::mission_reward);
    // 32-bit arithmetic, wrapping rather than undefined should the numbers ever be absurd.
    const int total = static_cast<int>(static_cast<std::int64_t>(r) + static_cast<std::int64_t>(p) * n);
    if (pirate_score_board) pirate_score_board->text = std::to_string(p) + " x " + std::to_string(n);
    if (level_bouns_score) level_bouns_score->text = std::to_string(r);
    if (final_score) final_score->text = std::to_string(total);
    // A match pays once: a loss after a win, or a loss the ship reports twice, shows the
    // score again without paying it again.
    if (!score_was_paid) {
        score_was_paid = true;
        store.write_int(
            keys::user_price,
            static_cast<int>(static_cast<std::int64_t>(store.read_int(keys::user_price)) + total));
    }
    if (gamobj) gamobj->set_active(true);
}

}  // namespace game
