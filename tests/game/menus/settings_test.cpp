/*
 * Checks the settings screen: choosing a control layout, switching tabs, resetting the game,
 * leaving for the main menu and opening the privacy address. Presses write to the store or play a
 * sound at once, while the shown layout and tab are brought up to date in the next frame, so most
 * tests run one before looking. The reset clears only a few keys; the rest of the fresh start
 * comes from the main menu, which seeds again when it finds "first_time" at 0. One test therefore
 * runs both screens over the same store.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/url_opener.h"
#include "engine/widgets/widgets.h"
#include "game/core/saved_progress.h"
#include "game/menus/level_select.h"
#include "game/menus/settings_script.h"
#include "menu_world.h"

namespace {

// The header colours are compared exactly, alpha included, so these two have to match the screen's
// own values to the digit.
const engine::color selected{0.66f, 0.006f, 0.0f, 0.902f};
const engine::color not_selected{0.0f, 0.0f, 0.0f, 0.902f};

struct settings_screen {
    // The layout is written before the screen exists, and all groups, headers, panels and names
    // are attached before flush_pending starts it. Position counts in each list: group i belongs
    // to "button_type" i, and header i to panel i.
    explicit settings_screen(int stored_layout = 0) {
        game::seed_first_launch(store);
        store.write_int("button_type", stored_layout);
        auto& w = m.w;
        screen = &w.create_object("settings").add_component<game::settings_script>();
        for (int i = 0; i < 2; ++i) {
            groups.push_back(&w.create_object("layout_" + std::to_string(i)));
            screen->button_groups.push_back(groups.back()->self());
        }
        for (int i = 0; i < 3; ++i) {
            auto& header = w.create_object("header_" + std::to_string(i)).add_component<engine::image>();
            screen->header_images.emplace_back(&header);
            panels.push_back(&w.create_object("panel_" + std::to_string(i)));
            screen->header_related_panels.push_back(panels.back()->self());
        }
        reset_text = &w.create_object("game_reset_text");
        screen->game_reset_text = reset_text->self();
        // These names double as the store keys of the owned flags, and they are the ones a reset
        // sets to 0.
        screen->saved_bullet_names = {"laser_b", "laser_c"};
        screen->saved_ship_names = {"ship_b", "ship_c"};
        screen->privacy_policy_url = "https://starward.example/privacy";
        w.flush_pending();
    }
    // Index of the single active layout group (-1 none, -2 several).
    int shown_layout() const {
        // The first active group sets the index and any further one turns it into -2, where it
        // stays. A test comparing with 0 or 1 so also proves that the other group is hidden.
        int found = -1;
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (groups[i]->active_self()) found = found == -1 ? static_cast<int>(i) : -2;
        return found;
    }
    // Looks at all three headers and panels, so a tab left highlighted or open next to the right
    // one fails as well.
    void expect_tab(int tab) const {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(screen->header_images[i]->color, i == tab ? selected : not_selected) << "header " << i;
            EXPECT_EQ(panels[i]->active_self(), i == tab) << "panel " << i;
        }
    }

    // Comes before the world that points to it, so it is built first and destroyed last.
    engine::memory_store store;
    menu_test::menu_world m{&store};
    game::settings_script* screen = nullptr;
    std::vector<engine::scene_object*> groups;
    std::vector<engine::scene_object*> panels;
    engine::scene_object* reset_text = nullptr;
};

TEST(SettingsScreen, OpensOnTheControlsTabWithTheStoredLayoutWithinOnePhysicsStep) {
    for (const int layout : {0, 1}) {
        SCOPED_TRACE("button_type " + std::to_string(layout));
        settings_screen s(layout);
        EXPECT_FALSE(s.reset_text->active_self()) << "the reset confirmation starts hidden";
        s.m.frame();
        EXPECT_EQ(s.shown_layout(), layout);
        s.expect_tab(0);
    }
}

TEST(SettingsScreen, LayoutButtonsWriteTheKeyAndTheScreenFollowsTheStore) {
    settings_screen s;
    s.m.frame();
    ASSERT_TRUE(s.screen->call("button_type_1"));
    EXPECT_EQ(s.store.read_int("button_type"), 1);
    EXPECT_EQ(s.m.plays("simple_click"), 1);
    // The press only writes the key. The group changes in the next frame, when the screen reads
    // the store, which is why a change made elsewhere shows in the same way.
    EXPECT_EQ(s.shown_layout(), 0) << "the press itself shows nothing";
    s.m.frame();
    EXPECT_EQ(s.shown_layout(), 1);

    s.store.write_int("button_type", 0);  // changed elsewhere
    s.m.frame();
    EXPECT_EQ(s.shown_layout(), 0);
    ASSERT_TRUE(s.screen->call("button_type_0"));
    EXPECT_EQ(s.store.read_int("button_type"), 0);
    EXPECT_EQ(s.m.plays("simple_click"), 2);
}

TEST(SettingsScreen, HeadersSelectTheirTabAndOnlyTheControlsHeaderHidesTheResetText) {
    struct header_case {
        const char* operation;
        int tab;
        bool hides_reset_text;
    };
    const header_case cases[] = {
        {"joystick_settings_header", 0, true},
        {"music_settings_header", 1, false},
        {"game_settings_header", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        settings_screen s;
        // The reset first makes the text visible, so there is something to hide. It plays its own
        // sound rather than the click, which leaves two clicks to count: one for each header
        // pressed below.
        s.screen->GameReset();
        ASSERT_TRUE(s.reset_text->active_self());
        // Moves to the last tab first, so that the first case has to change tabs and cannot pass
        // merely because the screen opens on that one.
        ASSERT_TRUE(s.screen->call("game_settings_header"));
        ASSERT_TRUE(s.screen->call(c.operation));
        s.m.frame();
        s.expect_tab(c.tab);
        EXPECT_EQ(s.reset_text->active_self(), !c.hides_reset_text);
        EXPECT_EQ(s.m.plays("simple_click"), 2);
    }
}

TEST(SettingsScreen, ResetClearsLayoutFirstTimeAndOwnedFlagsAndNothingElse) {
    settings_screen s(1);
    s.store.write_int("user_price", 7300);
    s.store.write_int("unlocked_level", 9);
    s.store.write_int("ship_index", 2);
    s.store.write_int("current_bullet_index", 1);
    s.store.write_int("weapon_index", 4);
    for (const char* owned : {"laser_b", "laser_c", "ship_b", "ship_c"}) s.store.write_int(owned, 1);
    // The expectation is a copy of the whole store with six keys set to 0. Comparing everything
    // proves that money, unlocked missions and the chosen ship are not touched by the reset
    // itself.
    auto expected = s.store.all_ints();
    for (const char* cleared : {"button_type", "first_time", "laser_b", "laser_c", "ship_b", "ship_c"})
        expected[cleared] = 0;
    const auto floats = s.store.all_floats();

    ASSERT_TRUE(s.screen->call("GameReset"));
    // Asserted, not merely expected, because the next line reads the first entry of the sound log
    // and there has to be one.
    ASSERT_EQ(s.m.sounds_played(), 1);
    EXPECT_EQ(s.m.w.audio().sound_log()[0].name, "reset_game");
    EXPECT_TRUE(s.reset_text->active_self());
    EXPECT_EQ(s.store.all_ints(), expected);
    EXPECT_EQ(s.store.all_floats(), floats);
    s.m.frame();
    EXPECT_EQ(s.shown_layout(), 0) << "the layout is back to 0 at once, before the main menu";
}

// The work is split between two screens: the reset zeroes "ship_c" and "first_time", and the main
// menu then seeds money, missions, ship and endurance. Without the cleared "first_time" the old
// 7300 would stay; without the reset "ship_c" would stay 1, as seeding leaves it alone.
TEST(SettingsScreen, ResetThenMainMenuStartsTheGameAfresh) {
    settings_screen s;
    s.store.write_int("user_price", 7300);
    s.store.write_int("unlocked_level", 9);
    s.store.write_int("ship_index", 2);
    s.store.write_float("ship_endurance_capacity", 0.05f);
    s.store.write_int("ship_c", 1);
    s.screen->GameReset();

    // A second world on the same store, which takes the place of a change of scene. It is
    // destroyed before the settings screen that owns the store.
    menu_test::menu_world menu(&s.store);
    menu.w.create_object("menu").add_component<game::level_select>();
    menu.w.flush_pending();
    EXPECT_EQ(s.store.read_int("user_price"), 2000);
    EXPECT_EQ(s.store.read_int("unlocked_level"), 0);
    EXPECT_EQ(s.store.read_int("ship_index"), 0);
    EXPECT_FLOAT_EQ(s.store.read_float("ship_endurance_capacity"), 0.015f);
    EXPECT_EQ(s.store.read_int("ship_c"), 0);
    EXPECT_EQ(s.store.read_int("first_time"), 1);
}

// Unlike the main menu's buttons this one has no delay, so a single frame is enough to arrive.
TEST(SettingsScreen, BackToTheMenuSwitchesAtTheEndOfThisFrame) {
    settings_screen s;
    ASSERT_TRUE(s.screen->call("goto_menu"));
    EXPECT_EQ(s.m.plays("simple_click"), 1);
    s.m.frame();
    EXPECT_TRUE(s.m.switched_to("main_menu"));
}

// Takes the place of the system's opener and only notes each address, so no browser starts and a
// test can see exactly what was passed on. It reports success every time.
class recording_opener final : public engine::url_opener {
public:
    bool open_url(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
    std::vector<std::string> opened;
};

TEST(SettingsScreen, PrivacyPolicyOpensTheConfiguredWebAddressOnlyAndSilently) {
    settings_screen s;
    // Registered before the press so that the screen's request reaches it; the world hands back
    // the instance, whose list is then read directly.
    auto& opener = s.m.w.add_system<recording_opener>();
    ASSERT_TRUE(s.screen->call("open_privacy_policy_url"));
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://starward.example/privacy"});
    EXPECT_EQ(s.m.sounds_played(), 0);

    // The same opener stays in place, so its list must still hold just the first address. A file
    // address is turned down before it gets there, and the log line quotes it.
    s.screen->privacy_policy_url = "file:///etc/passwd";
    s.screen->open_privacy_policy_url();
    EXPECT_EQ(opener.opened.size(), 1u) << "only http and https addresses are opened";
    EXPECT_TRUE(s.m.logged("refused \"file:///etc/passwd\""));
}

}  // namespace
