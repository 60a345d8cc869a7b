/*
 * Turns keyboard, mouse, touch and gamepad events into calls on the input_state passed in with
 * each event. Keys and pad buttons meet in holders_, a set of sources per key name, so a key goes
 * down with its first source and up with its last. Pointer positions pass through to_pixels and
 * depend on the geometry set last. A touch keeps one small id from start to end, and gamepads()
 * compares each poll with the state remembered from the one before. release_all() resets all of
 * these together.
 */
#include "engine/platform/web/web_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/input/input.h"

namespace engine::platform {

namespace {

// As on the desktop: inside the dead zone the stick reads 0, the rest is rescaled.
constexpr float stick_dead_zone = 0.2f;
// Two thresholds keep an analog trigger from flickering: 0.6 presses, a drop to 0.4 still holds,
// and 0.3 or less releases.
constexpr float button_press = 0.5f;
constexpr float button_release = 0.3f;

float stick(float raw) {
    const float v = std::clamp(raw, -1.0f, 1.0f);
    const float a = std::abs(v);
    if (a <= stick_dead_zone) return 0.0f;
    return std::copysign((a - stick_dead_zone) / (1.0f - stick_dead_zone), v);
}

// The standard mapping's buttons by index, under the SDL game controller names that
// window_options::gamepad_keys uses.
constexpr const char* standard_buttons[] = {
    "a",
    "b",
    "x",
    "y",
    "leftshoulder",
    "rightshoulder",
    "lefttrigger",
    "righttrigger",
    "back",
    "start",
    "leftstick",
    "rightstick",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
    "guide",
};

// std::tolower is undefined for negative values, which a plain char can hold for bytes above 127,
// hence the cast.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// The tries run from most to least specific: named keys, function keys, the typed character, then
// the key's position.
std::string dom_key_name(const std::string& code, const std::string& key) {
    static const std::map<std::string, std::string> by_code = {
        {"ShiftLeft", "left shift"},
        {"ShiftRight", "right shift"},
        {"ControlLeft", "left ctrl"},
        {"ControlRight", "right ctrl"},
        {"AltLeft", "left alt"},
        {"AltRight", "right alt"},
        {"MetaLeft", "left gui"},
        {"MetaRight", "right gui"},
        {"Space", "space"},
        {"Enter", "return"},
        {"NumpadEnter", "keypad enter"},
        {"Escape", "escape"},
        {"Backspace", "backspace"},
        {"Tab", "tab"},
        {"ArrowUp", "up"},
        {"ArrowDown", "down"},
        {"ArrowLeft", "left"},
        {"ArrowRight", "right"},
        {"Delete", "delete"},
        {"Insert", "insert"},
        {"Home", "home"},
        {"End", "end"},
        {"PageUp", "pageup"},
        {"PageDown", "pagedown"},
        {"Pause", "pause"},
        {"CapsLock", "capslock"},
    };
    if (auto it = by_code.find(code); it != by_code.end()) return it->second;
    // The length test matters because all_of is true for an empty range, so a bare "F" would
    // otherwise pass.
    if (code.size() >= 2 && code[0] == 'F' && std::all_of(code.begin() + 1, code.end(), ::isdigit))
        return lower(code);
    // Letters and digits by position, so that the layout's own letters are what the game sees
    // only where the key produces a single character.
    if (key.size() == 1 && key[0] > ' ' && key[0] < 127) return lower(key);
    // Reached when the layout types no single ASCII character: a Cyrillic letter takes two UTF-8
    // bytes, so "KeyE" still yields "e".
    if (code.size() == 4 && code.starts_with("Key")) return lower(code.substr(3));
    if (code.size() == 6 && code.starts_with("Digit")) return code.substr(5);
    return {};
}

web_input_router::web_input_router(std::map<std::string, std::string> gamepad_keys)
    : gamepad_keys_(std::move(gamepad_keys)) {}

// With a CSS size of 800x600 and a drawable of 1600x1200, (100, 50) becomes (200, 1100). A size of
// zero falls back to a scale of 1 instead of dividing by zero.
vec2 web_input_router::to_pixels(vec2 css) const {
    const vec2 scale(css_.x > 0 ? drawable_.x / css_.x : 1.0f, css_.y > 0 ? drawable_.y / css_.y : 1.0f);
    return {css.x * scale.x, (css_.y - css.y) * scale.y};
}

// If a keyboard key and a pad button both map to "space", letting go of one leaves it down until
// the other is released too. Sources form a set, so a repeated down or an up without a down
// changes nothing.
void web_input_router::hold(input_state& in, const std::string& key, const std::string& source, bool down) {
    auto& who = holders_[key];
    const bool was_down = !who.empty();
    if (down)
        who.insert(source);
    else
        who.erase(source);
    if (was_down != !who.empty()) in.set_key(key, !who.empty());
}

void web_input_router::key(input_state& in, const std::string& code, const std::string& key, bool down,
                           bool repeat) {
    if (repeat) return;
    const std::string name = dom_key_name(code, key);
    if (name.empty()) return;
    // The physical code is the source, so Digit1 and Numpad1, which can both type "1", hold that
    // key independently.
    hold(in, name, "key:" + code, down);
}

void web_input_router::mouse(input_state& in, int button, bool down, vec2 at) {
    if (button != 0) return;
    if (down) {
        in.pointer_down(0, to_pixels(at));
        mouse_down_ = true;
    } else if (mouse_down_) {
        // The move comes first so that the release happens at its own position, and a release
        // without a press seen here is ignored.
        in.pointer_move(0, to_pixels(at));
        in.pointer_up(0);
        mouse_down_ = false;
    }
}

void web_input_router::mouse_move(input_state& in, vec2 at) {
    in.pointer_move(0, to_pixels(at));
}

// Browser identifiers can be arbitrary numbers, so they are mapped to small ids: with 1 and 3
// taken, the next finger gets 2. Without create, an unknown finger gives -1, which callers filter
// with id > 0.
int web_input_router::finger_id(long identifier, bool create) {
    if (auto it = fingers_.find(identifier); it != fingers_.end()) return it->second;
    if (!create) return -1;
    int id = 1;  // the smallest free id from 1 up; 0 is the mouse
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; }))
        ++id;
    fingers_.emplace(identifier, id);
    return id;
}

void web_input_router::touch(input_state& in, long identifier, touch_phase phase, vec2 at) {
    switch (phase) {
        case touch_phase::start:
            // A start for a finger already down (a lost end) begins it anew.
            if (const int old = finger_id(identifier, false); old > 0) {
                // The up must precede the new down, since erasing frees the id and finger_id may
                // hand out the same one again.
                in.pointer_up(old);
                fingers_.erase(identifier);
            }
            in.pointer_down(finger_id(identifier, true), to_pixels(at));
            break;
        case touch_phase::move:
            if (const int id = finger_id(identifier, false); id > 0) in.pointer_move(id, to_pixels(at));
            break;
        case touch_phase::end:
            if (const int id = finger_id(identifier, false); id > 0) {
                in.pointer_move(id, to_pixels(at));
                in.pointer_up(id);
                fingers_.erase(identifier);
            }
            break;
    }
}

void web_input_router::drop_pad(input_state& in, int index) {
    // The closing colon keeps pad 1 from also matching the sources of pad 10.
    const std::string prefix = "pad" + std::to_string(index) + ":";
    for (auto& [key, who] : holders_)
        for (auto it = who.begin(); it != who.end();) {
            if (it->starts_with(prefix)) {
                it = who.erase(it);
                // Another source may still hold the key, so it goes up only when the set runs
                // empty.
                if (who.empty()) in.set_key(key, false);
            } else {
                ++it;
            }
        }
    in.set_raw_axis("Horizontal", 0);
    in.set_raw_axis("Vertical", 0);
    pads_.erase(index);
}

void web_input_router::gamepads(input_state& in, const std::vector<gamepad_snapshot>& pads) {
    std::vector<int> gone;
    // Indices are collected first because drop_pad erases from pads_, which must not happen while
    // this loop walks it.
    for (const auto& [index, state] : pads_)
        if (std::none_of(pads.begin(), pads.end(), [i = index](const auto& p) { return p.index == i; }))
            gone.push_back(index);
    for (int index : gone) drop_pad(in, index);
    for (const gamepad_snapshot& pad : pads) {
        pad_state& state = pads_[pad.index];
        state.pressed.resize(std::size(standard_buttons), false);
        for (std::size_t b = 0; b < std::size(standard_buttons) && b < pad.buttons.size(); ++b) {
            const bool now =
                state.pressed[b] ? pad.buttons[b] > button_release : pad.buttons[b] > button_press;
            if (now == state.pressed[b]) continue;
            state.pressed[b] = now;
            // A button without an entry in gamepad_keys_ is still tracked but sends nothing.
            if (auto it = gamepad_keys_.find(standard_buttons[b]); it != gamepad_keys_.end())
                hold(in, it->second, "pad" + std::to_string(pad.index) + ":" + standard_buttons[b], now);
        }
        // Only changes reach the input state, as the SDL backend's motion events do, so
        // that a resting pad leaves the other controls alone. Pushing the stick up is +1,
        // like the up arrow.
        if (pad.axes.size() >= 2) {
            // A resting stick can yield -0 here, which compares equal to 0 and so counts as no
            // change.
            const float h = stick(pad.axes[0]), v = -stick(pad.axes[1]);
            if (h != state.horizontal) in.set_raw_axis("Horizontal", state.horizontal = h);
            if (v != state.vertical) in.set_raw_axis("Vertical", state.vertical = v);
        }
    }
}

// Known pads stay in pads_ with their state cleared, so a button still held down counts as a new
// press at the next gamepads() call.
void web_input_router::release_all(input_state& in) {
    for (auto& [key, who] : holders_)
        if (!who.empty()) {
            who.clear();
            in.set_key(key, false);
        }
    for (auto& [index, state] : pads_) {
        std::fill(state.pressed.begin(), state.pressed.end(), false);
        state.horizontal = state.vertical = 0;
    }
    if (mouse_down_) in.pointer_up(0);
    mouse_down_ = false;
    for (const auto& [finger, id] : fingers_) in.pointer_up(id);
    fingers_.clear();
    in.set_raw_axis("Horizontal", 0);
    in.set_raw_axis("Vertical", 0);
}

}  // namespace engine::platform
