/*
 * Applies the player's HUD options to the widgets: palette, HUD scale, control size and opacity,
 * and an edited touch layout. on_start records the widgets' scales, places and image alphas;
 * on_frame then compares the current options with those last applied and redoes only the groups
 * that changed. Sizes and opacities are worked out from the recorded values, not from the widgets'
 * present ones, so repeated changes do not add up.
 */
#include "game/hud/hud_options.h"

#include <algorithm>

#include "engine/core/world.h"
#include "game/hud/hud_palette.h"
#include "game/hud/ui_bar_script.h"

namespace game {

namespace {

// Skips absent widgets and repeats while keeping first-seen order, so that a control shared by
// several layouts or roles is recorded once.
void add_unique(std::vector<engine::scene_object*>& out, const engine::object_ref& o) {
    engine::scene_object* p = o.get();
    if (p && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
}

// Walks the whole subtree, because a control's opacity has to reach the images nested below it as
// well.
void collect_images(engine::scene_object& o, std::vector<engine::image*>& out) {
    for (engine::image* i : o.get_components<engine::image>()) out.push_back(i);
    for (engine::scene_object* child : o.transform().children()) collect_images(*child, out);
}

float percent(int p) {
    return static_cast<float>(p) / 100.0f;
}

}  // namespace

std::vector<engine::scene_object*> hud_options::controls_of(const control_set& s) {
    std::vector<engine::scene_object*> out;
    for (const auto* r : {&s.joystick, &s.fire, &s.boost, &s.roll_left, &s.roll_right, &s.pause})
        add_unique(out, *r);
    return out;
}

void hud_options::on_start() {
    auto base_of = [](engine::scene_object& o) {
        widget_base b{o.self(), o.transform().local_scale, {0.0f, 0.0f}};
        if (const auto* rt = o.get_component<engine::rect_transform>()) b.anchored = rt->anchored_position();
        return b;
    };
    for (const auto& g : scaled_by_hud_scale)
        if (g) hud_groups_.push_back(base_of(*g));
    std::vector<engine::scene_object*> all;
    for (const auto& set : layouts)
        for (engine::scene_object* c : controls_of(set)) add_unique(all, c->self());
    for (engine::scene_object* c : all) {
        controls_.push_back(base_of(*c));
        std::vector<engine::image*> images;
        collect_images(*c, images);
        for (engine::image* i : images) control_images_.push_back({i, i->color.a});
    }
    // Kept because apply_palette replaces the whole gradient and needs the bar's own alpha to
    // build the new one.
    if (health_bar && !health_bar->HPColor.alpha_keys.empty())
        health_alpha_ = health_bar->HPColor.alpha_keys[0].alpha;
    // Comes last: it may already scale and move the widgets, so the starting values must have been
    // recorded by now.
    on_frame();
}

void hud_options::on_frame() {
    const player_options& o = current_options(world());
    if (o.hud_palette != applied_.hud_palette) apply_palette(o);
    if (o.hud_scale != applied_.hud_scale)
        for (const auto& g : hud_groups_)
            if (engine::scene_object* obj = g.object.get())
                obj->transform().local_scale =
                    g.scale * engine::vec3(percent(o.hud_scale), percent(o.hud_scale), 1.0f);
    const bool screen_changed = world().screen_size() != applied_screen_;
    // An edited layout's places are multiplied by the screen size, so a resize means placing the
    // controls again. Dropping the edited layout also counts as a change, and apply_controls then
    // puts the preset places back.
    if (o.control_size != applied_.control_size || o.control_opacity != applied_.control_opacity ||
        o.edited_layout != applied_.edited_layout || (o.edited_layout && screen_changed))
        apply_controls(o);
    applied_ = o;
    applied_screen_ = world().screen_size();
}

void hud_options::apply_palette(const player_options& o) {
    const hud_palette& p = palette_for(o.hud_palette);
    if (UIBarScript* bar = health_bar.get()) bar->HPColor = health_gradient(p, health_alpha_);
    auto paint = [](auto& list, engine::color c) {
        for (auto& r : list)
            if (auto* x = r.get()) x->color = engine::color{c.r, c.g, c.b, x->color.a};
    };
    paint(friendly_labels, p.friendly);
    paint(friendly_icons, p.friendly);
    paint(hostile_labels, p.hostile);
    paint(hostile_icons, p.hostile);
}

// Starts from the recorded scale and place for every control, then lets an edited layout override
// the places; in the reverse order the preset would undo the edit.
void hud_options::apply_controls(const player_options& o) {
    const float size = percent(o.control_size);
    for (const auto& c : controls_) {
        engine::scene_object* obj = c.object.get();
        if (!obj) continue;
        obj->transform().local_scale = c.scale * engine::vec3(size, size, 1.0f);
        // Back to the preset's place; an edited layout moves the controls from there.
        if (auto* rt = obj->get_component<engine::rect_transform>()) rt->set_anchored_position(c.anchored);
    }
    for (const auto& i : control_images_)
        if (engine::image* img = i.img.get()) img->color.a = i.alpha * percent(o.control_opacity);
    if (o.edited_layout) place_edited_layout(*o.edited_layout);
}

// Moves the controls of every layout, not just the one on show, so switching layouts needs no new
// placing.
void hud_options::place_edited_layout(const touch_layout& l) {
    const engine::vec2 screen = world().screen_size();
    auto base_of = [&](const engine::scene_object* o) -> const widget_base* {
        for (const auto& c : controls_)
            if (c.object.get() == o) return &c;
        return nullptr;
    };
    auto put = [&](engine::scene_object* o, engine::vec2 pixels) {
        // Only x and y change; the widget keeps its depth.
        if (o) o->transform().set_position(engine::vec3(pixels, o->transform().position().z));
    };
    for (const auto& set : layouts) {
        put(set.joystick.get(), l.centre(touch_control::joystick) * screen);
        put(set.fire.get(), l.centre(touch_control::fire) * screen);
        put(set.boost.get(), l.centre(touch_control::boost) * screen);
        put(set.pause.get(), l.centre(touch_control::pause) * screen);
        // The roll buttons keep their spacing about the middle between them.
        engine::scene_object* left = set.roll_left.get();
        engine::scene_object* right = set.roll_right.get();
        const widget_base* lb = base_of(left);
        const widget_base* rb = base_of(right);
        // Without both buttons and their recorded places there is no spacing to keep, so this
        // layout's roll pair is left alone.
        if (!left || !right || !lb || !rb) continue;
        // Taken from the recorded places, so neither earlier moves nor the control size alter the
        // spacing.
        const engine::vec2 mid = (lb->anchored + rb->anchored) * 0.5f;
        engine::vec2 scale(1.0f);
        if (const engine::scene_object* parent = left->transform().parent()) {
            // Anchored places are in the parent's units, and its overall scale turns them into
            // pixels. With recorded x of 100 and 180 the middle is 140; at scale 2 the buttons
            // stand 80 pixels left and right of the new centre.
            const engine::vec3 s = parent->transform().lossy_scale();
            scale = engine::vec2(s.x, s.y);
        }
        const engine::vec2 centre = l.centre(touch_control::roll) * screen;
        put(left, centre + (lb->anchored - mid) * scale);
        put(right, centre + (rb->anchored - mid) * scale);
    }
}

}  // namespace game
