// Browser events into the engine's input state, in the same pointer model as the SDL
// backend: the mouse is pointer 0, every finger a pointer of its own (1, 2, ... by touch
// identifier), keys by the names the game asks for ("space", "left shift", "up", "e"),
// the Gamepad API's standard layout with its left stick as the raw "Horizontal" and
// "Vertical" axes and its buttons as keys.
//
// Nothing here calls the browser: web_app feeds it what emscripten's HTML5 callbacks
// report, so the same code is tested natively. Positions come in CSS pixels of the
// canvas (origin top left, y down) and go out in drawable pixels (origin bottom left).
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {
class input_state;
}

namespace engine::platform {

// The game's name of a key from a KeyboardEvent's `code` and `key`: SDL's names in lower
// case ("left shift", "return", "up", "f11", "a"). Empty for keys the game has no name for.
std::string dom_key_name(const std::string& code, const std::string& key);

// One pad as navigator.getGamepads() reports it in the standard mapping.
struct gamepad_snapshot {
    int index = 0;
    std::vector<float> buttons;  // value 0..1 of each button
    std::vector<float> axes;     // -1..1; axis 1 grows downwards
};

class web_input_router {
public:
    explicit web_input_router(std::map<std::string, std::string> gamepad_keys);

    // css: the canvas's CSS size; drawable: its size in pixels.
    void set_geometry(vec2 css, vec2 drawable) {
        css_ = css;
        drawable_ = drawable;
    }

    void key(input_state& in, const std::string& code, const std::string& key, bool down, bool repeat);
    void mouse(input_state& in, int button, bool down, vec2 at);
    void mouse_move(input_state& in, vec2 at);
    enum class touch_phase { start, move, end };
    void touch(input_state& in, long identifier, touch_phase phase, vec2 at);
    // The pads present now; a pad missing from the list was unplugged.
    void gamepads(input_state& in, const std::vector<gamepad_snapshot>& pads);
    // Lets go of every key, pointer and stick (focus lost: no key-up will come).
    void release_all(input_state& in);

    int fingers_down() const { return static_cast<int>(fingers_.size()); }

private:
    vec2 to_pixels(vec2 css) const;
    void hold(input_state& in, const std::string& key, const std::string& source, bool down);
    int finger_id(long identifier, bool create);
    void drop_pad(input_state& in, int index);

    std::map<std::string, std::string> gamepad_keys_;
    std::map<std::string, std::set<std::string>, std::less<>> holders_;
    std::map<long, int> fingers_;
    struct pad_state {
        std::vector<bool> pressed;
        float horizontal = 0, vertical = 0;  // last stick values given to the input state
    };
    std::map<int, pad_state> pads_;
    bool mouse_down_ = false;
    vec2 css_{1, 1}, drawable_{1, 1};
};

}  // namespace engine::platform
