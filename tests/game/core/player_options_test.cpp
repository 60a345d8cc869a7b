/*
 * Checks how player options travel between a key-value store and the typed options struct. Reading
 * replaces an unusable value with its default and logs the key, while writing clamps into the
 * range first, so the two sides are tested separately: raw store writes produce the bad values,
 * write_option the good ones. The edited touch layout is an extra set of keys behind a flag,
 * independent of the preset choice. Later tests cover the per-world options, which must follow
 * store changes without logging the same bad value again, and the arithmetic that snaps a dragged
 * control to the screen edges.
 */
#include "game/core/player_options.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/store.h"

namespace {

// All five centres differ, so a mix-up between controls or between x and y would show. The first
// entry is stored under the joystick's keys and the last under the pause button's.
game::touch_layout sample_layout() {
    game::touch_layout l;
    l.centres = {engine::vec2{0.1f, 0.2f}, {0.9f, 0.15f}, {0.75f, 0.1f}, {0.12f, 0.5f}, {0.95f, 0.92f}};
    return l;
}

TEST(PlayerOptions, AnEmptyStoreReadsTheDefaultsOfTodaysGameWithoutLogging) {
    engine::memory_store store;
    engine::debug_log log;
    log.set_echo(false);
    const game::player_options o = game::read_player_options(store, &log);
    // This compares with the struct's own defaults and would still pass if one of those changed;
    // the literal values below pin them down.
    EXPECT_EQ(o, game::player_options{});
    EXPECT_FLOAT_EQ(o.stick_sensitivity, 1.0f);
    EXPECT_FLOAT_EQ(o.stick_dead_zone, 0.08f) << "the match joystick's dead zone before the option existed";
    EXPECT_FALSE(o.invert_pitch);
    EXPECT_EQ(o.control_size, 100);
    EXPECT_EQ(o.control_opacity, 100);
    EXPECT_FALSE(o.edited_layout.has_value());
    EXPECT_FALSE(o.reduce_motion);
    EXPECT_EQ(o.hud_palette, game::colour_blind_mode::none);
    EXPECT_EQ(o.hud_scale, 100);
    EXPECT_FALSE(o.show_frame_rate);
    EXPECT_FLOAT_EQ(o.master_volume, 1.0f);
    EXPECT_TRUE(log.lines().empty());
}

TEST(PlayerOptions, GoodValuesAtTheEndsOfTheirRangesAreKept) {
    engine::memory_store store;
    // Together with the bad values of the next test these mark the exact limits: control_size
    // accepts 140 but not 141, control_opacity 40 but not 39, and hud_palette 3 but not 4.
    store.write_float("stick_sensitivity", 0.5f);
    store.write_float("stick_dead_zone", 0.0f);  // 0 is a real choice, not "never written"
    store.write_int("invert_pitch", 1);
    store.write_int("control_size", 140);
    store.write_int("control_opacity", 40);
    store.write_int("reduce_motion", 1);
    store.write_int("hud_palette", 3);
    store.write_int("hud_scale", 80);
    store.write_int("show_frame_rate", 1);
    store.write_float("master_volume", 0.0f);
    engine::debug_log log;
    log.set_echo(false);
    const game::player_options o = game::read_player_options(store, &log);
    EXPECT_FLOAT_EQ(o.stick_sensitivity, 0.5f);
    EXPECT_FLOAT_EQ(o.stick_dead_zone, 0.0f);
    EXPECT_TRUE(o.invert_pitch);
    EXPECT_EQ(o.control_size, 140);
    EXPECT_EQ(o.control_opacity, 40);
    EXPECT_TRUE(o.reduce_motion);
    EXPECT_EQ(o.hud_palette, game::colour_blind_mode::tritanopia);
    EXPECT_EQ(o.hud_scale, 80);
    EXPECT_TRUE(o.show_frame_rate);
    EXPECT_FLOAT_EQ(o.master_volume, 0.0f);
    EXPECT_TRUE(log.lines().empty());
}

// Each bad value reads as the default, with exactly one line naming the key.
TEST(PlayerOptions, ABadStoredValueReadsAsItsDefaultWithOneLogLine) {
    struct bad_case {
        const char* key;
        // Selects the type the value is stored as, which counts as much as its size: a
        // master_volume of 1 is in range, but stored as an integer it is still rejected.
        bool as_float;
        float value;
    };
    const bad_case cases[] = {
        {"stick_sensitivity", true, 2.5f},
        {"stick_sensitivity", false, 1},  // an integer where a float
                                          // belongs
        {"stick_dead_zone", true, -0.01f},
        {"stick_dead_zone", true, 0.31f},
        {"invert_pitch", false, 2},
        {"invert_pitch", true, 1.0f},
        {"control_size", false, 79},
        {"control_size", false, 141},
        {"control_opacity", false, 39},
        {"control_opacity", true, 60.0f},
        {"reduce_motion", false, -1},
        {"hud_palette", false, 4},
        {"hud_scale", false, 151},
        {"hud_scale", false, 0},
        {"show_frame_rate", false, 7},
        {"master_volume", true, 1.5f},
        {"master_volume", false, 1},
    };
    for (const auto& c : cases) {
        // Each case gets a new store and log, so the one expected line can only come from the key
        // under test.
        engine::memory_store store;
        if (c.as_float)
            store.write_float(c.key, c.value);
        else
            store.write_int(c.key, static_cast<int>(c.value));
        engine::debug_log log;
        log.set_echo(false);
        const game::player_options o = game::read_player_options(store, &log);
        // Comparing the whole struct also shows that one bad key leaves the other options alone.
        EXPECT_EQ(o, game::player_options{}) << c.key << " " << c.value << " must read as its default";
        // Has to be an ASSERT, since the next line indexes the first log entry and would read past
        // the end of an empty list.
        ASSERT_EQ(log.lines().size(), 1u) << c.key << " " << c.value;
        EXPECT_NE(log.lines()[0].find(c.key), std::string::npos) << log.lines()[0];
    }
}

TEST(PlayerOptions, TheEditedLayoutIsItsOwnEntryAndAPresetSwitchesBack) {
    engine::memory_store store;
    store.write_int("button_type", 1);
    game::write_touch_layout(store, sample_layout());
    EXPECT_EQ(store.read_int("button_type"), 1) << "the presets' key keeps its meaning";
    EXPECT_EQ(store.read_int("custom_layout"), 1);
    EXPECT_FLOAT_EQ(store.read_float("custom_layout_pause_y"), 0.92f);
    // The log pointer may be null; reading then works without reporting.
    auto o = game::read_player_options(store, nullptr);
    ASSERT_TRUE(o.edited_layout.has_value());
    EXPECT_EQ(*o.edited_layout, sample_layout());

    // Choosing a preset writes button_type and switches the edited layout off, but leaves its
    // coordinates in the store.
    game::use_preset_layout(store, 0);
    EXPECT_EQ(store.read_int("button_type"), 0);
    o = game::read_player_options(store, nullptr);
    EXPECT_FALSE(o.edited_layout.has_value());
    EXPECT_FLOAT_EQ(store.read_float("custom_layout_joystick_x"), 0.1f) << "the edit stays for the editor";
}

TEST(PlayerOptions, AnEditedLayoutWithABadCoordinateFallsBackToThePresetWithOneLine) {
    // One damaged coordinate out of ten is enough to drop the whole layout, and the single log
    // line has to name that key.
    for (const char* damage : {"missing", "out of range", "integer"}) {
        engine::memory_store store;
        game::write_touch_layout(store, sample_layout());
        const std::string victim = "custom_layout_boost_x";
        if (std::string(damage) == "out of range") store.write_float(victim, 1.2f);
        if (std::string(damage) == "integer") store.write_int(victim, 1);
        if (std::string(damage) == "missing") {
            // A missing key is made by copying the other floats into a new store.
            engine::memory_store fresh;
            for (const auto& [k, v] : store.all_floats())
                if (k != victim) fresh.write_float(k, v);
            // The flag is an integer and so is not among the copied floats. Without it the store
            // would not claim to hold an edited layout, and the missing coordinate would not be
            // put to the test.
            fresh.write_int("custom_layout", 1);
            store = fresh;
        }
        engine::debug_log log;
        log.set_echo(false);
        const auto o = game::read_player_options(store, &log);
        EXPECT_FALSE(o.edited_layout.has_value()) << damage;
        ASSERT_EQ(log.lines().size(), 1u) << damage;
        EXPECT_NE(log.lines()[0].find(victim), std::string::npos) << log.lines()[0];
    }
}

TEST(PlayerOptions, WritersClampIntoRange) {
    engine::memory_store store;
    // Every option is passed as a float and stored in its own type: 9.0 is cut to the upper limit
    // 2.0, 50 is raised to 80, and 123.4 ends up as the integer 123.
    game::write_option(store, "stick_sensitivity", 9.0f);
    game::write_option(store, "control_size", 50.0f);
    game::write_option(store, "hud_scale", 123.4f);
    game::write_option(store, "not_an_option", 3.0f);
    EXPECT_FLOAT_EQ(store.read_float("stick_sensitivity"), 2.0f);
    EXPECT_EQ(store.read_int("control_size"), 80);
    EXPECT_EQ(store.read_int("hud_scale"), 123);
    // An unknown name must create no entry of either type; both reads give the 0 of an absent key.
    EXPECT_EQ(store.read_int("not_an_option"), 0);
    EXPECT_FLOAT_EQ(store.read_float("not_an_option"), 0.0f);
}

// The options in force follow the store from one frame to the next, and a bad value is
// logged once however often it is read.
TEST(PlayerOptions, CurrentOptionsFollowChangesAndLogABadValueOnce) {
    engine::world w;
    w.log().set_echo(false);
    EXPECT_FLOAT_EQ(game::current_options(w).stick_sensitivity, 1.0f);
    game::write_option(w.store(), "stick_sensitivity", 1.5f);
    EXPECT_FLOAT_EQ(game::current_options(w).stick_sensitivity, 1.5f)
        << "a written option is in force at once";
    // A write that bypasses the writers (a --pref on the command line, another component).
    w.store().write_int("hud_scale", 999);
    // Unlike write_option, a raw write is given a frame to be noticed before the options are read.
    w.advance(1.0f / 60.0f);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(game::current_options(w).hud_scale, 100);
        w.advance(1.0f / 60.0f);
    }
    int lines = 0;
    // The comparison yields a bool that adds 1 for each line naming the key.
    for (const auto& l : w.log().lines()) lines += l.find("hud_scale") != std::string::npos;
    EXPECT_EQ(lines, 1) << "one line for the bad value, not one per read";
    // Writing 0.0 to a key that was never written changes no raw read: the writer still tells.
    game::write_option(w.store(), "stick_dead_zone", 0.0f);
    // The option moves from its default of 0.08 to a stored 0, although the raw read gives 0 both
    // before and after.
    EXPECT_FLOAT_EQ(game::current_options(w).stick_dead_zone, 0.0f);
}

TEST(PlayerOptions, SnappingPullsAControlOntoANearEdgeAndKeepsItOnScreen) {
    struct snap_case {
        engine::vec2 in, expected;
    };
    const engine::vec2 half{0.1f, 0.05f};
    // With these half sizes a centre may lie from 0.1 to 0.9 across and from 0.05 to 0.95 up. The
    // band of 0.04 is measured from the control's edge: at x = 0.12 the left side is 0.02 from the
    // screen edge, so the centre moves to 0.1, while at x = 0.2 the gap is 0.1 and the control
    // stays.
    const snap_case cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}},     // the middle stays
        {{0.12f, 0.5f}, {0.1f, 0.5f}},    // near the left edge: touches it
        {{0.5f, 0.97f}, {0.5f, 0.95f}},   // near the top
        {{-0.3f, 2.0f}, {0.1f, 0.95f}},   // dragged off screen: back on, in the corner
        {{0.87f, 0.08f}, {0.9f, 0.05f}},  // bottom right corner
        {{0.2f, 0.5f}, {0.2f, 0.5f}},     // outside the snap band
    };
    for (const auto& c : cases) {
        const engine::vec2 got = game::snap_to_edges(c.in, half, 0.04f);
        EXPECT_NEAR(got.x, c.expected.x, 1e-6f) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(got.y, c.expected.y, 1e-6f) << c.in.x << "," << c.in.y;
    }
}

}  // namespace
