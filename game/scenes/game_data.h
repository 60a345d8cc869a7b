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
    float power = 0;  // stored as "ship_endurance_capacity"
    std::string power_text;
};

struct weapon_info {
    std::string name;
    std::string save_name;
    int price = 0;
    float fire_rate = 0.3f;  // seconds between shots
    float damage = 1;
    float initial_speed = 60;  // speed factor added to the ship's
    int look = 0;              // which shot model the art draws
};

struct game_settings {
    std::string privacy_policy_url;
};

// A group of identical pirates in a herd. The herd flies from the moment its way point
// is reached; every one of its pirates counts towards the mission's required number.
struct squad_info {
    int count = 1;
    bool boss = false;
    int look = 0;            // pirate model 0..3, boss model 0..2
    float health = 4;        // contacts it takes
    float speed = 0.6f;      // cruise speed factor: a cruise step covers speed / 3 units
    float turn = 3.5f;       // largest turn per physics step, degrees
    bool slide = false;      // slides straight to its chase points instead of flying and turning
    float fire_rate = 1.6f;  // seconds between two firing attempts
    int accuracy = 4;        // one shot in `accuracy` homes on the player
    int fire_cone = 60;      // fires while the player is within this many degrees of its nose
    bool hunter = false;     // steers at points around the player instead of its chase points
    // Dropped at death: "health" or "weapon_N" (the weapon of index N); empty drops nothing.
    std::vector<std::string> power_ups;
};

struct way_point_info {
    engine::vec3 position{0.0f};
    // The herd waits this far from the way point, towards where the player comes from.
    float herd_distance = 650;
    float herd_spread = 70;  // radius of the ring the herd's pirates stand on
    std::vector<squad_info> herd;
};

// Breakable drones that drift towards the player, and satellites that orbit in place.
struct prop_group_info {
    engine::vec3 position{0.0f};
    int count = 1;
    float spread = 60;
    int look = 0;
    int speed = 3;  // drones: glide speed in units per second
};

struct planet_info {
    std::string name;  // the caption of its distance label
    int style = 0;
    float radius = 35;
    engine::vec3 position{0.0f};
    bool rings = false;
};

struct mission_info {
    int number = 0;
    std::string name;
    int reward = 0;        // paid at the end of the mission
    int pirate_score = 0;  // paid per required pirate
    int required = 0;      // pirates to destroy; every pirate of the mission's herds
    std::string briefing;
    engine::vec3 start{0.0f};
    std::vector<way_point_info> way_points;
    int chase_points = 6;      // chase points the pirates roam between, per way point
    float chase_radius = 260;  // how far they lie from the herd's waiting place
    std::vector<prop_group_info> drones;
    std::vector<prop_group_info> satellites;
    std::vector<planet_info> planets;
    // A far planet that keeps its place in the sky while the ship flies.
    int backdrop_style = 1;
    float backdrop_radius = 260;
    engine::vec3 backdrop_offset{1800.0f, 500.0f, 2600.0f};
    int look = 1;        // light and sky preset of the art library (1..18)
    int asteroids = 12;  // rocks placed per batch of the streamed field (0: none)
    float asteroid_size = 1.4f;
    bool gate = false;  // a jump gate beside the route
};

// One entry of the match's sound table (data/match_sounds.json).
struct sound_entry {
    std::string name;
    std::string clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool music = false;  // scaled by the saved music volume instead of the effects volume
};

struct game_data {
    std::vector<ship_info> ships;
    std::vector<weapon_info> weapons;
    game_settings settings;
    std::vector<mission_info> missions;
    std::vector<sound_entry> match_sounds;
};

// The number of missions the menus and the match scene expect.
inline constexpr int mission_count = 18;
// The sound names the match plays; its table must hold every one of them.
const std::vector<std::string>& match_sound_names();

// Loads every data file from `dir`; throws engine::data_error on the first problem.
game_data load_game_data(const std::string& dir);
// The data loaded once from the shipped data directory, data_dir().
const game_data& shipped_data();
// The shipped data directory: the one set by set_data_dir (--data-dir), else the
// environment variable STARWARD_DATA_DIR, else the one found from the executable's place
// (share/starward/data of an installed prefix, or a build tree's data link). Throws
// engine::data_error when there is none.
std::string data_dir();
void set_data_dir(std::string dir);

}  // namespace game
