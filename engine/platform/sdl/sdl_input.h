// SDL events into the engine's input state: key names ("e", "space", "up", "f11", "left
// shift"), the mouse as pointer 0, every finger as a pointer of its own (1, 2, ...), the
// gamepad's left stick as the raw "Horizontal" and "Vertical" axes, its right stick across (or the
// triggers) as "Roll", and its buttons as keys twice: "gamepad a" and the key the game maps it to.
#pragma once
#include <SDL2/SDL.h>

#include <map>
#include <set>
#include <string>

#include "engine/core/math.h"

namespace engine {
class input_state;
}

namespace engine::platform {

// Name of an SDL key as the game asks for it: SDL's key name in lower case.
std::string key_name(SDL_Keycode key);

class sdl_input_router {
public:
    explicit sdl_input_router(std::map<std::string, std::string> gamepad_keys);
    ~sdl_input_router();

    // window: the window size in screen units (mouse and finger positions are given in
    // those); drawable: the size in pixels, which the game works in.
    void handle(const SDL_Event& e, input_state& in, vec2 window, vec2 drawable);
    // Lets go of every key, pointer and stick (the window lost focus: no key-up will come).
    void release_all(input_state& in);
    // Shakes every open gamepad that has motors (strength 0..1).
    void rumble(float strength, float seconds);

private:
    void hold(input_state& in, const std::string& key, const std::string& source, bool down);
    int finger_id(SDL_FingerID finger, bool create);
    void gamepad_button(input_state& in, SDL_JoystickID pad, const std::string& button, bool down);

    std::map<std::string, std::string> gamepad_keys_;
    // Who holds each key down: a key stays down while any keyboard key or button holds it.
    std::map<std::string, std::set<std::string>, std::less<>> holders_;
    std::map<SDL_FingerID, int> fingers_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    std::map<std::pair<SDL_JoystickID, int>, bool> triggers_;
    bool mouse_down_ = false;
    float roll() const;
    float roll_stick_ = 0.0f;
    float roll_triggers_[2] = {0.0f, 0.0f};  // left, right
};

}  // namespace engine::platform
