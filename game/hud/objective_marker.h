// The marker of the current objective: the way point while the way-point arrow still
// leads there, then the nearest pirate. On the screen a bracket stands on the objective;
// off the screen (or behind the camera) an arrow on the screen's edge points the way.
// Both keep off the given controls; with no objective left both are hidden.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/widgets/widgets.h"

namespace game {

class objective_marker final : public engine::component {
public:
    // Set by the scene.
    engine::object_ref on_screen_marker;            // the bracket
    engine::object_ref edge_arrow;                  // drawn pointing along +x
    engine::object_ref waypoint_navigator;          // the way-point arrow's object; gone once reached
    std::vector<engine::object_ref> control_zones;  // both widgets keep off these
    engine::object_ref ship;                        // "nearest" counts from it (from the camera when unset)
    std::string waypoint_name = "waypoint";
    std::string pirate_tag = "enemy_ship";
    float edge_margin = 64.0f;

    // The objective this frame; absent when there is none.
    engine::scene_object* target() const { return target_.get(); }

private:
    void on_frame() override;
    mutable std::vector<engine::scene_object*> tagged_;  // reused each frame
    std::vector<engine::rect> zones_;                    // reused each frame
    engine::scene_object* find_target(const engine::vec3& origin) const;
    engine::object_ref target_;
};

}  // namespace game
