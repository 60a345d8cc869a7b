// The installed game: cmake --install into a temporary prefix, the prefix moved elsewhere,
// and the game run from its new place finds its data there and wins mission 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game_run.h"

namespace {

namespace fs = std::filesystem;

// Wraps the text in double quotes so that a path with spaces reaches the shell as one word. The
// text goes in unchanged, so it must hold no double quote, dollar sign or backtick.
std::string quoted(const std::string& text) {
    std::string out(1, '"');
    out.append(text);
    out.push_back('"');
    return out;
}

TEST(Installed, AMovedPrefixRunsABotMatchOfMissionOneToAWin) {
    game_run::save_dir work;
    const fs::path first = work.path() / "prefix";
    // Both output streams go to install.txt, which the assertion below prints if the install
    // fails.
    const std::string install = quoted(STARWARD_CMAKE_COMMAND) + " --install " + quoted(STARWARD_BINARY_DIR) +
                                " --prefix " + quoted(first.string()) + " > " +
                                quoted((work.path() / "install.txt").string()) + " 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << std::ifstream(work.path() / "install.txt").rdbuf();

    const fs::path moved = work.path() / "elsewhere" / "starward";
    // rename does not create missing parents, so "elsewhere" has to exist first. Afterwards
    // nothing is left at the old prefix, and a path fixed at install time would lead nowhere.
    fs::create_directories(moved.parent_path());
    fs::rename(first, moved);
    ASSERT_TRUE(fs::is_regular_file(moved / "bin" / "starward"));
    EXPECT_TRUE(fs::is_regular_file(moved / "share" / "starward" / "data" / "missions.json"));
    EXPECT_TRUE(fs::is_regular_file(moved / "share" / "applications" / "starward.desktop"));
    const fs::path icon = moved / "share" / "icons" / "hicolor" / "256x256" / "apps" / "starward.png";
    std::ifstream png(icon, std::ios::binary);
    char signature[8] = {};
    png.read(signature, 8);
    // A PNG file starts with one non-text byte, then the letters at offsets 1 to 3. The buffer
    // starts zeroed, so a missing icon fails the comparison.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << icon;

    // Nothing but the executable's own place may lead it to the data.
    unsetenv("STARWARD_DATA_DIR");
    auto args = game_run::seeded_prefs();
    for (const char* a :
         {"--scene", "one_way", "--pref", "level_no=1", "--bot", "--seconds", "600", "--fps", "30"})
        args.emplace_back(a);
    // run() copies this process's environment for the child, so the unsetenv has to come before
    // it. The last argument replaces the default, the build tree's binary.
    const auto r = game_run::run(work, args, false, game_run::frontend::headless, moved / "bin" / "starward");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.log_with("autopilot: match won at ").size(), 1u) << r.output;
    // The seeded prefs start this at 0, so 1 shows that the win was saved.
    EXPECT_EQ(r.pref("unlocked_level"), 1);
}

TEST(Installed, TheGameNamesItsVersion) {
    game_run::save_dir work;
    const fs::path out = work.path() / "version.txt";
    const std::string command = quoted(game_run::binary().string()) + " --version > " + quoted(out.string());
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string line;
    std::getline(std::ifstream(out), line);
    EXPECT_EQ(line, "starward 0.1.0");
}

}  // namespace
