// In the match ("one_way"): keeps only the ship model equipped in the hangar and destroys
// the others, once per match, then removes itself. Also sets the target frame rate.
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace game {

class pick_loadouts final : public engine::component {
public:
    pick_loadouts();

    // Set by the scene: the player's ship models, in the hangar's ship order.
    std::vector<engine::object_ref> ships;

    // Runs on start.
    void take_ship();

private:
    void on_create() override;
    void on_start() override;

    int ship_index = 0;
};

}  // namespace game
