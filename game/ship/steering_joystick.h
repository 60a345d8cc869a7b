// The on-screen steering joystick as the ship and its camera read it: a horizontal and
// a vertical axis, each in [-1, 1].
#pragma once
#include "engine/core/object.h"

namespace game {

class steering_joystick : public engine::component {
public:
    virtual float horizontal() const = 0;
    virtual float vertical() const = 0;
};

}  // namespace game
