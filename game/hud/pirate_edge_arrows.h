// Arrows on the screen's edge towards the pirates the player cannot see: one arrow per
// pirate that is off the screen (or behind the camera), nearest first, as many as there
// are arrow widgets. Each arrow points the way to its pirate, stays off the given controls
// and is larger for a boss. Unused arrows are hidden.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/widgets/widgets.h"

namespace game {

class pirate_edge_arrows final : public engine::component {
public:
    // Set by the scene.
    std::vector<engine::object_ref> arrows;  // widgets drawn pointing along +x; their count caps the arrows
    std::vector<engine::object_ref> control_zones;  // the arrows keep off these
    engine::object_ref ship;                        // distances count from it (from the camera when unset)
    std::string pirate_tag = "enemy_ship";
    float range = 0.0f;  // pirates farther off get no arrow; 0: any distance
    float edge_margin = 56.0f;
    float boss_scale = 1.4f;

    // The pirates the arrows point at this frame, nearest first.
    const std::vector<engine::object_ref>& shown() const { return shown_; }

private:
    void on_frame() override;
    std::vector<engine::scene_object*> tagged_;                        // reused each frame
    std::vector<engine::rect> zones_;                                  // reused each frame
    std::vector<std::pair<float, engine::scene_object*>> off_screen_;  // reused each frame
    std::vector<engine::object_ref> shown_;
};

}  // namespace game
