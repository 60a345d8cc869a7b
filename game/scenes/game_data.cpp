/*
 * Turns the JSON files of one data folder into a single game_data and stops at the first value
 * that breaks a rule. load_game_data runs the loaders in a set order: ships and weapons claim
 * their store keys from one shared registry, and the missions are checked against the number of
 * weapons loaded before them. data_dir chooses the folder; shipped_data loads it on first use and
 * keeps the result for the rest of the run. A folder given to set_data_dir therefore has to be set
 * before the first shipped_data call.
 */
#include "game/scenes/game_data.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/data/data_file.h"
#include "game/core/player_options.h"
#include "game/core/saved_progress.h"
#include "game/scenes/menu_scenes.h"

namespace game {

namespace {

using engine::data_node;

// The store keys the game itself writes: a ship's or weapon's save name (the key of its
// owned flag) may be none of them, nor another entry's.
void reserve_store_keys(engine::unique_names& names) {
    // The second argument of reserve says what kind of key holds the name, kept apart here for
    // progress and for options.
    const std::string progress = "a progress key";
    for (const std::string_view key :
         {keys::first_time, keys::unlocked_level, keys::user_price, keys::ship_index,
          keys::ship_endurance_capacity, keys::current_bullet_index, keys::level_no, keys::pirate_score,
          keys::mission_reward, keys::button_type, keys::weapon_index, keys::boosted})
        names.reserve(std::string(key), progress);
    const std::string option = "a player-option key";
    for (const auto& r : option_ranges()) names.reserve(std::string(r.key), option);
    names.reserve(std::string(keys::custom_layout), option);
    // Each touch control stores two values, so two names are reserved per control: the
    // custom_layout key, an underscore, the control's name, then "_x" or "_y". A control added to
    // the enum's count is covered without a change here.
    for (std::size_t c = 0; c < touch_control_count; ++c)
        for (const char* axis : {"_x", "_y"})
            names.reserve(std::string(keys::custom_layout) + "_" +
                              std::string(touch_control_name(static_cast<touch_control>(c))) + axis,
                          option);
    names.reserve(std::string(volume_keys::music_volume), option);
    names.reserve(std::string(volume_keys::effects_volume), option);
}

// Needs save_names to hold the game's own keys already, and adds each ship's save name to it, so
// the weapons loaded later cannot take one of those either.
std::vector<ship_info> load_ships(const std::string& path, engine::unique_names& save_names) {
    const auto doc = data_node::load_file(path);
    const data_node root(doc, path, "");
    std::vector<ship_info> ships;
    for (const auto& s : root.items("ships", 1)) {
        ship_info info;
        info.name = s.get_string("name");
        info.save_name = s.get_string("save_name");
        // The name is tested as a key before it is claimed; key_problem returns an empty string
        // when there is nothing to object to.
        if (const std::string problem = engine::key_problem(info.save_name); !problem.empty())
            s["save_name"].fail("is not a usable store key: " + problem);
        save_names.claim(s["save_name"], info.save_name);
        info.price = s.get_int("price", 0, 100000000);
        info.power = s.get_float("power", 0, 1);
        info.power_text = s.get_string("power_text");
        ships.push_back(std::move(info));
    }
    return ships;
}

// Works like load_ships on the same registry, so a weapon's save name must differ from those of
// all ships as well as of the other weapons. The order of entries matters: a weapon's place in the
// list is the N of a "weapon_N" pickup.
std::vector<weapon_info> load_weapons(const std::string& path, engine::unique_names& save_names) {
    const auto doc = data_node::load_file(path);
    const data_node root(doc, path, "");
    std::vector<weapon_info> weapons;
    // The heavy multi-muzzle weapon sits at index 10, so the table needs at least 11.
    for (const auto& wpn : root.items("weapons", 11)) {
        weapon_info info;
        info.name = wpn.get_string("name");
        info.save_name = wpn.get_string("save_name");
        if (const std::string problem = engine::key_problem(info.save_name); !problem.empty())
            wpn["save_name"].fail("is not a usable store key: " + problem);
        save_names.claim(wpn["save_name"], info.save_name);
        info.price = wpn.get_int("price", 0, 100000000);
        // The lower bound keeps the time between shots above zero.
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

// Positions stay well inside the range where a float still resolves a ship's motion.
constexpr float world_limit = 100000.0f;

// Reads a vector and fails on the key itself if a coordinate is out of range. Also used for the
// backdrop's offset, which is held to the same limit.
engine::vec3 get_position(const data_node& n, std::string_view key) {
    const engine::vec3 p = n.get_vec3(key);
    // Written as "not inside" rather than "outside" because comparisons with NaN are false: this
    // form rejects a NaN coordinate, while p < -limit or p > limit would let it through.
    for (int i = 0; i < 3; ++i)
        if (!(p[i] >= -world_limit && p[i] <= world_limit))
            n[key].fail("expected coordinates from -100000 to 100000");
    return p;
}

// Reads one squad of a herd. weapon_count is the size of the loaded weapon table and bounds the
// "weapon_N" pickups.
squad_info load_squad(const data_node& n, int weapon_count) {
    squad_info q;
    const std::string kind = n.get_string_or("kind", "pirate");
    if (kind != "pirate" && kind != "boss")
        n["kind"].fail("expected \"pirate\" or \"boss\", got \"" + kind + "\"");
    // Settled before the other fields, since the look range and several defaults depend on it: a
    // squad with only kind "boss" gets health 30, speed 0.5 and hunter on, a plain pirate health
    // 4, speed 0.6 and hunter off.
    q.boss = kind == "boss";
    q.count = n.get_int_or("count", 1, 1, 50);
    q.look = n.get_int_or("look", 0, 0, q.boss ? 2 : 3);
    q.health = n.get_float_or("health", q.boss ? 30.0f : 4.0f, 1, 1000);
    q.speed = n.get_float_or("speed", q.boss ? 0.5f : 0.6f, 0.05f, 10);
    q.turn = n.get_float_or("turn", q.boss ? 1.6f : 3.5f, 0.1f, 30);
    q.slide = n.get_bool_or("slide", false);
    q.fire_rate = n.get_float_or("fire_rate", q.boss ? 1.0f : 1.6f, 0.1f, 30);
    q.accuracy = n.get_int_or("accuracy", 4, 1, 100);
    q.fire_cone = n.get_int_or("fire_cone", 60, 1, 180);
    q.hunter = n.get_bool_or("hunter", q.boss);
    if (n.has("power_ups"))
        for (const auto& p : n["power_ups"].items()) {
            const std::string name = p.as_string();
            if (name == "health") {
                q.power_ups.push_back(name);
                continue;
            }
            // "weapon_N": the pickup swaps the shot for weapon N's.
            int index = -1;
            // Accepts one or two digits after the seven characters of "weapon_", so stoi gets only
            // digits and cannot overflow. "weapon_12" gives 12; "weapon_", "weapon_x" and
            // "weapon_100" leave index at -1 and fail below.
            if (name.starts_with("weapon_") && name.size() > 7 &&
                name.find_first_not_of("0123456789", 7) == std::string::npos && name.size() < 10)
                index = std::stoi(name.substr(7));
            if (index < 0 || index >= weapon_count)
                p.fail("expected \"health\" or \"weapon_0\" to \"weapon_" + std::to_string(weapon_count - 1) +
                       "\", got \"" + name + "\"");
            // The name is kept as written, not the index, so "weapon_03" passes as weapon 3 and
            // stays spelled that way.
            q.power_ups.push_back(name);
        }
    return q;
}

// Drones and satellites share this reader; max_look is the highest model number the caller's kind
// of prop allows.
prop_group_info load_props(const data_node& n, int max_look) {
    prop_group_info g;
    g.position = get_position(n, "position");
    g.count = n.get_int_or("count", 1, 1, 40);
    g.spread = n.get_float_or("spread", 60, 0, 5000);
    g.look = n.get_int_or("look", 0, 0, max_look);
    g.speed = n.get_int_or("speed", 3, 0, 100);
    return g;
}

std::vector<mission_info> load_missions(const std::string& path, int weapon_count) {
    const auto doc = data_node::load_file(path);
    const data_node root(doc, path, "");
    std::vector<mission_info> missions;
    // The second argument is only a minimum, so the test below is what turns away a file with too
    // many missions.
    const auto entries = root.items("missions", mission_count);
    if (entries.size() != static_cast<std::size_t>(mission_count))
        root["missions"].fail("expected " + std::to_string(mission_count) + " entries, got " +
                              std::to_string(entries.size()));
    for (const auto& m : entries) {
        mission_info info;
        info.number = m.get_int("number", 1, mission_count);
        // The next number must be one more than the missions read so far, which keeps mission N at
        // index N - 1. The match scene looks its mission up that way.
        if (info.number != static_cast<int>(missions.size()) + 1)
            m["number"].fail("expected " + std::to_string(missions.size() + 1) +
                             ": missions are numbered in order");
        info.name = m.get_string("name");
        if (info.name.empty()) m["name"].fail("must not be empty");
        info.reward = m.get_int("reward", 0, 100000000);
        info.pirate_score = m.get_int("pirate_score", 0, 100000000);
        info.required = m.get_int("required", 1, 200);
        info.briefing = m.get_string_or("briefing", "");
        info.start = get_position(m, "start");
        // Adds up the squad counts over all way points. Herds of 4 and 3 pirates plus a boss squad
        // of 1 make 8, and required must then be 8. As required is at least 1, a mission without
        // pirates cannot load.
        int pirates = 0;
        for (const auto& wp : m.items("way_points", 1)) {
            way_point_info w;
            w.position = get_position(wp, "position");
            w.herd_distance = wp.get_float_or("herd_distance", 650, 0, 5000);
            w.herd_spread = wp.get_float_or("herd_spread", 70, 0, 2000);
            for (const auto& sq : wp.items("herd", 0)) {
                w.herd.push_back(load_squad(sq, weapon_count));
                pirates += w.herd.back().count;
            }
            info.way_points.push_back(std::move(w));
        }
        // The win needs the shared counter at exactly 0: with more pirates than required
        // a player could overshoot it between two checks and never win.
        if (pirates != info.required)
            m["required"].fail("expected " + std::to_string(pirates) +
                               ", the number of pirates in the mission's herds, got " +
                               std::to_string(info.required));
        info.chase_points = m.get_int_or("chase_points", 6, 1, 40);
        info.chase_radius = m.get_float_or("chase_radius", 260, 10, 5000);
        if (m.has("drones"))
            for (const auto& d : m["drones"].items()) info.drones.push_back(load_props(d, 1));
        if (m.has("satellites"))
            for (const auto& d : m["satellites"].items()) info.satellites.push_back(load_props(d, 1));
        if (m.has("planets"))
            for (const auto& p : m["planets"].items()) {
                planet_info planet;
                planet.name = p.get_string("name");
                planet.style = p.get_int("style", 0, 5);
                planet.radius = p.get_float("radius", 5, 500);
                planet.position = get_position(p, "position");
                planet.rings = p.get_bool_or("rings", false);
                info.planets.push_back(std::move(planet));
            }
        // Without a backdrop entry the defaults of mission_info stand. With one, style, radius and
        // offset are read together and none has a fallback here.
        if (m.has("backdrop")) {
            const data_node b = m["backdrop"];
            info.backdrop_style = b.get_int("style", 0, 5);
            info.backdrop_radius = b.get_float("radius", 10, 5000);
            info.backdrop_offset = get_position(b, "offset");
        }
        // A mission that names no look takes the one with its own number: mission 5 gets look 5.
        info.look = m.get_int_or("look", info.number, 1, mission_count);
        info.asteroids = m.get_int_or("asteroids", 12, 0, 40);
        info.asteroid_size = m.get_float_or("asteroid_size", 1.4f, 0.2f, 10);
        info.gate = m.get_bool_or("gate", false);
        missions.push_back(std::move(info));
    }
    return missions;
}

// Checks the match's sounds in both directions: each entry must name a clip in the table at
// clips_path, and each name from match_sound_names must have an entry. Entries beyond those names
// are allowed.
std::vector<sound_entry> load_match_sounds(const std::string& path, const std::string& clips_path) {
    // The clips come from the synthesiser's table; a sound naming a clip that is not
    // there would play nothing.
    const auto clips_doc = data_node::load_file(clips_path);
    const data_node clips(clips_doc, clips_path, "");
    const data_node clip_table = clips["sounds"];
    // Clips are looked up by name with has below, so the table has to be an object and not a list.
    if (!clip_table.json().is_object()) clip_table.fail("expected an object of clips by name");

    const auto doc = data_node::load_file(path);
    const data_node root(doc, path, "");
    std::vector<sound_entry> sounds;
    for (const auto& n : root.items("sounds", 1)) {
        sound_entry s;
        s.name = n.get_string("name");
        if (s.name.empty()) n["name"].fail("must not be empty");
        // Names have to be unique because sounds are found by name; comparing with the earlier
        // entries puts the error on the second of the two.
        for (const auto& earlier : sounds)
            if (earlier.name == s.name) n["name"].fail("\"" + s.name + "\" is listed twice");
        s.clip = n.get_string("clip");
        if (!clip_table.has(s.clip)) n["clip"].fail("no clip \"" + s.clip + "\" in " + clips_path);
        s.volume = n.get_float("volume", 0, 1);
        s.pitch = n.get_float_or("pitch", 1, 0.05f, 4);
        s.loop = n.get_bool_or("loop", false);
        s.music = n.get_bool_or("music", false);
        sounds.push_back(std::move(s));
    }
    // Runs after the whole table is read, since the entries may come in any order.
    for (const std::string& needed : match_sound_names()) {
        const bool found =
            std::any_of(sounds.begin(), sounds.end(), [&](const sound_entry& s) { return s.name == needed; });
        if (!found) root["sounds"].fail("no entry for \"" + needed + "\", which the match plays");
    }
    return sounds;
}

}  // namespace

// Built on the first call and kept, so the returned reference stays valid. A name added here makes
// an entry in match_sounds.json compulsory.
const std::vector<std::string>& match_sound_names() {
    static const std::vector<std::string> names = {
        "boosting",         "level_music",    "level_music_1", "level_music_2", "level_music_3",
        "game_pause",       "simple_click",   "basic_laser",   "multi_shot",    "power_up",
        "health_up",        "self_hit_1",     "self_hit_2",    "self_hit_3",    "electric_explosion",
        "explosion_random", "explosion_1",    "astroid_hit_1", "astroid_hit_2", "enemy_bullet",
        "enemy_bullet_1",   "enemy_bullet_2", "enemy_bullet_3"};
    return names;
}

game_data load_game_data(const std::string& dir) {
    game_data d;
    engine::unique_names save_names;
    // Has to come before the ships and weapons claim their names, so that a clash with one of the
    // game's own keys is caught.
    reserve_store_keys(save_names);
    d.ships = load_ships(dir + "/ships.json", save_names);
    d.weapons = load_weapons(dir + "/weapons.json", save_names);
    d.settings = load_settings(dir + "/settings.json");
    // The weapon count is taken from the table just loaded, so the weapons must be read first.
    d.missions = load_missions(dir + "/missions.json", static_cast<int>(d.weapons.size()));
    d.match_sounds = load_match_sounds(dir + "/match_sounds.json", dir + "/sounds.json");
    return d;
}

namespace {

// Held inside a function so that the string is constructed on first use, whichever code asks for
// it first.
std::string& chosen_data_dir() {
    static std::string dir;
    return dir;
}

}  // namespace

// An empty string counts as no choice and leaves data_dir to the environment variable and the
// search.
void set_data_dir(std::string dir) {
    chosen_data_dir() = std::move(dir);
}

// The first source that gives a folder wins. A folder set by the caller or the environment is
// returned unchecked, so a wrong path shows up only when a file in it is loaded; the search
// accepts a folder only if it holds missions.json.
std::string data_dir() {
    if (!chosen_data_dir().empty()) return chosen_data_dir();
    if (const char* env = std::getenv("STARWARD_DATA_DIR"); env && *env) return env;
    // Installed, the game is <prefix>/bin/starward beside <prefix>/share/starward/data; a
    // build tree links <build>/data to the source tree's data folder, and the tests and
    // benchmarks sit one folder below the game binary.
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error code keeps a failed lookup from throwing; where this link cannot be read, the
    // search starts from the current directory.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::string looked;
    fs::path dir = ec ? fs::current_path(ec) : exe.parent_path();
    // Tries the start folder and two parents. For /usr/bin/starward it looks in /usr/bin first,
    // then in /usr, where share/starward/data matches. The count also ends the walk at the root,
    // whose parent is itself.
    for (int up = 0; up < 3 && !dir.empty(); ++up, dir = dir.parent_path())
        for (const fs::path& candidate : {dir / "share" / "starward" / "data", dir / "data"}) {
            if (fs::is_regular_file(candidate / "missions.json", ec)) return candidate.string();
            looked += (looked.empty() ? "" : ", ") + candidate.string();
        }
    throw engine::data_error(
        "the data folder", "",
        "not found (looked in " + looked + "); name it with --data-dir or STARWARD_DATA_DIR");
}

// If loading throws, the static stays uninitialised and the next call tries again. Once loaded,
// the data never moves, so the match scene can hold pointers and references into it across its
// build pieces.
const game_data& shipped_data() {
    static const game_data data = load_game_data(data_dir());
    return data;
}

}  // namespace game
