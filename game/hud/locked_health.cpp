/*
 * Shows how much health the last pirate on the lock list has left. Each frame it first records the
 * health of newly tagged pirates, then resolves the last lock name to a pilot and compares its
 * health with that record. Recording comes first, so a pirate can be locked in the frame it
 * appears. Without a usable lock on the screen, the panel is hidden.
 */
#include "game/hud/locked_health.h"

#include <algorithm>
#include <cmath>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "game/core/static_astroid_name.h"
#include "game/enemies/enemy_ship_paths.h"
#include "game/hud/hud_geometry.h"

namespace game {

void locked_health::on_frame() {
    // Pirates come into play at full health, so the first health seen is the full one.
    std::erase_if(full_health_, [](const seen& s) { return !s.pilot; });
    world().find_all_with_tag(pirate_tag, tagged_);
    // A pilot is recorded once, so later damage does not lower its full value; the floor of 1
    // keeps the division by it away from zero.
    for (engine::scene_object* p : tagged_)
        if (auto* pilot = p->get_component<enemy_ship_paths>();
            pilot && std::none_of(full_health_.begin(), full_health_.end(),
                                  [&](const seen& s) { return s.pilot.get() == pilot; }))
            full_health_.push_back({pilot, std::max(pilot->health_count, 1.0f)});

    // Reset before the early return, so shown_fraction() is negative while hidden.
    shown_ = -1;
    engine::scene_object* root = panel.get();
    const auto& locks = static_astroid_name::current_locked_ship_list;
    engine::scene_object* body = locks.empty() ? nullptr : world().find(locks.back());
    const auto* pilot = body && !body->destroyed() ? body->get_component<enemy_ship_paths>() : nullptr;
    const engine::camera* cam = world().main_camera();
    const auto known = std::find_if(full_health_.begin(), full_health_.end(),
                                    [&](const seen& s) { return pilot && s.pilot.get() == pilot; });
    const engine::vec2 screen = world().screen_size();
    marker_placement m;
    if (pilot && cam && known != full_health_.end())
        m = place_marker(cam->world_to_screen(body->transform().position()), screen, 0.0f);
    // Below, pilot and known are used unchecked, so this return must also catch a marker left at
    // its default.
    if (!m.on_screen) {
        if (root && root->active_self()) root->set_active(false);
        return;
    }
    const float left = std::max(pilot->health_count, 0.0f);
    shown_ = std::clamp(left / known->full, 0.0f, 1.0f);
    if (engine::image* f = filler.get()) f->fill_amount = shown_;
    // Rounded up: 0.2 health left still reads 1, and 0 appears only when none is left.
    if (engine::text_label* t = hits_left.get()) t->text = std::to_string(static_cast<int>(std::ceil(left)));
    if (!root) return;
    if (!root->active_self()) root->set_active(true);
    root->transform().set_position(engine::vec3(m.position.x, m.position.y + offset, 1.0f));
    const engine::rect r = widget_rect(*root);
    active_rects(control_zones, zones_);
    const std::vector<engine::rect>& zones = zones_;
    move_widget_rect(*root, r, push_out_of(r, zones, {{0.0f, 0.0f}, screen}).min);
}

}  // namespace game
