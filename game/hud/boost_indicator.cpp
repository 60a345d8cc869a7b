/*
 * Mirrors the shared ship_boosted flag onto the HUD each frame, using the button colours recorded
 * at start to undo the lighting afterwards.
 */
#include "game/hud/boost_indicator.h"

#include <cmath>

#include "engine/core/portable_math.h"
#include "engine/core/world.h"
#include "game/core/static_astroid_name.h"

namespace game {

void boost_indicator::on_start() {
    // An absent button still gets an entry, so that rest_colors_ and buttons share their indexes.
    for (const auto& b : buttons) rest_colors_.push_back(b ? b->color : engine::color{1, 1, 1, 1});
    if (engine::scene_object* l = label.get()) l->set_active(false);
}

void boost_indicator::on_frame() {
    const bool on = static_astroid_name::ship_boosted;
    if (engine::scene_object* l = label.get(); l && l->active_self() != on) l->set_active(on);
    // The frame on which the boost ends still passes, to put the rest colours back; later idle
    // frames leave the buttons alone.
    if (!on && !was_on_) return;
    // Between 70 % and 100 % of the lit colour, so the button never looks switched off.
    const float pulse =
        0.85f + 0.15f * engine::portable::sin(static_cast<float>(world().game_time()) * pulse_speed);
    for (std::size_t i = 0; i < buttons.size() && i < rest_colors_.size(); ++i) {
        engine::image* img = buttons[i].get();
        if (!img) continue;
        img->color =
            on ? engine::color{lit_color.r * pulse, lit_color.g * pulse, lit_color.b * pulse, lit_color.a}
               : rest_colors_[i];
    }
    was_on_ = on;
}

}  // namespace game
