#include "engine/widgets/focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/widgets/widget_system.h"

namespace engine {

namespace {

// The control of a focusable object, if it takes the focus now.
control* focus_control(scene_object& o) {
    if (const focus_item* item = o.get_component<focus_item>(); item && !item->focusable) return nullptr;
    // One buffer for every look (menus run on the main thread, one object at a time).
    static std::vector<control*> controls;
    o.get_components(controls);
    for (control* c : controls) {
        if (!c->enabled || !c->interactable) continue;
        if (dynamic_cast<button*>(c) || dynamic_cast<toggle*>(c) || dynamic_cast<scroll_bar*>(c)) return c;
    }
    return nullptr;
}

// The part of a control that is on screen: its rectangle cut by the masks above it.
std::optional<rect> visible_rect(const scene_object& o) {
    auto r = widget_system::find_widget_rect(o);
    if (!r) return std::nullopt;
    for (const scene_object* p = o.transform().parent(); p; p = p->transform().parent()) {
        const rect_mask* m = p->get_component<rect_mask>();
        if (!m || !m->enabled) continue;
        if (const auto clip = widget_system::find_widget_rect(*p)) *r = r->intersect(*clip);
    }
    const vec2 s = r->size();
    if (s.x <= 0.0f || s.y <= 0.0f) return std::nullopt;
    return r;
}

void collect_focusable(scene_object& o, std::vector<scene_object*>& out) {
    if (focus_control(o) && visible_rect(o)) out.push_back(&o);
    for (scene_object* child : o.transform().children())
        if (child->active_self() && !child->destroyed()) collect_focusable(*child, out);
}

// Screen order: rows from the top, left to right in a row. Two controls share a row when
// their centres are closer in height than half the lower one.
bool reads_before(const rect& a, const rect& b) {
    const float tolerance = 0.5f * std::min(a.size().y, b.size().y);
    if (std::abs(a.center().y - b.center().y) > tolerance) return a.center().y > b.center().y;
    return a.center().x < b.center().x;
}

// How far a range lies from another along one axis; 0 when they overlap.
float range_gap(float a_min, float a_max, float b_min, float b_max) {
    if (b_max < a_min) return a_min - b_max;
    if (b_min > a_max) return b_min - a_max;
    return 0.0f;
}

void run_all(const std::vector<widget_action>& actions) {
    // A copy: an action may rebuild the control that holds the list.
    const std::vector<widget_action> copy = actions;  // NOLINT(performance-unnecessary-copy-initialization)
    for (const auto& a : copy)
        if (a) a();
}

}  // namespace

std::vector<scene_object*> focus_scope::focusable_controls() const {
    std::vector<scene_object*> out;
    collect_focusable(object(), out);
    std::vector<std::pair<rect, scene_object*>> placed;
    placed.reserve(out.size());
    for (scene_object* o : out) placed.emplace_back(*visible_rect(*o), o);
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return reads_before(a.first, b.first); });
    for (std::size_t i = 0; i < placed.size(); ++i) out[i] = placed[i].second;
    return out;
}

void focus_scope::set_focus(scene_object* control_object) {
    focused_ = control_object ? control_object->self() : object_ref();
    place_highlight();
}

bool focus_scope::move(direction d) {
    const auto candidates = focusable_controls();
    scene_object* from = focused_.get();
    if (!from || std::find(candidates.begin(), candidates.end(), from) == candidates.end()) {
        set_focus(candidates.empty() ? nullptr : candidates.front());
        return !candidates.empty();
    }
    const rect f = *visible_rect(*from);
    const vec2 dir = d == direction::up     ? vec2(0, 1)
                     : d == direction::down ? vec2(0, -1)
                     : d == direction::left ? vec2(-1, 0)
                                            : vec2(1, 0);
    const bool vertical = dir.y != 0.0f;
    scene_object* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    float best_drift = std::numeric_limits<float>::max();
    for (scene_object* c : candidates) {
        if (c == from) continue;
        const rect r = *visible_rect(*c);
        const float along = glm::dot(r.center() - f.center(), dir);
        if (along <= 0.5f) continue;  // not in that direction
        // Controls in line with this one (overlapping across the move) come first; the
        // rest by how far they lie off the line.
        const float off = vertical ? range_gap(f.min.x, f.max.x, r.min.x, r.max.x)
                                   : range_gap(f.min.y, f.max.y, r.min.y, r.max.y);
        const float score = along + 4.0f * off;
        // Among equals, the one whose middle is closest to the line of the move.
        const float drift =
            vertical ? std::abs(r.center().x - f.center().x) : std::abs(r.center().y - f.center().y);
        if (score < best_score - 0.5f || (score <= best_score + 0.5f && drift < best_drift)) {
            best_score = std::min(score, best_score);
            best_drift = drift;
            best = c;
        }
    }
    if (!best) return false;
    set_focus(best);
    return true;
}

void focus_scope::press() {
    scene_object* o = focused_.get();
    if (!o) return;
    control* c = focus_control(*o);
    if (auto* b = dynamic_cast<button*>(c)) {
        run_all(b->on_down);
        run_all(b->on_up);
        run_all(b->on_click);
    } else if (auto* t = dynamic_cast<toggle*>(c)) {
        // In a group that must keep one toggle on, the one that is on stays on.
        if (t->is_on() && t->group() && !t->group()->allow_switch_off) return;
        t->set_is_on(!t->is_on());
    }
}

bool focus_scope::is_current() const {
    if (!active_and_enabled()) return false;
    const focus_scope* best = nullptr;
    static std::vector<focus_scope*> scopes;  // kept: a frame's look allocates nothing
    world().find_components(scopes);
    for (const focus_scope* s : scopes) {
        if (!s->active_and_enabled()) continue;
        if (!best || s->priority > best->priority ||
            (s->priority == best->priority && s->opened_frame_ >= best->opened_frame_))
            best = s;
    }
    return best == this;
}

bool focus_scope::any_down(const std::vector<std::string>& names) const {
    const input_state& in = world().input();
    return std::any_of(names.begin(), names.end(), [&](const std::string& k) { return in.key_down(k); });
}

// One key press moves or presses once: the first scope that acts on a frame's keys takes
// them, so a panel that closes on Enter does not hand the same Enter to the screen below.
// Every scope of the world hears of it, the closed ones too (they may open again this frame).
void focus_scope::take_keys() {
    const std::uint64_t frame = world().frame_count();
    for (const auto& o : world().objects())
        for (focus_scope* s : o->get_components<focus_scope>()) s->keys_taken_frame_ = frame;
}

void focus_scope::on_frame() {
    const std::uint64_t frame = world().frame_count();
    const bool opening = !seen_ || last_frame_ + 1 != frame;
    seen_ = true;
    last_frame_ = frame;
    if (opening) {
        opened_frame_ = frame;
        const auto candidates = focusable_controls();
        scene_object* wanted = first.get();
        if (!wanted || std::find(candidates.begin(), candidates.end(), wanted) == candidates.end())
            wanted = candidates.empty() ? nullptr : candidates.front();
        set_focus(wanted);
    }
    // A focused control that went away or was hidden hands the focus to the first one.
    if (scene_object* f = focused_.get(); !f || !f->active_in_hierarchy() || !focus_control(*f)) {
        const auto candidates = focusable_controls();
        set_focus(candidates.empty() ? nullptr : candidates.front());
    }
    // The keys that opened this scope (Escape for the pause panel) are not for it.
    if (!opening && is_current() && keys_taken_frame_ != frame) {
        auto* bar = focused_ ? dynamic_cast<scroll_bar*>(focus_control(*focused_)) : nullptr;
        const float step = [&] {
            const focus_item* item = focused_ ? focused_->get_component<focus_item>() : nullptr;
            return item ? item->slider_step : 0.1f;
        }();
        const bool horizontal_bar = bar && (bar->dir == scroll_bar::direction::left_to_right ||
                                            bar->dir == scroll_bar::direction::right_to_left);
        const bool reversed_bar = bar && (bar->dir == scroll_bar::direction::right_to_left ||
                                          bar->dir == scroll_bar::direction::top_to_bottom);
        auto slide = [&](float sign) {
            take_keys();
            bar->set_value(bar->value() + (reversed_bar ? -sign : sign) * step);
        };
        if (any_down(keys.back)) {
            take_keys();
            run_all(on_back);
        } else if (any_down(keys.press)) {
            take_keys();
            press();
        } else if (const focus_item* item = focused_ ? focused_->get_component<focus_item>() : nullptr;
                   item && ((!item->on_left.empty() && any_down(keys.left)) ||
                            (!item->on_right.empty() && any_down(keys.right)))) {
            take_keys();
            run_all(any_down(keys.left) ? item->on_left : item->on_right);
        } else if (any_down(keys.left)) {
            if (bar && horizontal_bar)
                slide(-1.0f);
            else if (move(direction::left))
                take_keys();
        } else if (any_down(keys.right)) {
            if (bar && horizontal_bar)
                slide(1.0f);
            else if (move(direction::right))
                take_keys();
        } else if (any_down(keys.up)) {
            if (bar && !horizontal_bar)
                slide(1.0f);
            else if (move(direction::up))
                take_keys();
        } else if (any_down(keys.down)) {
            if (bar && !horizontal_bar)
                slide(-1.0f);
            else if (move(direction::down))
                take_keys();
        }
    }
    place_highlight();
}

void focus_scope::place_highlight() {
    scene_object* h = highlight.get();
    if (!h) return;
    scene_object* f = focused_.get();
    const auto r = f ? visible_rect(*f) : std::nullopt;
    if (!r || !active_and_enabled()) {
        if (h->active_self()) h->set_active(false);
        return;
    }
    if (!h->active_self()) h->set_active(true);
    auto* rt = h->get_component<rect_transform>();
    if (!rt) return;
    // The highlight's size is in its parent's units; its world position is its pivot in pixels.
    vec2 units_per_pixel(1.0f);
    if (const scene_object* parent = h->transform().parent()) {
        const vec3 s = parent->transform().lossy_scale();
        if (s.x != 0.0f && s.y != 0.0f) units_per_pixel = vec2(1.0f / s.x, 1.0f / s.y);
    }
    rt->set_size(r->size() * units_per_pixel + vec2(2.0f * highlight_margin));
    rt->sync();
    const vec2 pivot_pixels = r->min + (r->size() + 2.0f * highlight_margin / units_per_pixel) * rt->pivot -
                              highlight_margin / units_per_pixel;
    h->transform().set_position(vec3(pivot_pixels, h->transform().position().z));
}

}  // namespace engine
