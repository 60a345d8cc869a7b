// The game as the executables see it: everything app/ needs from game/ goes through here.
#pragma once
#include <nlohmann/json.hpp>

namespace engine {
class world;
}

namespace game {

// Registers every scene of the game with the engine's scene registry, by name.
void register_scenes();
// Adds the systems and services every scene of the game needs to a fresh world.
void install_game(engine::world& w);
// Loads and checks the shipped designer data once; throws engine::data_error on a problem.
void validate_data();
// Switches the autopilot of the current match on or off; false if the scene has none.
bool set_autopilot(engine::world& w, bool on);
// Starts the campaign driver in this world (it survives scene loads).
void start_campaign(engine::world& w);
// The game's shared static state as JSON (for state dumps and hashes), and back to the
// values it has at program start.
nlohmann::json dump_statics();
void reset_statics();

}  // namespace game
