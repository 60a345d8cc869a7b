// Keyboard and gamepad menus: the focus opens on the first control, moves by the arrows
// between the controls' rectangles, presses with Enter, changes a focused slider with
// left/right, goes back with Escape, and hands over between a screen and a panel on top.
#include "engine/widgets/focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay_fixture.h"

namespace {

using engine::vec2;
using widget_test::note;
using widget_test::overlay;

class focus : public overlay {
protected:
    focus() {
        // Three tabs along the top, then a column: start, a slider, a toggle, quit.
        tab_a = &button("tab_a", {-400, 420}, {300, 100});
        tab_b = &button("tab_b", {0, 420}, {300, 100});
        tab_c = &button("tab_c", {400, 420}, {300, 100});
        start = &button("start", {0, 150}, {600, 120});
        slider = &panel("volume", *root, {0.5f, 0.5f}, {0, 0}, {800, 60});
        bar = &slider->add_component<engine::scroll_bar>();
        bar->set_value(0.5f, false);
        check = &panel("fps_toggle", *root, {0.5f, 0.5f}, {0, -150}, {600, 100});
        toggle = &check->add_component<engine::toggle>();
        quit = &button("quit", {0, -300}, {600, 120});
        outline = &panel("focus_outline", *root, {0.5f, 0.5f}, {0, 0}, {10, 10});
        outline->get_component<engine::image>()->raycast_target = false;
        scope = &root->add_component<engine::focus_scope>();
        scope->highlight = *outline;
        scope->on_back.push_back(note(events, "back"));
    }

    engine::scene_object& button(const std::string& name, vec2 position, vec2 size) {
        auto& o = panel(name, *root, {0.5f, 0.5f}, position, size);
        auto& b = o.add_component<engine::button>();
        b.on_down.push_back(note(events, name + " down"));
        b.on_up.push_back(note(events, name + " up"));
        b.on_click.push_back(note(events, name + " click"));
        return o;
    }
    // One key press: down for a frame, then up.
    void tap(const std::string& key) {
        w.input().set_key(key, true);
        frame();
        w.input().set_key(key, false);
        frame();
    }
    void open() {
        w.flush_pending();
        frame();
    }

    std::vector<std::string> events;
    engine::scene_object *tab_a, *tab_b, *tab_c, *start, *slider, *check, *quit, *outline;
    engine::scroll_bar* bar;
    engine::toggle* toggle;
    engine::focus_scope* scope;
};

TEST_F(focus, AScreenOpensOnItsFirstControlOrTheOneNamed) {
    open();
    EXPECT_EQ(scope->focused(), tab_a) << "top row first, leftmost first";
    const auto order = scope->focusable_controls();
    const std::vector<engine::scene_object*> expected{tab_a, tab_b, tab_c, start, slider, check, quit};
    EXPECT_EQ(order, expected) << "screen order: rows from the top, left to right";

    // Reopened with a named first control (the main menu's direct start).
    root->set_active(false);
    frame();
    scope->first = *start;
    root->set_active(true);
    frame();
    EXPECT_EQ(scope->focused(), start);
}

TEST_F(focus, ArrowsMoveByGeometryAndStopAtTheEdge) {
    scope->first = *start;
    open();
    struct move_case {
        const char* key;
        engine::scene_object* expected;
        const char* why;
    };
    const move_case cases[] = {
        {"up", tab_b, "the tab in line above, not the nearer-cornered ones"},
        {"left", tab_a, "along the tab row"},
        {"left", tab_a, "nothing further left: the focus stays"},
        {"right", tab_b, ""},
        {"gamepad dpright", tab_c, "the d-pad moves like the arrows"},
        {"down", start, "back down into the column"},
        {"down", slider, "onto the slider"},
        {"down", check, "up/down leave a horizontal slider"},
        {"down", quit, ""},
        {"down", quit, "the last control keeps the focus"},
    };
    for (const auto& c : cases) {
        tap(c.key);
        EXPECT_EQ(scope->focused(), c.expected) << c.key << ": " << c.why;
    }
    EXPECT_TRUE(events.empty()) << "moving presses nothing";
}

TEST_F(focus, EnterPressesTheFocusedControlAndEscapeGoesBack) {
    scope->first = *start;
    open();
    tap("return");
    EXPECT_EQ(events, (std::vector<std::string>{"start down", "start up", "start click"}));
    events.clear();
    tap("down");
    tap("down");
    ASSERT_EQ(scope->focused(), check);
    tap("gamepad a");
    EXPECT_TRUE(toggle->is_on()) << "A flips the focused toggle";
    tap("space");
    EXPECT_FALSE(toggle->is_on());
    tap("escape");
    tap("gamepad b");
    EXPECT_EQ(events, (std::vector<std::string>{"back", "back"}));

    // A button that cannot be pressed now is passed over.
    quit->get_component<engine::button>()->interactable = false;
    tap("down");
    EXPECT_EQ(scope->focused(), check);
}

TEST_F(focus, LeftAndRightChangeAFocusedSlider) {
    scope->first = *slider;
    auto& item = slider->add_component<engine::focus_item>();
    item.slider_step = 0.25f;
    std::vector<std::string> changes;
    bar->on_value_changed.push_back(note(changes, "changed"));
    open();
    tap("right");
    EXPECT_FLOAT_EQ(bar->value(), 0.75f);
    tap("right");
    tap("right");
    EXPECT_FLOAT_EQ(bar->value(), 1.0f) << "clamped at the end";
    tap("left");
    EXPECT_FLOAT_EQ(bar->value(), 0.75f);
    EXPECT_EQ(changes.size(), 3u) << "listeners hear each real change (the store writes from there)";
    EXPECT_EQ(scope->focused(), slider) << "left/right stay on the slider";
    // A bar that runs right to left turns the keys round with it.
    bar->dir = engine::scroll_bar::direction::right_to_left;
    tap("right");
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
}

TEST_F(focus, TheHighlightFramesTheFocusedControl) {
    scope->highlight_margin = 10.0f;
    open();
    auto framed = [&](const engine::scene_object& o) {
        const engine::rect r = rect_of(o);
        widget_test::expect_rect(rect_of(*outline), {r.min - vec2(10.0f), r.max + vec2(10.0f)}, o.name);
    };
    EXPECT_TRUE(outline->active_self());
    framed(*tab_a);
    tap("down");
    framed(*start);
    // Hidden controls drop out; with nothing to focus the highlight goes away.
    for (auto* o : {tab_a, tab_b, tab_c, start, slider, check, quit}) o->set_active(false);
    frame();
    EXPECT_EQ(scope->focused(), nullptr);
    EXPECT_FALSE(outline->active_self());
}

// A panel on top (pause, "not enough score") takes the keys while it is open; the key that
// closes it is not handed to the screen below, which keeps the focus it had.
TEST_F(focus, APanelOnTopTakesTheKeysAndHandsBack) {
    auto& panel_root = widget("popup", *root, {0.5f, 0.5f}, {0, 0}, {900, 500});
    auto& ok = button("popup_ok", {0, -100}, {400, 100});
    ok.transform().set_parent(&panel_root);
    auto& popup = panel_root.add_component<engine::focus_scope>();
    ok.get_component<engine::button>()->on_click.push_back([&] { panel_root.set_active(false); });
    popup.on_back.push_back(note(events, "popup back"));
    panel_root.set_active(false);
    open();
    tap("down");
    ASSERT_EQ(scope->focused(), start) << (scope->focused() ? scope->focused()->name : "none");

    // Opening the panel in the same frame as an Escape (the pause key) does not close it.
    w.input().set_key("escape", true);
    panel_root.set_active(true);
    frame();
    w.input().set_key("escape", false);
    frame();
    EXPECT_TRUE(popup.is_current());
    EXPECT_FALSE(scope->is_current());
    EXPECT_EQ(popup.focused(), &ok);
    events.clear();
    tap("return");
    EXPECT_FALSE(panel_root.active_self());
    EXPECT_EQ(events, (std::vector<std::string>{"popup_ok down", "popup_ok up", "popup_ok click"}))
        << "one Enter, one press: the screen below must not press its start button too";
    EXPECT_TRUE(scope->is_current());
    EXPECT_EQ(scope->focused(), start) << "the screen keeps its focus under a panel";
    tap("escape");
    EXPECT_EQ(events.back(), "back");
}

TEST_F(focus, ControlsClippedAwayByAMaskAreSkipped) {
    // A scroll view's viewport over the bottom half; a card far outside it is not on screen.
    auto& viewport = widget("viewport", *root, {0.5f, 0.0f}, {0, 200}, {1920, 400});
    viewport.add_component<engine::rect_mask>();
    auto& shown = panel("card_shown", viewport, {0.5f, 0.5f}, {0, 0}, {300, 300});
    shown.add_component<engine::button>();
    auto& off = panel("card_off", viewport, {0.5f, 0.5f}, {2400, 0}, {300, 300});
    off.add_component<engine::button>();
    open();
    const auto order = scope->focusable_controls();
    EXPECT_NE(std::find(order.begin(), order.end(), &shown), order.end());
    EXPECT_EQ(std::find(order.begin(), order.end(), &off), order.end()) << "outside its mask";
}

// A snapping card list: left/right of the focused bar step a card instead of sliding.
TEST_F(focus, LeftAndRightCanHaveTheirOwnActions) {
    scope->first = *slider;
    auto& item = slider->add_component<engine::focus_item>();
    item.on_left.push_back(note(events, "previous card"));
    item.on_right.push_back(note(events, "next card"));
    open();
    tap("right");
    tap("gamepad dpleft");
    EXPECT_EQ(events, (std::vector<std::string>{"next card", "previous card"}));
    EXPECT_FLOAT_EQ(bar->value(), 0.5f) << "the bar itself does not slide";
    tap("down");
    EXPECT_EQ(scope->focused(), check) << "up and down still move the focus";
}

}  // namespace
