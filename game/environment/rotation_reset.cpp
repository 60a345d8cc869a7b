/*
 * Keeps the object's starting pose and writes back its rotation or its position on a key press,
 * each independently of the other.
 */
#include "game/environment/rotation_reset.h"

#include "engine/core/world.h"
#include "engine/input/input.h"

namespace game {

void rotation_reset::on_start() {
    InitialRot = transform().rotation();
    initialPos = transform().position();
}

void rotation_reset::on_frame() {
    const engine::input_state& in = world().input();
    if (in.key_down("g")) transform().set_rotation(InitialRot);
    if (in.key_down("h")) transform().set_position(initialPos);
}

}  // namespace game
