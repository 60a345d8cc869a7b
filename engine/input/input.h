// The input state of one frame: keys by name, the smoothed "Horizontal" and "Vertical"
// axes, pointers (mouse and fingers) and the primary mouse button. The platform layer or
// an input script feeds it; components and widgets read it.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct pointer {
    int id = 0;           // 0 is the mouse; fingers have their own ids
    vec2 position{0.0f};  // pixels, origin at the bottom left
    bool down = false;
    bool pressed = false;   // went down this frame
    bool released = false;  // went up this frame
};

// One raw input event, as fed in; a recorder listens to these to replay a run.
struct input_event {
    enum class kind { key, pointer_down, pointer_move, pointer_up, axis, focus };
    kind what = kind::key;
    std::string name;  // key or axis name
    int id = 0;        // pointer id
    vec2 position{0.0f};
    float value = 0;  // axis value; key: 1 down, 0 up
};

class input_state {
public:
    // Receives every event fed in, before it takes effect.
    void set_listener(std::function<void(const input_event&)> listener) { listener_ = std::move(listener); }
    // Feeds one recorded event back in.
    void apply(const input_event& e);

    // --- Fed by the platform or a script, before the frame runs -------------------
    void set_key(std::string_view name, bool down);
    // Pointer id goes down / moves / goes up at a screen position.
    void pointer_down(int id, vec2 position);
    void pointer_move(int id, vec2 position);
    void pointer_up(int id);
    // An analog stick or other raw axis that overrides the keys while non-zero.
    void set_raw_axis(std::string_view name, float value);

    // The window lost (false) or regained (true) the focus, or the app went to the
    // background or came back. Platform backends call it; the game reads the change in
    // the next frame. Keys and pointers held at a loss are the backend's to release.
    void on_focus_changed(bool focused);

    // --- Asked of the platform by the game ----------------------------------------
    // A shake of the gamepad (strength 0..1); the strongest since the platform last took
    // it wins. Platforms without motors drop it. It changes nothing in the game's state.
    void rumble(float strength, float seconds);
    struct rumble_request {
        float strength = 0;
        float seconds = 0;
    };
    // The pending request, cleared; strength 0 for none.
    rumble_request take_rumble() { return std::exchange(rumble_, rumble_request{}); }

    // Called by the world at the start of each frame: advances the axes, and turns the
    // events since the last frame into "pressed" and "released" flags.
    void begin_frame(float unscaled_delta);

    // --- Read by the game ---------------------------------------------------------
    bool key(std::string_view name) const;       // held
    bool key_down(std::string_view name) const;  // went down this frame
    bool key_up(std::string_view name) const;    // went up this frame
    // "Horizontal" (left/right arrows, a/d) and "Vertical" (up/down arrows, w/s),
    // smoothed: they rise and fall at a fixed rate and snap to 0 when reversed.
    float axis(std::string_view name) const;
    // The unsmoothed value, -1, 0 or 1 (or the raw stick value).
    float axis_raw(std::string_view name) const;
    bool has_focus() const { return focused_; }
    // The focus went away since the last frame (also when it came back before this frame:
    // a match must still pause for a trip to the background that lasted under a frame).
    bool focus_lost() const { return lost_focus_; }
    bool focus_gained() const { return gained_focus_; }
    int touch_count() const;
    bool mouse_button(int button = 0) const;
    const std::vector<pointer>& pointers() const { return pointers_; }
    const pointer* find_pointer(int id) const;
    // Where the mouse (pointer 0) was last seen, held or not, for hover effects; none
    // before it first moved or went down.
    std::optional<vec2> mouse_position() const { return mouse_position_; }

    // Rate at which the smoothed axes move towards their target, per second.
    float axis_sensitivity = 3.0f;
    float axis_gravity = 3.0f;

private:
    struct axis_state {
        float value = 0;
        float raw_override = 0;
    };
    float key_target(std::string_view axis_name) const;

    std::optional<vec2> mouse_position_;
    std::set<std::string, std::less<>> held_;
    std::set<std::string, std::less<>> pressed_;
    std::set<std::string, std::less<>> released_;
    std::set<std::string, std::less<>> went_down_;
    std::set<std::string, std::less<>> went_up_;
    std::map<std::string, axis_state, std::less<>> axes_;
    std::vector<pointer> pointers_;
    std::vector<int> lifted_;
    std::vector<int> pressed_ids_;
    std::function<void(const input_event&)> listener_;
    rumble_request rumble_;
    bool focused_ = true;
    bool focus_went_ = false;  // since the last frame
    bool focus_came_ = false;
    bool lost_focus_ = false;  // this frame
    bool gained_focus_ = false;
};

}  // namespace engine
