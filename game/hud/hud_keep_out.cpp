#include "game/hud/hud_keep_out.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/widgets/widgets.h"
#include "game/hud/hud_geometry.h"

namespace game {

namespace {

// A label without text (a blanked object label) draws nothing and takes no room.
bool shows_something(const engine::scene_object& o) {
    if (o.destroyed() || !o.active_in_hierarchy()) return false;
    const auto* text = o.get_component<engine::text_label>();
    return !text || !text->text.empty();
}

// The widget's rectangle with those of its shown child images.
engine::rect with_images(const engine::scene_object& o) {
    engine::rect r = widget_rect(o);
    for (const engine::scene_object* c : o.transform().children())
        if (c->active_self() && c->get_component<engine::image>()) {
            const engine::rect i = widget_rect(*c);
            r = {glm::min(r.min, i.min), glm::max(r.max, i.max)};
        }
    return r;
}

}  // namespace

void hud_keep_out::on_frame() {
    // A control hidden for a moment (fire while boosting) keeps its room while its layout
    // shows: it comes back within a frame, and a label must not be under it then.
    std::vector<engine::rect>& taken = taken_;  // kept between frames
    taken.clear();
    for (const engine::object_ref& z : control_zones) {
        const engine::scene_object* o = z.get();
        if (!o || o->destroyed()) continue;
        const engine::scene_object* parent = o->transform().parent();
        if (o->active_in_hierarchy() || (parent && parent->active_in_hierarchy()))
            taken.push_back(widget_rect(*o));
    }
    for (engine::rect& r : taken) r = {r.min - engine::vec2(padding), r.max + engine::vec2(padding)};
    for (const engine::object_ref& t : fixed_texts)
        if (const engine::scene_object* o = t.get(); o && shows_something(*o))
            taken.push_back(widget_rect(*o));

    const engine::vec2 size = world().screen_size();
    const engine::rect screen{{0.0f, 0.0f}, size};
    for (const engine::object_ref& l : labels) {
        engine::scene_object* o = l.get();
        if (!o || !shows_something(*o)) continue;
        const engine::rect from = with_images(*o);
        const engine::rect to = push_out_of(from, taken, screen);
        // No clear place near: the label sits this frame out rather than cover something.
        if (std::any_of(taken.begin(), taken.end(),
                        [&](const engine::rect& t) { return rects_overlap(to, t); })) {
            o->set_active(false);
            continue;
        }
        move_widget_rect(*o, from, to.min);
        taken.push_back(to);
    }
    for (const engine::object_ref& m : markers) {
        engine::scene_object* o = m.get();
        if (!o || o->destroyed() || !o->active_self() || !o->active_in_hierarchy()) continue;
        const engine::rect r = widget_rect(*o);
        for (const engine::rect& t : taken)
            if (rects_overlap(r, t)) {
                o->set_active(false);
                break;
            }
    }
}

}  // namespace game
