#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/platform/sdl/sdl_input.h"
#include "engine/script/input_script.h"
#include "offscreen_app.h"

namespace {

using engine::script_action;

class key_names : public offscreen_app_test {};

// A recording made in a window writes the key names the platform reports; every one of
// them must read back from the recording as it was written.
TEST_F(key_names, EveryKeyThePlatformCanReportRoundTripsThroughARecording) {
    std::set<SDL_Keycode> keys;
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        keys.insert(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(s)));  // the keyboard's layout
        keys.insert(SDL_SCANCODE_TO_KEYCODE(s));                            // keys without a character
    }
    // Characters another layout may put on a key: printable ASCII and Latin-1.
    for (SDL_Keycode c = 32; c < 256; ++c)
        if (c < 127 || c >= 160) keys.insert(c);

    std::set<std::string> names;
    for (const SDL_Keycode k : keys) {
        const std::string name = engine::platform::key_name(k);
        if (name.empty()) continue;  // SDL has no name for it: no event carries it to the game
        names.insert(name);
        for (const char* state : {"down", "up"}) {
            script_action a;
            a.what = script_action::kind::key;
            a.time = 3.5;
            a.target = name;
            a.argument = state;
            const std::string line = engine::format_action(a);
            try {
                const auto back = engine::parse_input_script(line + "\n");
                ASSERT_EQ(back.actions.size(), 1u) << line;
                EXPECT_EQ(back.actions[0].target, name) << line;
                EXPECT_EQ(back.actions[0].argument, state) << line;
            } catch (const engine::script_error& e) {
                ADD_FAILURE() << line << ": " << e.what();
            }
        }
    }
    EXPECT_GT(names.size(), 300u);
    for (const char* expected : {"left shift", "keypad 1", "keypad #", "#", "up", "space", "f11"})
        EXPECT_TRUE(names.contains(expected)) << expected;
}

}  // namespace
