#include <gtest/gtest.h>

#include "game/core/game_statics.h"
#include "game/core/static_astroid_name.h"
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
    game::static_astroid_name::current_locked_ship_list.clear();
}

}  // namespace
