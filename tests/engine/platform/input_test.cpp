/*
 * Feeds synthetic SDL events to the shared offscreen app and checks what a world's input then
 * reports. A test pushes events into SDL's queue, calls frame() to pump them into the world and
 * advance it, then reads keys, axes or pointers. The world is new for each test, but the app and
 * the event queue live on between tests. Held keys, focus and fullscreen are therefore mostly put
 * back before a test ends.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "offscreen_app.h"

namespace {

using engine::vec2;

class sdl_events : public offscreen_app_test {
protected:
    engine::world w;

    // GTEST_SKIP in the base only returns from the base's SetUp, so the skip has to be checked
    // again here: without an app, app() would dereference a null pointer. The flush drops events
    // queued by window creation or by an earlier test.
    void SetUp() override {
        offscreen_app_test::SetUp();
        if (IsSkipped()) return;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        app().on_focus_changed = nullptr;
    }
    // GoogleTest runs this even after a skipped SetUp, hence the check. A callback may capture a
    // test's locals, and the app outlives them.
    void TearDown() override {
        if (!IsSkipped()) app().on_focus_changed = nullptr;
    }
    // Delivers the pushed events and runs the frame that sees them.
    bool frame() {
        // Pumping comes first so that the advanced frame already sees the events; the result turns
        // false once a quit event was pumped.
        const bool open = app().pump_events(w);
        w.advance(0.02f);
        return open;
    }
    static void key(SDL_Keycode sym, SDL_Scancode scancode, bool down) {
        // Zeroing the event leaves the repeat count at 0, so each press looks like a fresh one and
        // not like auto-repeat.
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        SDL_PushEvent(&e);
    }
    // Takes window coordinates with y growing downwards. Motion and button data sit in different
    // members of SDL's event union, so the type decides which one is filled.
    static void mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
    // Touch coordinates are fractions of the window from 0 to 1, measured from the top left.
    static void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    static void pad_button(SDL_GameControllerButton b, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        // The same instance id as in pad_axis, so buttons and axes appear to come from one
        // controller.
        e.cbutton.which = 7;
        e.cbutton.button = static_cast<Uint8>(b);
        SDL_PushEvent(&e);
    }
    // Sticks range from -32768 to 32767 with positive y pointing down; triggers range from 0 to
    // 32767.
    static void pad_axis(SDL_GameControllerAxis a, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = 7;
        e.caxis.axis = static_cast<Uint8>(a);
        e.caxis.value = value;
        SDL_PushEvent(&e);
    }
    static void window_event(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(id);
        SDL_PushEvent(&e);
    }
};

TEST_F(sdl_events, KeysArriveByTheirGameNames) {
    struct key_case {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        const char* name;
    };
    const key_case cases[] = {
        {SDLK_e, SDL_SCANCODE_E, "e"},
        {SDLK_r, SDL_SCANCODE_R, "r"},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, "space"},
        {SDLK_g, SDL_SCANCODE_G, "g"},
        {SDLK_UP, SDL_SCANCODE_UP, "up"},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, "left"},
        {SDLK_w, SDL_SCANCODE_W, "w"},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, "escape"},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, "left shift"},
    };
    // The press frame must show both the held state and the down edge; the release frame must drop
    // the first and raise the up edge.
    for (const auto& c : cases) {
        key(c.sym, c.scancode, true);
        frame();
        EXPECT_TRUE(w.input().key(c.name)) << c.name;
        EXPECT_TRUE(w.input().key_down(c.name)) << c.name;
        key(c.sym, c.scancode, false);
        frame();
        EXPECT_FALSE(w.input().key(c.name)) << c.name;
        EXPECT_TRUE(w.input().key_up(c.name)) << c.name;
    }
    // A key SDL has no name for is ignored: it could not be told from another, nor
    // written to a recording and replayed.
    int events = 0;
    // Installed only after the loop, so the count covers nothing but the unnamed key.
    w.input().set_listener([&](const engine::input_event&) { ++events; });
    key(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, true);
    frame();
    EXPECT_FALSE(w.input().key(""));
    key(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, false);
    frame();
    EXPECT_EQ(events, 0);
    // The listener refers to a local counter while the world is a fixture member that outlives it,
    // so it is detached before more keys are sent.
    w.input().set_listener(nullptr);
    // The arrow keys drive the axes.
    key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
    frame();
    EXPECT_EQ(w.input().axis_raw("Horizontal"), 1.0f);
    key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, false);
    frame();
}

// The space bar and gamepad button A hold the same game key. Releasing one source must not release
// the key while the other is still down.
TEST_F(sdl_events, AKeyHeldByKeyboardAndGamepadStaysDownUntilBothLetGo) {
    key(SDLK_SPACE, SDL_SCANCODE_SPACE, true);
    pad_button(SDL_CONTROLLER_BUTTON_A, true);
    frame();
    EXPECT_TRUE(w.input().key("space"));
    key(SDLK_SPACE, SDL_SCANCODE_SPACE, false);
    frame();
    EXPECT_TRUE(w.input().key("space")) << "the gamepad still holds fire";
    pad_button(SDL_CONTROLLER_BUTTON_A, false);
    frame();
    EXPECT_FALSE(w.input().key("space"));

    pad_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    pad_button(SDL_CONTROLLER_BUTTON_START, true);
    frame();
    EXPECT_TRUE(w.input().key("e")) << "left shoulder rolls";
    EXPECT_TRUE(w.input().key("escape")) << "start pauses";
    pad_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    pad_button(SDL_CONTROLLER_BUTTON_START, false);
    frame();
}

TEST_F(sdl_events, LeftStickDrivesTheAxesWithADeadZone) {
    struct stick_case {
        Sint16 x, y;
        float horizontal, vertical;
    };
    // The values fit a dead zone of 0.2 with the rest stretched to the full range: 0.6 gives (0.6
    // - 0.2) / 0.8 = 0.5, while 3000 / 32767 is about 0.09 and gives 0. Vertical has the opposite
    // sign to SDL's y. The corner case reaches -1 on both axes, so the pair is not limited to a
    // circle.
    const stick_case cases[] = {
        {32767, 0, 1.0f, 0.0f},
        {0, -32767, 0.0f, 1.0f},  // stick pushed up
        {-32768, 32767, -1.0f, -1.0f},
        {3000, -3000, 0.0f, 0.0f},  // resting a little off centre
        {static_cast<Sint16>(32767 * 0.6f), 0, 0.5f, 0.0f},
    };
    // Both axes are sent for each case, so nothing carries over from the case before.
    for (const auto& c : cases) {
        pad_axis(SDL_CONTROLLER_AXIS_LEFTX, c.x);
        pad_axis(SDL_CONTROLLER_AXIS_LEFTY, c.y);
        frame();
        EXPECT_NEAR(w.input().axis_raw("Horizontal"), c.horizontal, 1e-3f) << c.x;
        EXPECT_NEAR(w.input().axis_raw("Vertical"), c.vertical, 1e-3f) << c.y;
    }
    pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
    frame();
    EXPECT_TRUE(w.input().key("space")) << "the right trigger fires";
    // 12000 of 32767 is about 37 percent of the travel, which must not yet count as letting go.
    pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 12000);
    frame();
    EXPECT_TRUE(w.input().key("space")) << "half released is still held";
    pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    frame();
    EXPECT_FALSE(w.input().key("space"));
}

// Menus read the gamepad by its own button names, the match by the keys they map to.
TEST_F(sdl_events, GamepadButtonsAlsoHoldTheirOwnNamesForTheMenus) {
    struct button_case {
        SDL_GameControllerButton button;
        const char* own;
        const char* mapped;
    };
    const button_case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, "gamepad a", "space"},
        {SDL_CONTROLLER_BUTTON_B, "gamepad b", "left shift"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "gamepad dpup", "up"},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "gamepad dpright", "right"},
        {SDL_CONTROLLER_BUTTON_Y, "gamepad y", nullptr},  // no game key: only its own name
    };
    for (const auto& c : cases) {
        // The button's own name is checked for the down edge, which menus need for a single step,
        // and the mapped key for being held.
        pad_button(c.button, true);
        frame();
        EXPECT_TRUE(w.input().key_down(c.own)) << c.own;
        if (c.mapped) {
            EXPECT_TRUE(w.input().key(c.mapped)) << c.own;
        }
        pad_button(c.button, false);
        frame();
        EXPECT_FALSE(w.input().key(c.own)) << c.own;
        if (c.mapped) {
            EXPECT_FALSE(w.input().key(c.mapped)) << c.own;
        }
    }
}

// The steps build on each other: an axis keeps its last value until a new event changes it, so
// each expected roll depends on the stick and triggers set before it.
TEST_F(sdl_events, RightStickOrTriggersRollAndTheStickWins) {
    pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    frame();
    EXPECT_NEAR(w.input().axis_raw("Roll"), 1.0f, 1e-3f);
    pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, 2000);  // inside the dead zone
    frame();
    EXPECT_EQ(w.input().axis_raw("Roll"), 0.0f);
    pad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    frame();
    EXPECT_NEAR(w.input().axis_raw("Roll"), -1.0f, 1e-3f) << "the left trigger alone rolls left";
    pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    frame();
    EXPECT_NEAR(w.input().axis_raw("Roll"), 0.0f, 1e-3f) << "both triggers cancel";
    // Both triggers are still fully pulled and cancel to 0, so the 0.5 comes from the stick, by
    // the same scaling as the left one.
    pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, static_cast<Sint16>(32767 * 0.6f));
    frame();
    EXPECT_NEAR(w.input().axis_raw("Roll"), 0.5f, 1e-3f) << "a pushed stick wins over the triggers";
    pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    pad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    frame();
    EXPECT_NEAR(w.input().axis_raw("Roll"), 1.0f, 1e-3f) << "the right trigger still held";
    // The right trigger is still pulled here and has sent no release; losing focus alone has to
    // zero the roll.
    window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    EXPECT_EQ(w.input().axis_raw("Roll"), 0.0f) << "a lost focus lets go of the roll";
    // Gives the shared app its focus back and lets go of the trigger, so neither state reaches the
    // next test.
    window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    frame();
}

// A wheel has no release event, so a notch shows as a down edge without a held key, and an empty
// second frame must clear that edge.
TEST_F(sdl_events, AWheelNotchIsOneTapOfItsKey) {
    for (int y : {1, -1}) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
        frame();
        const char* name = y > 0 ? "mouse wheel up" : "mouse wheel down";
        EXPECT_TRUE(w.input().key_down(name)) << name;
        EXPECT_FALSE(w.input().key(name)) << name << " is not held";
        frame();
        EXPECT_FALSE(w.input().key_down(name)) << name << ": once per notch";
    }
}

TEST_F(sdl_events, MouseIsPointerZeroWithTheOriginAtTheBottomLeft) {
    const float h = static_cast<float>(app().height());
    mouse(SDL_MOUSEBUTTONDOWN, 100, 40);
    frame();
    const engine::pointer* p = w.input().find_pointer(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->pressed);
    // SDL counts y from the top and the engine from the bottom: in a window 540 high, 40 becomes
    // 500.
    EXPECT_EQ(p->position, vec2(100, h - 40));
    EXPECT_TRUE(w.input().mouse_button(0));
    mouse(SDL_MOUSEMOTION, 300, 200);
    frame();
    EXPECT_EQ(w.input().find_pointer(0)->position, vec2(300, h - 200));
    mouse(SDL_MOUSEBUTTONUP, 310, 210);
    frame();
    EXPECT_TRUE(w.input().find_pointer(0)->released);
    EXPECT_FALSE(w.input().mouse_button(0));
    // SDL's mouse copies of touches are not a second pointer.
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID);
    // Two frames, because a released pointer stays visible for the frame of its release and must
    // be gone before the lookup can prove anything.
    frame();
    frame();
    EXPECT_EQ(w.input().find_pointer(0), nullptr);
}

TEST_F(sdl_events, EachFingerIsItsOwnPointer) {
    const float width = static_cast<float>(app().width()), height = static_cast<float>(app().height());
    // SDL's finger ids are arbitrary; pointers get small ids from 1 in order of arrival, as 0
    // belongs to the mouse. A y of 0.75 from the top becomes 0.25 of the height from the bottom.
    finger(SDL_FINGERDOWN, 501, 0.25f, 0.75f);
    finger(SDL_FINGERDOWN, 502, 0.75f, 0.5f);
    frame();
    EXPECT_EQ(w.input().touch_count(), 2);
    const engine::pointer* first = w.input().find_pointer(1);
    const engine::pointer* second = w.input().find_pointer(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->position, vec2(width * 0.25f, height * 0.25f));
    EXPECT_EQ(second->position, vec2(width * 0.75f, height * 0.5f));

    // One finger lifts while the other moves on; a new finger takes the free id.
    finger(SDL_FINGERUP, 501, 0.25f, 0.75f);
    finger(SDL_FINGERMOTION, 502, 0.5f, 0.5f);
    frame();
    EXPECT_TRUE(w.input().find_pointer(1)->released);
    EXPECT_EQ(w.input().find_pointer(2)->position, vec2(width * 0.5f, height * 0.5f));
    // Arrives a frame after finger 501 lifted, when pointer id 1 is free again.
    finger(SDL_FINGERDOWN, 503, 0.1f, 0.1f);
    frame();
    ASSERT_NE(w.input().find_pointer(1), nullptr);
    EXPECT_TRUE(w.input().find_pointer(1)->pressed);
    finger(SDL_FINGERUP, 502, 0.5f, 0.5f);
    finger(SDL_FINGERUP, 503, 0.1f, 0.1f);
    // The first frame still lists both fingers as released; the second drops them.
    frame();
    frame();
    EXPECT_EQ(w.input().touch_count(), 0);
}

TEST_F(sdl_events, LosingFocusReportsItAndLetsGoOfEverything) {
    std::vector<bool> reports;
    app().on_focus_changed = [&](bool focused) { reports.push_back(focused); };
    key(SDLK_e, SDL_SCANCODE_E, true);
    finger(SDL_FINGERDOWN, 900, 0.5f, 0.5f);
    frame();
    window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    window_event(SDL_WINDOWEVENT_FOCUS_LOST);  // reported once
    frame();
    EXPECT_FALSE(w.input().key("e")) << "no key-up will come for a key held while the focus went";
    // The finger held at the loss of focus needs this further frame to leave the pointer list.
    frame();
    EXPECT_EQ(w.input().touch_count(), 0);
    // Also restores the focus for later tests. The three window events give two reports, as the
    // repeated loss changes nothing.
    window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    frame();
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
}

TEST_F(sdl_events, ClosingTheWindowAsksTheWorldToQuit) {
    EXPECT_TRUE(frame());
    EXPECT_EQ(w.screen_size(), vec2(static_cast<float>(app().width()), static_cast<float>(app().height())));
    SDL_Event e{};
    e.type = SDL_QUIT;
    // One quit event has to reach three places: the result of the pump, the world's quit flag and
    // the app's close flag.
    SDL_PushEvent(&e);
    EXPECT_FALSE(frame());
    EXPECT_TRUE(w.quit_requested());
    EXPECT_TRUE(app().close_requested());
}

TEST_F(sdl_events, F11TogglesFullscreen) {
    const bool before = app().fullscreen();
    key(SDLK_F11, SDL_SCANCODE_F11, true);
    frame();
    EXPECT_TRUE(w.input().key("f11")) << "the game sees the key as well";
    if (app().fullscreen() == before) GTEST_SKIP() << "this video driver has no fullscreen";
    // The release makes the next press a new one; both are handled in order within one frame, and
    // the second toggle restores the mode the shared window started in.
    key(SDLK_F11, SDL_SCANCODE_F11, false);
    key(SDLK_F11, SDL_SCANCODE_F11, true);
    frame();
    EXPECT_EQ(app().fullscreen(), before);
    key(SDLK_F11, SDL_SCANCODE_F11, false);
    frame();
}

}  // namespace
