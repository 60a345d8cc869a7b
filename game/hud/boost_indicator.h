// Makes the boost's state plain: while the ship boosts (the weapons hold fire then) a
// "BOOST" label shows on the HUD and the boost button of every layout is lit and pulses;
// when the boost ends the label hides and the buttons take back their own colours.
#pragma once
#include <vector>

#include "engine/core/object.h"
#include "engine/widgets/widgets.h"

namespace game {

class boost_indicator final : public engine::component {
public:
    // Set by the scene.
    engine::object_ref label;                         // the "BOOST" text, hidden while the boost is off
    std::vector<engine::ref<engine::image>> buttons;  // the boost button's image of each layout
    engine::color lit_color{1.0f, 0.62f, 0.12f, 1.0f};
    float pulse_speed = 9.0f;  // radians per second of game time

    bool showing() const { return was_on_; }

private:
    void on_start() override;
    void on_frame() override;

    std::vector<engine::color> rest_colors_;
    bool was_on_ = false;
};

}  // namespace game
