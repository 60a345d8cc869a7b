/*
 * Applies paired spin amounts each physics step; entries beyond the shorter list are ignored and
 * missing objects skipped.
 */
#include "game/environment/multiple_self_rotator.h"

namespace game {

void multiple_self_rotator::on_physics_step() {
    for (std::size_t i = 0; i < self_transform.size() && i < self_rotate_speed.size(); ++i)
        if (engine::scene_object* o = self_transform[i].get())
            o->transform().rotate(self_rotate_speed[i], engine::transform::space::self);
}

}  // namespace game
