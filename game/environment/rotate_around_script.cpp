/*
 * Applies up to three motions per physics step: own spin, then orbit, then facing.
 */
#include "game/environment/rotate_around_script.h"

#include "engine/core/world.h"

namespace game {

void rotate_around_script::on_physics_step() {
    engine::transform& t = transform();
    if (self_rotate) t.rotate(self_rotate_speed, engine::transform::space::self);
    if (rotate_around)
        if (const engine::scene_object* centre = around.get())
            t.rotate_around(centre->transform().position(), axis_of_rot, rot_speed * world().delta_time());
    // Comes after the orbit, so that the body faces its target from the place just reached.
    if (if_look_at)
        if (const engine::scene_object* target = lookAtTransform.get())
            t.look_at(target->transform().position());
}

}  // namespace game
