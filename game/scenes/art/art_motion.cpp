/*
 * Three components that animate an object from on_frame() through its transform, its renderers'
 * tint alpha or its children's active flags. The pulse scales from the size found in on_start(),
 * so with scale_depth set it overwrites a size given later. The flicker relies on on_start()
 * showing child 0, the index shown_ also starts from.
 */
#include "game/scenes/art/art_motion.h"

#include <cmath>

#include "engine/core/portable_math.h"
#include "engine/core/world.h"

namespace game::art {

namespace {

// Walks the components in place: a pulse runs every frame and must not build a list.
void set_alpha(engine::scene_object& o, float alpha) {
    for (const auto& c : o.components())
        if (auto* r = dynamic_cast<engine::mesh_renderer*>(c.get())) r->tint.a = alpha;
}
}  // namespace

void art_spin::on_frame() {
    transform().rotate(degrees_per_second * world().delta_time());
}

void art_pulse::on_start() {
    base_scale_ = transform().local_scale;
}

void art_pulse::on_frame() {
    if (period <= 0) return;
    const float t = static_cast<float>(std::fmod(world().game_time() + phase, double(period))) / period;
    const float wave = 0.5f + 0.5f * engine::portable::sin(t * engine::tau);
    set_alpha(object(), alpha_low + (1.0f - alpha_low) * wave);
    if (scale_depth != 0) transform().local_scale = base_scale_ * (1.0f + scale_depth * (2.0f * wave - 1.0f));
}

void art_flicker::on_start() {
    const auto& kids = transform().children();
    for (std::size_t i = 0; i < kids.size(); ++i) kids[i]->set_active(i == 0);
}

void art_flicker::on_frame() {
    clock_ += world().delta_time();
    if (clock_ < interval) return;
    clock_ = 0;
    const auto& kids = transform().children();
    if (kids.size() < 2) return;
    // A cheap xorshift step: the pattern only has to look random.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The offset runs from 1 to size - 1, so the shown child is not picked again: with 4 children,
    // shown_ 1 and a remainder of 2, next is (1 + 1 + 2) % 4 = 0.
    const std::size_t next = (shown_ + 1 + state_ % (kids.size() - 1)) % kids.size();
    kids[shown_]->set_active(false);
    kids[next]->set_active(true);
    shown_ = next;
}

}  // namespace game::art
