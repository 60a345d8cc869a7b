#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "physics_test_scene.h"

namespace {

using namespace physics_test;
using strings = std::vector<std::string>;
using area_shape = trigger_area_2d::area_shape;
using area_source = trigger_area_2d::area_source;

// Turns the camera half round in its every-frame call when asked: the 2D check of the
// same frame must already see the new view.
struct turn_around final : component {
    bool now = false;
    void on_frame() override {
        if (!now) return;
        transform().rotate(vec3(0, 180, 0));
        now = false;
    }
};

// A 1280 x 720 screen, a camera at the origin looking along +Z with a 60 degree vertical
// field of view, widget rectangles by object name.
class screen_areas : public ::testing::Test {
protected:
    scene s;
    std::map<std::string, std::pair<vec2, vec2>> widget_rects;
    scene_object& cam = s.w.create_object("camera");
    float tan_half = std::tan(glm::radians(30.0f));
    float aspect = 1280.0f / 720.0f;

    void SetUp() override {
        cam.tag = "MainCamera";
        cam.add_component<camera>().field_of_view = 60.0f;
        cam.add_component<turn_around>();
        s.physics.set_widget_locator([this](const scene_object& o, vec2& lo, vec2& hi) {
            const auto it = widget_rects.find(o.name);
            if (it == widget_rects.end()) return false;
            lo = it->second.first;
            hi = it->second.second;
            return true;
        });
    }

    trigger_area_2d& area(scene_object& o, area_source source, area_shape shape, float radius) {
        auto& a = o.add_component<trigger_area_2d>();
        a.source = source;
        a.shape = shape;
        a.radius = radius;
        if (!o.get_component<recorder>()) o.add_component<recorder>().out = &s.events;
        return a;
    }
    scene_object& widget(const std::string& name, vec2 center, float radius) {
        auto& o = s.w.create_object(name);
        widget_rects[name] = {center - vec2(5.0f), center + vec2(5.0f)};
        area(o, area_source::widget, area_shape::circle, radius);
        return o;
    }
    scene_object& target(const std::string& name, const vec3& at, float radius) {
        auto& o = s.w.create_object(name);
        o.transform().local_position = at;
        area(o, area_source::world_object, area_shape::circle, radius);
        return o;
    }
    // A world point at depth z that projects to screen x (on the horizontal centre line).
    vec3 at_screen_x(float x, float z) const {
        return {(x / 1280.0f - 0.5f) * 2.0f * z * tan_half * aspect, 0, z};
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) s.w.advance(1.0f / 60.0f);
    }
};

TEST_F(screen_areas, AnObjectAreaEntersAndLeavesTheCrosshair) {
    widget("cross_hair", {640, 360}, 40);
    auto& pirate = target("pirate", {0, 0, 100}, 30);
    frame();
    EXPECT_EQ(s.take(), (strings{"cross_hair enter2d pirate", "pirate enter2d cross_hair"}));
    frame(3);
    EXPECT_EQ(s.take(), strings{});
    pirate.transform().local_position = at_screen_x(640 + 75, 100);  // 75 px apart, 70 px reach
    frame();
    EXPECT_EQ(s.take(), (strings{"cross_hair exit2d pirate", "pirate exit2d cross_hair"}));
    pirate.transform().local_position = at_screen_x(640 + 65, 100);
    frame();
    EXPECT_EQ(s.take(), (strings{"cross_hair enter2d pirate", "pirate enter2d cross_hair"}));
    EXPECT_EQ(s.physics.overlapping_areas(), 1u);
}

TEST_F(screen_areas, AreasAtTheScreenEdgeAreNotClipped) {
    widget("cross_hair", {1265, 360}, 10);
    // Centred 20 px beyond the right edge: 35 px from the widget, 10 + 50 px reach.
    auto& pirate = target("pirate", at_screen_x(1300, 250), 50);
    frame();
    EXPECT_EQ(s.take(), (strings{"cross_hair enter2d pirate", "pirate enter2d cross_hair"}));
    pirate.transform().local_position = at_screen_x(1330, 250);  // 65 px away now
    frame();
    EXPECT_EQ(s.take(), (strings{"cross_hair exit2d pirate", "pirate exit2d cross_hair"}));
}

TEST_F(screen_areas, ObjectsBehindTheCameraHaveNoArea) {
    widget("cross_hair", {640, 360}, 40);
    // Straight behind, the projection would fall mirrored onto the screen centre.
    auto& pirate = target("pirate", {0, 0, -100}, 30);
    frame(2);
    EXPECT_EQ(s.take(), strings{});
    pirate.transform().local_position = {0, 0, 100};
    frame();
    EXPECT_EQ(s.take(), (strings{"cross_hair enter2d pirate", "pirate enter2d cross_hair"}));
    // The camera turns round during a frame; that frame's check already sees it.
    cam.get_component<turn_around>()->now = true;
    frame();
    EXPECT_EQ(s.take(), (strings{"cross_hair exit2d pirate", "pirate exit2d cross_hair"}));
    // Without any camera there is no object area at all.
    cam.set_active(false);
    cam.transform().rotate(vec3(0, 180, 0));
    frame();
    EXPECT_EQ(s.take(), strings{});
}

TEST_F(screen_areas, WidgetAreasComeFromTheLocator) {
    auto& cross = widget("cross_hair", {640, 360}, 5);
    target("pirate", {0, 0, 100}, 5);
    // The widget's own rectangle, 100 x 20 px around the centre, reaching the pirate's
    // circle placed 52 px to the side; the circle of radius 5 alone does not.
    widget_rects["cross_hair"] = {{590, 350}, {690, 370}};
    s.w.find("pirate")->transform().local_position = at_screen_x(640 + 52, 100);
    frame();
    EXPECT_EQ(s.take(), strings{});
    cross.get_component<trigger_area_2d>()->use_widget_rect = true;
    frame();
    EXPECT_EQ(s.take(), (strings{"cross_hair enter2d pirate", "pirate enter2d cross_hair"}));
    // A widget the locator no longer knows has no area.
    widget_rects.erase("cross_hair");
    frame();
    EXPECT_EQ(s.take(), (strings{"cross_hair exit2d pirate", "pirate exit2d cross_hair"}));
}

TEST_F(screen_areas, OnlyWidgetAndObjectAreasPair) {
    widget("cross_hair", {640, 360}, 40);
    widget("button", {650, 360}, 40);
    target("pirate_a", {0, 0, 100}, 30);
    target("pirate_b", {0, 0, 110}, 30);
    frame();
    EXPECT_EQ(s.take(), (strings{"cross_hair enter2d pirate_a", "pirate_a enter2d cross_hair",
                                 "cross_hair enter2d pirate_b", "pirate_b enter2d cross_hair",
                                 "button enter2d pirate_a", "pirate_a enter2d button",
                                 "button enter2d pirate_b", "pirate_b enter2d button"}));
    EXPECT_EQ(s.physics.overlapping_areas(), 4u);
}

TEST_F(screen_areas, RemovedAreasEndTheirOverlaps) {
    widget("cross_hair", {640, 360}, 40);
    auto& a = target("pirate_a", {0, 0, 100}, 30);
    auto& b = target("pirate_b", {0, 0, 120}, 30);
    frame();
    s.take();
    // Destroyed: only the survivor hears the exit. Disabled: both do.
    s.w.destroy(a);
    b.get_component<trigger_area_2d>()->enabled = false;
    frame();
    EXPECT_EQ(s.take(), (strings{"cross_hair exit2d pirate_a", "cross_hair exit2d pirate_b",
                                 "pirate_b exit2d cross_hair"}));
    frame();
    EXPECT_EQ(s.take(), strings{});
    EXPECT_EQ(s.physics.overlapping_areas(), 0u);
}

}  // namespace
