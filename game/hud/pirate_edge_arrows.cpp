/*
 * Points edge arrows at the nearest pirates that are off the screen. One pass collects those
 * pirates with their distances, a sort puts the nearest first, and a second pass hands out the
 * arrow slots in that order. Each placed arrow is then pushed off the control zones, and slots
 * left over are hidden. The working lists are members, cleared and refilled each frame.
 */
#include "game/hud/pirate_edge_arrows.h"

#include <algorithm>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "game/enemies/enemy_ship_paths.h"
#include "game/hud/hud_geometry.h"

namespace game {

void pirate_edge_arrows::on_frame() {
    shown_.clear();
    const engine::camera* cam = world().main_camera();
    const engine::vec2 screen = world().screen_size();
    std::vector<std::pair<float, engine::scene_object*>>& off_screen = off_screen_;
    off_screen.clear();
    if (cam) {
        const engine::scene_object* from = ship.get();
        const engine::vec3 origin = from ? from->transform().position() : cam->transform().position();
        world().find_all_with_tag(pirate_tag, tagged_);
        for (engine::scene_object* p : tagged_) {
            if (p->destroyed()) continue;
            const engine::vec3 at = p->transform().position();
            const float d = engine::distance(at, origin);
            // A range of 0 or less means no distance limit.
            if (range > 0 && d > range) continue;
            if (place_marker(cam->world_to_screen(at), screen, edge_margin).on_screen) continue;
            off_screen.emplace_back(d, p);
        }
    }
    // Stable: pirates equally far keep their creation order, so arrows do not swap.
    std::stable_sort(off_screen.begin(), off_screen.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    active_rects(control_zones, zones_);
    const std::vector<engine::rect>& zones = zones_;
    const engine::rect whole{{0.0f, 0.0f}, screen};
    std::size_t used = 0;
    // Entries exist only if there was a camera, so cam needs no check here. With two arrows and
    // pirates at 50, 20 and 90, those at 20 and 50 get them.
    for (const auto& [d, p] : off_screen) {
        if (used >= arrows.size()) break;
        engine::scene_object* arrow = arrows[used++].get();
        if (!arrow) continue;
        const marker_placement m =
            place_marker(cam->world_to_screen(p->transform().position()), screen, edge_margin);
        const auto* pilot = p->get_component<enemy_ship_paths>();
        const float size = pilot && pilot->boss_type ? boss_scale : 1.0f;
        // Set for ordinary pirates too, because a slot may have pointed at a boss the frame
        // before.
        arrow->transform().local_scale = engine::vec3(size, size, 1.0f);
        arrow->transform().set_position(engine::vec3(m.position, 1.0f));
        set_screen_angle(*arrow, m.angle);
        if (!arrow->active_self()) arrow->set_active(true);
        const engine::rect r = widget_rect(*arrow);
        move_widget_rect(*arrow, r, push_out_of(r, zones, whole).min);
        shown_.emplace_back(p);
    }
    // Without a camera the list is empty and used stays 0, so this hides all the arrows.
    for (std::size_t i = used; i < arrows.size(); ++i)
        if (engine::scene_object* a = arrows[i].get(); a && a->active_self()) a->set_active(false);
}

}  // namespace game
