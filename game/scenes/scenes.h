// The game's entry points for the runner: scene registration and the per-world set-up.
#pragma once
#include <string>

namespace engine {
class world;
}

namespace game {

// Registers every scene of the game with the engine's scene registry, by name.
void register_scenes();
// Adds the systems and services every scene of the game needs to a fresh world.
void install_game(engine::world& w);
// Switches the autopilot of the current match on or off; false if the scene has none.
bool set_autopilot(engine::world& w, bool on);

}  // namespace game
