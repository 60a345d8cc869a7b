/*
 * Loads the menu scenes into a world that is stepped frame by frame, works their widgets by name
 * or by pointer, and compares the outcome with the store, the scene objects and the shipped data
 * tables. A test prepares the save first, then loads a scene and runs some frames, because a scene
 * reads the saved values as it opens. Clicks and drags need frames after them before their effect
 * can be checked. The layout tests repeat this over many screen sizes and measure the resulting
 * rectangles, in pixels with y growing upwards. The last test runs the built program itself on a
 * scripted tour and reads what it leaves behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_run.h"
#include "engine/audio/audio.h"
#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/data/data_file.h"
#include "engine/input/input.h"
#include "engine/render/mesh_renderer.h"
#include "engine/store/store.h"
#include "engine/widgets/controls.h"
#include "engine/widgets/widget_system.h"
#include "engine/widgets/widgets.h"
#include "game/core/audio_manager.h"
#include "game/core/saved_progress.h"
#include "game/menus/level_select.h"
#include "game/menus/loadouts.h"
#include "game/menus/scrol_view_snappig.h"
#include "game/menus/settings_script.h"
#include "game/menus/slerp_camera_level_select.h"
#include "game/menus/walk_through_levels.h"
#include "game/scenes/game_data.h"
#include "game/scenes/menu_scenes.h"
#include "game/scenes/scenes.h"

namespace {

namespace fs = std::filesystem;

constexpr float frame_time = 1.0f / 60.0f;

// The static's initialiser runs once per process, however many worlds the tests make. An empty
// one_way scene is added only if none is registered, so the buttons that start a match still have
// a scene to load.
void register_once() {
    static const bool done = [] {
        game::register_scenes();
        // The match scene may not be registered in this build; the menus only need it to exist.
        if (!engine::scene_registry::find("one_way"))
            engine::scene_registry::add("one_way", [](engine::world&) {});
        return true;
    }();
    (void)done;
}

// A game world as the runner makes it, with a store that outlives it.
struct menu_run {
    // The save is left empty here. Tests that want a started game call seed_first_launch
    // themselves before loading, and those that leave it out see a first start.
    explicit menu_run(engine::vec2 screen = {1920.0f, 1080.0f}) {
        register_once();
        w.set_store(&store);
        w.set_screen_size(screen);
        w.log().set_echo(false);
        game::install_game(w);
    }
    void load(const std::string& scene) { w.load_scene_now(scene); }
    // Rounds to whole frames: 0.1 s divided by the float frame time is slightly under 6, so
    // cutting it off would run 5 frames where rounding runs 6. Passing frame_time itself runs
    // exactly one.
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / frame_time)); ++i) {
            // Scripted input is fed before the step, so the frame that follows already sees it.
            w.system<engine::widget_system>()->feed_scripted_input(w);
            w.advance(frame_time);
        }
    }
    // A failed ASSERT leaves only this helper, not the calling test, which goes on and reports its
    // own checks as well. The press needs a following run to have its effect.
    void click(const std::string& name) {
        std::string problem;
        ASSERT_TRUE(w.system<engine::widget_system>()->press_widget(w, name, "click", problem)) << problem;
    }
    // The value is a position from 0 to 1 along the bar or slider, so 0.25 on a volume slider
    // means 25 %.
    void drag(const std::string& name, float value) {
        std::string problem;
        ASSERT_TRUE(w.system<engine::widget_system>()->scroll_widget(w, name, value, problem)) << problem;
    }
    template <class T>
    T& only() {
        // More than one match is recorded as a failure and the first is still returned. With none
        // there is nothing to refer to, so it throws, which gtest reports as a failure of the
        // test.
        const auto all = w.find_components<T>();
        EXPECT_EQ(all.size(), 1u);
        if (all.empty()) throw std::runtime_error("no component of the asked type in the scene");
        return *all.front();
    }
    // Log lines other than the snapping list's card index, which it writes every frame.
    std::vector<std::string> unexpected_log() {
        std::vector<std::string> out;
        // Empty lines are tested for separately because all_of is true for an empty range and
        // would drop them as if they were numbers. A line "12" is left out, while "card 12" is
        // kept.
        for (const auto& line : w.log().lines())
            if (line.empty() ||
                !std::all_of(line.begin(), line.end(), [](char c) { return std::isdigit(c); }))
                out.push_back(line);
        return out;
    }
    // Goes through the whole object list so that hidden objects are found too, which shown()
    // relies on. Objects already destroyed but still listed are passed over.
    engine::scene_object& object(const std::string& name) {
        for (const auto& o : w.objects())
            if (o->name == name && !o->destroyed()) return *o;
        throw std::runtime_error("no object named " + name);
    }
    // Looks at the whole chain of parents, so an object inside a hidden panel counts as hidden. A
    // misspelt name throws instead of reading as hidden.
    bool shown(const std::string& name) { return object(name).active_in_hierarchy(); }

    // The order of these two matters: members are destroyed last to first, so the world is gone
    // before the store it points to.
    engine::memory_store store;
    engine::world w;
};

// --- Every scene builds and runs ---------------------------------------------------------

class every_menu_scene : public ::testing::TestWithParam<const char*> {};

TEST_P(every_menu_scene, builds_runs_two_seconds_without_log_lines_and_has_what_its_components_search_for) {
    menu_run r;
    game::seed_first_launch(r.store);
    r.load(GetParam());
    r.run(2.0);
    EXPECT_EQ(r.w.scene_name(), GetParam());
    const auto log = r.unexpected_log();
    // gtest evaluates the streamed message only when the check fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(log.empty()) << "first unexpected log line: " << log.front();

    // Every menu has one sound manager holding the sounds its components play, and the
    // menu music object, found by name and by tag.
    auto& sounds = r.only<game::audio_manager>();
    for (const char* name : {"simple_click", "equip", "reset_game"})
        EXPECT_TRUE(std::any_of(sounds.sounds.begin(), sounds.sounds.end(),
                                [&](const game::Sound& s) { return s.name == name; }))
            << "the sound manager lacks " << name;
    // Name and tag are checked apart, and the tag has to match exactly one object, since a second
    // would mean two pieces of music.
    ASSERT_NE(r.w.find("intro_music"), nullptr);
    EXPECT_EQ(r.w.find_all_with_tag("intro_music").size(), 1u);
    EXPECT_NE(r.w.find_with_tag("MainCamera"), nullptr);
    EXPECT_NE(r.w.main_camera(), nullptr);
}

// The menus are laid out for landscape: an upright phone sees the turn notice over the
// menu, and turning it back shows the menu again.
TEST_P(every_menu_scene, an_upright_screen_is_covered_by_the_turn_notice_until_turned_back) {
    // Upright from the first frame, so the notice must appear without any change of size.
    menu_run r({1080.0f, 2400.0f});
    game::seed_first_launch(r.store);
    r.load(GetParam());
    r.run(0.5);
    EXPECT_NE(r.w.find("turn_device_screen"), nullptr) << "no notice on an upright screen";
    // Turned while the scene is running: the notice has to react to the new size within six
    // frames, without a reload.
    r.w.set_screen_size({2400.0f, 1080.0f});
    r.run(0.1);
    EXPECT_EQ(r.w.find("turn_device_screen"), nullptr) << "the notice stayed in landscape";
}

// The game tab's help button makes the next match label the controls again.
TEST(settings_scene, the_controls_help_button_shows_the_overlay_in_the_next_match_again) {
    menu_run r;
    game::seed_first_launch(r.store);
    // Marks the help as already seen, so the 0 at the end can only come from the button.
    r.store.write_int("controls_help_shown", 1);
    r.load("setting");
    r.run(0.2);
    r.click("game_tab_button");
    r.run(0.2);
    r.click("controls_help_button");
    r.run(0.1);
    EXPECT_EQ(r.store.read_int("controls_help_shown"), 0);
}

// Runs each every_menu_scene test once per scene name. A menu added to this list gets both the
// build check and the upright screen check.
INSTANTIATE_TEST_SUITE_P(menus, every_menu_scene,
                         ::testing::Values("main_menu", "level_select", "load_out", "setting"));

TEST(main_menu_scene, shows_the_second_display_group_five_seconds_after_it_opens) {
    menu_run r;
    // Loaded on an empty store on purpose: the first_time check at the end proves that the menu
    // itself seeds the save.
    r.load("main_menu");
    r.run(0.1);
    auto& menu = r.only<game::level_select>();
    ASSERT_TRUE(menu.second_group_ship);
    EXPECT_FALSE(menu.second_group_ship->active_self());
    EXPECT_GT(menu.second_group_ship->transform().child_count(), 0u) << "the second group has no ships";
    // Together with the 0.1 s before, this makes 5.1 s, just past the moment the group is due.
    r.run(5.0);
    EXPECT_TRUE(menu.second_group_ship->active_self());
    EXPECT_EQ(r.store.read_int("first_time"), 1) << "the first start seeds the save";
}

// The direct start names the mission the match will play, also when the stored number
// is one the match does not have (it plays mission 1 then).
TEST(main_menu_scene, the_play_button_names_the_mission_the_match_plays) {
    // 7 is a mission the match has, while 0 and 19 lie just outside the range on either side and
    // fall back to mission 1.
    for (const auto& [stored, caption] : {std::pair{7, "PLAY  MISSION 7"}, std::pair{0, "PLAY  MISSION 1"},
                                          std::pair{19, "PLAY  MISSION 1"}}) {
        menu_run r;
        game::seed_first_launch(r.store);
        // Written after the seeding, so the case's number is the one the menu finds when it loads.
        r.store.write_int(game::keys::level_no, stored);
        r.load("main_menu");
        r.run(0.1);
        auto* text = r.object("start_button").get_component_in_children<engine::text_label>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, caption) << "stored " << stored;
    }
}

struct menu_button_case {
    const char* button;
    const char* scene;  // nullptr: the game quits
};

// Each button gets its own world, since a press leaves the main menu or asks the game to quit. The
// two checks bracket the delay: nothing has changed 0.1 s after the press, and the switch is done
// by 0.4 s.
TEST(main_menu_scene, each_button_opens_its_screen_a_moment_after_the_press) {
    const menu_button_case cases[] = {{"start_button", "one_way"},
                                      {"mission_select_button", "level_select"},
                                      {"hangar_button", "load_out"},
                                      {"settings_button", "setting"},
                                      {"quit_button", nullptr}};
    for (const auto& c : cases) {
        menu_run r;
        r.load("main_menu");
        r.run(0.5);
        r.click(c.button);
        r.run(0.1);
        EXPECT_EQ(r.w.scene_name(), "main_menu") << c.button << " switched at once";
        r.run(0.3);
        // Quitting loads no scene, so that case is read from the world's quit flag instead.
        if (c.scene)
            EXPECT_EQ(r.w.scene_name(), c.scene) << c.button;
        else
            EXPECT_TRUE(r.w.quit_requested()) << c.button;
    }
}

TEST(mission_select_scene, has_one_card_per_mission_with_its_rewards_stations_and_loading_screen) {
    menu_run r;
    game::seed_first_launch(r.store);
    // The saved number is the highest open index counted from 0, so 2 opens the cards 0, 1 and 2
    // and leaves the rest locked.
    r.store.write_int("unlocked_level", 2);
    r.load("level_select");
    r.run(0.5);
    const auto& missions = game::shipped_data().missions;
    auto& cards = r.only<game::walk_through_levels>();
    // The sizes are asserted, not just expected, because the loop below uses the mission index on
    // these lists.
    ASSERT_EQ(cards.start_btn_texts.size(), missions.size());
    ASSERT_EQ(cards.level_bonus.size(), missions.size());
    for (std::size_t i = 0; i < missions.size(); ++i) {
        EXPECT_EQ(cards.level_bonus[i], missions[i].reward) << "card " << i;
        EXPECT_EQ(cards.pirate_scores[i], missions[i].pirate_score) << "card " << i;
        // Missions 1 to 3 are open with "unlocked_level" 2.
        EXPECT_EQ(cards.start_btn_texts[i]->text, i <= 2 ? "Start" : "Locked") << "card " << i;
    }
    auto& snap = r.only<game::scrol_view_snappig>();
    EXPECT_EQ(snap.transform().child_count(), missions.size())
        << "the list's children must be the cards only";
    ASSERT_TRUE(snap.scrollbar);
    EXPECT_NE(snap.scrollbar->get_component<engine::scroll_bar>(), nullptr);
    // The camera has one point to glide to per mission, so its list has to be as long as the list
    // of cards.
    auto& glide = r.only<game::slerp_camera_level_select>();
    EXPECT_EQ(glide.traversePoints.size(), missions.size());
    EXPECT_NE(glide.object().get_component<engine::camera>(), nullptr)
        << "the gliding object must be the camera";

    EXPECT_FALSE(r.shown("loading_screen"));
    r.click("start_mission_1");
    // Checked in the short time between the press and the change of scene, while the loading
    // screen is up. The mission number must be stored by then, before the match opens.
    r.run(0.1);
    EXPECT_TRUE(r.shown("loading_screen")) << "starting a mission shows the loading screen";
    EXPECT_EQ(r.store.read_int("level_no"), 1);
    r.run(0.4);
    EXPECT_EQ(r.w.scene_name(), "one_way");
}

TEST(mission_select_scene, a_drag_of_the_scroll_bar_snaps_the_list_onto_a_card_and_its_reward) {
    menu_run r;
    game::seed_first_launch(r.store);
    // 17 is the last index, so every card is open and the start button pressed later cannot be a
    // locked one.
    r.store.write_int("unlocked_level", 17);
    r.load("level_select");
    r.run(0.5);
    EXPECT_EQ(r.store.read_int("weapon_index"), 0);
    // Between cards 4 and 5, nearer 5: the list glides onto card 5 (index 4).
    r.drag("mission_scroll_bar", 4.2f / 17.0f);
    // Time for the glide to come to rest. The snapped index is stored under weapon_index, a key
    // the hangar's weapon list uses as well.
    r.run(3.0);
    EXPECT_EQ(r.store.read_int("weapon_index"), 4);
    const auto& missions = game::shipped_data().missions;
    EXPECT_EQ(r.object("reward_label").get_component<engine::text_label>()->text,
              "Mission Reward : " + std::to_string(missions[4].reward));
    // The snapped card's start button is where a press lands.
    r.click("start_mission_5");
    // Longer than the delay before a match opens, so the scene name can be checked straight away.
    r.run(0.5);
    EXPECT_EQ(r.store.read_int("level_no"), 5);
    EXPECT_EQ(r.w.scene_name(), "one_way");
}

TEST(mission_select_scene, a_finger_dragging_the_cards_moves_the_list_and_it_snaps_on_lifting) {
    menu_run r;
    game::seed_first_launch(r.store);
    r.load("level_select");
    r.run(0.5);
    // Press on the snapped card's start button and drag two and a half card widths to the
    // left: the button hands the drag to the list, which lands on the third card after it.
    const auto start = engine::widget_system::find_widget_rect(r.object("start_mission_1"));
    ASSERT_TRUE(start);
    const engine::vec2 from = start->center();
    // The number itself has no meaning, but press, moves and lift must share it to count as one
    // touch.
    constexpr int finger = 7;
    r.w.input().pointer_down(finger, from);
    // One frame with the finger down and still, so the press is taken by the button before any
    // movement begins.
    r.run(frame_time);
    // Moves 900 pixels in 20 steps of 45, one per frame, so the list sees a steady drag instead of
    // a single jump.
    for (int step = 1; step <= 20; ++step) {
        r.w.input().pointer_move(finger,
                                 from - engine::vec2(900.0f * static_cast<float>(step) / 20.0f, 0.0f));
        r.run(frame_time);
    }
    r.w.input().pointer_up(finger);
    r.run(3.0);
    EXPECT_EQ(r.store.read_int("weapon_index"), 2);
    EXPECT_EQ(r.store.read_int("level_no"), 1) << "a drag is no press of the start button";
    // Three seconds have passed since the finger lifted, far longer than a start button takes to
    // open the match, so a press taken by mistake would show here.
    EXPECT_EQ(r.w.scene_name(), "level_select");
}

TEST(hangar_scene, shows_every_ship_and_weapon_of_the_data_with_distinct_ship_models) {
    menu_run r;
    game::seed_first_launch(r.store);
    r.load("load_out");
    r.run(0.5);
    const auto& data = game::shipped_data();
    auto& hangar = r.only<game::loadouts>();
    ASSERT_EQ(hangar.all_ships.size(), data.ships.size());
    EXPECT_GE(hangar.all_ships.size(), 5u);
    EXPECT_EQ(hangar.bulletPrices.size(), data.weapons.size());
    EXPECT_GE(hangar.bulletPrices.size(), 11u);
    // A set keeps each mesh id once, so it ends up as large as the ship list only if no two ships
    // use the same hull.
    std::set<std::uint32_t> hulls;
    for (const auto& ship : hangar.all_ships) {
        ASSERT_TRUE(ship);
        // Only the saved ship is active, so the search has to reach the meshes of hidden ships as
        // well.
        const auto* hull = ship->get_component_in_children<engine::mesh_renderer>(true);
        ASSERT_NE(hull, nullptr);
        hulls.insert(hull->mesh.id);
    }
    EXPECT_EQ(hulls.size(), hangar.all_ships.size()) << "two ships share a model";
    // The saved ship is the one shown, the others hidden.
    EXPECT_TRUE(hangar.all_ships[0]->active_self());
    EXPECT_FALSE(hangar.all_ships[1]->active_self());
    EXPECT_EQ(r.object("ship_name").get_component<engine::text_label>()->text, data.ships[0].name);
    // The balance a freshly seeded save starts with.
    EXPECT_EQ(r.object("balance_value").get_component<engine::text_label>()->text, "2000");

    EXPECT_EQ(r.object("weapon_list_content").transform().child_count(), data.weapons.size())
        << "the weapon list's children must be the weapons only";
}

TEST(hangar_scene, buying_through_the_buttons_spends_the_balance_and_launches_the_ship) {
    menu_run r;
    game::seed_first_launch(r.store);
    const auto& ships = game::shipped_data().ships;
    // The price plus 100 makes the rest predictable: a ship that costs 500 would be bought from
    // 600 and leave 100, whatever the data says.
    r.store.write_int("user_price", ships[1].price + 100);
    r.load("load_out");
    r.run(0.5);
    r.click("next_ship_button");
    r.run(0.1);
    r.click("buy_ship_button");
    r.run(0.2);
    EXPECT_EQ(r.store.read_int("user_price"), 100);
    EXPECT_EQ(r.store.read_int("ship_index"), 1);
    // Buying also stores the ship's own values, not only its index, so the power must be that of
    // ship 1 in the data.
    EXPECT_FLOAT_EQ(r.store.read_float("ship_endurance_capacity"), ships[1].power);
    EXPECT_TRUE(r.shown("launch_banner"));
    r.run(1.5);
    EXPECT_GT(r.object("ship_child").transform().local_position.z, 1.0f)
        << "the bought ship flies off its pad";
    // About 3.2 s after the purchase the launch is over. The position is compared exactly, so the
    // ship has to be put back on zero and not merely close to it.
    r.run(1.5);
    EXPECT_FALSE(r.shown("launch_banner"));
    EXPECT_EQ(r.object("ship_child").transform().local_position, engine::vec3(0.0f)) << "back on the pad";

    // Ship 2 costs more than is left: the panel says so, and its OK closes it.
    r.click("next_ship_button");
    r.run(0.1);
    r.click("buy_ship_button");
    r.run(0.1);
    EXPECT_TRUE(r.shown("not_enough_panel"));
    // A refused purchase must leave the balance as it was.
    EXPECT_EQ(r.store.read_int("user_price"), 100);
    r.click("not_enough_close_button");
    r.run(0.1);
    EXPECT_FALSE(r.shown("not_enough_panel"));
}

TEST(hangar_scene, the_weapon_tab_snaps_onto_the_first_weapon_whatever_index_the_mission_list_left) {
    menu_run r;
    game::seed_first_launch(r.store);
    // The mission list and the weapon list store their position under the same key. 17 is what the
    // last mission card leaves behind, and the weapon list must not start from it.
    r.store.write_int("weapon_index", 17);
    r.load("load_out");
    r.run(0.3);
    EXPECT_FALSE(r.shown("weapon_list"));
    r.click("weapon_tab_button");
    r.run(0.5);
    EXPECT_TRUE(r.shown("weapon_list"));
    EXPECT_FALSE(r.shown("ship_selection_panel"));
    EXPECT_EQ(r.store.read_int("weapon_index"), 0);
    const auto& weapons = game::shipped_data().weapons;
    EXPECT_EQ(r.object("weapon_name").get_component<engine::text_label>()->text, weapons[0].name);
    r.click("buy_weapon_button");
    r.run(0.1);
    // The result depends on the data: with the seeded 2000, a weapon costing 1500 would be bought
    // and its flag set to 1, while one costing 2500 would stay at 0.
    EXPECT_EQ(r.store.read_int(weapons[0].save_name), weapons[0].price <= 2000 ? 1 : 0);
}

// The reset clears the owned flags the hangar sets; both lists come from one data source,
// but the two scenes copy them separately.
TEST(menu_scenes, the_settings_reset_clears_every_owned_flag_the_hangar_writes) {
    // The names are copied out because each world, with its components, ends at the closing brace
    // of its block.
    std::vector<std::string> hangar_ships, hangar_weapons, settings_ships, settings_weapons;
    {
        menu_run r;
        r.load("load_out");
        r.run(0.1);
        auto& hangar = r.only<game::loadouts>();
        hangar_ships = hangar.ship_save_names;
        hangar_weapons = hangar.bullet_save_names;
    }
    {
        menu_run r;
        r.load("setting");
        r.run(0.1);
        auto& settings = r.only<game::settings_script>();
        settings_ships = settings.saved_ship_names;
        settings_weapons = settings.saved_bullet_names;
        EXPECT_EQ(settings.privacy_policy_url, game::shipped_data().settings.privacy_policy_url);
    }
    // Comparing the vectors checks the order too, so both scenes must list the data the same way.
    EXPECT_EQ(settings_ships, hangar_ships);
    EXPECT_EQ(settings_weapons, hangar_weapons);
    // A set drops repeats: three names of which two are equal would give a set of 2 against a list
    // of 3.
    EXPECT_EQ(std::set<std::string>(hangar_ships.begin(), hangar_ships.end()).size(), hangar_ships.size())
        << "two ships share an owned flag";
    EXPECT_EQ(std::set<std::string>(hangar_weapons.begin(), hangar_weapons.end()).size(),
              hangar_weapons.size())
        << "two weapons share an owned flag";
}

TEST(settings_scene, layout_buttons_reset_dialog_and_tabs_work_through_their_buttons) {
    menu_run r;
    game::seed_first_launch(r.store);
    const auto& data = game::shipped_data();
    // One ship and one weapon are marked as owned beforehand, so the reset has flags to clear and
    // the zeros at the end mean something.
    r.store.write_int(data.ships[1].save_name, 1);
    r.store.write_int(data.weapons[3].save_name, 1);
    r.load("setting");
    r.run(0.2);
    // The seeded save selects layout 0. Both markers are checked each time, because choosing one
    // has to clear the other.
    EXPECT_TRUE(r.shown("layout_0_selected"));
    EXPECT_FALSE(r.shown("layout_1_selected"));
    r.click("layout_1_button");
    r.run(0.1);
    EXPECT_EQ(r.store.read_int("button_type"), 1);
    EXPECT_FALSE(r.shown("layout_0_selected"));
    EXPECT_TRUE(r.shown("layout_1_selected"));

    r.click("game_tab_button");
    r.run(0.1);
    EXPECT_TRUE(r.shown("game_panel"));
    EXPECT_FALSE(r.shown("controls_panel"));
    // The reset asks first; cancelling changes nothing.
    r.click("reset_button");
    r.run(0.1);
    EXPECT_TRUE(r.shown("reset_dialog"));
    r.click("reset_cancel_button");
    r.run(0.1);
    EXPECT_FALSE(r.shown("reset_dialog"));
    // The reset sets this to 0, so a 1 here shows that opening and cancelling the dialog left the
    // save alone.
    EXPECT_EQ(r.store.read_int("first_time"), 1);
    r.click("reset_button");
    r.run(0.1);
    r.click("reset_confirm_button");
    r.run(0.1);
    EXPECT_FALSE(r.shown("reset_dialog"));
    EXPECT_TRUE(r.shown("reset_done_text"));
    // From here on the save counts as never started, which is what makes the main menu seed it
    // again below.
    EXPECT_EQ(r.store.read_int("first_time"), 0);
    EXPECT_EQ(r.store.read_int("button_type"), 0);
    EXPECT_EQ(r.store.read_int(data.ships[1].save_name), 0);
    EXPECT_EQ(r.store.read_int(data.weapons[3].save_name), 0);

    r.click("back_button");
    r.run(0.1);
    EXPECT_EQ(r.w.scene_name(), "main_menu");
    EXPECT_EQ(r.store.read_int("first_time"), 1) << "the main menu seeds the save again after a reset";
}

// A canvas narrower than 16:9 has no room for the tab headers beside the panels: the
// headers move into the top bar in the title's place, the panels take the width they have
// beside the headers on 16:9 and the layout editor's buttons close up, and all of it comes
// back when the window is wide again.
TEST(settings_scene, a_narrow_window_puts_the_tab_headers_in_the_top_bar_and_a_wide_one_back) {
    // Exactly 16:9, the shape the wide arrangement needs. The same size is restored at the end so
    // the two sets of rectangles can be compared pixel for pixel.
    menu_run r({1280.0f, 720.0f});
    r.load("setting");
    r.run(0.2);
    // The order matters only in that wide is filled in the same order and later read with the same
    // index.
    const char* moved[] = {"controls_tab_button",     "controls_tab_button_edge", "music_tab_button",
                           "game_tab_button",         "controls_panel",           "layout_save_button",
                           "layout_save_button_edge", "layout_done_button"};
    // Brings the layout up to date before measuring, so the rectangle belongs to the current
    // screen size. An object without a rectangle throws, since comparing a made-up one would
    // mislead.
    auto rect_of = [&](const char* name) {
        r.w.system<engine::widget_system>()->update_layout(r.w);
        const auto area = engine::widget_system::find_widget_rect(r.object(name));
        if (!area) throw std::runtime_error(std::string("no rectangle for ") + name);
        return *area;
    };
    std::vector<engine::rect> wide;
    for (const char* name : moved) wide.push_back(rect_of(name));
    EXPECT_TRUE(r.shown("title"));
    // Divides out the canvas scale of 720/1080 to get a width that does not depend on the screen:
    // 800 pixels would be 1200 canvas units.
    const float wide_panel = rect_of("controls_panel").size().x / (720.0f / 1080.0f);

    r.w.set_screen_size({1024.0f, 768.0f});
    r.run(0.1);
    // The canvas scales with the height, so on this screen one unit is about 0.71 pixels.
    const float scale = 768.0f / 1080.0f;
    EXPECT_FALSE(r.shown("title"));
    const engine::rect bar = rect_of("top_bar");
    // The right edge of whatever was placed last, starting with the back button. Each header must
    // begin beyond it, which checks both the order and the gaps along the row.
    float left = rect_of("back_button").max.x;
    for (const char* tab : {"controls_tab_button", "music_tab_button", "game_tab_button"}) {
        const engine::rect area = rect_of(tab);
        EXPECT_GE(area.min.y, bar.min.y) << tab;
        EXPECT_LE(area.max.y, bar.max.y) << tab;
        EXPECT_GT(area.min.x, left) << tab << " overlaps the header on its left";
        EXPECT_LE(area.max.x, 1024.0f) << tab;
        left = area.max.x;
        // The light line along its bottom keeps to the narrower header.
        const engine::rect line = rect_of((std::string(tab) + "_edge").c_str());
        EXPECT_GT(line.min.x, area.min.x) << tab;
        EXPECT_LT(line.max.x, area.max.x) << tab;
    }
    const engine::rect panel = rect_of("controls_panel");
    EXPECT_NEAR(panel.size().x / scale, wide_panel, 0.5f) << "the panel's contents sit as on 16:9";
    // With y growing upwards, the panel's top edge must not pass the bar's bottom edge. Half a
    // pixel is allowed for rounding.
    EXPECT_LE(panel.max.y, bar.min.y + 0.5f);
    // The save button's left edge and the done button's right edge are the ones that would leave a
    // narrow screen first.
    EXPECT_GE(rect_of("layout_save_button").min.x, 0.0f);
    EXPECT_LE(rect_of("layout_done_button").max.x, 1024.0f);

    r.w.set_screen_size({1280.0f, 720.0f});
    r.run(0.1);
    EXPECT_TRUE(r.shown("title"));
    // Every moved piece must return to where it was, within a hundredth of a pixel, so going
    // narrow and back may leave no drift.
    for (std::size_t i = 0; i < std::size(moved); ++i) {
        const engine::rect area = rect_of(moved[i]);
        EXPECT_NEAR(area.min.x, wide[i].min.x, 0.01f) << moved[i];
        EXPECT_NEAR(area.min.y, wide[i].min.y, 0.01f) << moved[i];
        EXPECT_NEAR(area.max.x, wide[i].max.x, 0.01f) << moved[i];
        EXPECT_NEAR(area.max.y, wide[i].max.y, 0.01f) << moved[i];
    }
}

// The settings screen's pictures show where the match really puts its controls.
TEST(settings_scene, the_layout_pictures_match_the_controls_of_the_match) {
    // Parallel to the list below: the same index names a part in the picture and its counterpart
    // in the match.
    const char* picture_parts[] = {"stick", "fire", "boost", "roll_left", "roll_right"};
    const char* match_parts[] = {"joystick", "fire_button", "boost_button", "roll_left_button",
                                 "roll_right_button"};
    const engine::vec2 screen{1920.0f, 1080.0f};
    menu_run match(screen);
    match.load("one_way");
    if (!match.w.find("controls_0") && std::none_of(match.w.objects().begin(), match.w.objects().end(),
                                                    [](const auto& o) { return o->name == "controls_0"; }))
        GTEST_SKIP() << "this build has no match scene with control layouts";
    menu_run settings(screen);
    settings.load("setting");
    settings.run(0.1);
    for (int layout = 0; layout < 2; ++layout) {
        const std::string n = std::to_string(layout);
        // The glass is the picture's own screen area. Part positions are measured from its corner,
        // not from that of the settings screen.
        const auto glass = engine::widget_system::find_widget_rect(settings.object("layout_" + n + "_glass"));
        ASSERT_TRUE(glass);
        for (std::size_t i = 0; i < std::size(picture_parts); ++i) {
            const auto drawn = engine::widget_system::find_widget_rect(
                settings.object("layout_" + n + "_" + picture_parts[i]));
            const auto real =
                engine::widget_system::find_widget_rect(match.object(std::string(match_parts[i]) + "_" + n));
            ASSERT_TRUE(drawn && real);
            // Both centres become fractions of their screen: a control at 1728, 216 in the match
            // is at 0.9, 0.2, and its picture must sit at the same fractions of the glass. The
            // allowed 0.02 is about 38 pixels across and 22 up on the real screen.
            const engine::vec2 drawn_at = (drawn->center() - glass->min) / glass->size();
            const engine::vec2 real_at = real->center() / screen;
            EXPECT_NEAR(drawn_at.x, real_at.x, 0.02f) << picture_parts[i] << " of layout " << n;
            EXPECT_NEAR(drawn_at.y, real_at.y, 0.02f) << picture_parts[i] << " of layout " << n;
        }
    }
}

// --- Sound -------------------------------------------------------------------------------

float player_volume(engine::scene_object& o, const std::string& sound) {
    for (auto* p : o.get_components<engine::audio_player>())
        if (p->sound_name == sound) return p->volume;
    ADD_FAILURE() << o.name << " has no player for " << sound;
    return -1;
}

TEST(menu_sound, saved_volumes_scale_the_menu_music_and_the_effects_when_a_scene_opens) {
    const auto table = game::load_menu_sounds(game::data_dir() + "/menu_sounds.json");
    menu_run r;
    // Set before the scene loads, since the volumes are applied as it opens.
    r.store.write_float("music_volume", 0.5f);
    r.store.write_float("effects_volume", 0.25f);
    r.load("main_menu");
    r.run(0.1);
    // The saved volume multiplies the sound's own volume from the table: a track listed at 0.8
    // would play at 0.4 here.
    EXPECT_FLOAT_EQ(player_volume(r.object("intro_music"), table.music.name), table.music.volume * 0.5f);
    for (const auto& s : table.sounds)
        EXPECT_FLOAT_EQ(player_volume(r.object("sound_manager"), s.name), s.volume * 0.25f) << s.name;
}

TEST(menu_sound, the_sliders_save_the_volumes_and_apply_them_at_once) {
    const auto table = game::load_menu_sounds(game::data_dir() + "/menu_sounds.json");
    menu_run r;
    game::seed_first_launch(r.store);
    r.load("setting");
    r.run(0.1);
    r.click("music_tab_button");
    r.run(0.1);
    r.drag("music_volume_slider", 0.25f);
    r.drag("effects_volume_slider", 0.0f);
    r.run(0.3);
    EXPECT_NEAR(r.store.read_float("music_volume"), 0.25f, 0.01f);
    // Checked apart from the value, because the key has to exist: a volume that was never written
    // counts as full, not as silent.
    EXPECT_EQ(r.store.all_floats().count("effects_volume"), 1u);
    EXPECT_FLOAT_EQ(r.store.read_float("effects_volume"), 0.0f);
    // The slider was dragged, so its value may be slightly off 0.25 and the product gets the same
    // tolerance. The effects slider went to its end and is compared as 0.
    EXPECT_NEAR(player_volume(r.object("intro_music"), table.music.name), table.music.volume * 0.25f, 0.01f);
    EXPECT_FLOAT_EQ(player_volume(r.object("sound_manager"), "simple_click"), 0.0f);
    EXPECT_EQ(r.object("music_volume_value").get_component<engine::text_label>()->text, "25 %");
    // A muted effects volume stays muted: 0 is a saved value, not a missing one.
    EXPECT_FLOAT_EQ(game::saved_volume(r.store, "effects_volume"), 0.0f);
}

struct volume_case {
    const char* name;
    // Tells a stored 0 from no value at all. When it is false, the value beside it is not used.
    bool written;
    float value;
    float expected;
};

// A missing value means full volume, so a new player hears sound. Written values are held between
// 0 and 1: 3 becomes 1 and -1 becomes 0.
TEST(menu_sound, saved_volume_reads_one_until_written_and_keeps_written_values_in_range) {
    const volume_case cases[] = {
        {"never written", false, 0.0f, 1.0f}, {"muted", true, 0.0f, 0.0f},     {"half", true, 0.5f, 0.5f},
        {"above one", true, 3.0f, 1.0f},      {"negative", true, -1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // A new store for each case, so the unwritten one cannot see a value left by another.
        engine::memory_store store;
        if (c.written) store.write_float("music_volume", c.value);
        EXPECT_FLOAT_EQ(game::saved_volume(store, "music_volume"), c.expected) << c.name;
    }
}

TEST(menu_sound, the_menu_music_survives_every_menu_scene_and_plays_once) {
    menu_run r;
    r.load("main_menu");
    r.run(0.1);
    engine::scene_object* music = r.w.find("intro_music");
    ASSERT_NE(music, nullptr);
    // The main menu comes twice at the end to cover a scene loaded over itself as well as a change
    // from another.
    for (const char* scene : {"level_select", "load_out", "setting", "main_menu", "main_menu"}) {
        r.w.load_scene(scene);
        r.run(0.2);
        EXPECT_EQ(r.w.find_all_with_tag("intro_music").size(), 1u) << "after loading " << scene;
        // Compares addresses, so a copy with the same name that replaced the first object would
        // fail, although the tag count would still be 1.
        EXPECT_EQ(r.w.find("intro_music"), music) << "the first music object lives on after " << scene;
    }
    const auto& log = r.w.audio().sound_log();
    // One play over all six loads: the music neither restarts nor is started a second time by a
    // later scene.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const auto& p) { return p.name == "intro_music"; }),
              1);
}

TEST(menu_sound, every_clip_of_the_menu_table_is_one_the_synthesiser_makes) {
    const auto table = game::load_menu_sounds(game::data_dir() + "/menu_sounds.json");
    std::ifstream in(game::data_dir() + "/sounds.json");
    const auto recipes = nlohmann::json::parse(in).at("sounds");
    // A copy of the effects with the music added, so one loop covers every clip. Recipes are
    // looked up by clip, which may differ from the name a sound is played by.
    auto all = table.sounds;
    all.push_back(table.music);
    for (const auto& s : all) EXPECT_TRUE(recipes.contains(s.clip)) << "no recipe for the clip " << s.clip;
    EXPECT_TRUE(table.music.loop);
}

struct bad_table_case {
    const char* text;
    const char* names;  // a fragment the message must hold
};

TEST(menu_sound, a_bad_table_stops_with_a_message_naming_the_file_and_the_entry) {
    // The cases are an empty sound list, an empty clip, a volume above 1, a missing music entry
    // and JSON that breaks off. The last has no entry to name, so only part of the file's name is
    // asked for.
    const bad_table_case cases[] = {
        {R"({"sounds": [], "music": {"name": "m", "clip": "m", "volume": 1}})", "sounds"},
        {R"({"sounds": [{"name": "a", "clip": "", "volume": 1}], "music": {"name": "m", "clip": "m", "volume": 1}})",
         "sounds[0].clip"},
        {R"({"sounds": [{"name": "a", "clip": "a", "volume": 2}], "music": {"name": "m", "clip": "m", "volume": 1}})",
         "sounds[0].volume"},
        {R"({"sounds": [{"name": "a", "clip": "a", "volume": 1}]})", "music"},
        {R"({"sounds": [)", "menu_sounds"},
    };
    const fs::path file = fs::temp_directory_path() / "starward_menu_sounds_test.json";
    for (const auto& c : cases) {
        // Opening the stream empties the file left by the previous case. The temporary stream ends
        // with this statement, so the text is written and closed before the loader reads it.
        std::ofstream(file) << c.text;
        try {
            game::load_menu_sounds(file.string());
            // Reached only if the loader accepted the table. An exception of another type is not
            // caught below, so it fails the test too.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const engine::data_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.names), std::string::npos) << message;
        }
    }
    fs::remove(file);
}

// --- Layout on phone screens -------------------------------------------------------------

bool inside_scroll_list(const engine::scene_object& o) {
    for (auto* p = o.transform().parent(); p; p = p->transform().parent())
        if (p->get_component<engine::rect_mask>()) return true;
    return false;
}

// Labels below the button count as well, but one with empty text does not, since the player would
// see nothing.
bool labelled(const engine::scene_object& o) {
    for (auto* label : o.get_components_in_children<engine::text_label>())
        if (!label->text.empty()) return true;
    return false;
}

struct screen_case {
    const char* name;
    engine::vec2 size;
};

// Every button shown is labelled, on the screen, and clear of every other button shown,
// on 16:9 and 19.5:9 phones and a 4:3 tablet; buttons outside the scroll lists are big
// enough for a thumb.
TEST(menu_layout, every_shown_button_is_labelled_on_screen_and_clear_of_the_others_on_phones_and_tablets) {
    const screen_case screens[] = {{"16:9 1080p", {1920, 1080}},
                                   {"19.5:9 1080p", {2340, 1080}},
                                   {"16:9 720p", {1280, 720}},
                                   {"19.5:9 720p", {1560, 720}},
                                   {"4:3 tablet", {1024, 768}}};
    struct view {
        const char* scene;
        std::vector<const char*> presses;
    };
    // Each view is a scene and the buttons pressed in order to reach its state, such as the
    // settings with the reset dialog open. The ten views run on all five screens, in a new world
    // each time, so no press carries over.
    const view views[] = {{"main_menu", {}},
                          {"level_select", {}},
                          {"load_out", {}},
                          {"load_out", {"weapon_tab_button"}},
                          {"load_out", {"next_ship_button", "buy_ship_button"}},
                          {"setting", {}},
                          {"setting", {"music_tab_button"}},
                          {"setting", {"game_tab_button"}},
                          {"setting", {"game_tab_button", "reset_button"}},
                          {"setting", {"edit_layout_button"}}};
    for (const auto& screen : screens)
        for (const auto& v : views) {
            menu_run r(screen.size);
            game::seed_first_launch(r.store);
            r.load(v.scene);
            r.run(1.0);
            for (const char* press : v.presses) {
                r.click(press);
                r.run(0.5);
            }
            auto* widgets = r.w.system<engine::widget_system>();
            // Brings the rectangles up to date after the last frame, before they are measured.
            widgets->update_layout(r.w);
            const std::string where = std::string(v.scene) + " after " + std::to_string(v.presses.size()) +
                                      " presses on " + screen.name;
            // Turns canvas units into pixels by the short side: at 720 pixels the scale is 0.67,
            // so the least height of 100 units is about 67 pixels.
            const float scale = std::min(screen.size.x, screen.size.y) / 1080.0f;
            // A dialog covers the screen below it; only its own buttons count then.
            const engine::canvas* top = nullptr;
            // Keeps the root canvas with the highest sort order, and the first one found if two
            // are equal. If there is none, top stays null and every button counts.
            for (auto* c : r.w.find_components<engine::canvas>())
                if (c->is_root() && (!top || c->sort_order > top->sort_order)) top = c;
            std::vector<std::pair<std::string, engine::rect>> shown;
            for (auto* b : r.w.find_components<engine::button>()) {
                const auto& o = b->object();
                if (top && o.get_component_in_parent<engine::canvas>() != top) continue;
                const auto area = engine::widget_system::find_widget_rect(o);
                ASSERT_TRUE(area) << o.name;
                EXPECT_TRUE(labelled(o)) << o.name << " has no text, " << where;
                // A card may lie partly outside the list's window, so its buttons need a label but
                // are left out of the position, size and overlap checks.
                if (inside_scroll_list(o)) continue;
                EXPECT_GE(area->min.x, -0.5f) << o.name << ", " << where;
                EXPECT_GE(area->min.y, -0.5f) << o.name << ", " << where;
                EXPECT_LE(area->max.x, screen.size.x + 0.5f) << o.name << ", " << where;
                EXPECT_LE(area->max.y, screen.size.y + 0.5f) << o.name << ", " << where;
                EXPECT_GE(area->size().y, 100.0f * scale) << o.name << " is too small to press, " << where;
                shown.emplace_back(o.name, *area);
            }
            // Starting j after i compares each pair once and no button with itself.
            for (std::size_t i = 0; i < shown.size(); ++i)
                for (std::size_t j = i + 1; j < shown.size(); ++j) {
                    const auto common = shown[i].second.intersect(shown[j].second);
                    // Two rectangles overlap only if they share space both across and up, so a gap
                    // in one direction is enough. Up to half a pixel counts as touching.
                    EXPECT_TRUE(common.size().x <= 0.5f || common.size().y <= 0.5f)
                        << shown[i].first << " overlaps " << shown[j].first << ", " << where;
                }
        }
}

// Where the lines of a label's text lie in its rectangle, estimated without the font: a
// glyph is about 0.6 em wide and a line 1.17 em tall (the UI font's metrics), lines break
// at newlines and where they run past the rectangle's width.
engine::rect text_box(const engine::text_label& label, const engine::rect& area, float scale) {
    // The scale may be negative on a mirrored widget, but the size of the letters is not.
    const float em = label.font_size * std::abs(scale);
    const float width = area.size().x;
    float widest = 0.0f;
    int lines = 0;
    std::size_t start = 0;
    // The <= lets an empty text, or the empty line after a final newline, go through once and
    // count as a row.
    while (start <= label.text.size()) {
        // find returns npos when no newline is left, and min turns that into the end of the text.
        // start then becomes size + 1, which ends the loop.
        const std::size_t end = std::min(label.text.find('\n', start), label.text.size());
        const float line = static_cast<float>(end - start) * 0.6f * em;
        // Ten characters at an em of 20 are 120 pixels wide, so in a rectangle of 100 they take 2
        // rows and the box is 100 wide and 46.8 tall. An empty line still takes one row.
        const int rows = std::max(1, static_cast<int>(std::ceil(line / std::max(width, 1.0f))));
        lines += rows;
        widest = std::max(widest, std::min(line, width));
        start = end + 1;
    }
    const float height = static_cast<float>(lines) * 1.17f * em;
    // The alignment counts row by row through a 3 by 3 grid: 5 gives column 2 and row 1, the right
    // side at middle height.
    const int column = static_cast<int>(label.align) % 3;  // left, centre, right
    const int row = static_cast<int>(label.align) / 3;     // upper, middle, lower
    const float x = column == 0   ? area.min.x
                    : column == 1 ? area.center().x - widest * 0.5f
                                  : area.max.x - widest;
    // y grows upwards, so text at the top hangs down from max.y and text at the bottom starts at
    // min.y.
    const float y = row == 0 ? area.max.y - height : row == 1 ? area.center().y - height * 0.5f : area.min.y;
    return {{x, y}, {x + widest, y + height}};
}

// Every text shown is at least a fortieth of the short screen side tall (about 11 pt on a
// phone), has its rectangle inside the screen (of a card in a scroll list, the part the
// list's window shows) and its lines clear of every other text's lines, on a 16:9 laptop,
// a 20:9 phone, a 4:3 tablet and a 16:10 laptop. The size counts the font size in screen pixels, the em
// the font renderer draws at; the lines are those text_box estimates.
TEST(menu_layout, every_shown_text_is_readable_on_screen_and_clear_of_the_others) {
    const screen_case screens[] = {{"16:9 720p", {1280, 720}},
                                   {"20:9 phone", {2400, 1080}},
                                   {"4:3 tablet", {1024, 768}},
                                   {"16:10 laptop", {1280, 800}}};
    struct view {
        const char* scene;
        std::vector<const char*> presses;
    };
    const view views[] = {{"main_menu", {}},
                          {"level_select", {}},
                          {"load_out", {}},
                          {"load_out", {"weapon_tab_button"}},
                          {"load_out", {"next_ship_button", "buy_ship_button"}},
                          {"setting", {}},
                          {"setting", {"edit_layout_button"}},
                          {"setting", {"music_tab_button"}},
                          {"setting", {"game_tab_button"}},
                          {"setting", {"game_tab_button", "reset_button"}},
                          {"setting", {"game_tab_button", "reset_button", "reset_confirm_button"}}};
    for (const auto& screen : screens)
        for (const auto& v : views) {
            menu_run r(screen.size);
            game::seed_first_launch(r.store);
            r.load(v.scene);
            r.run(1.0);
            for (const char* press : v.presses) {
                r.click(press);
                r.run(0.5);
            }
            const std::string where = std::string(v.scene) + " after " + std::to_string(v.presses.size()) +
                                      " presses on " + screen.name;
            // The least font size in pixels: 18 on a 720 high screen, 27 on the phone and 19.2 on
            // the tablet.
            const float least = std::min(screen.size.x, screen.size.y) / 40.0f;
            // A dialog covers the screen below it: the overlap counts its own texts only.
            int top = 0;
            // Only screen canvases that hold a button can raise the limit, so an overlay with
            // nothing but text does not hide the menu below it from the overlap check.
            for (auto* c : r.w.find_components<engine::canvas>())
                if (c->is_root() && c->render_mode == engine::canvas::mode::screen &&
                    !c->object().get_components_in_children<engine::button>().empty())
                    top = std::max(top, c->sort_order);
            std::vector<std::pair<std::string, engine::rect>> shown;
            // Goes by what would really be drawn, so hidden objects need no check of their own.
            // Text placed in the world has no fixed place on the screen and is left out.
            for (const auto& item : r.w.system<engine::widget_system>()->draw_list(r.w)) {
                if (item.what != engine::widget_draw_item::kind::text || item.world_space) continue;
                if (item.label->text.empty() || item.color.a <= 0.0f) continue;
                const std::string name = item.object->name + " \"" + item.label->text + "\"";
                engine::rect area = item.area;
                if (item.clipped) {
                    // A card of a scroll list may lie partly outside the list's window; what
                    // shows of it counts.
                    area = area.intersect(item.clip);
                    if (area.size().x <= 0.5f || area.size().y <= 0.5f) continue;
                }
                // Font size times the drawn scale: 30 units at 0.67 give 20 pixels, enough where
                // 18 is the least. The small allowance covers float rounding.
                EXPECT_GE(item.label->font_size * std::abs(item.scale.y), least - 0.01f)
                    << name << " is too small to read, " << where;
                EXPECT_GE(area.min.x, -0.5f) << name << ", " << where;
                EXPECT_GE(area.min.y, -0.5f) << name << ", " << where;
                EXPECT_LE(area.max.x, screen.size.x + 0.5f) << name << ", " << where;
                EXPECT_LE(area.max.y, screen.size.y + 0.5f) << name << ", " << where;
                // Size and position are checked for every drawn text, also below a dialog. For the
                // overlap, canvases at the limit or above it count, and the estimated lines are
                // used because a label's rectangle is often larger than its text.
                if (item.canvas_order >= top)
                    shown.emplace_back(name, text_box(*item.label, item.area, item.scale.y));
            }
            for (std::size_t i = 0; i < shown.size(); ++i)
                for (std::size_t j = i + 1; j < shown.size(); ++j) {
                    const auto common = shown[i].second.intersect(shown[j].second);
                    EXPECT_TRUE(common.size().x <= 0.5f || common.size().y <= 0.5f)
                        << shown[i].first << " overlaps " << shown[j].first << ", " << where;
                }
        }
}

// --- The real binary ---------------------------------------------------------------------

TEST(menu_scenes_binary, a_scripted_tour_through_every_menu_and_back_from_a_fresh_save) {
    // This test starts the built program as a separate process, so a missing binary stops it here
    // with a hint instead of a confusing failure later.
    ASSERT_TRUE(fs::exists(game_run::binary())) << "build the starward target first: " << game_run::binary();
    // A save directory of its own, so the tour begins without earlier progress and the seeded
    // values below are those of a first start.
    game_run::save_dir dir;
    const fs::path tour =
        fs::path(STARWARD_SOURCE_DIR) / "tests" / "game" / "scenes" / "scripts" / "menu_tour.txt";
    const auto r = game_run::run(dir, {"--scene", "main_menu", "--script", tour.string(), "--seconds", "11"});
    // The exit code and the dump are asserted first, because everything below reads from what the
    // run reported.
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_TRUE(r.dump.is_object()) << r.output;
    // The whole sequence is compared: each menu is entered from the main menu and left back to it,
    // with no extra load in between.
    EXPECT_EQ(r.scene_loads(), (std::vector<std::string>{"main_menu", "level_select", "main_menu", "load_out",
                                                         "main_menu", "setting", "main_menu"}));
    // A script line in the log means a step of the tour did not go as written, and the first such
    // line is shown as the reason.
    EXPECT_TRUE(r.log_with("script").empty()) << r.log_with("script").front();
    EXPECT_EQ(r.pref("first_time"), 1);
    EXPECT_EQ(r.pref("user_price"), 2000);
    EXPECT_EQ(r.pref("button_type"), 1);
    // The tour leaves the slider near 0.4, with some room because it is set by a drag.
    EXPECT_NEAR(r.float_pref("music_volume"), 0.4f, 0.02f);
    // Seven scene loads and still one play, so the music is carried across the scenes in the real
    // program too.
    EXPECT_EQ(r.sound_plays("intro_music"), 1);
    EXPECT_GE(r.sound_plays("simple_click"), 8);
}

}  // namespace
