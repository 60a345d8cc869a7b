/*
 * Turns presses on the settings screen into store writes or a remembered tab index, and leaves
 * nearly all of the display to a physics-step pass that works it out afresh. A layout press writes
 * 0 or 1 under keys::button_type and a header press changes selected_panel; neither touches the
 * button groups, header images or panels itself. The reset confirmation is the exception: handlers
 * switch it directly, so it keeps its state from one step to the next.
 */
#include "game/menus/settings_script.h"

#include "engine/core/url_opener.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/audio_manager.h"
#include "game/core/saved_progress.h"

namespace game {

namespace {

constexpr engine::color selected_header{0.66f, 0.006f, 0.0f, 0.902f};
constexpr engine::color unselected_header{0.0f, 0.0f, 0.0f, 0.902f};
// These double as indices into header_images and header_related_panels, so the scene's lists must
// keep this order.
constexpr int controls_tab = 0;
constexpr int music_tab = 1;
constexpr int game_tab = 2;

// An empty reference is skipped, so the scene may leave an entry unset.
void set_active(const engine::object_ref& object, bool active) {
    if (object) object->set_active(active);
}

}  // namespace

settings_script::settings_script() {
    bind_call<settings_script>("button_type_0", &settings_script::button_type_0);
    bind_call<settings_script>("button_type_1", &settings_script::button_type_1);
    bind_call<settings_script>("joystick_settings_header", &settings_script::joystick_settings_header);
    bind_call<settings_script>("music_settings_header", &settings_script::music_settings_header);
    bind_call<settings_script>("game_settings_header", &settings_script::game_settings_header);
    bind_call<settings_script>("GameReset", &settings_script::GameReset);
    bind_call<settings_script>("open_privacy_policy_url", &settings_script::open_privacy_policy_url);
    bind_call<settings_script>("goto_menu", &settings_script::goto_menu);
}

void settings_script::on_start() {
    set_active(game_reset_text, false);
}

// Exactly the group whose index equals the stored number is active. With two groups, a stored 2
// would match neither and hide both.
void settings_script::on_physics_step() {
    layout_index = world().store().read_int(keys::button_type);
    for (std::size_t i = 0; i < button_groups.size(); ++i)
        set_active(button_groups[i], static_cast<int>(i) == layout_index);
    // Header and panel are paired by index. A header beyond the end of the panel list is still
    // coloured, and an unset header image still has its panel switched.
    for (std::size_t i = 0; i < header_images.size(); ++i) {
        const bool selected = static_cast<int>(i) == selected_panel;
        if (header_images[i]) header_images[i]->color = selected ? selected_header : unselected_header;
        if (i < header_related_panels.size()) set_active(header_related_panels[i], selected);
    }
}

void settings_script::button_type_0() {
    world().store().write_int(keys::button_type, 0);
    play_sound(world(), "simple_click");
}

void settings_script::button_type_1() {
    world().store().write_int(keys::button_type, 1);
    play_sound(world(), "simple_click");
}

// Only records the choice; the colours and panels change at the next physics step.
void settings_script::select_tab(int tab) {
    selected_panel = tab;
    play_sound(world(), "simple_click");
}

// Only the controls header hides the reset confirmation; the other two leave it shown.
void settings_script::joystick_settings_header() {
    set_active(game_reset_text, false);
    select_tab(controls_tab);
}

void settings_script::music_settings_header() {
    select_tab(music_tab);
}

void settings_script::game_settings_header() {
    select_tab(game_tab);
}

// The rest of the progress is seeded again when the main menu next starts, which every
// way out of this screen passes.
void settings_script::GameReset() {
    // The confirmation stays up until the controls header is pressed or the screen starts again.
    play_sound(world(), "reset_game");
    set_active(game_reset_text, true);
    reset_saved_progress(world().store(), saved_bullet_names, saved_ship_names);
}

void settings_script::open_privacy_policy_url() {
    engine::open_web_address(world(), privacy_policy_url);
}

// Deliberately without the delay the other screens use.
void settings_script::goto_menu() {
    world().load_scene("main_menu");
    play_sound(world(), "simple_click");
}

}  // namespace game
