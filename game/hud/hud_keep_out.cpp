#include "game/hud/hud_keep_out.h"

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

}  // namespace

void hud_keep_out::on_frame() {
    std::vector<engine::rect> taken = active_rects(control_zones);
    for (engine::rect& r : taken) r = {r.min - engine::vec2(padding), r.max + engine::vec2(padding)};
    for (const engine::object_ref& t : fixed_texts)
        if (const engine::scene_object* o = t.get(); o && shows_something(*o))
            taken.push_back(widget_rect(*o));

    const engine::vec2 size = world().screen_size();
    const engine::rect screen{{0.0f, 0.0f}, size};
    for (const engine::object_ref& l : labels) {
        engine::scene_object* o = l.get();
        if (!o || !shows_something(*o)) continue;
        const engine::rect from = widget_rect(*o);
        const engine::rect to = push_out_of(from, taken, screen);
        move_widget_rect(*o, from, to.min);
        taken.push_back(to);
    }
}

}  // namespace game
