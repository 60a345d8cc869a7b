// Shakes the match camera by small random turns of its local rotation: once for a
// given time (hits, explosions, the loss) or continuously until stopped (the boost).
// Callers find it by type at each use (shake_camera_once and friends below).
#pragma once
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace game {

class CameraShake final : public engine::component {
public:
    // True while continuous shakes run; shared by every instance and kept across scenes.
    // Clearing it ends every continuous shake at its next frame.
    static bool shake_controll;

    // Makes the frames of the shakes' routines ahead, as the scene is built: a shake that
    // starts inside a physics step (a hit, an explosion) then takes a recycled one.
    void on_create() override;

    // Starts a new once-shake; several may run at the same time.
    void shake_screen_once(float duration, float magnitude);
    // Starts a new continuous shake.
    void start_shake(float magnitude);
    void stop_shake();

private:
    engine::routine Shake_Once(float duration, float magnitude);
    engine::routine shake_forever(float magnitude);
    void shake_step(float magnitude);
};

// The scene's camera shake at this moment; nullptr if there is none.
CameraShake* find_camera_shake(engine::world& w);
// Shortcut for the callers: no camera shake in the scene means no shake.
void shake_camera_once(engine::world& w, float duration, float magnitude);

}  // namespace game
