#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("starward_data_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        for (const auto& e : fs::directory_iterator(game::data_dir()))
            fs::copy_file(e.path(), dir_ / e.path().filename(), fs::copy_options::overwrite_existing);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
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
        {"ships.json", R"({"ships": [{"name": "A", "save_name": "a", "price": -5, "power": 0.1, "power_text": ""}]})",
         "ships.json: ships[0].price: expected an integer from 0 to 100000000, got -5"},
        {"weapons.json", R"({"weapons": [{"name": "x"}]})", "weapons.json: weapons: expected at least 11 entries"},
        {"settings.json", "{", "settings.json: is not valid JSON"},
        {"settings.json", "{}", "settings.json: privacy_policy_url: is missing"},
    };
    for (const auto& c : cases) {
        SetUp();
        write(c.file, c.text);
        EXPECT_NE(error().find(c.expected), std::string::npos) << error();
    }
    fs::remove(dir_ / "ships.json");
    EXPECT_NE(error().find("ships.json: cannot be opened"), std::string::npos);
}

}  // namespace
