// Bad command lines and bad designer data stop the game before anything runs, with exit 2
// and a message that says what is wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game_run.h"

namespace {

namespace fs = std::filesystem;
using game_run::save_dir;

// Runs the binary headless with exactly these arguments (no state dump of its own, so that
// --dump-state can be the option under test) and the given extra environment.
game_run::result run_plain(const save_dir& dir, const std::vector<std::string>& args,
                           const std::vector<std::string>& extra_env = {}) {
    // The save lies inside the test's own directory, so several runs within one test share it. The
    // caller's arguments follow the fixed ones.
    std::vector<std::string> argv{game_run::binary().string(), "--headless", "--save-dir",
                                  (dir.path() / "save").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // The extra variables go in front of the inherited ones. Should a name occur twice, the usual
    // getenv search from the front finds the test's value first.
    std::vector<std::string> env(extra_env);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    const fs::path output = dir.path() / "output.txt";
    const int status = game_run::spawn_and_wait(argv, env, output);
    game_run::result r;
    // A run ended by a signal has no exit code and becomes -1. That equals neither 0 nor 2, so a
    // crash cannot pass for a refusal or a success.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream text;
    text << std::ifstream(output).rdbuf();
    r.output = text.str();
    return r;
}

TEST(BadInput, NumericOptionsRefuseNanInfinityNegativesAndValuesPastTheirType) {
    struct option_case {
        const char* option;
        const char* value;
    };
    // Several values lie just one past a limit: 18446744073709551616 is 2^64, 9223372036854775808
    // is 2^63, and 2147483648 and -2147483649 are the neighbours of the 32-bit int range. 1e39
    // fits a double but not a float, whose largest value is about 3.4e38.
    const option_case cases[] = {
        {"--seconds", "nan"},
        {"--seconds", "inf"},
        {"--seconds", "-1"},
        {"--report-every", "nan"},
        {"--report-every", "-0.5"},
        {"--seed", "-1"},
        {"--seed", "18446744073709551616"},
        {"--seed", "1.5"},
        {"--frames", "-1"},
        {"--frames", "9223372036854775808"},
        {"--frames", "nan"},
        {"--history", "-1"},
        {"--history", "18446744073709551616"},
        {"--hash-every", "-1"},
        {"--hash-every", "9223372036854775808"},
        {"--fps", "0"},
        {"--fps", "1001"},
        {"--fps", "nan"},
        {"--pref", "a=2147483648"},
        {"--pref", "a=-2147483649"},
        {"--pref-float", "a=nan"},
        {"--pref-float", "a=-inf"},
        {"--pref-float", "a=1e39"},
        {"--window-size", "0x720"},
        {"--window-size", "1280x"},
        {"--window-size", "1280x720x2"},
    };
    save_dir dir;
    for (const auto& c : cases) {
        // --frames 1 ends the run should an option slip through.
        const auto r = run_plain(dir, {c.option, c.value, "--frames", "1"});
        // The exit code alone would not show which argument was refused, so the message must also
        // name both the option and the value as typed.
        EXPECT_EQ(r.exit_code, 2) << c.option << " " << c.value << ": " << r.output;
        EXPECT_NE(r.output.find(c.option), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.value), std::string::npos) << r.output;
    }
    // The ends of each range are fine.
    const auto r = run_plain(dir, {"--seed", "18446744073709551615", "--frames", "0", "--history", "0",
                                   "--fps", "1000", "--pref", "a=-2147483648", "--pref-float", "b=-3.4e38"});
    // One accepted run covers several limits at once: 2^64 - 1 as seed, -2^31 as an int
    // preference, 1000 frames per second, and zero for both the frame count and the history.
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(BadInput, UnwritableOutputPathsAreFoundBeforeTheRun) {
    save_dir dir;
    // A regular file, used below as if it were a directory, so that a path beneath it cannot be
    // created.
    const fs::path plain_file = dir.path() / "plain.txt";
    std::ofstream(plain_file) << "x";
    for (const char* option : {"--dump-state", "--screenshot", "--record", "--log"}) {
        // Three ways a path can be unwritable: its parent does not exist, it is itself a
        // directory, or its parent is a plain file. With four options this makes twelve runs.
        for (const fs::path& path : {dir.path() / "missing" / "out", dir.path(), plain_file / "out"}) {
            const auto r = run_plain(dir, {option, path.string(), "--frames", "30"});
            EXPECT_EQ(r.exit_code, 2) << option << " " << path << ": " << r.output;
            // The whole path must appear in quotes after the option, so a message about a
            // different path does not count.
            EXPECT_NE(r.output.find(std::string(option) + ": cannot write \"" + path.string() + "\""),
                      std::string::npos)
                << r.output;
        }
    }
    // The check of a writable path leaves no file behind when a later path stops the run.
    const fs::path fresh = dir.path() / "dump.json";
    // The dump path is fine and the log path is a directory, so the run is refused because of the
    // log alone. The dump file must then not exist, although its path was given first.
    EXPECT_EQ(run_plain(dir, {"--dump-state", fresh.string(), "--log", dir.path().string()}).exit_code, 2);
    EXPECT_FALSE(fs::exists(fresh));
}

// Any designer data file holding a number no double can hold is refused naming the file
// and the entry.
TEST(BadInput, DataNumbersTooLargeForADoubleAreExitTwoNamingFileAndEntry) {
    // The entry is matched as the beginning of the reported place. Where it ends in a dot, as in
    // "weapons[0].", the field name after it is left open, so the order of fields in that file may
    // change.
    struct data_case {
        const char* file;
        const char* entry;  // the first number of the file is the one replaced
    };
    const data_case cases[] = {
        {"ships.json", "ships[0].price"},         {"weapons.json", "weapons[0]."},
        {"missions.json", "missions[0].number"},  {"match_sounds.json", "sounds[0]."},
        {"menu_sounds.json", "sounds[0].volume"}, {"sounds.json", "sample_rate"},
        {"settings.json", "privacy_policy_url"},
    };
    save_dir dir;
    for (const auto& c : cases) {
        const fs::path data = dir.path() / "data";
        // Starts again from the shipped files for each case. Without this the file spoiled by the
        // previous case would still be there and could be the one reported.
        fs::remove_all(data);
        fs::create_directories(data);
        // copy_file takes regular files and throws on a directory, so this works as long as the
        // data directory has no subdirectories.
        for (const auto& e : fs::directory_iterator(fs::path(STARWARD_SOURCE_DIR) / "data"))
            fs::copy_file(e.path(), data / e.path().filename());
        std::stringstream text;
        text << std::ifstream(data / c.file).rdbuf();
        std::string json = text.str();
        // The settings file gets its web addresses replaced, quotes included, by the bare number
        // 1e999. In the other files the first number that follows a key becomes 4e502, so "price":
        // 250 turns into "price": 4e502. Both are beyond the largest double, about 1.8e308. The
        // group is written $01 because $14 would be read as group 14.
        if (std::string(c.file) == "settings.json")
            json = std::regex_replace(json, std::regex("\"https?:[^\"]*\""), "1e999");
        else
            json = std::regex_replace(json, std::regex(R"((":\s*)-?[0-9][0-9.]*)"), "$014e502",
                                      std::regex_constants::format_first_only);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the binary reads it.
        std::ofstream(data / c.file, std::ios::trunc) << json;

        // The data directory is passed through the environment here; the next test uses the
        // --data-dir option, so both ways are exercised.
        const auto r = run_plain(dir, {"--frames", "3"}, {"STARWARD_DATA_DIR=" + data.string()});
        EXPECT_EQ(r.exit_code, 2) << c.file << ": " << r.output;
        // The report has to give the full path of the spoiled copy, followed by the entry.
        EXPECT_NE(r.output.find((data / c.file).string() + ": " + c.entry), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("out of range"), std::string::npos) << r.output;
    }
}

// A ship's or weapon's save name is the store key of its owned flag: it may not repeat
// another entry's nor be a key the game writes itself. Lists and texts have maxima. Each
// is exit 2 before the run, naming the entry.
TEST(BadInput, SaveNamesAreUniqueKeysAndDataListsAndTextsHaveMaxima) {
    using nlohmann::json;
    // Each case changes the parsed shipped document in one place, so the rest of the data stays
    // valid and the expected message can come just from that change.
    struct data_case {
        const char* file;
        std::function<void(json&)> spoil;
        const char* expected;
    };
    // The texts quote shipped save names, so renaming "ship_kestrel_owned" in the data means
    // changing them here. Bytes are counted from 0: "owned" fills 0 to 4 and the line break is
    // byte 5.
    const data_case cases[] = {
        {"ships.json", [](json& d) { d["ships"][2]["save_name"] = d["ships"][1]["save_name"]; },
         "ships.json: ships[2].save_name: \"ship_kestrel_owned\" is already used by "},
        {"weapons.json", [](json& d) { d["weapons"][3]["save_name"] = "ship_kestrel_owned"; },
         "weapons.json: weapons[3].save_name: \"ship_kestrel_owned\" is already used by "},
        {"ships.json", [](json& d) { d["ships"][0]["save_name"] = "user_price"; },
         "ships.json: ships[0].save_name: \"user_price\" is already used by a progress key"},
        {"weapons.json", [](json& d) { d["weapons"][0]["save_name"] = "music_volume"; },
         "weapons.json: weapons[0].save_name: \"music_volume\" is already used by a player-option key"},
        {"weapons.json", [](json& d) { d["weapons"][1]["save_name"] = "custom_layout_fire_x"; },
         "weapons.json: weapons[1].save_name: \"custom_layout_fire_x\" is already used by a player-option "
         "key"},
        {"ships.json", [](json& d) { d["ships"][1]["save_name"] = "owned\nflag"; },
         "ships.json: ships[1].save_name: is not a usable store key: byte 5 is a control character"},
        {"ships.json", [](json& d) { d["ships"][1]["save_name"] = ""; },
         "ships.json: ships[1].save_name: is not a usable store key: it is empty"},
        {"ships.json",
         [](json& d) {
             // The 1001 entries are plain numbers, not ships. The expected message is about the
             // count, so the size has to be checked before the entries are read.
             d["ships"] = json::array();
             for (int i = 0; i < 1001; ++i) d["ships"].push_back(1);
         },
         "ships.json: ships: has 1001 entries, at most 1000"},
        {"missions.json", [](json& d) { d["missions"][4]["briefing"] = std::string(5000, 'b'); },
         "missions.json: missions[4].briefing: is 5000 bytes long, at most 4096"},
    };
    save_dir dir;
    const fs::path data = dir.path() / "data";
    for (const auto& c : cases) {
        fs::remove_all(data);
        fs::create_directories(data);
        for (const auto& e : fs::directory_iterator(fs::path(STARWARD_SOURCE_DIR) / "data"))
            fs::copy_file(e.path(), data / e.path().filename());
        json doc = json::parse(std::ifstream(data / c.file));
        c.spoil(doc);
        // The document is written back with new formatting, which does not matter because the
        // messages name entries and not text positions.
        std::ofstream(data / c.file, std::ios::trunc) << doc.dump(1);
        const auto r = run_plain(dir, {"--frames", "3", "--data-dir", data.string()});
        EXPECT_EQ(r.exit_code, 2) << c.expected << ": " << r.output;
        // The expected text begins with the file name, so joining it to the directory checks the
        // full path as well.
        EXPECT_NE(r.output.find(data.string() + "/" + c.expected), std::string::npos) << r.output;
    }
}

TEST(BadInput, ScriptedKeysWithBlanksInTheirNamesRun) {
    save_dir dir;
    const fs::path script = dir.path() / "keys.txt";
    // Both key names consist of two words, and one contains a hash sign, so a reader that took a
    // single word as the name would fail on these lines. The keypad key is still down when the
    // script quits.
    std::ofstream(script)
        << "0.1 key left shift down\n0.2 key keypad # down\n0.5 key left shift up\n1 quit\n";
    const auto r = run_plain(dir, {"--script", script.string(), "--frames", "120"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

}  // namespace
