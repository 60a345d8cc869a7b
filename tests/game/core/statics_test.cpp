/*
 * Checks the two functions that handle the game's shared static variables as a group: one writes
 * them to JSON by name, the other puts them back to their start values. Both tests first set
 * statics to values of their own and then compare the dump, so the second relies on the dump being
 * complete for what it compares. Statics outlive a test, which is why leftover state matters here.
 */
#include <gtest/gtest.h>

#include "game/core/camera_shake.h"
#include "game/core/game_statics.h"
#include "game/core/static_astroid_name.h"
#include "game/game.h"
#include "game/ship/ship_controller.h"

namespace {

TEST(SharedStatics, AppearInTheStateDumpByName) {
    game::static_astroid_name::current_locked_ship_list = {"pirate_a", "pirate_b"};
    game::static_astroid_name::destoy_for_win = 4;
    game::ship_controller::self_ship_transform = {1.0f, 2.0f, 3.0f};

    const nlohmann::json dump = game::dump_statics();
    for (const char* name :
         {"name_of_astroid", "hit_count_astroid", "count_to_destroy", "current_locked_ship",
          "current_locked_ship_list", "ship_destroyed", "ship_boosted", "damage_given_by_user",
          "destoy_for_win", "z", "speed", "self_ship_transform"})
        EXPECT_TRUE(dump.contains(name)) << name << " missing from the dump";
    EXPECT_EQ(dump["current_locked_ship_list"], nlohmann::json::array({"pirate_a", "pirate_b"}));
    EXPECT_EQ(dump["destoy_for_win"], 4);
    EXPECT_EQ(dump["self_ship_transform"], nlohmann::json::array({1.0f, 2.0f, 3.0f}));
    // Emptied by hand so the two names do not stay in the list for whatever runs next in the
    // process.
    game::static_astroid_name::current_locked_ship_list.clear();
}

TEST(SharedStatics, ResetPutsEveryStaticBackToItsStartValue) {
    using s = game::static_astroid_name;
    // Each value set here differs from its start value, such as 1 against 5 for count_to_destroy
    // and 3000 against 70 for speed, so a static the reset skipped would be caught.
    s::name_of_astroid = "astroid_3";
    s::hit_count_astroid = 7;
    s::count_to_destroy = 1;
    s::current_locked_ship = "pirate_a";
    s::current_locked_ship_list = {"pirate_a"};
    s::ship_destroyed = true;
    s::ship_boosted = true;
    s::damage_given_by_user = 2.5f;
    s::destoy_for_win = 9;
    game::ship_controller::z = 1.0f;
    game::ship_controller::speed = 3000.0f;
    game::ship_controller::self_ship_transform = {4.0f, 5.0f, 6.0f};
    game::CameraShake::shake_controll = true;

    game::reset_statics();
    // The dump is compared as a whole, so a static added to it also needs its start value here.
    // The empty list is spelled out as json::array() because bare braces would not give an empty
    // array.
    const nlohmann::json start = {{"name_of_astroid", ""},
                                  {"hit_count_astroid", 0},
                                  {"count_to_destroy", 5},
                                  {"current_locked_ship", ""},
                                  {"current_locked_ship_list", nlohmann::json::array()},
                                  {"ship_destroyed", false},
                                  {"ship_boosted", false},
                                  {"damage_given_by_user", 0.0f},
                                  {"destoy_for_win", 0},
                                  {"z", 0.0f},
                                  {"speed", 70.0f},
                                  {"self_ship_transform", {0.0f, 0.0f, 0.0f}}};
    EXPECT_EQ(game::dump_statics(), start);
    EXPECT_FALSE(game::CameraShake::shake_controll) << "reset though not in the dump";
}

}  // namespace
