// The desktop icon, drawn by the game's own renderer at build time (app/make_icon.cpp).
#include "engine/core/world.h"
#include "game/game.h"
#include "game/scenes/art/art.h"
#include "game/scenes/menu_scenes_kit.h"

namespace game {

void build_icon_scene(engine::world& w) {
    // Close enough for the ship to fill most of a square view, a little from above and
    // from the front right, so both wings and the engine glow show.
    menu_kit::add_menu_camera(w, {1.05f, 0.55f, 1.2f}, {0.0f, -0.02f, -0.05f}, 40.0f);
    menu_kit::add_menu_space(w, 1);
    auto& ship = w.create_object("icon_ship");
    art::add_player_ship_model(ship, 0);
    art::add_engine_flames(ship, 0);
}

}  // namespace game
