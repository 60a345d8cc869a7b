#include "game/menus/level_select.h"

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/audio_manager.h"
#include "game/core/saved_progress.h"

namespace game {

namespace {

constexpr float menu_sky_exposure = 1.8f;
constexpr float second_group_delay = 5.0f;

}  // namespace

int direct_start_mission(int level_no, int mission_count) {
    if (level_no < 1) return 1;
    if (mission_count >= 1 && level_no > mission_count) return 1;
    return level_no;
}

std::string direct_start_caption(int level_no, int mission_count) {
    return "PLAY  MISSION " + std::to_string(direct_start_mission(level_no, mission_count));
}

level_select::level_select() {
    bind_call<level_select>("start_level_1", &level_select::start_level_1);
    bind_call<level_select>("load_out", &level_select::load_out);
    bind_call<level_select>("select_levels", &level_select::select_levels);
    bind_call<level_select>("settings", &level_select::settings);
    bind_call<level_select>("exit_game", &level_select::exit_game);
    bind_call<level_select>("start_second_group", &level_select::start_second_group);
    bind_call<level_select>("level_1_delay", &level_select::level_1_delay);
    bind_call<level_select>("load_out_delay", &level_select::load_out_delay);
    bind_call<level_select>("select_level_delay", &level_select::select_level_delay);
    bind_call<level_select>("settings_delay", &level_select::settings_delay);
    bind_call<level_select>("exit_delay", &level_select::exit_delay);
}

void level_select::on_start() {
    world().sky().set_float("_Exposure", menu_sky_exposure);
    schedule("start_second_group", second_group_delay);
    first_time_game_launch();
}

// Every frame, so that the caption follows the store (a reset or first-launch seeding
// writes "level_no" after the scene is built).
void level_select::on_frame() {
    if (engine::text_label* caption = start_caption.get())
        caption->text = direct_start_caption(world().store().read_int(keys::level_no), mission_count);
}

void level_select::first_time_game_launch() {
    seed_first_launch(world().store());
}

void level_select::start_second_group() {
    if (second_group_ship) second_group_ship->set_active(true);
}

// A second press before the first has run schedules another call; the first one to fall
// due switches the scene and the others go with the menu.
void level_select::press(const char* delayed_call) {
    play_sound(world(), "simple_click");
    schedule(delayed_call, invoke_delay);
}

void level_select::start_level_1() {
    press("level_1_delay");
}
void level_select::load_out() {
    press("load_out_delay");
}
void level_select::select_levels() {
    press("select_level_delay");
}
void level_select::settings() {
    press("settings_delay");
}
void level_select::exit_game() {
    press("exit_delay");
}

void level_select::level_1_delay() {
    world().load_scene("one_way");
}
void level_select::load_out_delay() {
    world().load_scene("load_out");
}
void level_select::select_level_delay() {
    world().load_scene("level_select");
}
void level_select::settings_delay() {
    world().load_scene("setting");
}
// The runner ends the frame loop, then commits and closes the store.
void level_select::exit_delay() {
    world().quit();
}

}  // namespace game
