// The objectives of one mission: sets how many pirates the mission requires (the match's
// win counter) and leads the player from way point to way point; reaching one releases
// the herd of pirates that belongs to it. It sits inside its mission's enemy group, so it
// starts when the level setup shows that group.
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace game {

class herd_manager final : public engine::component {
public:
    herd_manager();

    // Set by the scene.
    std::vector<engine::object_ref> all_herds;        // herd i: released at way point i (inactive)
    std::vector<engine::object_ref> all_way_points;   // the way points in order (inactive)
    std::vector<engine::object_ref> tracker_objects;  // marker i: shown while way point i is current
    int total_win_ship_count = 0;                     // pirates to destroy in this mission

    int current_way_point() const { return way_point_iterator; }

private:
    void on_start() override;
    void update_status();  // delayed call "update_status", every 0.5 s

    engine::object_ref player_ship;
    int way_point_iterator = 0;
};

}  // namespace game
