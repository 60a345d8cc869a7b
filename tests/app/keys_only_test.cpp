// The whole game without a pointer, through the real binary headless: from a fresh save,
// key events alone take the player from the main menu to mission 1, pause and resume it,
// past the win panel back to the main menu, into the hangar to buy a ship, into the
// settings to change a slider, and out through QUIT. Once with the keyboard, once with a
// gamepad (its buttons as the SDL layer holds them: "gamepad a" and the key the match maps
// it to). The autopilot flies the match; it is switched off between the win and the win
// panel's buttons, at a moment a first run of the same script finds, so that the keys
// press the panel's button and not the pilot.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/scenes/game_data.h"
#include "game_run.h"

namespace {

using game_run::result;
using game_run::save_dir;

// What the player does, whatever the device.
enum class act { up, down, left, right, press, back, pause, resume };

struct device {
    const char* name;
    std::map<act, std::vector<std::string>> keys;  // held together for one tap
};

const device keyboard{"keyboard",
                      {{act::up, {"up"}},
                       {act::down, {"down"}},
                       {act::left, {"left"}},
                       {act::right, {"right"}},
                       {act::press, {"return"}},
                       {act::back, {"escape"}},
                       {act::pause, {"escape"}},
                       {act::resume, {"escape"}}}};
// The SDL layer's default mapping: A fires, B boosts, start pauses, the d-pad is the arrows.
const device gamepad{"gamepad",
                     {{act::up, {"gamepad dpup", "up"}},
                      {act::down, {"gamepad dpdown", "down"}},
                      {act::left, {"gamepad dpleft", "left"}},
                      {act::right, {"gamepad dpright", "right"}},
                      {act::press, {"gamepad a", "space"}},
                      {act::back, {"gamepad b", "left shift"}},
                      {act::pause, {"gamepad start", "escape"}},
                      {act::resume, {"gamepad b", "left shift"}}}};

// A script of taps half a second apart from `t`; returns the time after the last.
double taps(std::ostringstream& out, const device& d, double t, const std::vector<act>& acts) {
    char line[96];
    for (act a : acts) {
        for (const std::string& k : d.keys.at(a)) {
            std::snprintf(line, sizeof line, "%.2f key %s down\n", t, k.c_str());
            out << line;
            std::snprintf(line, sizeof line, "%.2f key %s up\n", t + 0.1, k.c_str());
            out << line;
        }
        t += 0.5;
    }
    return t;
}

// Up to the match flown by the autopilot: main menu -> missions -> start mission 1, pause
// and resume.
constexpr double bot_on_at = 9.5;
double match_start(std::ostringstream& s, const device& d) {
    taps(s, d, 1.0, {act::down, act::press});  // MISSIONS
    taps(s, d, 3.0, {act::press});             // the snapped card: mission 1
    taps(s, d, 8.0, {act::pause});
    taps(s, d, 9.0, {act::resume});
    char line[32];
    std::snprintf(line, sizeof line, "%.2f bot on\n", bot_on_at);
    s << line;
    return bot_on_at;
}

// From the win panel's row, opened at `row`, to the end.
void after_the_win(std::ostringstream& s, const device& d, double row, bool back_from_panel) {
    double t = row;
    // The row's buttons: NEXT MISSION, REPLAY, MAIN MENU; or Escape / B to the menu.
    if (back_from_panel)
        taps(s, d, t, {act::back});
    else
        taps(s, d, t, {act::right, act::right, act::press});
    t += 3.0;
    // Main menu (PLAY has the focus) -> HANGAR.
    taps(s, d, t, {act::down, act::down, act::press});
    t += 3.0;
    // Hangar: from the ships tab to the arrows, the next ship, then up and down to its Buy.
    t = taps(s, d, t,
             {act::right, act::right, act::right, act::press, act::up, act::left, act::down, act::press});
    t += 4.0;  // the bought ship launches
    taps(s, d, t, {act::back});
    t += 3.0;
    // Main menu -> SETTINGS; the controls tab has the focus, right goes to the stick
    // sensitivity and two more steps it up.
    taps(s, d, t, {act::down, act::down, act::down, act::press});
    t += 3.0;
    t = taps(s, d, t, {act::right, act::right, act::right});
    t += 1.0;
    taps(s, d, t, {act::back});
    t += 3.0;
    // Main menu -> QUIT.
    taps(s, d, t, {act::down, act::down, act::down, act::down, act::press});
}

std::string write(const save_dir& dir, const std::string& name, const std::string& text) {
    const auto path = dir.path() / name;
    std::ofstream(path) << text;
    return path.string();
}

double won_at(const result& r) {
    const auto lines = r.log_with("autopilot: match won at ");
    if (lines.size() != 1) return -1.0;
    return std::stod(lines[0].substr(lines[0].find(" at ") + 4));
}

std::vector<std::string> scene_names(const result& r) {
    std::vector<std::string> out;
    for (const auto& s : r.dump.at("scene_loads")) out.push_back(s.at("name"));
    return out;
}

double scene_time(const result& r, std::size_t index) {
    return r.dump.at("scene_loads").at(index).at("time").get<double>();
}

class keys_only : public ::testing::TestWithParam<int> {};

TEST_P(keys_only, TheWholeTourWithoutAPointer) {
    const device& d = GetParam() == 0 ? keyboard : gamepad;
    const bool back_from_panel = GetParam() == 1;
    save_dir dir, probe_dir;

    // First run: where the win comes and when the pilot presses the panel's button.
    std::ostringstream probe;
    match_start(probe, d);
    const result first = game_run::run(
        probe_dir, {"--script", write(probe_dir, "probe.txt", probe.str()), "--seconds", "150"});
    ASSERT_EQ(first.exit_code, 0) << first.output;
    ASSERT_EQ(scene_names(first),
              (std::vector<std::string>{"main_menu", "level_select", "one_way", "level_select"}))
        << d.name << ": the keys reach mission 1 and the pilot wins it";
    const double game_won = won_at(first);
    ASSERT_GT(game_won, 0.0);
    // The game clock stood still for the second of the pause; the run's clock did not.
    const double won = game_won + (9.0 - 8.0);
    const double pressed = scene_time(first, 3);
    ASSERT_GT(pressed, won);

    std::ostringstream tour;
    match_start(tour, d);
    char line[32];
    // Halfway between the win and the pilot's press the pilot lets go.
    std::snprintf(line, sizeof line, "%.2f bot off\n", (won + pressed) * 0.5);
    tour << line;
    after_the_win(tour, d, pressed + 2.5, back_from_panel);
    const result r = game_run::run(dir, {"--script", write(dir, "tour.txt", tour.str()), "--seconds", "150"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(scene_names(r), (std::vector<std::string>{"main_menu", "level_select", "one_way", "main_menu",
                                                        "load_out", "main_menu", "setting", "main_menu"}))
        << d.name;
    EXPECT_EQ(won_at(r), game_won) << "the same match as the first run";
    EXPECT_EQ(r.sound_plays("game_pause"), 1) << "paused once";
    EXPECT_LT(r.dump.at("unscaled_time").get<double>(), 149.0) << "QUIT ended the run";
    const auto& ships = game::shipped_data().ships;
    EXPECT_EQ(r.pref(ships.at(1).save_name), 1) << "the second ship bought";
    EXPECT_EQ(r.pref("ship_index"), 1);
    EXPECT_NEAR(r.float_pref("stick_sensitivity"), 1.1f, 1e-4f) << "two steps up from 1";
}

INSTANTIATE_TEST_SUITE_P(devices, keys_only, ::testing::Values(0, 1), [](const auto& info) {
    return std::string(info.param == 0 ? "keyboard" : "gamepad");
});

}  // namespace
