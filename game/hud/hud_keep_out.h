// Keeps the match HUD's texts off the controls and off each other. Every frame, after the
// components that place the labels (the scene creates it after them, and every-frame calls
// run in creation order), it pushes each of `labels` out of the active `control_zones`
// (the chosen layout's joystick and buttons, the pause button), the `fixed_texts` and the
// labels placed before it, and keeps it on the screen. A label's rectangle takes in its
// images (a distance label's icon below its text). Labels that the object labels clamp
// to the screen's edge are pushed out of the controls here as well. A label with no clear
// place near its own is hidden for the frame (its owner shows it again next frame).
#pragma once
#include <vector>

#include "engine/core/object.h"
#include "engine/widgets/widgets.h"

namespace game {

class hud_keep_out final : public engine::component {
public:
    // Set by the scene.
    std::vector<engine::object_ref> control_zones;  // those of a hidden layout take no room
    std::vector<engine::object_ref> fixed_texts;    // stay where they are, but take room
    std::vector<engine::object_ref> labels;         // moved, first ones first
    // Markers that stand on what they mark (brackets and hit flashes over pirates): moving
    // them would point at nothing, so one that would cover a control or a text is hidden
    // for the frame (its owner shows it again where it is clear).
    std::vector<engine::object_ref> markers;
    float padding = 8.0f;  // screen pixels kept free around each control

private:
    void on_frame() override;
    std::vector<engine::rect> taken_;
};

}  // namespace game
