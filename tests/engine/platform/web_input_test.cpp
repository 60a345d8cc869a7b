// The browser backend's input routing, fed as emscripten's callbacks feed it: the events
// that reach the input state are the ones the SDL backend would give for the same actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/contract.h"
#include "engine/platform/web/web_input.h"

namespace {

using engine::input_event;
using engine::vec2;
using engine::platform::web_input_router;
using phase = web_input_router::touch_phase;

// A router feeding a real input state, with the events that state reports kept in order. The
// listener holds a pointer to this object, so it must not be copied or moved.
struct recorded {
    engine::input_state in;
    std::vector<input_event> events;
    web_input_router router{engine::platform::window_options{}.gamepad_keys};
    recorded() {
        in.set_listener([this](const input_event& e) { events.push_back(e); });
        // A 400 x 200 CSS pixel canvas drawn at twice the pixels.
        router.set_geometry({400, 200}, {800, 400});
    }
    // Writes the events as one string, so a test compares kinds, order and values at once.
    // Positions are cut to whole pixels and axis values to four characters, 0.500000 becoming
    // "0.50". A pointer's up shows its id alone.
    std::string log() const {
        std::string out;
        for (const input_event& e : events) {
            switch (e.what) {
                case input_event::kind::key:
                    out += e.name + (e.value != 0 ? " down;" : " up;");
                    break;
                case input_event::kind::axis:
                    out += e.name + "=" + std::to_string(e.value).substr(0, 4) + ";";
                    break;
                case input_event::kind::pointer_up:
                    out += "up " + std::to_string(e.id) + ";";
                    break;
                default:
                    out += std::string(e.what == input_event::kind::pointer_down   ? "down "
                                       : e.what == input_event::kind::pointer_move ? "move "
                                                                                   : "up ") +
                           std::to_string(e.id) + " " + std::to_string(int(e.position.x)) + "," +
                           std::to_string(int(e.position.y)) + ";";
            }
        }
        return out;
    }
};

// The name mostly follows the character typed, in lower case, so it respects the keyboard's
// layout. The physical code decides where the character cannot: it tells left shift from right,
// and gives "q" for a dead key. An unidentified key has an empty name.
TEST(web_input, key_names_match_the_desktop_names) {
    struct row {
        const char *code, *key, *name;
    };
    for (const row& r : std::vector<row>{{"Space", " ", "space"},
                                         {"ShiftLeft", "Shift", "left shift"},
                                         {"ArrowUp", "ArrowUp", "up"},
                                         {"KeyE", "e", "e"},
                                         {"KeyE", "E", "e"},
                                         {"KeyW", "z", "z"},  // a French keyboard's letter is the letter
                                         {"Escape", "Escape", "escape"},
                                         {"F11", "F11", "f11"},
                                         {"Digit1", "&", "&"},
                                         {"Enter", "Enter", "return"},
                                         {"KeyQ", "Dead", "q"},
                                         {"Unidentified", "Unidentified", ""}})
        EXPECT_EQ(engine::platform::dom_key_name(r.code, r.key), r.name) << r.code << " / " << r.key;
}

TEST(web_input, a_key_held_by_two_sources_goes_up_with_the_last_and_repeats_are_ignored) {
    recorded r;
    r.router.key(r.in, "Space", " ", true, false);
    r.router.key(r.in, "Space", " ", true, true);                            // auto-repeat
    r.router.gamepads(r.in, {{.index = 0, .buttons = {1.0f}, .axes = {}}});  // A holds "space" too
    // The pad still holds the key, so the keyboard's release must not show; the up comes only when
    // the pad's button returns to 0.
    r.router.key(r.in, "Space", " ", false, false);
    EXPECT_EQ(r.log(), "space down;");
    r.router.gamepads(r.in, {{.index = 0, .buttons = {0.0f}, .axes = {}}});
    EXPECT_EQ(r.log(), "space down;space up;");
}

TEST(web_input, fingers_get_the_smallest_free_ids_and_css_pixels_become_drawable_pixels) {
    recorded r;
    r.router.touch(r.in, 57, phase::start, {10, 20});     // id 1
    r.router.touch(r.in, 912, phase::start, {390, 190});  // id 2: both fingers at once
    r.router.touch(r.in, 57, phase::move, {20, 20});
    // Lifting at a new place sends a move there first, then the up, so the last position is not
    // lost.
    r.router.touch(r.in, 57, phase::end, {30, 20});
    r.router.touch(r.in, 3, phase::start, {100, 100});  // id 1 is free again
    r.router.touch(r.in, 4444, phase::move, {1, 1});    // never started: nothing
    // Positions double, and y is turned over to grow upwards: (10, 20) becomes x = 20 and y = 400
    // - 40 = 360.
    EXPECT_EQ(r.log(), "down 1 20,360;down 2 780,20;move 1 40,360;move 1 60,360;up 1;down 1 200,200;");
    // Still down are browser finger 912 as id 2 and finger 3 as id 1; the stray move of 4444 added
    // none.
    EXPECT_EQ(r.router.fingers_down(), 2);
}

TEST(web_input, the_mouse_is_pointer_zero_and_only_its_main_button_counts) {
    recorded r;
    r.router.mouse(r.in, 2, true, {5, 5});   // right button
    r.router.mouse(r.in, 0, false, {5, 5});  // an up without a down (pressed outside the page)
    r.router.mouse(r.in, 0, true, {100, 50});
    r.router.mouse_move(r.in, {110, 50});
    r.router.mouse(r.in, 0, false, {120, 50});
    // The ignored right button and the stray up leave no trace. The release at (120, 50) gives a
    // move to (240, 300) before the up, as with fingers.
    EXPECT_EQ(r.log(), "down 0 200,300;move 0 220,300;move 0 240,300;up 0;");
}

TEST(web_input, the_left_stick_steers_with_a_dead_zone_and_an_unplugged_pad_lets_go) {
    recorded r;
    r.router.gamepads(r.in, {{.index = 1, .buttons = {}, .axes = {0.1f, -0.1f}}});  // resting: nothing
    EXPECT_EQ(r.log(), "");
    // Button 7 is a second way to hold "space". The stick's y is negative when pushed up, so its
    // sign is turned. A push of 0.6 gives 0.50 while a full push gives 1.00: the range beyond the
    // dead zone is stretched to start from zero.
    r.router.gamepads(r.in, {{.index = 1, .buttons = {0, 0, 0, 0, 0, 0, 0, 1.0f}, .axes = {1.0f, -0.6f}}});
    EXPECT_EQ(r.log(), "space down;Horizontal=1.00;Vertical=0.50;");
    r.events.clear();
    // A pad absent from the list counts as unplugged: its button is released and both axes return
    // to zero, or the ship would go on steering.
    r.router.gamepads(r.in, {});
    EXPECT_EQ(r.log(), "space up;Horizontal=0.00;Vertical=0.00;");
}

TEST(web_input, losing_focus_lets_go_of_everything_held) {
    recorded r;
    r.router.key(r.in, "KeyE", "e", true, false);
    r.router.mouse(r.in, 0, true, {0, 200});
    r.router.touch(r.in, 8, phase::start, {0, 0});
    r.events.clear();
    // The browser sends no key or pointer releases to a page without focus, so whatever is held
    // must be let go here.
    r.router.release_all(r.in);
    // Keys go first, then the mouse as pointer 0 and the finger as 1, then the axes, which are
    // reported as zero even though no stick moved.
    EXPECT_EQ(r.log(), "e up;up 0;up 1;Horizontal=0.00;Vertical=0.00;");
    EXPECT_EQ(r.router.fingers_down(), 0);
}

}  // namespace
