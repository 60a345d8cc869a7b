#include "game/menus/pick_loadouts.h"

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/saved_progress.h"

namespace game {

namespace {

constexpr int match_frame_rate = 60;

}  // namespace

pick_loadouts::pick_loadouts() {
    bind_call<pick_loadouts>("take_ship", &pick_loadouts::take_ship);
}

void pick_loadouts::on_create() {
    world().set_target_frame_rate(match_frame_rate);
}

void pick_loadouts::on_start() {
    take_ship();
}

void pick_loadouts::take_ship() {
    ship_index = world().store().read_int(keys::ship_index);
    // A saved index outside the models (a save from another ship list) flies ship 0, as
    // the hangar shows it.
    if (ship_index < 0 || static_cast<std::size_t>(ship_index) >= ships.size()) ship_index = 0;
    for (std::size_t i = 0; i < ships.size(); ++i) {
        if (!ships[i]) continue;
        if (static_cast<int>(i) == ship_index)
            ships[i]->set_active(true);
        else
            world().destroy(*ships[i]);
    }
    world().destroy(*this);
}

}  // namespace game
