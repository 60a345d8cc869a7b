// The match sky: its tint swings between two colours, and its exposure dips for a few
// seconds each time a pirate ship is destroyed (the pirate raises the shared
// ship_destroyed flag; the sky consumes it at its next physics step).
#pragma once
#include "engine/core/camera.h"
#include "engine/core/object.h"

namespace game {

class skybox_runtime_modify final : public engine::component {
public:
    // Set by the scene.
    engine::color colorStart{0, 0, 1, 1};
    engine::color colorEnd{0, 1, 0, 1};
    float duration = 3.0f;                            // seconds of one sweep from one colour to the other
    engine::ref<engine::animator> exposure_animator;  // with the boolean parameter "lower"
    // Driven by the scene or by the animation behind "lower"; never written here.
    bool set_exposure = false;
    float exposure_value = 1.8f;

    skybox_runtime_modify();

    // Applies exposure_value to the sky at once.
    void change_exposure();

    void on_start() override;
    void on_physics_step() override;

private:
    void stop_exposure_animation();  // named delayed call: "stop_exposure_animation"
};

}  // namespace game
