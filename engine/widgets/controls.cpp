/*
 * Turns pointer events and frame updates into the state of a button, toggle, scroll bar, scroll
 * view and joystick. Button, toggle, scroll bar and scroll view update their own state first and
 * run the wired actions afterwards, so an action reads the new value; the joystick is polled
 * through its deflection. The controls that follow a drag remember one pointer id and ignore the
 * others, while a button keeps a list of the pointers holding it. A scroll bar and its scroll view
 * drive each other, with a flag that stops the echo. Layout is measured in screen pixels and
 * divided by a lossy scale wherever a position in the parent's units is written.
 */
#include "engine/widgets/controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/widgets/widget_system.h"

namespace engine {

namespace {

// Runs a copy of the list: an action may change the list it came from.
void run(const std::vector<widget_action>& actions) {
    const std::vector<widget_action> copy = actions;  // NOLINT(performance-unnecessary-copy-initialization)
    for (const auto& a : copy)
        if (a) a();
}

bool finite(vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

widget_action call_action(component& target, const std::string& operation) {
    // Looked up once, here: a name the target's type lacks is found when it is wired.
    const bound_operation* op = target.find_operation(operation);
    if (!op) {
        target.world().report_programming_error("widget action: " + std::string(target.type_name()) +
                                                " has no operation \"" + operation + "\"");
        return [] {};  // not strict: the control does nothing, the rest of the game goes on
    }
    // The action holds a ref and asks it again at each call, so it does nothing once the target is
    // gone. The operation is kept as a plain pointer and must outlive the action.
    return [target = ref<component>(&target), op] {
        if (component* c = target.get()) op->fn(*c);
    };
}

// --- button ----------------------------------------------------------------------------

color button::current_tint() const {
    if (!interactable) return disabled_tint;
    if (held()) return pressed_tint;
    return {1, 1, 1, 1};
}

// Hover moves each channel part of the way to white and leaves alpha alone: with hover_lift 0.25 a
// channel of 0.4 becomes 0.4 + 0.6 * 0.25 = 0.55. Disabled and held take precedence over hover and
// multiply by their tint instead.
color button::shade(color c) const {
    const color t = current_tint();
    if (interactable && !held() && hovered_)
        return {c.r + (1 - c.r) * hover_lift, c.g + (1 - c.g) * hover_lift, c.b + (1 - c.b) * hover_lift,
                c.a};
    return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
}

// Several pointers can hold the button together, but on_down runs only for the one that finds it
// free.
void button::pointer_down(const pointer_event& e) {
    const bool first = holders_.empty();
    holders_.push_back(e.id);
    if (first) run(on_down);
}

bool button::release(int pointer_id) {
    const auto it = std::find(holders_.begin(), holders_.end(), pointer_id);
    if (it == holders_.end()) return false;
    holders_.erase(it);
    return true;
}

// The release comes first in the condition because it must happen even when other pointers remain.
// With two fingers down, lifting the first does nothing visible; lifting the second runs on_up,
// and on_click if that last one ended inside. A pointer that never pressed here is ignored.
void button::pointer_up(const pointer_event& e, bool inside) {
    if (!release(e.id) || !holders_.empty()) return;
    run(on_up);
    if (inside && interactable) run(on_click);
}

// A cancelled press still balances on_down with on_up, but never counts as a click.
void button::pointer_cancel(int pointer_id) {
    if (release(pointer_id) && holders_.empty()) run(on_up);
}

// --- toggle ----------------------------------------------------------------------------

std::vector<toggle*> toggle_group::toggles() const {
    // The result is a separate list of the members still alive, so set_is_on can walk it while
    // actions change the group's membership.
    std::vector<toggle*> out;
    for (const auto& t : members_)
        if (t) out.push_back(t.get());
    return out;
}

// Leaving the old group comes before joining the new one, so setting the same group again does not
// list the toggle twice; dead members are dropped on the way. Joining does not enforce the one-on
// rule: a toggle that is already on leaves the others as they are.
void toggle::set_group(toggle_group* new_group) {
    if (toggle_group* old = group_.get())
        std::erase_if(old->members_, [this](const ref<toggle>& t) { return !t || t.get() == this; });
    group_ = new_group;
    if (new_group) new_group->members_.push_back(this);
}

// on_ changes before the group is walked, so anything that asks during the walk sees the new
// state. The others are switched off with the same notify flag, and their actions run before this
// toggle's own. Those nested calls pass false and so do not walk the group again.
void toggle::set_is_on(bool on, bool notify) {
    if (on == on_) return;
    on_ = on;
    show_graphic();
    if (on)
        if (toggle_group* g = group_.get())
            for (toggle* other : g->toggles())
                if (other != this) other->set_is_on(false, notify);
    if (notify) run(on_value_changed);
}

// set_is_on returns early when nothing changes, so the graphic has to be matched to the initial
// state here.
void toggle::on_start() {
    show_graphic();
}

void toggle::show_graphic() const {
    if (scene_object* g = graphic.get()) g->set_active(on_);
}

void toggle::pointer_up(const pointer_event&, bool inside) {
    if (!inside || !interactable) return;
    // In a group that must keep one toggle on, the one that is on stays on.
    if (on_ && group_ && !group_->allow_switch_off) return;
    set_is_on(!on_);
}

// --- scroll_bar ------------------------------------------------------------------------

void scroll_bar::set_value(float v, bool notify) {
    if (std::isnan(v)) return;
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == value_) return;
    value_ = v;
    place_handle();
    if (!notify) return;
    if (scroll_view* view = linked_view_.get()) view->bar_changed(*this);
    run(on_value_changed);
}

void scroll_bar::set_size(float s) {
    if (std::isnan(s)) return;
    s = std::clamp(s, 0.0f, 1.0f);
    if (s == size_) return;
    size_ = s;
    place_handle();
}

// The handle is placed through its anchors, as fractions of its parent, so it follows a resize by
// itself. Value 0.25 with size 0.2 starts at 0.25 * 0.8 = 0.2 and ends at 0.4; reversed, it starts
// at 1 - 0.2 - 0.2 = 0.6.
void scroll_bar::place_handle() const {
    scene_object* h = handle.get();
    auto* rt = h ? h->get_component<rect_transform>() : nullptr;
    if (!rt) return;
    float start = value_ * (1.0f - size_);
    if (reversed()) start = 1.0f - start - size_;
    if (horizontal()) {
        rt->anchor_min = {start, 0.0f};
        rt->anchor_max = {start + size_, 1.0f};
    } else {
        rt->anchor_min = {0.0f, start};
        rt->anchor_max = {1.0f, start + size_};
    }
}

namespace {

struct track {
    float start = 0;   // screen coordinate of the bar's left / bottom edge
    float length = 0;  // pixels
    float cross = 0;   // the bar's centre on the other axis
};

// A bar without a widget rect gives a track of length 0, which value_at answers with the current
// value.
track track_of(const scene_object& bar, bool horizontal) {
    const auto r = widget_system::find_widget_rect(bar);
    if (!r) return {};
    const int a = horizontal ? 0 : 1;
    return {r->min[a], r->size()[a], r->center()[1 - a]};
}

}  // namespace

// The value whose handle centre lies at this screen coordinate. The centre can travel only the
// track less one handle length: for a track from 100, 200 long, and size 0.25, the handle is 50
// and the travel 150, so 200 gives (200 - 100 - 25) / 150 = 0.5. A handle that fills the track has
// no travel and the value stays.
float scroll_bar::value_at(float along) const {
    const track t = track_of(object(), horizontal());
    const float handle_length = size_ * t.length;
    const float free = t.length - handle_length;
    if (!(free > 0)) return value_;
    float v = std::clamp((along - t.start - handle_length * 0.5f) / free, 0.0f, 1.0f);
    return reversed() ? 1.0f - v : v;
}

// The inverse of value_at: on that same track 0.5 gives 100 + 25 + 0.5 * 150 = 200. The two must
// change together, or a handle would jump when it is taken.
vec2 scroll_bar::handle_center_for(float v) const {
    const track t = track_of(object(), horizontal());
    v = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f);
    if (reversed()) v = 1.0f - v;
    const float handle_length = size_ * t.length;
    const float along = t.start + handle_length * 0.5f + v * (t.length - handle_length);
    return horizontal() ? vec2(along, t.cross) : vec2(t.cross, along);
}

void scroll_bar::pointer_down(const pointer_event& e) {
    drag_pointer_ = e.id;
    const int a = horizontal() ? 0 : 1;
    const float along = e.position[a];
    const float handle_center = handle_center_for(value_)[a];
    const float half_handle = size_ * track_of(object(), horizontal()).length * 0.5f;
    // On the handle it keeps where it was taken; beside it, its centre jumps to the pointer.
    grab_offset_ = std::abs(along - handle_center) <= half_handle ? along - handle_center : 0.0f;
    set_value(value_at(along - grab_offset_));
}

void scroll_bar::pointer_move(const pointer_event& e) {
    if (e.id != drag_pointer_) return;
    set_value(value_at(e.position[horizontal() ? 0 : 1] - grab_offset_));
}

void scroll_bar::pointer_up(const pointer_event& e, bool) {
    if (e.id == drag_pointer_) drag_pointer_ = -1;
}

void scroll_bar::pointer_cancel(int pointer_id) {
    if (pointer_id == drag_pointer_) drag_pointer_ = -1;
}

// --- scroll_view -----------------------------------------------------------------------

rect_transform* scroll_view::content_rect() const {
    scene_object* c = content.get();
    return c ? c->get_component<rect_transform>() : nullptr;
}

rect scroll_view::view_rect() const {
    const scene_object* v = viewport.get();
    const auto r = widget_system::find_widget_rect(v ? *v : object());
    return r ? *r : rect{};
}

// Anchored positions are in the units of the content's parent, while rects are in pixels; dividing
// a pixel distance by this scale converts it. Callers must check each axis for 0 first.
vec2 scroll_view::content_parent_scale() const {
    const scene_object* c = content.get();
    const scene_object* p = c ? c->transform().parent() : nullptr;
    if (!p) return vec2(1.0f);
    const vec3 s = p->transform().lossy_scale();
    return {s.x, s.y};
}

vec2 scroll_view::content_position() const {
    const rect_transform* c = content_rect();
    return c ? c->anchored_position() : vec2(0.0f);
}

// The single path for moving the content. The position is set before clamping because the clamp
// measures the resulting screen rect, and the bars follow the clamped position. from_drag keeps
// the velocity, for inertia steps as well as drags; other moves stop the glide.
void scroll_view::move_content_to(vec2 anchored, bool from_drag) {
    rect_transform* c = content_rect();
    if (!c || !finite(anchored)) return;
    c->set_anchored_position(anchored);
    clamp_content();
    if (!from_drag) velocity_ = vec2(0.0f);
    update_bars();
    changed();
}

void scroll_view::set_content_position(vec2 position) {
    move_content_to(position, false);
}

// On each axis 0 aligns the min edges of content and view, and 1 the max edges. A view from 0 to
// 100 over content from -50 to 250 has an excess of 200, so the result is 50 / 200 = 0.25. Content
// smaller than the view has a negative excess and the same formula holds. Unclamped content can
// give values outside 0 to 1.
vec2 scroll_view::normalized_position() const {
    const rect_transform* c = content_rect();
    if (!c) return vec2(0.0f);
    const rect v = view_rect();
    const rect r = c->screen_rect();
    vec2 n(0.0f);
    for (int a = 0; a < 2; ++a) {
        const float excess = r.size()[a] - v.size()[a];
        if (excess != 0) n[a] = (v.min[a] - r.min[a]) / excess;
    }
    return n;
}

void scroll_view::set_normalized_position(vec2 position) {
    rect_transform* c = content_rect();
    if (!c || !finite(position)) return;
    const rect v = view_rect();
    const rect r = c->screen_rect();
    const vec2 scale = content_parent_scale();
    vec2 anchored = c->anchored_position();
    for (int a = 0; a < 2; ++a) {
        const float excess = r.size()[a] - v.size()[a];
        if (excess == 0 || scale[a] == 0) continue;
        // Solves normalized_position for the content's min edge. With the view at 0 and an excess
        // of 200, position 0.5 wants the edge at -100; from -50 that is -50 pixels, or -25 units
        // at a parent scale of 2.
        const float wanted_min = v.min[a] - position[a] * excess;
        anchored[a] += (wanted_min - r.min[a]) / scale[a];
    }
    move_content_to(anchored, false);
}

void scroll_view::clamp_content() {
    if (movement_type != movement::clamped) return;
    rect_transform* c = content_rect();
    if (!c) return;
    const rect v = view_rect();
    const rect r = c->screen_rect();
    const vec2 scale = content_parent_scale();
    vec2 anchored = c->anchored_position();
    bool moved = false;
    for (int a = 0; a < 2; ++a) {
        const float excess = r.size()[a] - v.size()[a];
        if (excess == 0 || scale[a] == 0) continue;
        // Between the two alignments: content's min edge at the view's, or its max edge.
        const float lo = std::min(v.min[a], v.min[a] - excess);
        const float hi = std::max(v.min[a], v.min[a] - excess);
        const float clamped = std::clamp(r.min[a], lo, hi);
        if (clamped == r.min[a]) continue;
        anchored[a] += (clamped - r.min[a]) / scale[a];
        // Only the axis that hit its limit stops; the other keeps gliding.
        velocity_[a] = 0;
        moved = true;
    }
    if (moved) c->set_anchored_position(anchored);
}

void scroll_view::set_horizontal_scroll_bar(scroll_bar* bar) {
    // The old bar is unlinked before the new one is linked, so passing the same bar again leaves
    // it linked.
    if (scroll_bar* old = horizontal_bar_.get()) old->linked_view_ = nullptr;
    horizontal_bar_ = bar;
    if (bar) bar->linked_view_ = this;
    update_bars();
}

void scroll_view::set_vertical_scroll_bar(scroll_bar* bar) {
    if (scroll_bar* old = vertical_bar_.get()) old->linked_view_ = nullptr;
    vertical_bar_ = bar;
    if (bar) bar->linked_view_ = this;
    update_bars();
}

void scroll_view::update_bars() {
    const rect_transform* c = content_rect();
    if (!c) return;
    const vec2 n = normalized_position();
    const vec2 content_size = c->screen_rect().size();
    const vec2 view_size = view_rect().size();
    // While this is set, bar_changed ignores the bars. A bar clamps its value to 0 to 1, so
    // content that is past its end, say at 1.2, would otherwise be pulled back to 1 by its own
    // bar.
    writing_bars_ = true;
    for (int a = 0; a < 2; ++a) {
        scroll_bar* bar = (a == 0 ? horizontal_bar_ : vertical_bar_).get();
        if (!bar) continue;
        // The handle covers the visible share of the content, 100 / 300 for example; the bar
        // limits the share to 1 when the content is smaller than the view.
        bar->set_size(content_size[a] > 0 ? view_size[a] / content_size[a] : 1.0f);
        // Rounding alone does not count as a move.
        if (std::abs(bar->value() - n[a]) > 1e-5f) bar->set_value(n[a]);
    }
    writing_bars_ = false;
}

void scroll_view::bar_changed(const scroll_bar& bar) {
    if (writing_bars_) return;
    // Starts from the current position and replaces only the axis of the bar that moved, so the
    // other axis stays where it is.
    vec2 n = normalized_position();
    if (&bar == horizontal_bar_.get()) n.x = bar.value();
    if (&bar == vertical_bar_.get()) n.y = bar.value();
    set_normalized_position(n);
}

void scroll_view::changed() {
    run(on_value_changed);
}

void scroll_view::pointer_down(const pointer_event& e) {
    drag_pointer_ = e.id;
    drag_start_pointer_ = e.press_position;
    // Moves are measured from this fixed start, not from the previous event. Clamping and rounding
    // therefore do not add up, and the content stays under the pointer when it comes back from
    // beyond an edge.
    drag_start_content_ = content_position();
    last_content_ = drag_start_content_;
    velocity_ = vec2(0.0f);
}

void scroll_view::pointer_move(const pointer_event& e) {
    if (e.id != drag_pointer_) return;
    const vec2 scale = content_parent_scale();
    vec2 delta = e.position - drag_start_pointer_;
    // A locked axis or a zero scale contributes no movement.
    delta.x = horizontal && scale.x != 0 ? delta.x / scale.x : 0.0f;
    delta.y = vertical && scale.y != 0 ? delta.y / scale.y : 0.0f;
    move_content_to(drag_start_content_ + delta, true);
}

void scroll_view::pointer_up(const pointer_event& e, bool) {
    pointer_cancel(e.id);
}

void scroll_view::pointer_cancel(int pointer_id) {
    if (pointer_id != drag_pointer_) return;
    drag_pointer_ = -1;
    if (!inertia) velocity_ = vec2(0.0f);
}

// During a drag this only measures speed; after it, it moves the content by the remaining
// velocity.
void scroll_view::widget_update(float dt) {
    if (!content_rect()) return;
    const vec2 position = content_position();
    if (dragging()) {
        // The speed follows the drag, smoothed, so that a lift keeps the flick's speed.
        if (dt > 0)
            velocity_ = glm::mix(velocity_, (position - last_content_) / dt, std::min(dt * 10.0f, 1.0f));
    } else if (inertia && velocity_ != vec2(0.0f) && dt > 0) {
        // deceleration_rate is the share of speed left after one second. Raising it to dt makes
        // the slowdown independent of the frame rate: two half steps multiply to the same factor
        // as one whole step.
        velocity_ *= std::pow(deceleration_rate, dt);
        for (int a = 0; a < 2; ++a)
            if (std::abs(velocity_[a]) < 1.0f) velocity_[a] = 0;
        if (velocity_ != vec2(0.0f)) move_content_to(position + velocity_ * dt, true);
    }
    // Read again after the inertia step, so that the next frame measures only its own movement.
    // The bars are refreshed even when nothing moved here, since the content or view may have
    // changed size.
    last_content_ = content_position();
    update_bars();
}

// --- joystick --------------------------------------------------------------------------

float joystick::horizontal() const {
    // The dead zone cuts each axis separately and does not rescale the rest: with 0.2, a
    // deflection of 0.15 reads 0 and 0.25 reads 0.25.
    return std::abs(deflection_.x) < dead_zone ? 0.0f : deflection_.x;
}
float joystick::vertical() const {
    return std::abs(deflection_.y) < dead_zone ? 0.0f : deflection_.y;
}

// An explicit radius wins, then half the shorter side of the rect; the final 1 keeps the radius
// above 0 for an object without a usable rect.
float joystick::radius_units() const {
    if (radius > 0) return radius;
    if (const auto* rt = object().get_component<rect_transform>()) {
        const vec2 s = rt->size();
        const float r = std::min(s.x, s.y) * 0.5f;
        if (r > 0) return r;
    }
    return 1.0f;
}

// Must run before the knob is first moved, or a displaced position would be kept as its rest
// point. Without a knob nothing is recorded, so one assigned later is still captured.
void joystick::capture_rest() const {
    if (rest_known_) return;
    const scene_object* k = knob.get();
    if (!k) return;
    if (const auto* rt = k->get_component<rect_transform>())
        rest_ = rt->anchored_position();
    else
        rest_ = vec2(k->transform().local_position);
    rest_known_ = true;
}

void joystick::show_knob() const {
    scene_object* k = knob.get();
    if (!k) return;
    capture_rest();
    vec2 d = deflection_;
    const float length = glm::length(d);
    // Only the drawn knob is held to the circle here. A deflection of (1, 1), which set_deflection
    // allows, keeps its value while the knob is drawn at about (0.71, 0.71).
    if (length > 1.0f) d /= length;
    const vec2 p = rest_ + d * radius_units();
    if (auto* rt = k->get_component<rect_transform>()) {
        rt->set_anchored_position(p);
    } else {
        k->transform().local_position.x = p.x;
        k->transform().local_position.y = p.y;
    }
}

void joystick::follow(vec2 point) {
    if (!finite(point)) return;
    capture_rest();
    const vec3 base_scale = transform().lossy_scale();
    // The knob's rest point on the screen is the centre of the stick.
    vec2 center;
    const scene_object* k = knob.get();
    if (k) {
        const vec3 world = k->transform().position();
        vec2 offset = vec2(k->transform().local_position) - rest_;
        if (const auto* rt = k->get_component<rect_transform>()) offset = rt->anchored_position() - rest_;
        // Takes the knob's present displacement, scaled to pixels, off its screen position: a knob
        // at 140 displaced by 20 units at scale 2 gives a centre of 100. Without this the centre
        // would wander along with the knob.
        center = vec2(world) - offset * vec2(base_scale);
    } else {
        const auto r = widget_system::find_widget_rect(object());
        center = r ? r->center() : vec2(transform().position());
    }
    const float radius_pixels = radius_units() * std::abs(base_scale.x);
    if (!(radius_pixels > 0)) return;
    // A radius of 50 units at scale 2 is 100 pixels, so a point 50 pixels to the right gives 0.5.
    // Points outside the circle keep their direction and are shortened to length 1.
    vec2 d = (point - center) / radius_pixels;
    const float length = glm::length(d);
    if (length > 1.0f) d /= length;
    deflection_ = d;
    show_knob();
}

void joystick::set_deflection(vec2 d) {
    if (!finite(d)) return;
    deflection_ = glm::clamp(d, vec2(-1.0f), vec2(1.0f));
    show_knob();
}

// The newest finger takes over the stick; moves and the release of an earlier one no longer match
// finger_ and are ignored.
void joystick::pointer_down(const pointer_event& e) {
    finger_ = e.id;
    follow(e.position);
}

void joystick::pointer_move(const pointer_event& e) {
    if (e.id == finger_) follow(e.position);
}

void joystick::pointer_up(const pointer_event& e, bool) {
    pointer_cancel(e.id);
}

// Letting go and losing the pointer end the same way: the deflection returns to zero and the knob
// to its rest point.
void joystick::pointer_cancel(int pointer_id) {
    if (pointer_id != finger_) return;
    finger_ = -1;
    deflection_ = vec2(0.0f);
    show_knob();
}

}  // namespace engine
