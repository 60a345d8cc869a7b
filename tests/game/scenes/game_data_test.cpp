/*
 * Loads the game's data files and checks what the loader accepts and how it reports mistakes. The
 * first test reads the shipped folder as it is; the others work on a temporary copy. There each
 * case takes the same path: SetUp restores the copy, write replaces one file, and error loads the
 * folder and returns the message. The cases compare message texts, so rewording an error in the
 * loader means changing the expected strings here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/data/data_file.h"
#include "game/scenes/game_data.h"

namespace {

namespace fs = std::filesystem;

TEST(GameData, EveryShippedFileLoads) {
    const auto data = game::load_game_data(game::data_dir());
    EXPECT_GE(data.ships.size(), 5u);
    ASSERT_GE(data.weapons.size(), 11u);
    EXPECT_EQ(data.ships[0].price, 0);  // the starting ship is free to equip
    EXPECT_EQ(data.weapons[0].price, 0);
    EXPECT_TRUE(data.settings.privacy_policy_url.starts_with("https://"));
}

// A copy of the shipped data in which one file is replaced.
class BrokenData : public ::testing::Test {
protected:
    // The tests also call this between cases. The folder then exists already, so overwriting is
    // required, and it is what undoes the damage of the case before.
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("starward_data_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        for (const auto& e : fs::directory_iterator(game::data_dir()))
            fs::copy_file(e.path(), dir_ / e.path().filename(), fs::copy_options::overwrite_existing);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // error() loads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    // Catches data_error only; another exception type reaches the test framework and fails the
    // test. If loading succeeds, the text returned matches none of the expected messages.
    std::string error() {
        try {
            game::load_game_data(dir_.string());
        } catch (const engine::data_error& e) {
            return e.what();
        }
        return "no error";
    }
    fs::path dir_;
};

TEST_F(BrokenData, MessagesNameFileEntryAndProblem) {
    struct bad_case {
        const char* file;
        const char* text;
        const char* expected;
    };
    const bad_case cases[] = {
        {"ships.json", R"({"ships": []})", "ships.json: ships: expected at least 1 entries, got 0"},
        {"ships.json",
         R"({"ships": [{"name": "A", "save_name": "a", "price": -5, "power": 0.1, "power_text": ""}]})",
         "ships.json: ships[0].price: expected an integer from 0 to 100000000, got -5"},
        {"weapons.json", R"({"weapons": [{"name": "x"}]})",
         "weapons.json: weapons: expected at least 11 entries"},
        {"settings.json", "{", "settings.json: is not valid JSON"},
        {"settings.json", "{}", "settings.json: privacy_policy_url: is missing"},
    };
    for (const auto& c : cases) {
        // Without this, the file broken by an earlier case would still be bad and could be the one
        // reported.
        SetUp();
        write(c.file, c.text);
        // Looks for the text anywhere in the message, so an expected string may leave out the end,
        // such as the number of weapons found.
        EXPECT_NE(error().find(c.expected), std::string::npos) << error();
    }
    // settings.json is still broken from the last case, and the message must name the missing
    // ships.json all the same.
    fs::remove(dir_ / "ships.json");
    EXPECT_NE(error().find("ships.json: cannot be opened"), std::string::npos);
}

// The mission and match-sound tables, each broken in one place at a time: the message
// names the entry, and a mission whose herds hold other than its required pirates (which
// could never be won, since the win needs the counter at exactly 0) is refused.
TEST_F(BrokenData, MissionsAndMatchSoundsNameTheBadEntry) {
    using nlohmann::json;
    // Parses the shipped file afresh on each call, so one case's edits never reach the next.
    const auto shipped = [](const char* name) {
        std::ifstream in(fs::path(game::data_dir()) / name);
        return json::parse(in);
    };
    struct bad_case {
        const char* file;
        std::function<void(json&)> spoil;
        const char* expected;
    };
    // Indices count from 0: missions[17] is the eighteenth, and appending a copy of it makes 19,
    // while missions[2] must carry number 3.
    const bad_case cases[] = {
        {"missions.json", [](json& d) { d["missions"].push_back(d["missions"][17]); },
         "missions.json: missions: expected 18 entries, got 19"},
        {"missions.json", [](json& d) { d["missions"][0]["required"] = 4; },
         "missions.json: missions[0].required: expected 3, the number of pirates in the mission's herds, got "
         "4"},
        {"missions.json", [](json& d) { d["missions"][2]["number"] = 4; },
         "missions.json: missions[2].number: expected 3: missions are numbered in order"},
        {"missions.json",
         [](json& d) { d["missions"][1]["way_points"][0]["herd"][0]["power_ups"] = {"weapon_11"}; },
         "missions.json: missions[1].way_points[0].herd[0].power_ups[0]: expected \"health\" or \"weapon_0\" "
         "to "
         "\"weapon_10\", got \"weapon_11\""},
        {"missions.json", [](json& d) { d["missions"][5]["way_points"][1]["herd"][0]["kind"] = "captain"; },
         "missions.json: missions[5].way_points[1].herd[0].kind: expected \"pirate\" or \"boss\", got "
         "\"captain\""},
        {"missions.json", [](json& d) { d["missions"][0]["way_points"] = json::array(); },
         "missions.json: missions[0].way_points: expected at least 1 entries, got 0"},
        {"missions.json",
         [](json& d) {
             // Only y, at 500000, is out of range, and the message names the whole start entry.
             d["missions"][3]["start"] = {0, 5e5, 0};
         },
         "missions.json: missions[3].start: expected coordinates from -100000 to 100000"},
        {"match_sounds.json",
         [](json& d) {
             // A removed entry has no index to report, so the message gives the sound's name
             // instead.
             auto& s = d["sounds"];
             s.erase(
                 std::remove_if(s.begin(), s.end(), [](const json& e) { return e["name"] == "multi_shot"; }),
                 s.end());
         },
         "match_sounds.json: sounds: no entry for \"multi_shot\", which the match plays"},
        {"match_sounds.json", [](json& d) { d["sounds"][2]["clip"] = "no_such_clip"; },
         "match_sounds.json: sounds[2].clip: no clip \"no_such_clip\" in"},
        {"match_sounds.json", [](json& d) { d["sounds"][3]["name"] = d["sounds"][0]["name"]; },
         "match_sounds.json: sounds[3].name: \"level_music\" is listed twice"},
    };
    for (const auto& c : cases) {
        SetUp();
        // Editing the parsed document leaves its other values as shipped, so the one spoiled place
        // is what the loader has to find.
        json doc = shipped(c.file);
        c.spoil(doc);
        write(c.file, doc.dump(2));
        EXPECT_NE(error().find(c.expected), std::string::npos) << error();
    }
}

}  // namespace
