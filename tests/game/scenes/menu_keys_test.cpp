// The menus' option rows and lists without a pointer: each setting changes with the keys
// and is in force at once, the layout editor opens over the settings and hands the keys
// back, and the mouse wheel and the arrows step the mission cards.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/store/store.h"
#include "engine/widgets/controls.h"
#include "engine/widgets/focus.h"
#include "game/core/player_options.h"
#include "game/core/saved_progress.h"
#include "game/game.h"
#include "game/menus/option_controls.h"
#include "game/scenes/scenes.h"

namespace {

// All waiting in these tests is counted in frames of this length, so 120 frames stand for two
// seconds of game time.
constexpr float frame_time = 1.0f / 60.0f;

struct menu_keys : ::testing::Test {
    engine::memory_store store;
    // Declared after the store because members are destroyed in reverse order: the world holds a
    // pointer to the store and has to go first.
    engine::world w;

    explicit menu_keys() {
        // gtest builds a new fixture for each test, but a function-local static is initialised
        // once per process, so the scenes are registered a single time.
        static const bool registered = [] {
            game::register_scenes();
            return true;
        }();
        (void)registered;
        game::reset_statics();
        w.set_store(&store);
        w.set_screen_size({1920.0f, 1080.0f});
        w.log().set_echo(false);
        game::install_game(w);
        game::seed_first_launch(store);
    }
    ~menu_keys() override { game::reset_statics(); }
    // The extra five frames let the scene start up and give a control the focus before a test
    // reads it.
    void open(const char* scene) {
        w.load_scene_now(scene);
        for (int i = 0; i < 5; ++i) w.advance(frame_time);
    }
    // The key is held for one whole frame and released for another, so the world sees a full press
    // and two taps of the same key in a row count as two.
    void tap(const std::string& key) {
        w.input().set_key(key, true);
        w.advance(frame_time);
        w.input().set_key(key, false);
        w.advance(frame_time);
    }
    engine::focus_scope& scope_on(const char* object) {
        engine::scene_object* o = w.find(object);
        EXPECT_NE(o, nullptr) << object;
        return *o->get_component<engine::focus_scope>();
    }
    // Reads the options the game currently works with, so a changed value is checked where it is
    // in force and not just where it is saved.
    float option(std::string_view key) { return game::option_value(game::current_options(w), key); }
};

TEST_F(menu_keys, EverySettingChangesByKeysAndTakesEffectAtOnce) {
    open("setting");
    auto& scope = scope_on("settings_canvas");
    EXPECT_EQ(scope.focused()->name, "controls_tab_button") << "the first tab has the focus";
    struct row {
        const char* tab;      // pressed first, so the row is on screen
        const char* control;  // focused
        const char* key;      // tapped
        std::string_view option;
        float expected;
    };
    // The rows share one world and run in order. The palette pair depends on that: the next button
    // takes it from 0 to 1, and the previous button then takes it back to 0.
    const row rows[] = {
        {"controls_tab_button", "stick_sensitivity_slider", "right", game::keys::stick_sensitivity, 1.05f},
        {"controls_tab_button", "stick_dead_zone_slider", "left", game::keys::stick_dead_zone, 0.07f},
        {"controls_tab_button", "invert_pitch_switch", "return", game::keys::invert_pitch, 1.0f},
        {"controls_tab_button", "control_size_slider", "right", game::keys::control_size, 105.0f},
        {"controls_tab_button", "control_opacity_slider", "left", game::keys::control_opacity, 95.0f},
        {"game_tab_button", "reduce_motion_switch", "return", game::keys::reduce_motion, 1.0f},
        {"game_tab_button", "show_frame_rate_switch", "return", game::keys::show_frame_rate, 1.0f},
        {"game_tab_button", "hud_scale_slider", "right", game::keys::hud_scale, 105.0f},
        {"game_tab_button", "hud_palette_next", "return", game::keys::hud_palette, 1.0f},
        {"game_tab_button", "hud_palette_previous", "return", game::keys::hud_palette, 0.0f},
        {"music_tab_button", "master_volume_slider", "left", game::keys::master_volume, 0.95f},
    };
    for (const row& r : rows) {
        scope.set_focus(w.find(r.tab));
        tap("return");
        // Looked up only after its tab was pressed, since finding the control is taken as proof
        // that the tab shows it.
        engine::scene_object* control = w.find(r.control);
        ASSERT_NE(control, nullptr) << r.control << " is shown on its tab";
        scope.set_focus(control);
        tap(r.key);
        EXPECT_NEAR(option(r.option), r.expected, 1e-4f) << r.control;
        EXPECT_EQ(scope.focused(), control) << r.control << ": left/right/Enter stay on the control";
    }
    EXPECT_NEAR(w.audio().listener_volume(), 0.95f, 1e-4f) << "the master volume applies at once";
    // The stored values survive a new start of the screen.
    open("main_menu");
    // Same world and store, but the settings screen is built anew, so its values can no longer
    // come from the old controls.
    open("setting");
    EXPECT_NEAR(option(game::keys::stick_sensitivity), 1.05f, 1e-4f);
    EXPECT_NEAR(w.audio().listener_volume(), 0.95f, 1e-4f) << "every menu applies the master volume";
}

// On a 4:3 screen the tab headers stand in a row in the top bar: right steps along the
// row, Enter opens the tab and down goes into its panel.
TEST_F(menu_keys, OnATabletTheTabHeadersStepAcrossAndDownIntoTheirPanel) {
    // Set before the scene opens, so the very first layout and focus already belong to the 4:3
    // arrangement.
    w.set_screen_size({1024.0f, 768.0f});
    open("setting");
    auto& scope = scope_on("settings_canvas");
    ASSERT_EQ(scope.focused()->name, "controls_tab_button");
    tap("right");
    ASSERT_EQ(scope.focused()->name, "music_tab_button");
    tap("return");
    EXPECT_TRUE(w.find("music_panel")->active_in_hierarchy());
    tap("right");
    ASSERT_EQ(scope.focused()->name, "game_tab_button");
    tap("return");
    tap("down");
    EXPECT_EQ(scope.focused()->name, "reset_button") << "the panel's first control is below the headers";
}

TEST_F(menu_keys, TheLayoutEditorTakesTheKeysUntilItCloses) {
    open("setting");
    auto& screen = scope_on("settings_canvas");
    screen.set_focus(w.find("edit_layout_button"));
    tap("return");
    ASSERT_NE(w.find("layout_editor"), nullptr);
    auto& editor = scope_on("layout_editor");
    EXPECT_TRUE(editor.is_current());
    EXPECT_FALSE(screen.is_current());
    // Presets are numbered from 0, so the button with 1 in its name is the second one and stores
    // 1.
    editor.set_focus(w.find("layout_preset_1_button"));
    tap("return");
    EXPECT_EQ(store.read_int(game::keys::button_type), 1) << "the second preset chosen by keys";
    tap("escape");
    EXPECT_EQ(w.find("layout_editor"), nullptr) << "Escape closes the editor";
    EXPECT_EQ(w.scene_name(), "setting") << "and does not leave the screen below";
    EXPECT_EQ(screen.focused()->name, "edit_layout_button") << "the screen kept its focus";
}

TEST_F(menu_keys, WheelAndArrowsStepTheMissionCards) {
    store.write_int(game::keys::unlocked_level, 5);
    open("level_select");
    auto& scope = scope_on("mission_select_canvas");
    auto* bar = w.find("mission_scroll_bar")->get_component<engine::scroll_bar>();
    // Waits two seconds for the glide to end, then turns the bar's 0 to 1 range into a card index
    // from 0 to 17. A value of 4/17 gives 4, and rounding absorbs a small remainder of the glide.
    auto settle = [&] {
        for (int i = 0; i < 120; ++i) w.advance(frame_time);
        return static_cast<int>(std::lround(bar->value() * 17.0f));
    };
    const int start = settle();
    ASSERT_NE(scope.focused(), nullptr);
    // Card indices count from 0 and button names from 1: with start at 5, the focus belongs on
    // start_mission_6.
    EXPECT_EQ(scope.focused()->name, "start_mission_" + std::to_string(start + 1))
        << "the snapped card's start button has the focus";
    // The wheel arrives as a named key, so one tap is one notch.
    tap("mouse wheel down");
    EXPECT_EQ(settle(), start + 1);
    EXPECT_EQ(scope.focused()->name, "start_mission_" + std::to_string(start + 2))
        << "the focus follows the card";
    tap("mouse wheel up");
    EXPECT_EQ(settle(), start);
    scope.set_focus(w.find("mission_scroll_bar"));
    // Both taps come before the list has settled, so the second step must add to the first instead
    // of starting again from the card still in view.
    tap("right");
    tap("right");
    EXPECT_EQ(settle(), start + 2) << "right on the focused list steps a card each";
}

}  // namespace
