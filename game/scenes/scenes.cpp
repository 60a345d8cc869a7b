#include "game/scenes/scenes.h"

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/widgets/widget_system.h"

namespace game {

void build_test_scene(engine::world& w);

void register_scenes() { engine::scene_registry::add("test_scene", build_test_scene); }

void install_game(engine::world& w) {
    w.add_system<engine::physics_system>();
    w.add_system<engine::widget_system>();
}

bool set_autopilot(engine::world&, bool) { return false; }

}  // namespace game
