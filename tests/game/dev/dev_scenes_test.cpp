/*
 * Checks that the development scenes join the scene registry only through their own registration
 * call, and that the test scene runs once loaded. The registry is static, so the first test must
 * look at the shipped names before it adds the others.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "game/game.h"

namespace {

TEST(DevelopmentScenes, AreOfferedOnlyWhenRegisteredBesideTheFiveScenesOfTheGame) {
    game::register_scenes();
    const std::vector<std::string> shipped{"level_select", "load_out", "main_menu", "one_way", "setting"};
    auto names = engine::scene_registry::names();
    // Sorted so that the comparison does not depend on the order the registry returns.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, shipped);

    game::register_development_scenes();
    names = engine::scene_registry::names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"level_select", "load_out", "main_menu", "one_way",
                                               "render_test", "setting", "test_scene"}));
}

TEST(DevelopmentScenes, TheTestSceneBeaconWritesALogLineEverySecond) {
    game::register_development_scenes();
    engine::world w;
    w.load_scene_now("test_scene");
    // Stopping at 2.6 s leaves room on both sides: the second beacon is well past and the third
    // still 0.4 s away, so small rounding in the summed steps cannot change the counts.
    for (int i = 0; i < 130; ++i) w.advance(1.0f / 50.0f);  // 2.6 s
    const auto& lines = w.log().lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "beacon 1"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "beacon 2"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "beacon 3"), 0);
}

}  // namespace
