/*
 * Follows a save through its life: the first launch seeds the starting values, later launches
 * leave them alone, and a reset prepares the next seeding. The value of first_time decides whether
 * seeding runs, so a reset followed by a seeding restores most values in two stages, and the last
 * test checks the store after each.
 */
#include "game/core/saved_progress.h"

#include <gtest/gtest.h>

#include "engine/store/store.h"

namespace {

TEST(SavedProgress, FirstLaunchWritesExactlyTheNineValues) {
    engine::memory_store store;
    ASSERT_TRUE(game::seed_first_launch(store));

    // Whole maps are compared, so an extra key fails as well as a wrong value: eight integers here
    // and one float below make the nine.
    const std::map<std::string, int> ints = {
        {"unlocked_level", 0},       {"first_time", 1}, {"user_price", 2000},  {"ship_index", 0},
        {"current_bullet_index", 0}, {"level_no", 1},   {"pirate_score", 200}, {"mission_reward", 1000},
    };
    EXPECT_EQ(store.all_ints(), ints);
    EXPECT_EQ(store.all_floats(), (std::map<std::string, float>{{"ship_endurance_capacity", 0.015f}}));
    // Written as an integer, so the direct start button pays 1000 + 200 per pirate.
    EXPECT_EQ(store.read_int("mission_reward"), 1000);
    for (const char* unwritten : {"button_type", "weapon_index", "boosted"})
        EXPECT_EQ(store.read_int(unwritten), 0) << unwritten;
}

TEST(SavedProgress, SeedingRunsOnlyWhileFirstTimeReadsZero) {
    engine::memory_store store;
    store.write_int("first_time", 1);
    store.write_int("user_price", 123);
    EXPECT_FALSE(game::seed_first_launch(store));
    EXPECT_EQ(store.read_int("user_price"), 123) << "a seeded save must keep its balance";
}

TEST(SavedProgress, ResetClearsOwnedFlagsAtOnceAndTheRestAtTheNextSeeding) {
    engine::memory_store store;
    game::seed_first_launch(store);
    store.write_int("user_price", 5400);
    store.write_int("level_no", 7);
    store.write_int("button_type", 1);
    store.write_int("ship_b", 1);
    store.write_int("laser_c", 1);
    store.write_int("weapon_index", 3);

    // The two lists name the ownership flags to clear. The reset must also leave first_time
    // reading 0, or the seeding below would return false.
    game::reset_saved_progress(store, {"laser_c"}, {"ship_b"});
    EXPECT_EQ(store.read_int("ship_b"), 0);
    EXPECT_EQ(store.read_int("laser_c"), 0);
    EXPECT_EQ(store.read_int("button_type"), 0);
    EXPECT_EQ(store.read_int("user_price"), 5400) << "the balance lives on until the main menu seeds again";

    ASSERT_TRUE(game::seed_first_launch(store));
    EXPECT_EQ(store.read_int("user_price"), 2000);
    EXPECT_EQ(store.read_int("level_no"), 1);
    // Neither stage touches this key, so the 3 written above survives both.
    EXPECT_EQ(store.read_int("weapon_index"), 3) << "never reset";
}

}  // namespace
