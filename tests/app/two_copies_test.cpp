// Two copies of the game on one save, as two real processes: the second is told at start
// that another Starward is using the save and runs on the real progress without saving;
// the first keeps writing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "game_run.h"

namespace {

namespace fs = std::filesystem;
using game_run::save_dir;

TEST(TwoCopies, TheSecondShowsTheRealProgressReadOnlyAndSaysSoWhileTheFirstKeepsWriting) {
    save_dir dir;
    ASSERT_EQ(game_run::run(dir, {"--pref", "first_time=1", "--pref", "user_price=31337", "--frames", "2"})
                  .exit_code,
              0);

    // The first copy records to a pipe the test reads: once a piece of the recording has
    // arrived, the copy is past its start and owns the save; while the test reads no more,
    // the full pipe holds the copy still (about 3,900 frames in), so the second copy runs
    // with the first alive whatever the machine's speed. After that the first buys the
    // Kestrel in the hangar.
    const fs::path pipe = dir.path() / "first.rec";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    // A writer of the test's own, so that the game's check of the path at start (open and
    // close) is no end of the file to the reader.
    const int keep_open = open(pipe.c_str(), O_WRONLY);
    ASSERT_GE(keep_open, 0);
    const fs::path script = dir.path() / "buy.txt";
    std::ofstream(script) << "90 button hangar_button click\n91 button next_ship_button click\n"
                             "92 button buy_ship_button click\n";
    const fs::path first_dump = dir.path() / "first.json";
    const fs::path first_output = dir.path() / "first.txt";
    std::vector<std::string> argv{game_run::binary().string(),
                                  "--headless",
                                  "--save-dir",
                                  (dir.path() / "save").string(),
                                  "--dump-state",
                                  first_dump.string(),
                                  "--record",
                                  pipe.string(),
                                  "--script",
                                  script.string(),
                                  "--frames",
                                  "6000"};
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, first_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclose(&actions, reader);
    posix_spawn_file_actions_addclose(&actions, keep_open);
    pid_t first = 0;
    ASSERT_EQ(posix_spawn(&first, raw[0], &actions, nullptr, raw.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    char chunk[4096];
    ASSERT_GT(read(reader, chunk, sizeof chunk), 0) << "the first copy started";
    close(keep_open);

    const auto second = game_run::run(dir, {"--pref", "second_only=5", "--frames", "30"});
    EXPECT_EQ(second.exit_code, 0) << second.output;
    EXPECT_NE(second.output.find("another Starward is using this save"), std::string::npos) << second.output;
    EXPECT_EQ(second.pref("user_price"), 31337) << "the real progress, not the first launch's";
    EXPECT_EQ(second.pref("second_only"), 5) << "kept in memory";
    EXPECT_EQ(second.log_with("another Starward is using this save").size(), 2u)
        << "the store's report and the player's notice: " << second.dump.at("log").dump();
    EXPECT_TRUE(second.log_with("save: save:").empty()) << "one prefix: " << second.dump.at("log").dump();

    // Let the first copy run to its end.
    while (read(reader, chunk, sizeof chunk) > 0) {
    }
    close(reader);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    std::stringstream text;
    text << std::ifstream(first_output).rdbuf();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
    EXPECT_EQ(text.str().find("saved"), std::string::npos)
        << "the first copy saves throughout: " << text.str();

    const auto after = game_run::run(dir, {"--frames", "2"});
    ASSERT_EQ(after.exit_code, 0) << after.output;
    EXPECT_EQ(after.output.find("another Starward"), std::string::npos) << after.output;
    EXPECT_EQ(after.pref("ship_kestrel_owned"), 1) << "bought by the first copy after the second had run";
    EXPECT_EQ(after.pref("user_price"), 31337 - 2500);
    EXPECT_FALSE(after.has_pref("second_only")) << "the second copy saved nothing";
}

}  // namespace
