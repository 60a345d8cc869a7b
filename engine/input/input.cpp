/*
 * Collects input fed between frames and turns it into state that holds for a frame. The feeding
 * methods pass the event to the listener, then update held keys, pointers, raw axes or focus at
 * once, but only queue the edges (went down, went up, focus changed). begin_frame moves those
 * queues into what key_down, key_up, the pointer flags and the focus queries report, then advances
 * the smoothed axes. It must run once per frame after the feeding, since a second call would drop
 * the edges before anyone read them.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

// Replays through the same feeding methods, so a listener set during a replay hears these events
// too.
void input_state::apply(const input_event& e) {
    switch (e.what) {
        case input_event::kind::key:
            set_key(e.name, e.value != 0);
            break;
        case input_event::kind::pointer_down:
            pointer_down(e.id, e.position);
            break;
        case input_event::kind::pointer_move:
            pointer_move(e.id, e.position);
            break;
        case input_event::kind::pointer_up:
            pointer_up(e.id);
            break;
        case input_event::kind::axis:
            set_raw_axis(e.name, e.value);
            break;
        case input_event::kind::focus:
            on_focus_changed(e.value != 0);
            break;
    }
}

void input_state::set_key(std::string_view name, bool down) {
    if (listener_) listener_({input_event::kind::key, std::string(name), 0, {}, down ? 1.0f : 0.0f});
    const bool held = held_.contains(name);
    // Only a change of state counts, so key repeats while held do not make a new press. A key
    // tapped between two frames lands in both sets: key_down and key_up are then true while key is
    // false.
    if (down && !held) {
        held_.emplace(name);
        went_down_.emplace(name);
    } else if (!down && held) {
        held_.erase(held_.find(name));
        went_up_.emplace(name);
    }
}

void input_state::pointer_down(int id, vec2 position) {
    if (listener_) listener_({input_event::kind::pointer_down, {}, id, position, 0});
    if (id == 0) mouse_position_ = position;
    for (auto& p : pointers_)
        if (p.id == id) {
            p.position = position;
            p.down = true;
            pressed_ids_.push_back(id);
            return;
        }
    pointers_.push_back(pointer{id, position, true, false, false});
    pressed_ids_.push_back(id);
}

void input_state::pointer_move(int id, vec2 position) {
    if (listener_) listener_({input_event::kind::pointer_move, {}, id, position, 0});
    if (id == 0) mouse_position_ = position;
    for (auto& p : pointers_)
        if (p.id == id) p.position = position;
}

void input_state::pointer_up(int id) {
    if (listener_) listener_({input_event::kind::pointer_up, {}, id, {}, 0});
    // The pointer stays down until begin_frame, so a tap shorter than a frame is still seen, as
    // pressed and released together.
    for (auto& p : pointers_)
        if (p.id == id && p.down) lifted_.push_back(id);
}

void input_state::set_raw_axis(std::string_view name, float value) {
    if (listener_) listener_({input_event::kind::axis, std::string(name), 0, {}, value});
    axes_[std::string(name)].raw_override = std::clamp(value, -1.0f, 1.0f);
}

float input_state::key_target(std::string_view axis_name) const {
    float t = 0;
    if (axis_name == "Horizontal") {
        if (key("right") || key("d")) t += 1;
        if (key("left") || key("a")) t -= 1;
    } else if (axis_name == "Vertical") {
        if (key("up") || key("w")) t += 1;
        if (key("down") || key("s")) t -= 1;
    }
    return t;
}

void input_state::on_focus_changed(bool focused) {
    // A repeated state returns before the listener is told, so it is neither recorded nor reported
    // as a change.
    if (focused == focused_) return;
    if (listener_) listener_({input_event::kind::focus, {}, 0, {}, focused ? 1.0f : 0.0f});
    focused_ = focused;
    (focused ? focus_came_ : focus_went_) = true;
}

void input_state::rumble(float strength, float seconds) {
    // On a tie the pending request stays, with its own duration.
    if (strength > rumble_.strength) rumble_ = {strength, seconds};
}

void input_state::begin_frame(float unscaled_delta) {
    lost_focus_ = std::exchange(focus_went_, false);
    gained_focus_ = std::exchange(focus_came_, false);
    pressed_ = std::move(went_down_);
    released_ = std::move(went_up_);
    // A moved-from set has unspecified contents, so both are cleared before new edges collect.
    went_down_.clear();
    went_up_.clear();

    // Pointers lifted since the last frame are reported once as released, then dropped.
    std::erase_if(pointers_, [](const pointer& p) { return !p.down; });
    for (auto& p : pointers_) {
        p.pressed = std::find(pressed_ids_.begin(), pressed_ids_.end(), p.id) != pressed_ids_.end();
        p.released = false;
    }
    pressed_ids_.clear();
    for (int id : lifted_)
        for (auto& p : pointers_)
            if (p.id == id) {
                p.down = false;
                p.released = true;
            }
    lifted_.clear();

    // Key-driven axes need an entry to be advanced; try_emplace leaves existing values alone.
    for (const char* name : {"Horizontal", "Vertical"}) axes_.try_emplace(name);
    for (auto& [name, a] : axes_) {
        const float target = key_target(name);
        if (target != 0 && a.value != 0 && (target > 0) != (a.value > 0)) a.value = 0;  // snap on reversal
        const float rate = (target == 0 ? axis_gravity : axis_sensitivity) * unscaled_delta;
        // Landing on the target when it is within one step prevents overshoot. At rate 3 and a
        // delta of 0.1 the step is 0.3: 0.6 goes to 0.9, then to exactly 1.
        if (std::abs(target - a.value) <= rate)
            a.value = target;
        else
            a.value += target > a.value ? rate : -rate;
    }
}

bool input_state::key(std::string_view name) const {
    return held_.contains(name);
}
bool input_state::key_down(std::string_view name) const {
    return pressed_.contains(name);
}
bool input_state::key_up(std::string_view name) const {
    return released_.contains(name);
}

float input_state::axis(std::string_view name) const {
    const auto it = axes_.find(name);
    if (it == axes_.end()) return 0;
    if (it->second.raw_override != 0) return it->second.raw_override;
    return it->second.value;
}

float input_state::axis_raw(std::string_view name) const {
    const auto it = axes_.find(name);
    if (it != axes_.end() && it->second.raw_override != 0) return it->second.raw_override;
    return key_target(name);
}

int input_state::touch_count() const {
    int n = 0;
    for (const auto& p : pointers_)
        if (p.id != 0 && p.down) ++n;
    return n;
}

bool input_state::mouse_button(int button) const {
    if (button != 0) return false;
    const pointer* p = find_pointer(0);
    return p && p->down;
}

// The result points into pointers_, so it must not be kept across pointer_down or begin_frame,
// which can move or erase elements.
const pointer* input_state::find_pointer(int id) const {
    for (const auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

}  // namespace engine
