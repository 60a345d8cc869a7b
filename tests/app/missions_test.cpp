// Every mission can be won: the real game binary, headless, starts straight in the match
// with a freshly seeded save and the starting ship and weapon, and the autopilot flies it.
// One test per mission, so that ctest runs them side by side.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/scenes/game_data.h"
#include "game_run.h"

namespace {

// Ten minutes of game time; the match runs at time scale 1, so that many seconds of the
// run. Thirty frames a second keep the physics step at its fixed length and halve the work
// spent outside it.
constexpr const char* time_limit = "600";
constexpr const char* frame_rate = "30";

class MissionWon : public ::testing::TestWithParam<int> {};

TEST_P(MissionWon, ByTheAutopilotWithTheStartingShipWithinTenMinutes) {
    const int mission = GetParam();
    game_run::save_dir dir;
    auto args = game_run::seeded_prefs();
    for (const std::string& a :
         {std::string("--scene"), std::string("one_way"), std::string("--pref"),
          "level_no=" + std::to_string(mission), std::string("--bot"), std::string("--seconds"),
          std::string(time_limit), std::string("--fps"), std::string(frame_rate)})
        args.push_back(a);
    const game_run::result r = game_run::run(dir, args);
    ASSERT_EQ(r.exit_code, 0) << r.output;

    const auto won = r.log_with("autopilot: match won at ");
    ASSERT_EQ(won.size(), 1u) << "mission " << mission << " not won; pirates left "
                              << r.dump.at("statics").at("destoy_for_win") << ", losses "
                              << r.log_with("autopilot: match lost").size();
    EXPECT_EQ(r.pref("unlocked_level"), mission);
    double seconds = 0;
    std::sscanf(won.front().c_str(), "autopilot: match won at %lf", &seconds);
    RecordProperty("won_at_game_seconds", std::to_string(seconds));
    EXPECT_LE(seconds, 600.0);

    // A loss pays too; a clean win pays exactly the seeded rewards for the required count.
    if (r.log_with("autopilot: match lost").empty()) {
        const int required = game::shipped_data().missions.at(static_cast<std::size_t>(mission - 1)).required;
        EXPECT_EQ(r.pref("user_price"), 2000 + 1000 + 200 * required);
    }
}

INSTANTIATE_TEST_SUITE_P(AllMissions, MissionWon, ::testing::Range(1, game::mission_count + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "mission_" + std::to_string(info.param);
                         });

}  // namespace
