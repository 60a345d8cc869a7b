// The game as the executables see it: everything app/ needs from game/ goes through here.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class world;
}

namespace game {

// Registers the game's five scenes with the engine's scene registry, by name.
void register_scenes();
// Registers the development scenes ("test_scene", "render_test"). Defined only by the
// starward_game_dev library, which tests, benchmarks and the developer build link.
void register_development_scenes();
// Adds the systems and services every scene of the game needs to a fresh world.
void install_game(engine::world& w);
// Loads and checks the shipped designer data once; throws engine::data_error on a problem.
void validate_data();
// Reads the designer data from `dir` instead of the folder found beside the executable.
void set_data_dir(std::string dir);
// Makes one more of the models the match scene draws (their meshes) ahead of need; false
// once all are made. A game on a screen calls it in the spare time of its menu frames, so
// that entering a match is quick; the match is the same with or without it.
bool make_match_art_ahead();
// Switches the autopilot of the current match on or off; false if the scene has none.
bool set_autopilot(engine::world& w, bool on);
// Starts the campaign driver in this world (it survives scene loads).
void start_campaign(engine::world& w);
// The desktop icon's picture: the starter ship over the menu's sky, seen from the front
// quarter, filling a square view.
void build_icon_scene(engine::world& w);
// What the player is told while progress is not being saved (the save is held by another
// copy of the game, read-only, on a full disk): the save's own reason, or empty while
// progress is saved. Menus show it; it changes when saving fails or resumes.
std::string save_notice(engine::world& w);
// The game's shared static state as JSON (for state dumps and hashes), and back to the
// values it has at program start.
nlohmann::json dump_statics();
void reset_statics();

}  // namespace game
