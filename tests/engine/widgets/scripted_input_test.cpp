// Scripted input on widgets by object name, as input scripts use it, and the widget
// rectangles handed to the physics system for 2D trigger areas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/physics/physics.h"
#include "overlay_fixture.h"

namespace {

using engine::vec2;
using widget_test::note;
using widget_test::overlay;

class scripted : public overlay {
protected:
    // The button's centre is 200 in from the bottom right corner, at 1720, 200. Its callbacks
    // append to events by reference, so the list shows the order in which they ran; the
    // constructor body can bind to it because members are already built by then.
    scripted() {
        auto& o = panel("fire_button", *root, {1, 0}, {-200, 200}, {200, 200});
        fire = &o.add_component<engine::button>();
        fire->on_down.push_back(note(events, "down"));
        fire->on_up.push_back(note(events, "up"));
        fire->on_click.push_back(note(events, "click"));
        w.flush_pending();
    }
    // Clears the reason first so that a message left by an earlier press cannot satisfy a check.
    // The frame runs even after a refusal, so an event that slipped through would still show up in
    // events.
    bool press(const std::string& name, const std::string& action) {
        problem.clear();
        const bool ok = widgets.press_widget(w, name, action, problem);
        frame();
        return ok;
    }
    engine::button* fire;
    std::vector<std::string> events;
    std::string problem;
};

TEST_F(scripted, ButtonPressesGoThroughTheInputStateAtTheWidgetsCentre) {
    std::vector<engine::input_event> fed;
    w.input().set_listener([&](const engine::input_event& e) { fed.push_back(e); });
    // One call feeds a pointer down and a pointer up, and the single frame run by press() is
    // enough for the button to report down, up and click in that order.
    EXPECT_TRUE(press("fire_button", "click"));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "click"}));
    ASSERT_EQ(fed.size(), 2u) << "a recording must hold the press as raw pointer events";
    EXPECT_EQ(fed[0].what, engine::input_event::kind::pointer_down);
    EXPECT_EQ(fed[0].position, vec2(1720, 200));
    EXPECT_GE(fed[0].id, engine::widget_system::scripted_pointer_base);

    events.clear();
    // Unlike a click, down on its own leaves the pointer pressed across frames until the matching
    // up, and as that comes on the same button it still counts as a click.
    EXPECT_TRUE(press("fire_button", "down"));
    EXPECT_TRUE(fire->held());
    EXPECT_EQ(w.input().touch_count(), 1) << "a scripted press counts as a touch";
    frame();
    EXPECT_TRUE(fire->held()) << "held until the script lifts it";
    EXPECT_TRUE(press("fire_button", "up"));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "click"}));
}

TEST_F(scripted, BadPressesSayWhy) {
    struct bad_case {
        const char* name;
        const char* action;
        const char* reason;
    };
    // Same centre as the button and in front of it. At 50x50 it hides only the middle of the
    // 200x200 button, which is enough because the press is aimed at the centre.
    auto& cover = panel("cover", *root, {1, 0}, {-200, 200}, {50, 50});
    w.create_object("not_a_widget");
    // The cover is up for each of these, so "not down" and "unknown action" have to win over the
    // covering widget as the reason given.
    const bad_case cases[] = {
        {"nothing_here", "click", "no active object"},
        {"not_a_widget", "click", "not a widget"},
        {"fire_button", "up", "not down"},
        {"fire_button", "tap", "unknown action"},
        {"fire_button", "click", "covered by \"cover\""},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(press(c.name, c.action)) << c.name << " " << c.action;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    }
    EXPECT_TRUE(events.empty()) << "the covered button got the press through the cover";
    // With the cover gone, the flag on the button is what is left to refuse the press.
    cover.set_active(false);
    fire->interactable = false;
    EXPECT_FALSE(press("fire_button", "click"));
    EXPECT_NE(problem.find("not interactable"), std::string::npos) << problem;
    fire->interactable = true;
    EXPECT_TRUE(press("fire_button", "down"));
    EXPECT_FALSE(press("fire_button", "down"));
    EXPECT_NE(problem.find("already down"), std::string::npos);
}

TEST_F(scripted, ScrollDragsTheBarOverThreeFramesWhileTheScreenIsTouched) {
    auto& bar_object = panel("level_scroll", *root, {0.5f, 0.5f}, {0, 0}, {1000, 40});
    auto& bar = bar_object.add_component<engine::scroll_bar>();
    bar.set_size(0.1f);
    // Something over the bar does not stop a scripted drag.
    panel("glass", *root, {0.5f, 0.5f}, {0, 0}, {1920, 1080}).get_component<engine::image>()->color.a = 0;
    // What a snapping script sees in each frame: touched or not, and the value.
    struct seen {
        bool touched;
        float value;
    };
    std::vector<seen> frames;
    // Samples from on_frame, so it records what a script sees during the frame and not the state
    // after it. Both pointers are used unchecked and have to be set before a frame runs.
    struct watcher : engine::component {
        std::vector<seen>* out;
        engine::scroll_bar* bar;
        void on_frame() override { out->push_back({world().input().touch_count() > 0, bar->value()}); }
    };
    auto& wt = w.create_object("watcher").add_component<watcher>();
    wt.out = &frames;
    wt.bar = &bar;
    w.flush_pending();

    ASSERT_TRUE(widgets.scroll_widget(w, "level_scroll", 0.75f, problem)) << problem;
    // Feeding comes ahead of each frame so that the frame sees the step. Frame 0 presses the
    // handle at value 0, frame 1 drags to 0.75, frame 2 lifts, and frame 3 checks that the value
    // stays.
    for (int i = 0; i < 4; ++i) {
        widgets.feed_scripted_input(w);
        frame();
    }
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_TRUE(frames[0].touched);
    EXPECT_NEAR(frames[0].value, 0.0f, 1e-5) << "pressed on the handle: no jump";
    EXPECT_TRUE(frames[1].touched);
    EXPECT_NEAR(frames[1].value, 0.75f, 1e-5) << "dragged to the value while touched";
    EXPECT_FALSE(frames[2].touched) << "then lifted";
    EXPECT_NEAR(frames[3].value, 0.75f, 1e-5);
    EXPECT_FALSE(bar.dragging());

    EXPECT_FALSE(widgets.scroll_widget(w, "fire_button", 0.5f, problem));
    EXPECT_NE(problem.find("no active scroll bar"), std::string::npos) << problem;
}

TEST_F(scripted, JoystickDeflectionGoesToTheActiveStick) {
    EXPECT_FALSE(widgets.set_joystick(w, 1, 0, problem));
    EXPECT_NE(problem.find("no active joystick"), std::string::npos);
    auto& layout_0 = panel("layout_0", *root, {0, 0}, {200, 200}, {300, 300});
    auto& stick_0 = layout_0.add_component<engine::joystick>();
    auto& layout_1 = panel("layout_1", *root, {0, 0}, {200, 200}, {300, 300});
    auto& stick_1 = layout_1.add_component<engine::joystick>();
    // Both sticks share a position and stick_0 is created first, so a search that took the first
    // stick without looking at whether it is active would pick the wrong one.
    layout_0.set_active(false);
    w.flush_pending();
    ASSERT_TRUE(widgets.set_joystick(w, -0.5f, 0.25f, problem));
    EXPECT_FLOAT_EQ(stick_1.horizontal(), -0.5f);
    EXPECT_FLOAT_EQ(stick_1.vertical(), 0.25f);
    EXPECT_EQ(stick_0.horizontal(), 0.0f);
    ASSERT_TRUE(widgets.set_joystick(w, 0, 0, problem));
    EXPECT_EQ(stick_1.deflection(), vec2(0.0f));
}

// A component that notes the 2D overlaps it is told of.
struct overlap_log : engine::component {
    std::vector<std::string> seen;
    void on_trigger_enter_2d(engine::scene_object& other) override { seen.push_back("enter " + other.name); }
    void on_trigger_exit_2d(engine::scene_object& other) override { seen.push_back("exit " + other.name); }
};

TEST_F(scripted, TriggerAreasOnWidgetsUseTheWidgetsRectangle) {
    w.add_system<engine::physics_system>();
    // A crosshair widget with an area of its own rectangle, and a world object in front of
    // the camera whose area follows its projection.
    auto& crosshair = panel("crosshair", *root, {0.5f, 0.5f}, {0, 0}, {100, 100});
    auto& area = crosshair.add_component<engine::trigger_area_2d>();
    area.shape = engine::trigger_area_2d::area_shape::rectangle;
    area.use_widget_rect = true;
    auto& log = crosshair.add_component<overlap_log>();
    auto& cam = w.create_object("camera");
    cam.tag = "MainCamera";
    cam.add_component<engine::camera>();
    auto& pirate = w.create_object("pirate");
    // Straight ahead of the camera, so it projects to the screen centre 960, 540, inside the
    // crosshair's 910..1010 by 490..590.
    pirate.transform().local_position = {0, 0, 50};
    auto& pirate_area = pirate.add_component<engine::trigger_area_2d>();
    pirate_area.source = engine::trigger_area_2d::area_source::world_object;
    pirate_area.radius = 10;
    w.flush_pending();
    frame();
    EXPECT_EQ(log.seen, std::vector<std::string>{"enter pirate"});
    // Moves the crosshair to x 1310..1410, its left edge 350 pixels from the pirate's projected
    // centre. The log accumulates, so the next check also shows that enter was not reported a
    // second time.
    crosshair.get_component<engine::rect_transform>()->set_anchored_position({400, 0});
    frame();
    EXPECT_EQ(log.seen, (std::vector<std::string>{"enter pirate", "exit pirate"}));
}

}  // namespace
