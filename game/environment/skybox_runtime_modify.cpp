#include "game/environment/skybox_runtime_modify.h"

#include <cmath>

#include "engine/core/world.h"
#include "game/core/player_options.h"
#include "game/core/static_astroid_name.h"

namespace game {

namespace {
constexpr float start_exposure = 2.1f;
constexpr float dip_seconds = 4.0f;
}  // namespace

skybox_runtime_modify::skybox_runtime_modify() {
    bind_call<skybox_runtime_modify>("stop_exposure_animation",
                                     &skybox_runtime_modify::stop_exposure_animation);
}

void skybox_runtime_modify::on_start() {
    world().sky().set_float("_Exposure", start_exposure);
}

void skybox_runtime_modify::change_exposure() {
    world().sky().set_float("_Exposure", exposure_value);
}

void skybox_runtime_modify::on_physics_step() {
    // The phase follows the game time since the application started, not since this
    // scene was loaded, so the tint does not restart with each match. The period is
    // taken off in double precision so that long sessions keep an exact phase.
    float t = 0.0f;
    if (duration > 0.0f) {
        const double period = 2.0 * double(duration);
        const float phase = static_cast<float>(std::fmod(world().game_time(), period));
        t = engine::ping_pong(phase, duration) / duration;
    }
    world().sky().set_color("_Tint", engine::lerp(colorStart, colorEnd, t));

    if (static_astroid_name::ship_destroyed) {
        // Reduce motion: no flash of the sky; the flag is consumed all the same.
        if (engine::animator* a = exposure_animator.get(); a && !current_options(world()).reduce_motion)
            a->set_bool("lower", true);
        static_astroid_name::ship_destroyed = false;
        // Deliberate: a second dip within 4 s does not push the first reset back, so the
        // first reset ends the second dip early.
        schedule("stop_exposure_animation", dip_seconds);
    }

    if (set_exposure) world().sky().set_float("_Exposure", exposure_value);
}

void skybox_runtime_modify::stop_exposure_animation() {
    if (engine::animator* a = exposure_animator.get()) a->set_bool("lower", false);
}

}  // namespace game
