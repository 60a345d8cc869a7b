// Pointers on controls: hit order and blocking, button semantics, several fingers at once,
// the joystick, scroll bars, scroll views and toggles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "overlay_fixture.h"

namespace {

using engine::vec2;
using widget_test::note;
using widget_test::overlay;

// --- hit testing -----------------------------------------------------------------------

class hits : public overlay {};

// Positions count from the screen's lower left corner, y upwards. Each probe point is chosen so
// that a single rule decides it; moving or resizing one of these widgets can make a case pass or
// fail for another reason.
TEST_F(hits, TopmostWidgetTakesThePointerAndBlocksWhatIsBelow) {
    // The fixture's canvas: a full-screen button, two overlapping siblings and more. A
    // front canvas (higher order) with a panel over the left part of the screen, and an
    // under canvas (lower order, created last) with a full-screen panel.
    auto& front = w.create_object("front");
    front.add_component<engine::canvas>().sort_order = 1;
    // Centred on (480, 540) and 900 wide, the cover spans x 30 to 930. It ends left of x = 960 so
    // that the label in the middle of the screen stays reachable.
    auto& cover = panel("cover", front, {0, 0.5f}, {480, 0}, {900, 1080});
    auto& screen_button = panel("screen_button", *root, {0.5f, 0.5f}, {0, 0}, {1920, 1080});
    screen_button.add_component<engine::button>();
    auto& earlier = panel("earlier", *root, {1, 0}, {-300, 300}, {400, 400});
    // earlier spans x 1420..1820, y 100..500 and later spans x 1520..1920, y 0..400. (1700, 300)
    // lies in both, while (1500, 450) is left of later and above it.
    auto& later = panel("later", *root, {1, 0}, {-200, 200}, {400, 400});
    auto& see_through = panel("see_through", *root, {1, 1}, {-100, -100}, {200, 200});
    see_through.get_component<engine::image>()->raycast_target = false;
    auto& label = widget("label", screen_button, {0.5f, 0.5f}, {0, 0}, {100, 50});
    label.add_component<engine::text_label>().raycast_target = true;
    auto& hidden = panel("hidden", *root, {1, 0.5f}, {-50, 0}, {100, 100});
    // Its rectangle, x 1820..1920 and y 490..590, contains the probe (1880, 540). Were it active,
    // it would win there as a later sibling of screen_button.
    hidden.set_active(false);
    auto& under = w.create_object("under");
    under.add_component<engine::canvas>().sort_order = -1;
    panel("underlay", under, {0.5f, 0.5f}, {0, 0}, {1920, 1080});

    struct hit_case {
        vec2 point;
        engine::scene_object* expected;
        const char* why;
    };
    // The queries below go straight to hit_test(), so they press nothing and leave the event
    // checks at the end unaffected.
    const hit_case cases[] = {
        {{100, 540}, &cover, "a higher canvas is on top"},
        {{1300, 800}, &screen_button, "a lower canvas is below, though created later"},
        {{1700, 300}, &later, "a later sibling is on top of an earlier one"},
        {{1500, 450}, &earlier, "where only the earlier sibling is"},
        {{1850, 1000}, &screen_button, "an image that is no raycast target lets the pointer through"},
        {{1880, 540}, &screen_button, "an inactive widget takes nothing"},
        {{960, 540}, &label, "a label that is a raycast target is hit itself"},
    };
    for (const auto& c : cases) EXPECT_EQ(widgets.hit_test(w, c.point), c.expected) << c.why;

    std::vector<std::string> events;
    screen_button.get_component<engine::button>()->on_click.push_back(note(events, "click"));
    down(1, {100, 540});  // on the cover: blocked, although the button lies below
    up(1);
    EXPECT_TRUE(events.empty()) << "a press on a panel must not reach the button below it";
    down(1, {960, 540});  // on the label: handled by the button it belongs to
    // hit_test() names the label, yet the click arrives at its parent: a hit widget without a
    // control of its own passes the pointer up to the control that contains it.
    up(1);
    EXPECT_EQ(events, std::vector<std::string>{"click"});
}

// --- buttons ---------------------------------------------------------------------------

struct click_case {
    const char* name;
    // Needs at least one point. A path that repeats its point, such as {inside, inside}, sends a
    // move that goes nowhere, which must not spoil the click.
    std::vector<vec2> path;  // down at the first point, moves through the rest, up at the last
    std::vector<std::string> expected;
};

class buttons : public overlay {
protected:
    buttons() {
        auto& o = panel("fire", *root, {0.5f, 0.5f}, {0, 0}, {200, 100});  // 860..1060 x 490..590
        b = &o.add_component<engine::button>();
        b->on_down.push_back(note(events, "down"));
        b->on_up.push_back(note(events, "up"));
        b->on_click.push_back(note(events, "click"));
    }
    // Points to a component owned by its scene object in the fixture's world. Each test builds its
    // own fixture, so tints, colours and listeners changed in one test do not reach another.
    engine::button* b;
    std::vector<std::string> events;
};

TEST_F(buttons, ClickNeedsTheLiftOverTheButtonAfterAPressOnIt) {
    const vec2 inside{960, 540}, outside{1300, 540}, other_inside{1000, 500};
    // The expected order is part of the contract: up comes before click. A press that leaves the
    // button still gets its up, since the button keeps the pointer; being over it at the lift
    // decides about the click.
    const click_case cases[] = {
        {"down and up inside", {inside, inside}, {"down", "up", "click"}},
        {"slide within the button", {inside, other_inside}, {"down", "up", "click"}},
        {"down inside, up outside", {inside, outside}, {"down", "up"}},
        {"out and back in before the lift", {inside, outside, other_inside}, {"down", "up", "click"}},
        {"down outside, up inside", {outside, inside}, {}},
    };
    for (const auto& c : cases) {
        // One button serves all the cases, so events left from the case before would be counted
        // again.
        events.clear();
        down(7, c.path.front());
        for (std::size_t i = 1; i < c.path.size(); ++i) move(7, c.path[i]);
        up(7);
        EXPECT_EQ(events, c.expected) << c.name;
    }
}

TEST_F(buttons, PressAndLiftInOneFrameIsAClick) {
    // Both calls go to the input before one frame() runs, so the button sees the press and the
    // lift together. Code that compared just the pointer state at frame ends would miss this tap.
    w.input().pointer_down(0, {960, 540});
    w.input().pointer_up(0);
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "click"}));
}

TEST_F(buttons, NotInteractableButtonsDoNothingButStillBlock) {
    // Covers x 910..1010 of the lower button's 860..1060. (960, 540) therefore lies on both, and
    // (1040, 540) on "fire" alone.
    auto& over = panel("over", *root, {0.5f, 0.5f}, {0, 0}, {100, 100});  // on top of "fire"
    auto& over_button = over.add_component<engine::button>();
    over_button.interactable = false;
    // The disabled button gets a listener too, so that a wrongly delivered click would show up in
    // events.
    over_button.on_click.push_back(note(events, "over"));
    down(1, {960, 540});
    up(1);
    EXPECT_TRUE(events.empty()) << "neither the disabled button nor the one below it";
    EXPECT_EQ(over_button.current_tint(), over_button.disabled_tint);
    down(1, {1040, 540});  // beside the disabled one
    up(1);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "click"}));
}

// Every button shows the resting mouse over it and a press (mouse or finger), on top of
// whatever colour game code gives its image; idle it is drawn in that colour unchanged.
TEST_F(buttons, HoverLiftsAndAPressDarkensAndShrinksOnTopOfTheImageColour) {
    engine::image& img = *b->object().get_component<engine::image>();
    img.color = {0.2f, 0.4f, 0.8f, 0.9f};  // as the boost light writes it
    // Returns a copy, so idle, hover and pressed can be compared after later frames. It uses
    // EXPECT and a default item because gtest's fatal ASSERT macros cannot be used in a function
    // that returns a value.
    auto drawn = [&] {
        const auto items = widgets.draw_list(w);
        EXPECT_EQ(items.size(), 1u);
        return items.empty() ? engine::widget_draw_item{} : items[0];
    };
    const engine::widget_draw_item idle = drawn();
    EXPECT_EQ(idle.color, img.color);

    // Pointer 0 is the mouse: it can move without being down, and that is what makes a hover.
    move(0, {1300, 540});  // the mouse, beside the button
    EXPECT_FALSE(b->hovered());
    EXPECT_EQ(drawn().color, img.color);
    move(0, {960, 540});
    EXPECT_TRUE(b->hovered());
    const engine::widget_draw_item hover = drawn();
    // The lift moves each channel towards 1 by a share of what is missing: red has 0.8 to go, blue
    // 0.2. Alpha is left out, so the button keeps its transparency.
    EXPECT_NEAR(hover.color.r, 0.2f + 0.8f * b->hover_lift, 1e-5f);
    EXPECT_NEAR(hover.color.b, 0.8f + 0.2f * b->hover_lift, 1e-5f);
    EXPECT_EQ(hover.color.a, 0.9f);
    EXPECT_EQ(hover.area, idle.area) << "hover only lights the button up";
    img.color = {1, 1, 1, 1};  // the game changes the colour under the hover
    // A full channel has nothing left to lift: 1 + 0 * hover_lift = 1. The old red of 0.2 would
    // show here if the colour were stored when the hover began instead of read at each draw.
    EXPECT_GT(drawn().color.r, 0.99f);
    EXPECT_EQ(events, std::vector<std::string>{}) << "hovering presses nothing";
    // The press checks below multiply this colour, so it has to be back before the loop.
    img.color = {0.2f, 0.4f, 0.8f, 0.9f};

    struct press_case {
        const char* what;
        int pointer;
    };
    // The mouse stays at (960, 540) for both rounds. In the finger round it is therefore resting
    // on the button while the finger presses, and the pressed look has to win over the hover.
    for (const press_case& c : {press_case{"mouse", 0}, press_case{"finger", 2}}) {
        SCOPED_TRACE(c.what);
        down(c.pointer, {960, 540});
        if (c.pointer == 0) {
            EXPECT_FALSE(b->hovered()) << "a held mouse hovers nothing";
        }
        const engine::widget_draw_item pressed = drawn();  // the press shows, not the hover
        // A press multiplies where a hover lifts: the expected red is 0.2 times the tint, with no
        // share of hover_lift in it.
        EXPECT_NEAR(pressed.color.r, 0.2f * b->pressed_tint.r, 1e-5f);
        EXPECT_NEAR(pressed.color.a, 0.9f * b->pressed_tint.a, 1e-5f);
        // The equal centre shows that the button shrinks about its middle and not towards a
        // corner.
        EXPECT_EQ(pressed.area.center(), idle.area.center());
        EXPECT_NEAR(pressed.area.size().x, idle.area.size().x * b->pressed_scale, 1e-3f);
        EXPECT_LT(b->pressed_scale, 0.95f) << "clearly smaller";
        up(c.pointer);
        EXPECT_EQ(drawn().area, idle.area);
    }
    EXPECT_TRUE(b->hovered()) << "the mouse still rests on it after the lift";
    move(0, {100, 100});
    EXPECT_FALSE(b->hovered());
    EXPECT_EQ(drawn().color, img.color);
}

TEST_F(buttons, HidingAHeldButtonLiftsIt) {
    down(3, {960, 540});
    EXPECT_TRUE(b->held());
    EXPECT_EQ(b->current_tint(), b->pressed_tint);
    const auto items = widgets.draw_list(w);
    // Fatal, since items[0] on an empty list would be undefined behaviour.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].color, b->pressed_tint) << "a held button is drawn darker";
    b->object().set_active(false);  // the HUD goes at the end of the match
    // The button lets go when this frame runs. There is an up but no click, although the pointer
    // has not moved off the button.
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"})) << "a held fire button must not stay held";
    b->object().set_active(true);
    // The pointer has been down all along and the button is visible again under it, but the hold
    // ended with the hiding, so this lift adds nothing.
    up(3);
    EXPECT_EQ(events.size(), 2u) << "the later lift belongs to no button";
}

TEST_F(buttons, ActionsCallNamedOperations) {
    struct target : engine::component {
        int presses = 0;
        // The constructor registers the method under a name; call_action() looks it up by that
        // string, while bind_action() takes the member pointer directly.
        target() { bind_call<target>("fire_from_ui_down", &target::fire_from_ui_down); }
        void fire_from_ui_down() { ++presses; }
    };
    auto& t = w.create_object("ship").add_component<target>();
    b->on_down.push_back(engine::call_action(t, "fire_from_ui_down"));
    // Wired to the same method as the press, so one press with its lift counts 2.
    b->on_up.push_back(engine::bind_action(t, &target::fire_from_ui_down));
    EXPECT_THROW(engine::call_action(t, "no_such_operation"), std::logic_error)
        << "a misspelt operation name is found when it is wired, not when it is pressed";
    down(1, {960, 540});
    EXPECT_EQ(t.presses, 1);
    up(1);
    EXPECT_EQ(t.presses, 2);

    // A release build logs it once and the button does nothing else.
    engine::set_strict_programming_errors(false);
    // The count is taken first so that lines logged earlier do not matter. Two wirings with the
    // same wrong name must add one line between them.
    const auto lines = w.log().lines().size();
    b->on_click.push_back(engine::call_action(t, "no_such_operation"));
    b->on_click.push_back(engine::call_action(t, "no_such_operation"));
    // The switch is a free function and not part of this world, so it is put back before anything
    // else runs.
    engine::set_strict_programming_errors(true);
    EXPECT_EQ(w.log().lines().size(), lines + 1);
    down(1, {960, 540});
    EXPECT_NO_THROW(up(1));
    // The second press and lift add 2 to the earlier 2; the two click actions without an operation
    // add nothing.
    EXPECT_EQ(t.presses, 4);
}

// --- several pointers ------------------------------------------------------------------

class two_thumbs : public overlay {
protected:
    two_thumbs() {
        auto& base = panel("joystick", *root, {0, 0}, {250, 250}, {300, 300});  // centre (250, 250)
        stick = &base.add_component<engine::joystick>();
        // Smaller than the 300 px base: a finger can press the base up to 150 px from the centre
        // along an axis, but full deflection is reached at 100.
        stick->radius = 100;
        auto& knob = panel("knob", base, {0.5f, 0.5f}, {0, 0}, {120, 120});
        stick->knob = &knob;
        auto& fire_object = panel("fire", *root, {1, 0}, {-200, 200}, {200, 200});  // centre (1720, 200)
        fire = &fire_object.add_component<engine::button>();
        fire->on_down.push_back(note(events, "fire down"));
        fire->on_up.push_back(note(events, "fire up"));
        w.flush_pending();
    }
    engine::joystick* stick;
    engine::button* fire;
    std::vector<std::string> events;
};

TEST_F(two_thumbs, EachPointerStaysWithTheControlItWentDownOn) {
    down(11, {250, 250});
    down(12, {1720, 200});
    move(11, {250 + 50, 250 + 100});
    // The offset (50, 100) is about 111.8 long, more than the radius, so it is scaled back to the
    // circle: (0.5, 1) / sqrt(1.25), about (0.447, 0.894).
    EXPECT_FLOAT_EQ(stick->horizontal(), 0.5f / std::sqrt(1.25f));
    EXPECT_TRUE(fire->held());
    // The steering thumb drifts over the fire button: it still steers, it does not fire.
    move(11, {1720, 250});
    // The finger is 1470 px right of the centre and level with it, so the clamped deflection is
    // exactly (1, 0).
    EXPECT_FLOAT_EQ(stick->horizontal(), 1.0f);
    EXPECT_EQ(widgets.held_by(11), stick);
    up(12);
    EXPECT_EQ(events, (std::vector<std::string>{"fire down", "fire up"}));
    EXPECT_TRUE(stick->held()) << "lifting the fire finger leaves the stick alone";
    // A second finger landing on the held stick does not take it over.
    down(13, {250, 250});
    // Had pointer 13 taken over, its press at the exact centre would have brought the axis to 0.
    EXPECT_FLOAT_EQ(stick->horizontal(), 1.0f);
    up(11);
    // Pointer 13 is still down on the base, yet it does not inherit the stick when its holder
    // lifts.
    EXPECT_FALSE(stick->held());
}

// --- joystick --------------------------------------------------------------------------

struct stick_case {
    const char* name;
    vec2 finger;  // offset from the centre, pixels
    float h, v;
    vec2 knob;  // knob offset from rest, reference pixels
};

// Shares the set-up of the two-thumb tests: stick centre (250, 250), radius 100.
class joysticks : public two_thumbs {};

TEST_F(joysticks, KnobFollowsTheFingerWithinTheRadiusAndTheAxesHaveADeadZone) {
    // Axes are offset / 100 after clamping to the circle: (300, 400) is 500 long and becomes (60,
    // 80), so 0.6 and 0.8. The dead zone works on each axis alone and leaves the knob where it is:
    // (5, 80) reads 0 across, but the knob still shows the 5 px.
    const stick_case cases[] = {
        {"half right", {50, 0}, 0.5f, 0.0f, {50, 0}},
        {"full down beyond the edge", {0, -250}, 0.0f, -1.0f, {0, -100}},
        {"inside the horizontal dead zone", {5, 80}, 0.0f, 0.8f, {5, 80}},
        {"diagonal beyond the edge clamps to the circle", {300, 400}, 0.6f, 0.8f, {60, 80}},
    };
    auto& knob = *w.find("knob");
    const vec2 rest(knob.transform().local_position);
    for (const auto& c : cases) {
        // The press lands on the base; then the finger goes where the case puts it.
        down(1, vec2(250, 250) + c.finger * 0.1f);
        // Pressing here at once would miss in two cases: (300, 400) gives (550, 650), beyond the
        // base's 100..400. A tenth of it, (280, 290), is on the base.
        move(1, vec2(250, 250) + c.finger);
        EXPECT_NEAR(stick->horizontal(), c.h, 1e-5) << c.name;
        EXPECT_NEAR(stick->vertical(), c.v, 1e-5) << c.name;
        const vec2 offset = vec2(knob.transform().local_position) - rest;
        EXPECT_NEAR(offset.x, c.knob.x, 1e-3) << c.name;
        EXPECT_NEAR(offset.y, c.knob.y, 1e-3) << c.name;
        up(1);
        // Compared exactly: a release has to set the axes to zero, not to a small remainder that
        // would keep something drifting.
        EXPECT_EQ(stick->horizontal(), 0.0f) << c.name << ": release";
        EXPECT_EQ(stick->vertical(), 0.0f) << c.name << ": release";
        EXPECT_EQ(vec2(knob.transform().local_position), rest) << c.name << ": knob back at rest";
    }
}

TEST_F(joysticks, RadiusCountsInReferencePixelsOnAnyScreen) {
    w.set_screen_size({960, 540});  // half scale: the stick's centre is at (125, 125)
    // A frame has to pass so that the layout follows the new screen size before the press.
    frame();
    down(1, {125 + 25, 125});
    // The radius of 100 reference pixels is 50 screen pixels here, so 25 / 50 = 0.5. The press
    // already deflects: the zero point is the base's centre, not where the finger landed.
    EXPECT_NEAR(stick->horizontal(), 0.5f, 1e-5);
    move(1, {125 + 25, 125 + 40});  // the centre stays fixed while the finger moves
    EXPECT_NEAR(stick->vertical(), 40.0f / 50.0f, 1e-5);
}

TEST_F(joysticks, ScriptsAndGamepadsSetTheDeflectionDirectly) {
    auto& knob = *w.find("knob");
    const vec2 rest(knob.transform().local_position);
    stick->set_deflection({-0.5f, 2.0f});
    EXPECT_FLOAT_EQ(stick->horizontal(), -0.5f);
    EXPECT_FLOAT_EQ(stick->vertical(), 1.0f) << "each axis stays within [-1, 1]";
    const vec2 offset = vec2(knob.transform().local_position) - rest;
    // The axes are clamped one by one to (-0.5, 1), which is about 1.118 long. Unlike a finger's
    // offset they are not scaled to the circle; the knob alone is.
    EXPECT_NEAR(glm::length(offset), 100.0f, 1e-3) << "the knob stays on the circle";
    stick->set_deflection({0.05f, 0});
    EXPECT_EQ(stick->horizontal(), 0.0f) << "the dead zone applies to set values too";
    stick->set_deflection({0, 0});
    EXPECT_EQ(vec2(knob.transform().local_position), rest);
}

// --- scroll bars -----------------------------------------------------------------------

class scroll_bars : public overlay {
protected:
    scroll_bars() {
        // 1000 px long with a 200 px handle: the handle centre runs from 560 to 1360.
        auto& o = panel("scroll_bar", *root, {0.5f, 0.5f}, {0, 0}, {1000, 40});
        bar = &o.add_component<engine::scroll_bar>();
        auto& handle = w.create_object("handle", &o);
        handle.add_component<engine::rect_transform>().stretch();
        handle.add_component<engine::image>();
        bar->handle = &handle;
        bar->set_size(0.2f);
        // Records what listeners are told, so the tests can tell an announced change from a silent
        // one.
        bar->on_value_changed.push_back([this] { heard.push_back(bar->value()); });
        w.flush_pending();
    }
    engine::scroll_bar* bar;
    std::vector<float> heard;
};

TEST_F(scroll_bars, DraggingTheHandleMovesTheValueWithinZeroAndOne) {
    down(1, {560 + 20, 540});  // on the handle, 20 px right of its centre: no jump
    // The bar remembers where the handle was grabbed, 20 px off its centre, and keeps that
    // distance during the drag.
    EXPECT_FLOAT_EQ(bar->value(), 0.0f);
    move(1, {560 + 20 + 400, 540});
    // The handle centre has 1360 - 560 = 800 px of travel, so 400 px is half the range.
    EXPECT_NEAR(bar->value(), 0.5f, 1e-5);
    EXPECT_NEAR(center_of(*w.find("handle")).x, 960, 1e-3) << "the handle shows the value";
    move(1, {5000, 540});
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    move(1, {-5000, 540});
    EXPECT_FLOAT_EQ(bar->value(), 0.0f);
    up(1);
    EXPECT_FALSE(bar->dragging());
    ASSERT_FALSE(heard.empty());
    // The first value heard is the one from the first move: the press on the handle changed
    // nothing and so announced nothing.
    EXPECT_NEAR(heard.front(), 0.5f, 1e-5);
}

TEST_F(scroll_bars, PressingBesideTheHandleBringsItToThePointer) {
    down(1, {1160, 540});
    // The handle centre goes to the pointer: (1160 - 560) / 800 = 0.75.
    EXPECT_NEAR(bar->value(), 0.75f, 1e-5);
    up(1);
    bar->dir = engine::scroll_bar::direction::right_to_left;
    down(2, {1160, 540});  // now the value runs the other way along the bar
    // Counted from the right end, (1360 - 1160) / 800 = 0.25. With the new direction the old value
    // 0.75 puts the handle centre at 760, so this press is beside the handle again and makes it
    // jump.
    EXPECT_NEAR(bar->value(), 0.25f, 1e-5);
    up(2);
    bar->set_value(0.4f, false);
    EXPECT_NEAR(heard.back(), 0.25f, 1e-5) << "a silent set is not heard";
    bar->set_value(std::nanf(""));
    // NaN is ignored and the old value stays. Clamping alone might let it through, because every
    // ordered comparison with NaN is false.
    EXPECT_FLOAT_EQ(bar->value(), 0.4f);
}

// --- scroll views ----------------------------------------------------------------------

class scroll_views : public overlay {
protected:
    scroll_views() {
        // A 1000x300 viewport at the centre onto a 3000x300 strip of three cards.
        auto& view_object = panel("view", *root, {0.5f, 0.5f}, {0, 0}, {1000, 300});  // x 460..1460
        view_object.add_component<engine::rect_mask>();
        view = &view_object.add_component<engine::scroll_view>();
        // Anchor and pivot are both at the left edge, so content x = 0 shows the start of the
        // strip, and the scroll range is 3000 - 1000 = 2000 px to the left.
        auto& strip = widget("content", view_object, {0, 0.5f}, {0, 0}, {3000, 300}, {0, 0.5f});
        view->content = &strip;
        view->vertical = false;
        // Off so that positions after a lift are exact; the inertia test turns it on for itself.
        view->inertia = false;
        for (int i = 0; i < 3; ++i) {
            auto& card = panel("card_" + std::to_string(i), strip, {0, 0.5f},
                               {500.0f + 1000.0f * float(i), 0}, {800, 280});
            // Anchored to the card's bottom edge. On card 0 the button covers x 810..1110 and y
            // 420..500, so a press at y = 600 hits the card beside it.
            auto& start = panel("start_" + std::to_string(i), card, {0.5f, 0}, {0, 60}, {300, 80});
            start.add_component<engine::button>().on_click.push_back(
                note(events, "start " + std::to_string(i)));
        }
        auto& bar_object = panel("bar", *root, {0.5f, 0}, {0, 50}, {1000, 20});
        bar = &bar_object.add_component<engine::scroll_bar>();
        view->set_horizontal_scroll_bar(bar);
        w.flush_pending();
    }
    engine::scroll_view* view;
    engine::scroll_bar* bar;
    std::vector<std::string> events;
};

TEST_F(scroll_views, DraggingMovesTheContentAlongTheAllowedAxisAndTheBarFollows) {
    EXPECT_FLOAT_EQ(bar->size(), 1.0f / 3.0f);
    down(1, {700, 600});  // on card 0, beside its button
    move(1, {200, 900});
    // The press was on the bare card, so the whole 500 px from the press counts. A drag that
    // starts on a button counts from the takeover instead.
    EXPECT_NEAR(view->content_position().x, -500, 1e-3);
    EXPECT_NEAR(view->content_position().y, 0, 1e-3) << "vertical drags are off";
    // 500 of the 2000 px range. The bar shows the same number, so view and bar share one scale
    // from 0 to 1.
    EXPECT_NEAR(view->normalized_position().x, 0.25f, 1e-5);
    EXPECT_NEAR(bar->value(), 0.25f, 1e-5);
    move(1, {-5000, 600});
    EXPECT_NEAR(view->normalized_position().x, 1.0f, 1e-5) << "clamped at the end";
    up(1);
    // The scroll bar drives the view, as a snapping script does.
    bar->set_value(0.5f);
    // Half of 2000 px. Card 1 is centred 1500 px into the strip, so it lands at 460 + 1500 - 1000
    // = 960.
    EXPECT_NEAR(view->content_position().x, -1000, 1e-3);
    EXPECT_NEAR(center_of(*w.find("card_1")).x, 960, 1e-3) << "the middle card is in the middle";
}

TEST_F(scroll_views, ADragThatStartsOnAButtonScrollsInsteadOfClicking) {
    auto& start = *w.find("start_0");
    const vec2 on_button = center_of(start);
    down(1, on_button);
    move(1, on_button + vec2(-5, 0));  // within the drag threshold: still a press
    EXPECT_EQ(widgets.held_by(1), start.get_component<engine::button>());
    move(1, on_button + vec2(-305, 0));
    // The hold passes from the button to the view, and with it the chance of a click.
    EXPECT_EQ(widgets.held_by(1), view);
    EXPECT_NEAR(view->content_position().x, 0, 1e-3) << "the content does not jump when the view takes over";
    move(1, on_button + vec2(-405, 0));
    // Measured from the takeover at -305, so the move to -405 scrolls by 100 px.
    EXPECT_NEAR(view->content_position().x, -100, 1e-3);
    move(1, on_button);
    // The finger is back over the button when it lifts, which would be a click if the button still
    // held the pointer.
    up(1);
    EXPECT_TRUE(events.empty()) << "no card may start after a drag";
    // A plain tap still starts.
    down(2, center_of(start));
    // The position was asked for again because the button moves with the strip.
    up(2);
    EXPECT_EQ(events, std::vector<std::string>{"start 0"});
}

TEST_F(scroll_views, ContentScrolledOutOfTheViewportTakesNoPointers) {
    // Card 1's button lies at x 1460 + ... outside the viewport to the right.
    const vec2 beyond = center_of(*w.find("start_1"));
    // Guards the set-up: if the button were inside the viewport, the test would no longer be about
    // clipping.
    ASSERT_GT(beyond.x, 1460.0f);
    down(1, beyond);
    up(1);
    EXPECT_TRUE(events.empty());
}

TEST_F(scroll_views, InertiaCarriesAFlickOnAndTheBarStopsIt) {
    view->inertia = true;
    down(1, {1000, 600});
    // Five even steps of 20 px to the left, one per call, give the view a steady speed to carry on
    // with at the lift.
    for (int i = 1; i <= 5; ++i) move(1, {1000.0f - 20.0f * float(i), 600});
    up(1);
    const float at_lift = view->content_position().x;
    EXPECT_LT(view->velocity().x, -100.0f);
    frame();
    const float later = view->content_position().x;
    EXPECT_LT(later, at_lift) << "the content glides on after the lift";
    frame();
    EXPECT_LT(view->content_position().x - later, 0.0f);
    // Both steps are negative, so the greater one is the shorter: -15 after -18, for instance, is
    // slowing down.
    EXPECT_GT(view->content_position().x - later, later - at_lift) << "and slows down";
    bar->set_value(0.0f);
    // Setting the bar has to end the glide as well as move the content. Otherwise the remaining
    // leftward velocity would carry it away from 0 in the next frame.
    EXPECT_EQ(view->velocity(), vec2(0.0f));
    frame();
    EXPECT_NEAR(view->content_position().x, 0.0f, 1e-3);
}

// --- toggles ---------------------------------------------------------------------------

class toggles : public overlay {
protected:
    engine::toggle& make(const std::string& name, float x) {
        auto& o = panel(name, *root, {0.5f, 0.5f}, {x, 0}, {100, 100});
        auto& t = o.add_component<engine::toggle>();
        auto& check = panel(name + "_check", o, {0.5f, 0.5f}, {0, 0}, {60, 60});
        // The check mark lies over the toggle's centre, which is where click() presses. Letting
        // pointers through keeps the hit on the toggle's own panel whether the mark is shown or
        // not.
        check.get_component<engine::image>()->raycast_target = false;
        t.graphic = &check;
        t.on_value_changed.push_back(
            [&t, this, name] { events.push_back(name + (t.is_on() ? " on" : " off")); });
        return t;
    }
    void click(const engine::toggle& t) {
        down(1, center_of(t.object()));
        up(1);
    }
    std::vector<std::string> events;
};

TEST_F(toggles, AClickFlipsTheStateAndShowsTheGraphic) {
    auto& tg = make("tg", 0);
    w.flush_pending();
    // find() doubles as the visibility check here: it does not return an inactive object.
    EXPECT_FALSE(w.find("tg_check")) << "the check mark is hidden while off";
    click(tg);
    EXPECT_TRUE(tg.is_on());
    EXPECT_TRUE(w.find("tg_check"));
    click(tg);
    EXPECT_FALSE(tg.is_on());
    // Besides testing silence, this leaves the toggle on for the press below, where a wrong flip
    // would turn it off.
    tg.set_is_on(true, false);
    EXPECT_EQ(events, (std::vector<std::string>{"tg on", "tg off"})) << "a silent set is not heard";
    down(1, center_of(tg.object()));
    move(1, {10, 10});
    up(1);
    EXPECT_TRUE(tg.is_on()) << "a press that lifts elsewhere changes nothing";
}

TEST_F(toggles, InAGroupOneIsOn) {
    auto& group = w.create_object("group").add_component<engine::toggle_group>();
    auto& a = make("a", -200);
    auto& b = make("b", 200);
    a.set_group(&group);
    b.set_group(&group);
    // Silent, so that events start with the first click.
    a.set_is_on(true, false);
    w.flush_pending();
    click(b);
    EXPECT_FALSE(a.is_on());
    EXPECT_TRUE(b.is_on());
    click(b);
    // allow_switch_off is still false, so a click on the toggle that is on changes nothing and is
    // not announced.
    EXPECT_TRUE(b.is_on()) << "the one that is on stays on";
    group.allow_switch_off = true;
    click(b);
    EXPECT_FALSE(b.is_on());
    // The toggle that loses its place reports before the new one does. The second click on b left
    // no entry.
    EXPECT_EQ(events, (std::vector<std::string>{"a off", "b on", "b off"}));
}

}  // namespace
