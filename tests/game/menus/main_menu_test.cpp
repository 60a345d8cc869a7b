/*
 * Drives the main menu component in a hand-clocked world and checks what it writes to the
 * saved-progress store, which scene each button leads to and when. A test prepares the store
 * first, because the component decides whether to seed while the fixture is being built. After
 * that, time passes only through frame() and run_for(), so each delay is probed just before and
 * just after it ends. Stores live outside the fixture, which lets one test start the menu several
 * times over the same progress.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/store/store.h"
#include "game/menus/level_select.h"
#include "menu_world.h"

namespace {

// The main menu as its scene builds it: the menu component and an inactive second group.
struct main_menu {
    // Everything the component needs at its start has to be in place before flush_pending: the
    // store is handed to the world first, and the second group is switched off and linked. Seeding
    // is finished when the constructor returns, so a test can inspect the store without running a
    // frame.
    explicit main_menu(engine::key_value_store& store) : m(&store) {
        second_group = &m.w.create_object("second_group");
        second_group->set_active(false);
        menu = &m.w.create_object("menu").add_component<game::level_select>();
        menu->second_group_ship = second_group->self();
        m.w.flush_pending();
    }
    // Declared ahead of the two pointers because they refer to objects created in this world; they
    // are valid only as long as it is.
    menu_test::menu_world m;
    engine::scene_object* second_group = nullptr;
    game::level_select* menu = nullptr;
};

// The whole-number part of the seeding, eight of the nine values. The ninth is a float and is
// compared separately, since the store lists the two kinds in separate maps.
const std::map<std::string, int> seeded_ints = {
    {"unlocked_level", 0},       {"first_time", 1}, {"user_price", 2000},  {"ship_index", 0},
    {"current_bullet_index", 0}, {"level_no", 1},   {"pirate_score", 200}, {"mission_reward", 1000},
};

// Both maps are compared whole, so an additional key written at the first start fails the test
// just as a missing or wrong one does.
TEST(MainMenu, FirstStartSeedsExactlyTheNineValuesAndBrightensTheSky) {
    engine::memory_store store;
    main_menu menu(store);
    EXPECT_EQ(store.all_ints(), seeded_ints);
    EXPECT_EQ(store.all_floats(), (std::map<std::string, float>{{"ship_endurance_capacity", 0.015f}}));
    EXPECT_FLOAT_EQ(menu.m.w.sky().get_float("_Exposure"), 1.8f);
}

TEST(MainMenu, LaterStartsWriteNothingUntilAResetClearsFirstTime) {
    engine::memory_store store;
    { main_menu first(store); }
    // These values differ from what seeding would write (35 against 2000, 6 against 0), so an
    // unwanted second seeding shows. The other two keys are not seeded at all and must survive
    // even the start after a reset.
    store.write_int("user_price", 35);
    store.write_int("unlocked_level", 6);
    store.write_int("button_type", 1);
    store.write_int("ship_b", 1);

    { main_menu second(store); }
    EXPECT_EQ(store.read_int("user_price"), 35) << "a second start must keep what the player spent";
    EXPECT_EQ(store.read_int("unlocked_level"), 6);

    store.write_int("first_time", 0);  // what the settings screen's reset leaves
    { main_menu after_reset(store); }
    EXPECT_EQ(store.read_int("user_price"), 2000);
    EXPECT_EQ(store.read_int("unlocked_level"), 0);
    EXPECT_EQ(store.read_int("first_time"), 1);
    EXPECT_EQ(store.read_int("button_type"), 1) << "seeding leaves the layout alone";
    EXPECT_EQ(store.read_int("ship_b"), 1) << "seeding leaves the owned flags alone";
}

TEST(MainMenu, SecondGroupOfShipsAppearsFiveSecondsAfterStart) {
    engine::memory_store store;
    main_menu menu(store);
    // The two runs add up to 5.02 s: the first ends a tenth short of the five seconds, the second
    // just past them.
    menu.m.run_for(4.9);
    EXPECT_FALSE(menu.second_group->active_self());
    menu.m.run_for(0.12);
    EXPECT_TRUE(menu.second_group->active_self());
}

TEST(MainMenu, EachButtonClicksAtOnceAndSwitchesAfterTheFifthOfASecond) {
    struct button_case {
        const char* operation;
        const char* scene;  // nullptr: quits
    };
    const button_case cases[] = {
        {"start_level_1", "one_way"}, {"load_out", "load_out"}, {"select_levels", "level_select"},
        {"settings", "setting"},      {"exit_game", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        engine::memory_store store;
        main_menu menu(store);
        // Taken after the fixture has seeded the store, so the comparison at the end sees only
        // what the button itself changed.
        const auto before = store.all_ints();
        // The operation is called by its name, as text; the assertion stops the case if the
        // component does not know that name.
        ASSERT_TRUE(menu.menu->call(c.operation));
        EXPECT_EQ(menu.m.plays("simple_click"), 1) << "the click sounds with the press";

        // 0.18 s falls short of the 0.2 s delay, and the 0.04 s that follow bring the total to
        // 0.22 s. Both outcomes are ruled out first, so neither a switch nor a quit may come
        // early.
        menu.m.run_for(0.18);
        EXPECT_FALSE(menu.m.switched());
        EXPECT_FALSE(menu.m.w.quit_requested());
        menu.m.run_for(0.04);
        // Each case also excludes the other outcome: a button that switches must not quit, and the
        // quitting one must load no scene.
        if (c.scene) {
            EXPECT_TRUE(menu.m.switched_to(c.scene)) << "now in \"" << menu.m.w.scene_name() << '"';
            EXPECT_FALSE(menu.m.w.quit_requested());
        } else {
            EXPECT_TRUE(menu.m.w.quit_requested());
            EXPECT_FALSE(menu.m.switched());
        }
        EXPECT_EQ(store.all_ints(), before) << "no button writes the saved progress";
    }
}

// Setting "first_time" to 1 before the menu exists holds back the seeding, which would otherwise
// replace mission 14 and its rewards with 1, 200 and 1000.
TEST(MainMenu, DirectStartReplaysTheStoredMissionWithItsRewards) {
    engine::memory_store store;
    store.write_int("first_time", 1);
    store.write_int("level_no", 14);
    store.write_int("pirate_score", 350);
    store.write_int("mission_reward", 4200);
    main_menu menu(store);
    menu.menu->start_level_1();
    menu.m.run_for(0.22);
    ASSERT_TRUE(menu.m.switched_to("one_way"));
    EXPECT_EQ(store.read_int("level_no"), 14);
    EXPECT_EQ(store.read_int("pirate_score"), 350);
    EXPECT_EQ(store.read_int("mission_reward"), 4200);
}

// With 18 missions the numbers 1 to 18 stand and anything outside them shows as 1. The table tries
// both ends, their neighbours 0 and 19, a negative number and the largest int, where adding one to
// the stored number would overflow.
TEST(MainMenu, TheDirectStartNamesTheMissionTheMatchWillPlay) {
    struct caption_case {
        int level_no;
        const char* caption;
    };
    // The match plays mission 1 for a stored number it does not hold.
    constexpr caption_case cases[] = {
        {1, "PLAY  MISSION 1"},          {14, "PLAY  MISSION 14"}, {18, "PLAY  MISSION 18"},
        {0, "PLAY  MISSION 1"},          {-3, "PLAY  MISSION 1"},  {19, "PLAY  MISSION 1"},
        {2147483647, "PLAY  MISSION 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level_no);
        engine::memory_store store;
        store.write_int("first_time", 1);  // no seeding: the stored number stands
        store.write_int("level_no", c.level_no);
        main_menu menu(store);
        auto& caption = menu.m.w.create_object("start_caption").add_component<engine::text_label>();
        menu.menu->start_caption = &caption;
        menu.menu->mission_count = 18;
        // The label is attached after the component has started, so its text has to come from the
        // per-frame update.
        menu.m.frame();
        EXPECT_EQ(caption.text, c.caption);
        EXPECT_EQ(store.read_int("level_no"), c.level_no) << "the caption writes nothing";
    }
}

// The mission count keeps its default here, so 25 is shown as it stands while 0 still becomes 1.
// The second write without a new press or start shows that the caption is read from the store
// again in a later frame.
TEST(MainMenu, TheDirectStartCaptionFollowsTheStoreAndKnowsNoUpperEndWithoutAMissionCount) {
    engine::memory_store store;
    store.write_int("first_time", 1);
    store.write_int("level_no", 25);
    main_menu menu(store);
    auto& caption = menu.m.w.create_object("start_caption").add_component<engine::text_label>();
    menu.menu->start_caption = &caption;
    menu.m.frame();
    EXPECT_EQ(caption.text, "PLAY  MISSION 25");
    store.write_int("level_no", 0);
    menu.m.frame();
    EXPECT_EQ(caption.text, "PLAY  MISSION 1");
}

// The second press comes 0.1 s after the first, inside its 0.2 s delay. The run then goes on to
// 0.5 s, long enough for both delays to end, so a second switch would show up in the list of
// loads.
TEST(MainMenu, TwoQuickPressesSwitchOnceToTheFirstChoice) {
    engine::memory_store store;
    main_menu menu(store);
    menu.menu->settings();
    menu.m.run_for(0.1);
    menu.menu->load_out();
    menu.m.run_for(0.4);
    ASSERT_EQ(menu.m.w.scene_loads().size(), 1u);
    EXPECT_TRUE(menu.m.switched_to("setting"));
    EXPECT_EQ(menu.m.plays("simple_click"), 2);
}

TEST(MainMenu, MenuMusicPlaysOnAcrossTheMenuScreens) {
    engine::memory_store store;
    menu_test::menu_world m(&store);
    m.w.load_scene_now("main_menu");
    m.w.create_object("menu").add_component<game::level_select>().select_levels();
    m.frame();
    // A reference to this particular object, kept across the switches. The count further down
    // would also be 1 if a newer copy had replaced the first object; only this reference tells the
    // two apart.
    const engine::object_ref music = m.w.find("intro_music")->self();

    m.run_for(0.22);
    ASSERT_TRUE(m.switched_to("level_select"));
    m.frame();
    // Returning to the first scene brings another music object, so copies have arrived from two
    // switches by the time they are counted.
    m.w.load_scene("main_menu");
    m.frames(2);
    ASSERT_TRUE(m.switched_to("main_menu"));
    EXPECT_EQ(m.w.find_all_with_tag("intro_music").size(), 1u)
        << "the copies the scenes bring remove themselves";
    EXPECT_TRUE(music) << "the first music object lives on";
}

}  // namespace
