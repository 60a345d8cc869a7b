// The development scenes: never part of the shipped game (see game/CMakeLists.txt).
#include "engine/core/world.h"
#include "engine/render/render_test_scene.h"
#include "game/game.h"

namespace game {

void build_test_scene(engine::world& w);

void register_development_scenes() {
    engine::scene_registry::add("test_scene", build_test_scene);
    engine::register_render_test_scene();
}

}  // namespace game
