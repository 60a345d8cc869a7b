// A keyboard reset of an object's pose: "g" puts back the rotation it had at start,
// "h" the position.
#pragma once
#include "engine/core/object.h"

namespace game {

class rotation_reset final : public engine::component {
public:
    void on_start() override;
    void on_frame() override;

private:
    engine::quat InitialRot = engine::identity_rotation;
    engine::vec3 initialPos{0.0f};
};

}  // namespace game
