#include "game/menus/scrol_view_snappig.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/store/store.h"
#include "engine/widgets/controls.h"
#include "game/core/saved_progress.h"

namespace game {

namespace {

constexpr float glide_factor = 0.1f;
const engine::vec2 snapped_scale{1.6f, 2.3f};
constexpr float snapped_scale_factor = 0.2f;
const engine::vec2 resting_scale{0.8f, 1.1f};
constexpr float resting_scale_factor = 0.07f;

// Moves the x and y scale towards a target and flattens z: the cards are handled as
// two-dimensional.
void scale_towards(engine::scene_object& card, engine::vec2 target, float factor) {
    engine::vec3& s = card.transform().local_scale;
    s = engine::vec3(engine::lerp(s.x, target.x, factor), engine::lerp(s.y, target.y, factor), 0.0f);
}

}  // namespace

void scrol_view_snappig::next_entry() {
    step_entry(1);
}

void scrol_view_snappig::previous_entry() {
    step_entry(-1);
}

void scrol_view_snappig::step_entry(int delta) {
    const std::size_t n = pos.size();
    if (n < 2) return;  // not laid out yet, or a single entry: nothing to move to
    const float d = 1.0f / static_cast<float>(n - 1);
    const int here = static_cast<int>(std::lround(scroll_pos / d));
    const int there = std::clamp(here + delta, 0, static_cast<int>(n) - 1);
    scroll_pos = pos[static_cast<std::size_t>(there)];
}

void scrol_view_snappig::on_frame() {
    engine::scroll_bar* bar = scrollbar ? scrollbar->get_component<engine::scroll_bar>() : nullptr;
    if (!bar) return;  // no scroll bar in the scene: nothing to snap

    const std::size_t n = transform().child_count();
    pos.assign(n, 0.0f);
    // With a single entry there is nothing to snap between (d would be 1 / 0): the list
    // neither snaps nor scales.
    const bool can_snap = n >= 2;
    const float d = can_snap ? 1.0f / static_cast<float>(n - 1) : 0.0f;
    for (std::size_t i = 0; i < n; ++i) pos[i] = d * static_cast<float>(i);

    // Entry i's band is the open interval (pos[i] - d/2, pos[i] + d/2). Neighbours share
    // one computed border, so a position exactly on it lies in neither band.
    const auto in_band = [&](std::size_t i) {
        const float lower = d * (static_cast<float>(i) - 0.5f);
        const float upper = d * (static_cast<float>(i) + 0.5f);
        return lower < scroll_pos && scroll_pos < upper;
    };

    const engine::input_state& in = world().input();
    if (in.mouse_button(0) || in.touch_count() > 0) {
        scroll_pos = bar->value();
    } else if (can_snap) {
        for (std::size_t i = 0; i < n; ++i)
            if (in_band(i)) bar->set_value(engine::lerp(bar->value(), pos[i], glide_factor));
    }
    if (!can_snap) return;

    for (std::size_t i = 0; i < n; ++i) {
        if (!in_band(i)) continue;
        scale_towards(*transform().child(i), snapped_scale, snapped_scale_factor);
        world().log().write(std::to_string(i));
        world().store().write_int(keys::weapon_index, static_cast<int>(i));
        for (std::size_t j = 0; j < n; ++j)
            if (j != i) scale_towards(*transform().child(j), resting_scale, resting_scale_factor);
    }
}

}  // namespace game
