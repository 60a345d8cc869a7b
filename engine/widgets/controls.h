// The overlay's controls: buttons, on/off toggles, scroll bars, drag-scrolling views and
// the on-screen joystick. The widget system hands them the pointers that land on them;
// their actions call the game's public operations.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/widgets/widgets.h"

namespace engine {

// What a control does when something happens to it: usually one public operation of a
// game component.
using widget_action = std::function<void()>;

// Calls the operation registered under `operation` on `target` (component::call), if the
// target still exists. A name the target's type does not have is a programming error,
// reported here, when the control is wired, not when it is pressed.
widget_action call_action(component& target, const std::string& operation);
// Calls a member function of `target`, if the target still exists.
template <class T>
widget_action bind_action(T& target, void (T::*operation)()) {
    return [target = ref<T>(&target), operation] {
        if (T* t = target.get()) (t->*operation)();
    };
}

// One pointer as a control sees it.
struct pointer_event {
    int id = 0;
    vec2 position{0.0f};        // now, screen pixels
    vec2 press_position{0.0f};  // where it went down (or where a drag was handed over)
};

// Base of everything that takes pointers. Found by walking up from the widget hit.
class control : public component {
public:
    bool interactable = true;

protected:
    friend class widget_system;
    // Whether a new pointer may take hold of this control now.
    virtual bool accepts_press() const { return interactable; }
    // Controls that follow a dragging pointer themselves; the others hand a drag over to a
    // scroll view above them.
    virtual bool follows_drags() const { return false; }
    virtual void pointer_down(const pointer_event&) {}
    virtual void pointer_move(const pointer_event&) {}
    // `inside`: the pointer lifted over this same control.
    virtual void pointer_up(const pointer_event&, bool /*inside*/) {}
    // The hold ended without a lift: the control went away or a scroll view took the drag.
    virtual void pointer_cancel(int /*pointer_id*/) {}
    // Once per frame after the pointers, with the real (unscaled) frame time.
    virtual void widget_update(float /*unscaled_delta*/) {}
};

// Pointer down, pointer up and click (up over the button after down over it). Held by
// several pointers at once it reports one down (the first) and one up (the last).
class button final : public control {
public:
    std::vector<widget_action> on_down;
    std::vector<widget_action> on_up;
    std::vector<widget_action> on_click;
    // Multiplied onto the colour of the image on this object while held / not interactable.
    engine::color pressed_tint{0.7f, 0.7f, 0.7f, 1.0f};
    engine::color disabled_tint{0.78f, 0.78f, 0.78f, 0.5f};
    // While the mouse rests over it (and nothing holds it), the image's colour moves this
    // share of the way to white.
    float hover_lift = 0.22f;
    // While held, the image and text on this object are drawn this much smaller about
    // their centre, so that a press shows under a finger as well.
    float pressed_scale = 0.92f;

    bool held() const { return !holders_.empty(); }
    bool hovered() const { return hovered_; }
    // The colour factor the renderer multiplies in now (held and disabled; 1 otherwise).
    engine::color current_tint() const;
    // The colour `c` of this object's image as drawn now: the tint above, or the hover's
    // lift. The image's own colour (which game code may set) is left alone.
    engine::color shade(engine::color c) const;
    // The size factor the renderer applies now.
    float current_scale() const { return held() && interactable ? pressed_scale : 1.0f; }

private:
    friend class widget_system;
    void pointer_down(const pointer_event& e) override;
    void pointer_up(const pointer_event& e, bool inside) override;
    void pointer_cancel(int pointer_id) override;
    bool release(int pointer_id);

    std::vector<int> holders_;
    bool hovered_ = false;  // set by the widget system each frame
};

class toggle;

// At most one toggle of a group is on; with allow_switch_off, none may be.
class toggle_group final : public component {
public:
    bool allow_switch_off = false;
    std::vector<toggle*> toggles() const;

private:
    friend class toggle;
    std::vector<ref<toggle>> members_;
};

// An on/off switch. A click flips it; the graphic object (a check mark) is active while on.
class toggle final : public control {
public:
    object_ref graphic;
    std::vector<widget_action> on_value_changed;

    bool is_on() const { return on_; }
    // Sets the state; listeners hear of a change only with notify.
    void set_is_on(bool on, bool notify = true);
    void set_group(toggle_group* group);
    toggle_group* group() const { return group_.get(); }

private:
    void on_start() override;
    void pointer_up(const pointer_event& e, bool inside) override;
    void show_graphic() const;

    bool on_ = false;
    ref<toggle_group> group_;
};

class scroll_view;

// A value in [0, 1] shown by a handle sliding along the bar's rectangle. Dragging the
// handle moves it with the pointer; pressing the bar beside the handle brings the handle's
// centre to the pointer first. A scroll view linked to the bar follows its value.
class scroll_bar final : public control {
public:
    enum class direction { left_to_right, right_to_left, bottom_to_top, top_to_bottom };

    direction dir = direction::left_to_right;
    object_ref handle;  // a child rect; the bar sets its anchors
    std::vector<widget_action> on_value_changed;

    float value() const { return value_; }
    // Clamps to [0, 1]; listeners (and a linked view) hear of a change only with notify.
    void set_value(float v, bool notify = true);
    // The handle's share of the bar's length, [0, 1].
    float size() const { return size_; }
    void set_size(float s);
    bool dragging() const { return drag_pointer_ >= 0; }

    // The screen point at the handle's centre for a value (for scripted drags).
    vec2 handle_center_for(float v) const;

private:
    friend class scroll_view;
    bool follows_drags() const override { return true; }
    bool accepts_press() const override { return interactable && drag_pointer_ < 0; }
    void pointer_down(const pointer_event& e) override;
    void pointer_move(const pointer_event& e) override;
    void pointer_up(const pointer_event& e, bool inside) override;
    void pointer_cancel(int pointer_id) override;
    void on_start() override { place_handle(); }

    bool horizontal() const { return dir == direction::left_to_right || dir == direction::right_to_left; }
    bool reversed() const { return dir == direction::right_to_left || dir == direction::top_to_bottom; }
    // Value whose handle centre sits at a screen coordinate along the bar.
    float value_at(float along) const;
    void place_handle() const;

    float value_ = 0;
    float size_ = 0.2f;
    int drag_pointer_ = -1;
    float grab_offset_ = 0;
    ref<scroll_view> linked_view_;
};

// A viewport onto a larger content child that the pointer drags along the allowed axes,
// with optional inertia after the lift. The content's position relative to the viewport
// is the normalized position (0: content's left/bottom edge at the viewport's, 1: its
// right/top edge at the viewport's), linked both ways to the scroll bars.
class scroll_view final : public control {
public:
    enum class movement { clamped, unrestricted };

    object_ref content;   // a rect child (usually a child of the viewport)
    object_ref viewport;  // unset: this object's own rectangle
    bool horizontal = true;
    bool vertical = true;
    movement movement_type = movement::clamped;
    bool inertia = true;
    float deceleration_rate = 0.135f;  // share of the speed left after one second
    std::vector<widget_action> on_value_changed;

    // The content's anchored position, reference pixels.
    vec2 content_position() const;
    void set_content_position(vec2 position);
    vec2 normalized_position() const;
    void set_normalized_position(vec2 position);
    vec2 velocity() const { return velocity_; }
    bool dragging() const { return drag_pointer_ >= 0; }

    void set_horizontal_scroll_bar(scroll_bar* bar);
    void set_vertical_scroll_bar(scroll_bar* bar);

private:
    friend class scroll_bar;
    friend class widget_system;
    bool follows_drags() const override { return true; }
    bool accepts_press() const override { return interactable && drag_pointer_ < 0; }
    void pointer_down(const pointer_event& e) override;
    void pointer_move(const pointer_event& e) override;
    void pointer_up(const pointer_event& e, bool inside) override;
    void pointer_cancel(int pointer_id) override;
    void widget_update(float unscaled_delta) override;

    rect_transform* content_rect() const;
    rect view_rect() const;
    // Content's scale to screen pixels (its parent's), per axis.
    vec2 content_parent_scale() const;
    void move_content_to(vec2 anchored, bool from_drag);
    // Keeps the content inside its limits (clamped movement); stops the speed at a limit.
    void clamp_content();
    void bar_changed(const scroll_bar& bar);
    void update_bars();
    void changed();

    int drag_pointer_ = -1;
    vec2 drag_start_pointer_{0.0f};
    vec2 drag_start_content_{0.0f};
    vec2 velocity_{0.0f};
    vec2 last_content_{0.0f};
    bool writing_bars_ = false;
    ref<scroll_bar> horizontal_bar_;
    ref<scroll_bar> vertical_bar_;
};

// The on-screen stick: a fixed base (this object) and a knob child that follows the finger
// within `radius` of its rest position and clamps there when the finger drifts further.
// The axes are the knob's deflection in [-1, 1] (right and up positive), each reading 0
// inside the dead zone, and return to 0 when the finger lifts. A script or a gamepad may
// set the deflection directly; the knob shows it.
class joystick final : public control {
public:
    object_ref knob;
    float radius = 0;  // reference pixels; 0: half the shorter side of the base
    float dead_zone = 0.1f;

    float horizontal() const;
    float vertical() const;
    // Raw deflection, inside the unit circle for a finger, each axis in [-1, 1] when set.
    vec2 deflection() const { return deflection_; }
    bool held() const { return finger_ >= 0; }
    // (0, 0) releases.
    void set_deflection(vec2 d);

private:
    bool follows_drags() const override { return true; }
    bool accepts_press() const override { return interactable && finger_ < 0; }
    void pointer_down(const pointer_event& e) override;
    void pointer_move(const pointer_event& e) override;
    void pointer_up(const pointer_event& e, bool inside) override;
    void pointer_cancel(int pointer_id) override;
    void on_start() override { capture_rest(); }

    float radius_units() const;
    void capture_rest() const;
    void follow(vec2 screen_point);
    void show_knob() const;

    vec2 deflection_{0.0f};
    int finger_ = -1;
    mutable bool rest_known_ = false;
    mutable vec2 rest_{0.0f};
};

}  // namespace engine
