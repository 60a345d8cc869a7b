#include "game/scenes/game_data.h"

#include <cstdlib>

#include "engine/data/data_file.h"

namespace game {

namespace {

using engine::data_node;

std::vector<ship_info> load_ships(const std::string& path) {
    const auto doc = data_node::load_file(path);
    const data_node root(doc, path, "");
    std::vector<ship_info> ships;
    for (const auto& s : root.items("ships", 1)) {
        ship_info info;
        info.name = s.get_string("name");
        info.save_name = s.get_string("save_name");
        if (info.save_name.empty()) s["save_name"].fail("must not be empty");
        info.price = s.get_int("price", 0, 100000000);
        info.power = s.get_float("power", 0, 1);
        info.power_text = s.get_string("power_text");
        ships.push_back(std::move(info));
    }
    return ships;
}

std::vector<weapon_info> load_weapons(const std::string& path) {
    const auto doc = data_node::load_file(path);
    const data_node root(doc, path, "");
    std::vector<weapon_info> weapons;
    // The heavy multi-muzzle weapon sits at index 10, so the table needs at least 11.
    for (const auto& wpn : root.items("weapons", 11)) {
        weapon_info info;
        info.name = wpn.get_string("name");
        info.save_name = wpn.get_string("save_name");
        if (info.save_name.empty()) wpn["save_name"].fail("must not be empty");
        info.price = wpn.get_int("price", 0, 100000000);
        info.fire_rate = wpn.get_float("fire_rate", 0.01f, 10);
        info.damage = wpn.get_float("damage", 0, 1000);
        info.initial_speed = wpn.get_float("initial_speed", 0, 100000);
        info.look = wpn.get_int("look", 0, 63);
        weapons.push_back(std::move(info));
    }
    return weapons;
}

game_settings load_settings(const std::string& path) {
    const auto doc = data_node::load_file(path);
    const data_node root(doc, path, "");
    game_settings s;
    s.privacy_policy_url = root.get_string("privacy_policy_url");
    return s;
}

}  // namespace

game_data load_game_data(const std::string& dir) {
    game_data d;
    d.ships = load_ships(dir + "/ships.json");
    d.weapons = load_weapons(dir + "/weapons.json");
    d.settings = load_settings(dir + "/settings.json");
    return d;
}

std::string data_dir() {
    if (const char* env = std::getenv("STARWARD_DATA_DIR"); env && *env) return env;
    return STARWARD_DATA_DIR;
}

const game_data& shipped_data() {
    static const game_data data = load_game_data(data_dir());
    return data;
}

}  // namespace game
