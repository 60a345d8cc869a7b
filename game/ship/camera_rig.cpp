/*
 * Moves camera objects towards targets. The leaning component idles until its delayed routine has
 * recorded the rest position and looked for a joystick; after that, each physics step chooses a
 * target and covers a fixed fraction of the remaining distance. The two followers copy their
 * target's position outright and do nothing without one.
 */
#include "game/ship/camera_rig.h"

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/player_options.h"
#include "game/core/saved_progress.h"

namespace game {

void animate_camera_on_input::on_start() {
    start_routine(LateStart(1.0f));
}

engine::routine animate_camera_on_input::LateStart(float wait) {
    co_await engine::wait_seconds{wait};
    original_transform = transform().local_position;
    // Leaning keeps the rest depth; x and y are absolute local positions, not offsets from rest.
    chase_point.z = original_transform.z;
    start_fixed_update = true;
    const int layout = world().store().read_int(keys::button_type);
    if (layout >= 0 && static_cast<std::size_t>(layout) < both_joystick.size())
        j_real = both_joystick[static_cast<std::size_t>(layout)];
    else if (!both_joystick.empty()) {
        world().log().write("animate_camera_on_input: saved \"button_type\" " + std::to_string(layout) +
                            " has no joystick; using layout 0");
        j_real = both_joystick.front();
    }
}

void animate_camera_on_input::on_physics_step() {
    if (!start_fixed_update) return;
    const engine::joystick* stick = j_real.get();
    const float h = stick ? stick->horizontal() : 0.0f;
    const float v = stick ? stick->vertical() : 0.0f;
    chase_point.x = 0.0f;
    chase_point.y = 0.0f;
    if (h > 0.0f || h < 0.0f) chase_point.x = 1.5f * h;
    // Small vertical deflections count as none: 0.7 gives 0, 0.8 gives 0.2, and -0.5 gives -0.65.
    if (v > 0.7f) chase_point.y = 0.25f * v;
    if (v < -0.4f) chase_point.y = 1.3f * v;
    // The vertical lean acts only while the stick is also deflected sideways; deliberate.
    // With reduce motion the camera glides back to its rest and stays there.
    const bool lean = h != 0.0f && !current_options(world()).reduce_motion;
    const engine::vec3 target = lean ? chase_point : original_transform;
    // The factor is not scaled by time, so easing speed depends on the physics rate: at 0.02, a
    // gap of 1.5 closes by 0.03 in the first step.
    transform().local_position =
        engine::lerp(transform().local_position, target, engine::clamp01(sensitivity));
}

void camera_script::on_physics_step() {
    if (car) transform().set_position(car->transform().position() + offset);
}

void FollowTargetCamera::on_frame() {
    if (!Target) return;
    transform().set_position(Target->transform().position());
    transform().set_rotation(engine::slerp(transform().rotation(), Target->transform().rotation(),
                                           RotationFolowForce * world().delta_time()));
}

}  // namespace game
