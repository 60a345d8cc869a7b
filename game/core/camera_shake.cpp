#include "game/core/camera_shake.h"

#include <array>

#include "engine/core/world.h"
#include "game/core/game_statics.h"
#include "game/core/player_options.h"

namespace game {

bool CameraShake::shake_controll = false;

namespace {
[[maybe_unused]] const bool registered = [] {
    register_static_reset([] { CameraShake::shake_controll = false; });
    return true;
}();
}  // namespace

void CameraShake::on_create() {
    // Routines not started are only frames; dropping them hands the frames back for reuse.
    constexpr int once_shakes_at_a_time = 8;
    std::array<engine::routine, once_shakes_at_a_time> once;
    for (auto& r : once) r = Shake_Once(0.0f, 0.0f);
    engine::routine forever = shake_forever(0.0f);
}

void CameraShake::shake_screen_once(float duration, float magnitude) {
    start_routine(Shake_Once(duration, magnitude));
}

void CameraShake::start_shake(float magnitude) {
    start_routine(shake_forever(magnitude));
}

void CameraShake::stop_shake() {
    shake_controll = false;
}

void CameraShake::shake_step(float magnitude) {
    const float a = world().random().range(-1.0f, 1.0f);
    const float b = world().random().range(-1.0f, 1.0f);
    // With reduce motion the camera holds still; the draws still happen, so the rest of
    // the match plays out the same with the option on or off.
    if (current_options(world()).reduce_motion)
        transform().local_rotation = engine::identity_rotation;
    else
        transform().local_rotation = engine::euler(a * magnitude, b * magnitude, 0.0f);
}

engine::routine CameraShake::Shake_Once(float duration, float magnitude) {
    float elapsed = 0.0f;
    while (elapsed < duration) {
        shake_step(magnitude);
        elapsed += world().delta_time();
        co_await engine::next_frame{};
    }
    // The rotation before the shake is not remembered: every shake ends level.
    transform().local_rotation = engine::identity_rotation;
}

engine::routine CameraShake::shake_forever(float magnitude) {
    shake_controll = true;
    while (shake_controll) {
        shake_step(magnitude);
        co_await engine::next_frame{};
    }
    transform().local_rotation = engine::identity_rotation;
}

CameraShake* find_camera_shake(engine::world& w) {
    return w.find_component<CameraShake>();
}

void shake_camera_once(engine::world& w, float duration, float magnitude) {
    if (CameraShake* shake = find_camera_shake(w)) shake->shake_screen_once(duration, magnitude);
}

}  // namespace game
