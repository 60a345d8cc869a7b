// A trip to the background during a match, as a script line: the match pauses and stays
// paused when the window comes back, the recording keeps the trip as "focus" lines, and
// the replay pauses in the same frame.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "game_run.h"

namespace {

using game_run::save_dir;

std::string hash_of(const game_run::result& r) {
    return r.dump.value("state_hash", std::string("missing"));
}

TEST(FocusRecording, LosingTheFocusPausesTheMatchAndReplaysTheSame) {
    save_dir dir;
    const auto script = dir.path() / "away.txt";
    std::ofstream(script) << "4 focus off\n4.2 focus on\n";
    const auto recording = (dir.path() / "away.rec").string();
    auto args = game_run::seeded_prefs();
    for (const char* a : {"--scene", "one_way", "--seed", "3", "--seconds", "8", "--script"})
        args.push_back(a);
    args.push_back(script.string());
    args.push_back("--record");
    args.push_back(recording);
    const auto recorded = game_run::run(dir, args);
    ASSERT_EQ(recorded.exit_code, 0) << recorded.output;
    EXPECT_EQ(recorded.sound_plays("game_pause"), 1) << "the match paused once";
    EXPECT_EQ(recorded.dump.at("time_scale").get<double>(), 0.0)
        << "and stayed paused after the focus came back";
    EXPECT_LT(recorded.dump.at("game_time").get<double>(), 4.5);

    std::ifstream in(recording);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(" focus off\n"), std::string::npos) << text.str().substr(0, 400);
    EXPECT_NE(text.str().find(" focus on\n"), std::string::npos);

    save_dir fresh;
    const auto replayed = game_run::run(fresh, {"--replay", recording});
    ASSERT_EQ(replayed.exit_code, 0) << replayed.output;
    EXPECT_EQ(replayed.sound_plays("game_pause"), 1);
    EXPECT_EQ(hash_of(replayed), hash_of(recorded));
}

}  // namespace
