/*
 * Turns drops in the pirates' health into fading markers. Each frame it ages the running hits,
 * compares every tracked pirate's health with the value kept from the frame before, takes in
 * pirates newly found by tag, forgets finished entries and deals the marker widgets out to the
 * hits still showing. The since_hit timer links these steps.
 */
#include "game/hud/hit_marker.h"

#include <algorithm>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/widgets/widgets.h"
#include "game/enemies/enemy_ship_paths.h"
#include "game/hud/hud_geometry.h"

namespace game {

void hit_marker::on_frame() {
    const float dt = world().delta_time();
    for (tracked& t : pirates_)
        if (t.since_hit >= 0) t.since_hit += dt;

    // The tracked pirates first, through their own references: a pirate killed in this
    // frame's physics is no longer found by its tag, but still reads until the frame ends.
    for (tracked& t : pirates_) {
        const enemy_ship_paths* pilot = t.pilot.get();
        if (!pilot) continue;
        t.last_position = pilot->object().transform().position();
        // Only a drop starts the timer; a rise merely becomes the new reference. A further hit
        // during a fade starts the marker over, and as ageing ran earlier, a new hit is drawn at
        // age 0.
        if (pilot->health_count < t.health) t.since_hit = 0;
        t.health = pilot->health_count;
    }
    world().find_all_with_tag(pirate_tag, tagged_);
    for (engine::scene_object* p : tagged_)
        if (auto* pilot = p->get_component<enemy_ship_paths>();
            pilot && std::none_of(pirates_.begin(), pirates_.end(),
                                  [&](const tracked& t) { return t.pilot.get() == pilot; }))
            pirates_.push_back({pilot, pilot->health_count, -1.0f, p->transform().position()});
    // A destroyed pirate's hit, if any, fades where it died; the rest are forgotten.
    std::erase_if(pirates_, [&](const tracked& t) {
        return (!t.pilot || t.pilot->object().destroyed()) &&
               (t.since_hit < 0 || t.since_hit >= show_seconds);
    });
    for (tracked& t : pirates_)
        if (t.since_hit >= show_seconds) t.since_hit = -1;

    const engine::camera* cam = world().main_camera();
    const engine::vec2 screen = world().screen_size();
    showing_ = 0;
    for (const tracked& t : pirates_) {
        if (t.since_hit < 0 || showing_ >= markers.size() || !cam) continue;
        const engine::vec3 s = cam->world_to_screen(t.last_position);
        // A hit outside the view takes no widget, which leaves it free for the next one.
        if (!place_marker(s, screen, 0.0f).on_screen) continue;
        engine::scene_object* m = markers[showing_++].get();
        if (!m) continue;
        const float age = std::clamp(t.since_hit / show_seconds, 0.0f, 1.0f);
        m->transform().set_position(engine::vec3(s.x, s.y, 1.0f));
        // With pop_scale 1.6 the size is 1.6 at age 0, 1.3 halfway and 1 at the end.
        const float size = pop_scale + (1.0f - pop_scale) * age;
        m->transform().local_scale = engine::vec3(size, size, 1.0f);
        if (auto* img = m->get_component<engine::image>()) img->color.a = 1.0f - age;
        if (!m->active_self()) m->set_active(true);
    }
    // Widgets not dealt out this frame may still show an earlier hit; without a camera this hides
    // them all.
    for (std::size_t i = showing_; i < markers.size(); ++i)
        if (engine::scene_object* m = markers[i].get(); m && m->active_self()) m->set_active(false);
}

}  // namespace game
