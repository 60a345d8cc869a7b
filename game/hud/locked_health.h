// The locked pirate's remaining health: while the crosshair holds a lock (the last entry
// of the shared lock list, the pirate the shots home on) and that pirate is on the screen,
// a small bar stands above it, filled by its health against the health it had when the
// HUD first saw it, with the hits left as a number. Hidden without a lock.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/widgets/widgets.h"

namespace game {

class enemy_ship_paths;

class locked_health final : public engine::component {
public:
    // Set by the scene.
    engine::object_ref panel;                       // the bar's root widget, moved above the pirate
    engine::ref<engine::image> filler;              // fill_amount = health left
    engine::ref<engine::text_label> hits_left;      // "3"; may be absent
    std::vector<engine::object_ref> control_zones;  // the panel keeps off these
    float offset = 46.0f;                           // screen pixels above the pirate's centre
    std::string pirate_tag = "enemy_ship";

    // The health shown, as a fraction of the full health; below 0 while hidden.
    float shown_fraction() const { return shown_; }

private:
    void on_frame() override;
    std::vector<engine::scene_object*> tagged_;  // reused each frame
    std::vector<engine::rect> zones_;            // reused each frame

    struct seen {
        engine::ref<enemy_ship_paths> pilot;
        float full = 0;
    };
    std::vector<seen> full_health_;
    float shown_ = -1;
};

}  // namespace game
