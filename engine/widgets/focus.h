// Menus without a pointer: a focus scope on a screen or panel lets the keyboard or a
// gamepad move a focus between its buttons, toggles and sliders, press the focused one
// and go back. The focus moves in the direction of the arrow (by the controls' screen
// rectangles), a highlight widget frames the focused control, and when the scope opens the
// first control (or the one named) has the focus. Of several open scopes the one with the
// highest priority takes the keys (the most recently opened among equals), so a pause or
// confirmation panel takes over from the screen beneath it and hands back when it closes.
#pragma once
#include <string>
#include <vector>

#include "engine/widgets/controls.h"

namespace engine {

// Optional, on a control: leaves it out of the focus order, sets a slider's step, or gives
// left/right their own actions while the control has the focus (a snapping card list
// steps one card instead of sliding its bar).
class focus_item final : public component {
public:
    bool focusable = true;
    float slider_step = 0.1f;  // value change per left/right (up/down on a vertical bar)
    std::vector<widget_action> on_left;
    std::vector<widget_action> on_right;
};

// The key names the focus reads. Gamepad buttons arrive as keys too: the platform holds
// "gamepad <button>" (SDL's names: "gamepad a", "gamepad dpup", ...) besides the keys of
// its game mapping, so the d-pad and A/B work here whatever they do in the match.
struct focus_keys {
    std::vector<std::string> up{"up", "gamepad dpup"};
    std::vector<std::string> down{"down", "gamepad dpdown"};
    std::vector<std::string> left{"left", "gamepad dpleft"};
    std::vector<std::string> right{"right", "gamepad dpright"};
    std::vector<std::string> press{"return", "keypad enter", "space", "gamepad a"};
    std::vector<std::string> back{"escape", "gamepad b"};
};

class focus_scope final : public component {
public:
    enum class direction { up, down, left, right };

    // The control that has the focus when the scope opens; unset or not focusable: the
    // first in screen order (top row first, left to right).
    object_ref first;
    // A widget (an outline image) laid over the focused control; hidden while nothing has
    // the focus. It should sit late in its canvas so that it draws on top.
    object_ref highlight;
    float highlight_margin = 8.0f;  // reference pixels around the control
    // Escape / B: back to the previous screen, or resume a paused match.
    std::vector<widget_action> on_back;
    int priority = 0;
    focus_keys keys;

    // The focused control's object; nullptr for none.
    scene_object* focused() const { return focused_.get(); }
    void set_focus(scene_object* control_object);
    // The controls that can take the focus now, in screen order.
    std::vector<scene_object*> focusable_controls() const;
    // Moves the focus as an arrow would; false if nothing lies that way.
    bool move(direction d);
    // Presses the focused control as Enter would: a button's down, up and click; a toggle
    // flips (a group's last toggle on stays on); a slider does nothing.
    void press();
    // Whether this scope takes the keys in this frame.
    bool is_current() const;

private:
    void on_frame() override;

    bool any_down(const std::vector<std::string>& names) const;
    void take_keys();
    void place_highlight();

    object_ref focused_;
    std::uint64_t last_frame_ = 0;        // frame of the last on_frame
    std::uint64_t opened_frame_ = 0;      // frame in which the scope last opened
    std::uint64_t keys_taken_frame_ = 0;  // a scope acted on the keys of this frame
    bool seen_ = false;
};

}  // namespace engine
