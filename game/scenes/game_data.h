// The designer data of the game, read from data/*.json at start-up. A bad file stops
// start-up with a message naming the file, the entry and what is wrong.
#pragma once
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace game {

struct ship_info {
    std::string name;
    std::string save_name;  // the store key of its owned flag
    int price = 0;
    float power = 0;        // stored as "ship_endurance_capacity"
    std::string power_text;
};

struct weapon_info {
    std::string name;
    std::string save_name;
    int price = 0;
    float fire_rate = 0.3f;      // seconds between shots
    float damage = 1;
    float initial_speed = 60;    // speed factor added to the ship's
    int look = 0;                // which shot model the art draws
};

struct game_settings {
    std::string privacy_policy_url;
};

struct game_data {
    std::vector<ship_info> ships;
    std::vector<weapon_info> weapons;
    game_settings settings;
};

// Loads every data file from `dir`; throws engine::data_error on the first problem.
game_data load_game_data(const std::string& dir);
// The data loaded once from the shipped data directory (STARWARD_DATA_DIR, or the
// environment variable STARWARD_DATA_DIR when set).
const game_data& shipped_data();
std::string data_dir();

}  // namespace game
