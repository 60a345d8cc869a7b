// Keeps the match HUD's texts off the controls and off each other. Every frame, after the
// components that place the labels (the scene creates it after them, and every-frame calls
// run in creation order), it pushes each of `labels` out of the active `control_zones`
// (the chosen layout's joystick and buttons, the pause button), the `fixed_texts` and the
// labels placed before it, and keeps it on the screen. Labels that the object labels clamp
// to the screen's edge are pushed out of the controls here as well.
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace game {

class hud_keep_out final : public engine::component {
public:
    // Set by the scene.
    std::vector<engine::object_ref> control_zones;  // hidden ones (the other layout) take no room
    std::vector<engine::object_ref> fixed_texts;    // stay where they are, but take room
    std::vector<engine::object_ref> labels;         // moved, first ones first
    float padding = 8.0f;                           // screen pixels kept free around each control

private:
    void on_frame() override;
};

}  // namespace game
