// A player's first steps through the real game binary, headless, from a fresh save: the
// first launch, mission 1 flown by the autopilot, the mission select, the hangar and the
// settings reset. Each test owns its save directory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/store/sqlite_store.h"
#include "engine/store/store.h"
#include "engine/widgets/widgets.h"
#include "game/scenes/game_data.h"
#include "game/scenes/scenes.h"
#include "game_run.h"

namespace {

using game_run::result;
using game_run::save_dir;

// Written out instead of read from the shipped data, so a new power for the first ship has to be
// entered here too.
constexpr float ship_power_of_first_ship = 0.015f;

// Used both after a first launch and after a settings reset, since the two must leave the same
// seeded values.
void expect_first_launch_values(const result& r) {
    struct key_value {
        const char* key;
        int value;
    };
    constexpr key_value seeded[] = {{"unlocked_level", 0}, {"first_time", 1},           {"user_price", 2000},
                                    {"ship_index", 0},     {"current_bullet_index", 0}, {"level_no", 1},
                                    {"pirate_score", 200}, {"mission_reward", 1000}};
    // Presence is checked apart from the value because several expected values are 0, and a 0
    // alone would not prove that the key was written.
    for (const auto& kv : seeded) {
        EXPECT_TRUE(r.has_pref(kv.key)) << kv.key << " is seeded";
        EXPECT_EQ(r.pref(kv.key), kv.value) << kv.key;
    }
    EXPECT_FLOAT_EQ(r.float_pref("ship_endurance_capacity"), ship_power_of_first_ship);
}

int required_pirates(int mission) {
    // Missions are numbered from 1 and the list from 0. For mission 0 the index wraps to a huge
    // value and at() throws.
    return game::shipped_data().missions.at(static_cast<std::size_t>(mission - 1)).required;
}

// The scene, built in this process on the save the binary left, after a few frames.
class scene_on_save {
public:
    // The store is opened first and handed to the world before the game is installed and the scene
    // loaded, so the scene's start-up code already reads the save. The ten frames cover a sixth of
    // a second of game time.
    scene_on_save(const save_dir& dir, const std::string& scene) {
        store_ =
            engine::open_save(dir.path() / "save", [this](const std::string& m) { reports_.push_back(m); });
        world_ = std::make_unique<engine::world>();
        world_->log().set_echo(false);
        world_->set_store(store_.get());
        game::register_scenes();
        game::install_game(*world_);
        world_->load_scene_now(scene);
        for (int i = 0; i < 10; ++i) world_->advance(1.0f / 60.0f);
    }
    // The world holds a plain pointer to the store, so it has to go first.
    ~scene_on_save() { world_.reset(); }
    engine::world& world() { return *world_; }
    // The text on a button, by the button's object name; empty if there is none.
    std::string caption(const std::string& button) {
        // A missing button and a button without a label both give an empty text, so a comparison
        // with "Start" or "Locked" fails in either case instead of crashing.
        engine::scene_object* o = world_->find(button);
        auto* label = o ? o->get_component_in_children<engine::text_label>() : nullptr;
        return label ? label->text : std::string();
    }

private:
    // Declared before the store because the store's report callback writes into it; members are
    // destroyed in reverse order, so the list outlives the store.
    std::vector<std::string> reports_;
    std::unique_ptr<engine::key_value_store> store_;
    std::unique_ptr<engine::world> world_;
};

// Mission 1 from a fresh save: the main menu seeds the save, PLAY starts the stored
// mission, the autopilot wins it and takes the win panel's way to the mission select.
result win_first_mission(const save_dir& dir) {
    // The 180 seconds are an upper limit for the run. The callers check the result, so a match not
    // won in that time shows up there.
    return game_run::run(dir, {"--script", game_run::script("first_mission").string(), "--seconds", "180"});
}

TEST(Campaign, AFreshSaveIsSeededAndMissionOneWonFromTheMainMenuPaysItsRewardAndOpensMissionTwo) {
    save_dir dir;
    // One second without a script stays on the main menu, which is enough to seed the save. The
    // next run continues on the same directory.
    const result seeded = game_run::run(dir, {"--seconds", "1"});
    ASSERT_EQ(seeded.exit_code, 0) << seeded.output;
    EXPECT_EQ(seeded.scene_loads(), std::vector<std::string>{"main_menu"});
    expect_first_launch_values(seeded);
    EXPECT_FALSE(seeded.has_pref("button_type")) << "not among the first-launch values";

    const result r = win_first_mission(dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.scene_loads(), (std::vector<std::string>{"main_menu", "one_way", "level_select"}))
        << "the win panel's button leads to the mission select";
    // Stops the test if the match was not won exactly once, since the balance and the unlocked
    // level below depend on that.
    ASSERT_EQ(r.log_with("autopilot: match won").size(), 1u);
    EXPECT_TRUE(r.log_with("autopilot: match lost").empty());
    EXPECT_EQ(r.pref("unlocked_level"), 1);
    // If the mission required 5 pirates, the balance would be 2000 + 1000 + 1000 = 4000.
    EXPECT_EQ(r.pref("user_price"), 2000 + 1000 + 200 * required_pirates(1))
        << "the seeded balance plus the mission reward and 200 per required pirate";
    EXPECT_EQ(r.dump.at("statics").at("destoy_for_win"), 0);

    // An unlocked_level of 1 opens missions 1 and 2, so mission 3 is the first one that must show
    // as locked.
    scene_on_save select(dir, "level_select");
    EXPECT_EQ(select.caption("start_mission_1"), "Start");
    EXPECT_EQ(select.caption("start_mission_2"), "Start") << "mission 2 is open after winning mission 1";
    EXPECT_EQ(select.caption("start_mission_3"), "Locked");
}

TEST(Campaign, TheHangarSpendsTheEarningsAndTheNextMatchFliesTheBoughtShipWithTheBoughtWeapon) {
    save_dir dir;
    ASSERT_EQ(win_first_mission(dir).pref("unlocked_level"), 1);
    // Mission 1 alone does not pay for both; mission 2 from the mission select does.
    const result second =
        game_run::run(dir, {"--scene", "level_select", "--script",
                            game_run::script("second_mission").string(), "--seconds", "300"});
    ASSERT_EQ(second.exit_code, 0) << second.output;
    ASSERT_EQ(second.pref("unlocked_level"), 2) << "mission 2 won";
    // The balance is taken from the save, and the purchase is checked as a difference from it, so
    // this test does not depend on what mission 2 pays.
    const int earned = second.pref("user_price");
    const auto& data = game::shipped_data();
    const int ship_price = data.ships.at(1).price, weapon_price = data.weapons.at(1).price;
    // Without enough money for both items the purchases below could not go through, so the test
    // stops here with a clear cause.
    ASSERT_GE(earned, ship_price + weapon_price);

    const result bought =
        game_run::run(dir, {"--script", game_run::script("hangar_purchase").string(), "--seconds", "12"});
    ASSERT_EQ(bought.exit_code, 0) << bought.output;
    EXPECT_EQ(bought.scene_loads(), (std::vector<std::string>{"main_menu", "load_out", "main_menu"}));
    EXPECT_EQ(bought.pref("user_price"), earned - ship_price - weapon_price);
    EXPECT_EQ(bought.pref("ship_index"), 1);
    EXPECT_EQ(bought.pref("current_bullet_index"), 1);
    // Ownership is a flag stored under the item's save name, separate from the index of the
    // equipped item checked above.
    EXPECT_EQ(bought.pref(data.ships.at(1).save_name), 1);
    EXPECT_EQ(bought.pref(data.weapons.at(1).save_name), 1);
    // Equipping a ship also saves its power. The ship controller reads this value three seconds
    // into a match and adds it back to the health at each hit.
    EXPECT_FLOAT_EQ(bought.float_pref("ship_endurance_capacity"), data.ships.at(1).power);

    // A few seconds into the match, well before the autopilot can have won it.
    const result flown = game_run::run(
        dir, {"--script", game_run::script("equipped_match").string(), "--seconds", "8"}, /*objects=*/true);
    ASSERT_EQ(flown.exit_code, 0) << flown.output;
    EXPECT_EQ(flown.scene_loads(), (std::vector<std::string>{"main_menu", "one_way"}));
    // Active models are counted, a bool adding 0 or 1, so a second active copy of the right model
    // would fail just like a wrong one.
    int bought_model = 0, other_models = 0;
    for (const auto& o : flown.dump.at("objects")) {
        const std::string name = o.at("name");
        if (name == "ship_model_1") bought_model += o.at("active").get<bool>();
        if (name.starts_with("ship_model_") && name != "ship_model_1")
            other_models += o.at("active").get<bool>();
    }
    EXPECT_EQ(bought_model, 1) << "the bought ship's model flies";
    EXPECT_EQ(other_models, 0) << "and no other";

    // The same match on the same save, looked at from inside: the gun loads the bought
    // weapon's shot and interval, and the shots in flight are that weapon's.
    scene_on_save match(dir, "one_way");
    // This world is built without a script, so the autopilot has to be switched on directly for
    // anything to be fired.
    ASSERT_TRUE(game::set_autopilot(match.world(), true));
    int shots = 0;
    // Allows at most 5400 steps of a sixtieth of a second, which is 90 s of game time, and ends
    // with the first frame that has a live shot.
    for (int frame = 0; frame < 60 * 90 && shots == 0; ++frame) {
        match.world().advance(1.0f / 60.0f);
        for (const auto& o : match.world().objects()) shots += o->name == "shot_1" && !o->destroyed();
    }
    EXPECT_GT(shots, 0) << "shots of weapon 1 within 90 s";
    // Looks at the same frame in which the first shot_1 was found. Destroyed objects can still be
    // listed, so they are left out.
    for (const auto& o : match.world().objects())
        EXPECT_FALSE(o->name == "shot_0" && !o->destroyed()) << "no shot of the starting weapon";
}

TEST(Campaign, TheSettingsResetClearsTheOwnedItemsAtOnceAndTheNextMainMenuSeedsTheSaveAgain) {
    save_dir dir;
    const auto& data = game::shipped_data();
    // The third ship and the fourth weapon, the same ones that the indexes 2 and 3 below mark as
    // equipped.
    const std::string ship_flag = data.ships.at(2).save_name, weapon_flag = data.weapons.at(3).save_name;
    // Every value checked after the reset starts out different from what the reset should leave or
    // equal to what it should keep, so a reset that did nothing would fail on first_time,
    // button_type and both flags.
    const result reset = game_run::run(dir, {"--pref",    "first_time=1",
                                             "--pref",    "user_price=77777",
                                             "--pref",    "unlocked_level=7",
                                             "--pref",    "ship_index=2",
                                             "--pref",    "current_bullet_index=3",
                                             "--pref",    "level_no=8",
                                             "--pref",    ship_flag + "=1",
                                             "--pref",    weapon_flag + "=1",
                                             "--pref",    "button_type=1",
                                             "--script",  game_run::script("settings_reset").string(),
                                             "--seconds", "4"});
    ASSERT_EQ(reset.exit_code, 0) << reset.output;
    EXPECT_EQ(reset.scene_loads(), (std::vector<std::string>{"main_menu", "setting"}));
    EXPECT_EQ(reset.pref("first_time"), 0);
    EXPECT_EQ(reset.pref("button_type"), 0);
    EXPECT_EQ(reset.pref(ship_flag), 0);
    EXPECT_EQ(reset.pref(weapon_flag), 0);
    EXPECT_EQ(reset.pref("user_price"), 77777) << "the balance waits for the next main menu";
    EXPECT_EQ(reset.pref("unlocked_level"), 7);

    // Starts on the settings scene with the save as the reset left it, and goes back to the main
    // menu, where first_time at 0 leads to seeding.
    const result again = game_run::run(
        dir,
        {"--scene", "setting", "--script", game_run::script("back_to_main_menu").string(), "--seconds", "2"});
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_EQ(again.scene_loads(), (std::vector<std::string>{"setting", "main_menu"}));
    // Seeding overwrites the old progress: the balance goes from 77777 to 2000 and unlocked_level
    // from 7 to 0.
    expect_first_launch_values(again);
    EXPECT_EQ(again.pref(ship_flag), 0);
}

}  // namespace
