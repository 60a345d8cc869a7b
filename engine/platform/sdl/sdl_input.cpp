/*
 * Translates SDL events into the input state's keys, pointers and axes. handle() is the entry
 * point: keyboard and gamepad presses go through hold(), which remembers who holds each key, while
 * mouse and fingers become numbered pointers in bottom-left pixel coordinates. Sticks and triggers
 * feed raw axes, and triggers also act as buttons. The records of holders, fingers and triggers
 * let release_all() or an unplugged pad end whatever is still held, so nothing sticks.
 */
#include "engine/platform/sdl/sdl_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/input/input.h"

namespace engine::platform {

namespace {

// The stick rests a little off centre; values inside this are 0, the rest is rescaled.
constexpr float stick_dead_zone = 0.2f;
// Triggers count as pressed past the first value and released below the second.
constexpr float trigger_press = 0.5f;
// Between the two values the state stays as it was, so a trigger trembling around 0.5 does not
// press again and again.
constexpr float trigger_release = 0.3f;

float stick(Sint16 raw) {
    // The raw range reaches -32768, which would come out slightly below -1 without the clamp.
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    const float a = std::abs(v);
    if (a <= stick_dead_zone) return 0.0f;
    // Rescaling makes the output grow from 0 at the edge of the dead zone instead of jumping to
    // 0.2. A stick at 0.6 gives (0.6 - 0.2) / 0.8 = 0.5.
    return std::copysign((a - stick_dead_zone) / (1.0f - stick_dead_zone), v);
}

}  // namespace

std::string key_name(SDL_Keycode key) {
    std::string name = SDL_GetKeyName(key);
    // tolower is undefined for negative values, which bytes of non-ASCII names can be as plain
    // char, hence the cast.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

sdl_input_router::sdl_input_router(std::map<std::string, std::string> gamepad_keys)
    : gamepad_keys_(std::move(gamepad_keys)) {}

sdl_input_router::~sdl_input_router() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

// Several sources can hold one key, and the input state hears only of the first press and the last
// release. With a keyboard key and a pad button both on one key, letting go of one changes nothing
// until the other is released too. A repeated press from the same source has no effect.
void sdl_input_router::hold(input_state& in, const std::string& key, const std::string& source, bool down) {
    auto& who = holders_[key];
    const bool was_down = !who.empty();
    if (down)
        who.insert(source);
    else
        who.erase(source);
    if (was_down != !who.empty()) in.set_key(key, !who.empty());
}

int sdl_input_router::finger_id(SDL_FingerID finger, bool create) {
    if (auto it = fingers_.find(finger); it != fingers_.end()) return it->second;
    // An unknown finger gives -1. That happens after release_all() while a finger still rests on
    // the screen; its later motion and lift are then ignored.
    if (!create) return -1;
    // The smallest free id from 1 up; 0 is the mouse.
    int id = 1;
    // With ids 1 and 2 in use, lifting finger 1 frees its id, and the next finger gets 1 again.
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; }))
        ++id;
    fingers_.emplace(finger, id);
    return id;
}

void sdl_input_router::gamepad_button(input_state& in, SDL_JoystickID pad, const std::string& button,
                                      bool down) {
    // The pad's id is part of the source, so the same button on two pads counts as two holders and
    // removal can find those of one pad.
    const std::string source = "pad" + std::to_string(pad) + ":" + button;
    // Menus read the buttons by their own names, whatever the match maps them to.
    hold(in, "gamepad " + button, source, down);
    const auto it = gamepad_keys_.find(button);
    if (it == gamepad_keys_.end()) return;
    hold(in, it->second, source, down);
}

void sdl_input_router::handle(const SDL_Event& e, input_state& in, vec2 window, vec2 drawable) {
    // A window size of 0 falls back to a scale of 1 and avoids dividing by zero. With a window of
    // 800x600 and a drawable of 1600x1200, a click at (100, 50) becomes (200, 1100).
    const vec2 scale(window.x > 0 ? drawable.x / window.x : 1.0f,
                     window.y > 0 ? drawable.y / window.y : 1.0f);
    // Screen units, origin top left, y down -> pixels, origin bottom left, y up.
    auto from_window = [&](float x, float y) { return vec2(x * scale.x, (window.y - y) * scale.y); };
    // SDL gives finger positions as fractions of the window, so they scale by the drawable size
    // alone: (0.25, 0.25) on 1600x1200 becomes (400, 900).
    auto from_touch = [&](float x, float y) { return vec2(x * drawable.x, (1.0f - y) * drawable.y); };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // A key SDL has no name for cannot be told from another or written to a
            // recording: it is ignored.
            if (e.key.repeat || key_name(e.key.keysym.sym).empty()) break;
            hold(in, key_name(e.key.keysym.sym), "key" + std::to_string(e.key.keysym.scancode),
                 e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive once as fingers; SDL's mouse copies of them are skipped.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // A release counts only if its press was seen and not already ended by release_all().
            // The pointer moves first, so that it is let go at the spot where the button came up.
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                in.pointer_down(0,
                                from_window(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                mouse_down_ = true;
            } else if (mouse_down_) {
                in.pointer_move(0,
                                from_window(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                in.pointer_up(0);
                mouse_down_ = false;
            }
            break;
        case SDL_MOUSEWHEEL:
            // A wheel notch is a key tapped within one frame: menus step their lists by it.
            if (e.wheel.y != 0 || e.wheel.x != 0) {
                // A flipped wheel reports reversed values, which are turned back here. Sideways
                // scrolling counts only when there is no vertical part, with left as up.
                const int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                const char* name = y > 0 || (y == 0 && e.wheel.x < 0) ? "mouse wheel up" : "mouse wheel down";
                in.set_key(name, true);
                in.set_key(name, false);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            in.pointer_move(0, from_window(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
            in.pointer_down(finger_id(e.tfinger.fingerId, true), from_touch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            if (const int id = finger_id(e.tfinger.fingerId, false); id > 0)
                in.pointer_move(id, from_touch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (const int id = finger_id(e.tfinger.fingerId, false); id > 0) {
                in.pointer_move(id, from_touch(e.tfinger.x, e.tfinger.y));
                in.pointer_up(id);
                // Erased last, since the lines above still need the id; from here on it is free
                // for the next finger.
                fingers_.erase(e.tfinger.fingerId);
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // For this event "which" is a device index, while the other pad events carry the
            // instance id. That is why pads_ is keyed by the instance id.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                if (pads_.contains(id))
                    SDL_GameControllerClose(
                        pad);  // already open (SDL reports pads present at start-up again)
                else
                    pads_.emplace(id, pad);
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            const SDL_JoystickID id = e.cdevice.which;
            // A removed pad is taken out as a holder everywhere, and a key goes up only if nothing
            // else holds it. The colon in the prefix keeps "pad1:" from matching "pad10:a".
            for (auto& [key, who] : holders_) {
                const std::string prefix = "pad" + std::to_string(id) + ":";
                for (auto it = who.begin(); it != who.end();) {
                    if (it->rfind(prefix, 0) == 0) {
                        it = who.erase(it);
                        if (who.empty()) in.set_key(key, false);
                    } else {
                        ++it;
                    }
                }
            }
            in.set_raw_axis("Horizontal", 0);
            in.set_raw_axis("Vertical", 0);
            in.set_raw_axis("Roll", 0);
            roll_stick_ = roll_triggers_[0] = roll_triggers_[1] = 0.0f;
            if (auto it = pads_.find(id); it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const auto axis = static_cast<SDL_GameControllerAxis>(e.caxis.axis);
            if (axis == SDL_CONTROLLER_AXIS_LEFTX) in.set_raw_axis("Horizontal", stick(e.caxis.value));
            // SDL's stick y grows downwards; pushing the stick up is +1 like the up arrow.
            if (axis == SDL_CONTROLLER_AXIS_LEFTY) in.set_raw_axis("Vertical", -stick(e.caxis.value));
            // Roll: the right stick across, or the right trigger against the left; the
            // stick wins while it is pushed.
            if (axis == SDL_CONTROLLER_AXIS_RIGHTX) {
                roll_stick_ = stick(e.caxis.value);
                in.set_raw_axis("Roll", roll());
            }
            if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
                const float v = static_cast<float>(e.caxis.value) / 32767.0f;
                // Left is slot 0 and right is slot 1. Up to 0.3 a trigger adds nothing to the
                // roll; above that its value counts unscaled, so 0.4 gives 0.4.
                roll_triggers_[axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? 1 : 0] =
                    v > trigger_release ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
                in.set_raw_axis("Roll", roll());
                // The first event of a trigger creates its entry as not pressed.
                bool& pressed = triggers_[{e.caxis.which, e.caxis.axis}];
                // A pull to 0.4 from rest is no press, but easing back from 0.6 to 0.4 keeps it
                // pressed.
                const bool now = pressed ? v > trigger_release : v > trigger_press;
                if (now != pressed) {
                    pressed = now;
                    gamepad_button(in, e.caxis.which,
                                   axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? "lefttrigger" : "righttrigger",
                                   now);
                }
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // A button SDL has no name for gives null and is skipped.
            if (const char* name = SDL_GameControllerGetStringForButton(
                    static_cast<SDL_GameControllerButton>(e.cbutton.button)))
                gamepad_button(in, e.cbutton.which, name, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default:
            break;
    }
}

// Ends everything held, as when focus is lost. With the holders cleared, a late key-up finds
// nothing to release and sends no second change.
void sdl_input_router::release_all(input_state& in) {
    for (auto& [key, who] : holders_)
        if (!who.empty()) {
            who.clear();
            in.set_key(key, false);
        }
    // A trigger still pulled must pass 0.5 at a later event to count as a new press.
    triggers_.clear();
    if (mouse_down_) in.pointer_up(0);
    mouse_down_ = false;
    for (const auto& [finger, id] : fingers_) in.pointer_up(id);
    fingers_.clear();
    in.set_raw_axis("Horizontal", 0);
    in.set_raw_axis("Vertical", 0);
    in.set_raw_axis("Roll", 0);
    roll_stick_ = roll_triggers_[0] = roll_triggers_[1] = 0.0f;
}

float sdl_input_router::roll() const {
    // The exact comparison works because stick() returns precisely 0 inside the dead zone. Right
    // at 0.8 against left at 0.5 rolls by 0.3.
    return roll_stick_ != 0.0f ? roll_stick_ : roll_triggers_[1] - roll_triggers_[0];
}

void sdl_input_router::rumble(float strength, float seconds) {
    // Both motors get the same strength, limited to 0 to 1. The time is capped at 2 seconds, and
    // 0.25 becomes 250 ms.
    const auto low = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
    const auto ms = static_cast<Uint32>(std::clamp(seconds, 0.0f, 2.0f) * 1000.0f);
    // Pads without a motor say so and nothing happens.
    for (auto& [id, pad] : pads_) SDL_GameControllerRumble(pad, low, low, ms);
}

}  // namespace engine::platform
