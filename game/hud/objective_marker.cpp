/*
 * Picks one objective per frame and shows either the bracket or the arrow for it. The target is
 * chosen first and stored, then projected; whether it lands on the screen decides which widget is
 * active. The chosen widget is placed, turned if it is the arrow, and finally pushed off the
 * control zones.
 */
#include "game/hud/objective_marker.h"

#include <limits>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "game/hud/hud_geometry.h"

namespace game {

namespace {

void show(engine::scene_object* o, bool on) {
    if (o && o->active_self() != on) o->set_active(on);
}

}  // namespace

engine::scene_object* objective_marker::find_target(const engine::vec3& origin) const {
    const engine::scene_object* navigator = waypoint_navigator.get();
    // The way point counts only while the navigator object lives; if no object has its name, the
    // search falls through to the pirates.
    if (navigator && !navigator->destroyed())
        if (engine::scene_object* w = world().find(waypoint_name)) return w;
    engine::scene_object* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    world().find_all_with_tag(pirate_tag, tagged_);
    for (engine::scene_object* p : tagged_) {
        if (p->destroyed()) continue;
        const float d = engine::distance(p->transform().position(), origin);
        // Strictly less, so of two pirates equally near the first one listed stays the target.
        if (d < best) best = d, nearest = p;
    }
    return nearest;
}

void objective_marker::on_frame() {
    const engine::camera* cam = world().main_camera();
    engine::scene_object* bracket = on_screen_marker.get();
    engine::scene_object* arrow = edge_arrow.get();
    const engine::scene_object* from = ship.get();
    engine::scene_object* t =
        cam ? find_target(from ? from->transform().position() : cam->transform().position()) : nullptr;
    // Stored before the early return, so target() turns empty as soon as no objective is left.
    target_ = t ? t->self() : engine::object_ref();
    if (!t) {
        show(bracket, false);
        show(arrow, false);
        return;
    }
    const engine::vec2 screen = world().screen_size();
    const marker_placement m =
        place_marker(cam->world_to_screen(t->transform().position()), screen, edge_margin);
    engine::scene_object* shown = m.on_screen ? bracket : arrow;
    show(bracket, m.on_screen);
    show(arrow, !m.on_screen);
    if (!shown) return;
    shown->transform().set_position(engine::vec3(m.position, 1.0f));
    if (!m.on_screen) set_screen_angle(*shown, m.angle);
    // Measured after the move and turn, since the push starts from where the widget now stands.
    const engine::rect r = widget_rect(*shown);
    active_rects(control_zones, zones_);
    const std::vector<engine::rect>& zones = zones_;
    move_widget_rect(*shown, r, push_out_of(r, zones, {{0.0f, 0.0f}, screen}).min);
}

}  // namespace game
