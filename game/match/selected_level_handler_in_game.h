// Turns the match scene, which holds all missions at once, into the chosen one: puts the
// player's ship-and-camera rig at the mission's start point facing the mission's chase
// points, shows the mission's enemy group and removes every other mission's groups.
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace game {

class selected_level_handler_in_game final : public engine::component {
public:
    selected_level_handler_in_game();

    // Set by the scene; entry i of each array serves mission i + 1.
    engine::object_ref ship_and_camera;                        // root of the player ship with its camera rig
    std::vector<engine::object_ref> start_game_points;         // start pose per mission
    std::vector<engine::object_ref> all_enemies_disabled;      // enemy group per mission, inactive
    std::vector<engine::object_ref> enemy_roam_around_points;  // chase-point group per mission

    // The mission being played, 0-based.
    int mission_index() const { return level_index; }

private:
    void on_start() override;
    void Set_game();  // delayed call "Set_game", 0.4 s after start

    int level_index = 0;
    int saved_level_no = 0;
};

}  // namespace game
