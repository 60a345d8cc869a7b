// The combat HUD's guidance and feedback on a small scene: a 1280 x 720 screen, a 60°
// camera at the origin looking along +Z, a screen canvas, pirates placed where the test
// wants them on (or off) the screen, and widgets for the markers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/widgets/widgets.h"
#include "game/core/static_astroid_name.h"
#include "game/enemies/enemy_ship_paths.h"
#include "game/hud/boost_indicator.h"
#include "game/hud/hit_marker.h"
#include "game/hud/hud_geometry.h"
#include "game/hud/hud_keep_out.h"
#include "game/hud/locked_health.h"
#include "game/hud/objective_marker.h"
#include "game/hud/pirate_edge_arrows.h"

namespace {

using engine::rect;
using engine::vec2;
using engine::vec3;
using game::static_astroid_name;

// A fresh world for each test, holding a camera and a canvas. Tests add pirates and widgets
// through the helpers, wire up one HUD component, call flush_pending() and then advance with
// frame(). Locks and the boost flag are static, so they are not renewed with the world.
class CombatHudTest : public ::testing::Test {
protected:
    static constexpr float W = 1280.0f;
    static constexpr float H = 720.0f;

    CombatHudTest() {
        // Static state outlives a test's world; a lock or boost left over from an earlier test
        // would show in the first frame.
        static_astroid_name::current_locked_ship_list.clear();
        static_astroid_name::ship_boosted = false;
        // Must come before the canvas is synced below, as the scale from reference to screen
        // pixels depends on the screen height.
        w.set_screen_size({W, H});
        auto& cam_object = w.create_object("Main Camera");
        // No HUD component is handed a camera in these tests; the tagged one is the only camera in
        // the world.
        cam_object.tag = "MainCamera";
        cam_object.add_component<engine::camera>();
        canvas = &w.create_object("hud");
        canvas->add_component<engine::canvas>().sync();  // widgets are placed in screen pixels from here
    }
    // Clears the statics again, for tests outside this fixture that run later in the same process.
    ~CombatHudTest() override {
        static_astroid_name::current_locked_ship_list.clear();
        static_astroid_name::ship_boosted = false;
    }

    // A world point that projects to screen point (x, y), `depth` in front of the camera.
    static vec3 at_screen(float x, float y, float depth) {
        // Half of the 60° vertical field of view. The result holds only while the camera stays at
        // the origin, unrotated.
        const float tan_half = std::tan(30.0f * 3.14159265f / 180.0f);
        // Maps pixels to -1..1 and scales by the half extents of the view at that depth. For (300,
        // 500) at depth 200, the half height is 115.5 and the half width 205.3, giving about
        // (-109, 45, 200). Screen y counts upwards from the bottom.
        return {(x / W * 2.0f - 1.0f) * depth * tan_half * (W / H), (y / H * 2.0f - 1.0f) * depth * tan_half,
                depth};
    }
    // A pirate body as the match holds it; its pilot stays still (disabled).
    engine::scene_object& pirate(const std::string& name, vec3 at, float health = 5.0f, bool boss = false) {
        auto& body = w.create_object(name);
        body.tag = "enemy_ship";
        body.transform().set_position(at);
        auto& pilot = body.add_component<game::enemy_ship_paths>();
        pilot.enabled = false;
        // Set before the first frame, so this is the full health that later readings are measured
        // against.
        pilot.health_count = health;
        pilot.boss_type = boss;
        return body;
    }
    // A widget of `size` reference pixels (2/3 of that in screen pixels at 720 lines).
    engine::scene_object& widget(const std::string& name, vec2 size, bool active = true) {
        auto& o = w.create_object(name, canvas);
        o.add_component<engine::rect_transform>().size_delta = size;
        o.add_component<engine::image>();
        // Markers start hidden in most tests, so one found active later was shown by the component
        // under test.
        o.set_active(active);
        return o;
    }
    // Takes its size in screen pixels: 120 x 1.5 = 180 reference pixels, which shrink to 120 again
    // at 2/3 scale. The canvas is already synced, so the position is in screen pixels too.
    engine::scene_object& widget_at(const std::string& name, vec2 centre_px, vec2 size_px) {
        auto& o = widget(name, size_px * 1.5f);
        o.transform().set_position(vec3(centre_px, 0.0f));
        return o;
    }
    static vec2 at(const engine::scene_object& o) {
        const vec3 p = o.transform().position();
        return {p.x, p.y};
    }
    void frame() { w.advance(0.02f); }

    // Owns the objects the tests create; canvas and the references held by tests point into it.
    engine::world w;
    engine::scene_object* canvas = nullptr;
};

TEST_F(CombatHudTest, EdgeArrowsPointAtTheNearestOffScreenPiratesCappedAndOffTheControls) {
    auto& arrows = w.create_object("arrows").add_component<game::pirate_edge_arrows>();
    std::vector<engine::scene_object*> arrow_widgets;
    // Two widgets for three pirates off the screen, so that one has to go without an arrow.
    for (int i = 0; i < 2; ++i) {
        arrow_widgets.push_back(&widget("arrow_" + std::to_string(i), {48, 48}, false));
        arrows.arrows.emplace_back(arrow_widgets.back());
    }
    // The fire button sits on the right edge where the arrow to the right would go.
    auto& fire = widget_at("fire_button", {1200, 360}, {120, 120});
    // The button covers x 1140 to 1260 and y 300 to 420, around the middle of the right edge.
    arrows.control_zones.emplace_back(&fire);

    pirate("pirate_drone_ahead", at_screen(640, 360, 300));                   // on the screen: no arrow
    // At depth 100 the view ends at about x 103, so x 400 is well outside. The distances that rank
    // the three are about 412, 600 and 3001.
    auto& right = pirate("pirate_drone_right", vec3(400, 0, 100));            // off to the right, near
    auto& behind = pirate("pirate_drone_behind", vec3(0, 0, -600), 5, true);  // behind, farther
    pirate("pirate_drone_far_left", vec3(-3000, 0, 100));                     // farthest: over the cap
    w.flush_pending();
    frame();

    // Fatal, since both entries are read next.
    ASSERT_EQ(arrows.shown().size(), 2u) << "two arrow widgets cap the arrows at two";
    EXPECT_EQ(arrows.shown()[0].get(), &right) << "nearest first";
    EXPECT_EQ(arrows.shown()[1].get(), &behind);
    const rect near_arrow = game::widget_rect(*arrow_widgets[0]);
    // Beyond x 1024: making way for the button may shift the arrow, but not away to another side
    // of the screen.
    EXPECT_GT(near_arrow.center().x, W * 0.8f) << "on the right edge";
    EXPECT_FALSE(game::rects_overlap(near_arrow, game::widget_rect(fire))) << "pushed off the fire button";
    EXPECT_NEAR(game::widget_rect(*arrow_widgets[1]).center().y, 56.0f, 0.5f) << "behind: on the bottom edge";
    EXPECT_FLOAT_EQ(arrow_widgets[1]->transform().local_scale.x, 1.4f) << "a boss's arrow is larger";

    w.destroy(right);
    w.destroy(behind);
    // Two frames, because a destroyed pirate goes only at the end of a frame; the second is the
    // first the HUD works through without it.
    frame();
    frame();
    // The pirate straight ahead is still alive but on the screen, so it gets no arrow although one
    // is free.
    EXPECT_EQ(arrows.shown().size(), 1u) << "the far pirate moves up";
    EXPECT_TRUE(arrow_widgets[0]->active_self());
    EXPECT_FALSE(arrow_widgets[1]->active_self()) << "unused arrows hide";
}

TEST_F(CombatHudTest, TheObjectiveIsTheWayPointUntilItsArrowIsGoneThenTheNearestPirate) {
    auto& objective = w.create_object("objective").add_component<game::objective_marker>();
    auto& bracket = widget("objective_bracket", {90, 90}, false);
    auto& edge = widget("objective_arrow", {60, 60}, false);
    auto& navigator = w.create_object("waypoint_navigator");
    // No field set here links this object to the marker or to the navigator.
    auto& waypoint = w.create_object("waypoint");
    waypoint.transform().set_position(vec3(0, 0, -2000));  // behind the camera
    objective.on_screen_marker = &bracket;
    objective.edge_arrow = &edge;
    objective.waypoint_navigator = &navigator;
    auto& near = pirate("pirate_drone_near", at_screen(300, 500, 200));
    pirate("pirate_drone_far", at_screen(900, 300, 800));
    w.flush_pending();
    frame();

    EXPECT_EQ(objective.target(), &waypoint);
    EXPECT_TRUE(edge.active_self()) << "off the screen: the edge arrow";
    EXPECT_FALSE(bracket.active_self());
    // The way point lies straight behind, with no sideways direction to pick an edge by, and the
    // bottom edge is used.
    EXPECT_NEAR(at(edge).y, 64.0f, 0.5f) << "behind the camera: the bottom edge";

    // The way point object itself stays in the world, so the switch to pirates follows from the
    // navigator's absence alone.
    w.destroy(navigator);  // the ship came within reach of the way point
    frame();
    frame();
    EXPECT_EQ(objective.target(), &near);
    EXPECT_TRUE(bracket.active_self()) << "on the screen: the bracket on the pirate";
    EXPECT_FALSE(edge.active_self());
    // The bracket lands on the very point given to at_screen(), which checks the projection in
    // both directions.
    EXPECT_NEAR(at(bracket).x, 300.0f, 0.5f);
    EXPECT_NEAR(at(bracket).y, 500.0f, 0.5f);

    w.destroy(near);
    frame();
    frame();
    EXPECT_NE(objective.target(), nullptr) << "the next pirate takes over";
    // The near pirate has gone by now, so this removes the far one and leaves no target of either
    // kind.
    for (engine::scene_object* p : w.find_all_with_tag("enemy_ship")) w.destroy(*p);
    frame();
    frame();
    EXPECT_EQ(objective.target(), nullptr);
    EXPECT_FALSE(bracket.active_self()) << "nothing left: both hidden";
    EXPECT_FALSE(edge.active_self());
}

TEST_F(CombatHudTest, AHitPopsAMarkerOnThePirateThatFadesAndAKillKeepsItWhereThePirateDied) {
    auto& hits = w.create_object("hits").add_component<game::hit_marker>();
    auto& marker = widget("hit_marker", {40, 40}, false);
    hits.markers.emplace_back(&marker);
    auto& a = pirate("pirate_drone_a", at_screen(400, 300, 250), 3);
    pirate("pirate_drone_b", at_screen(900, 300, 250), 3);
    w.flush_pending();
    // Lets the component see both pirates at health 3 first; a hit is then recognised as a drop
    // from that value.
    frame();
    EXPECT_FALSE(marker.active_self()) << "no hit, no marker";

    // The health is lowered directly, with no contact or event, so the component has to notice the
    // change by itself.
    a.get_component<game::enemy_ship_paths>()->health_count = 2;
    frame();
    ASSERT_TRUE(marker.active_self());
    EXPECT_NEAR(at(marker).x, 400.0f, 0.5f) << "on the pirate that was hit";
    const float fresh_alpha = marker.get_component<engine::image>()->color.a;
    // 8 frames are 0.16 s, partway through the fade. The 12 after them make 20 frames, 0.4 s, past
    // the 0.35 s lifetime.
    for (int i = 0; i < 8; ++i) frame();
    EXPECT_LT(marker.get_component<engine::image>()->color.a, fresh_alpha) << "it fades";
    for (int i = 0; i < 12; ++i) frame();
    EXPECT_FALSE(marker.active_self()) << "gone after 0.35 s";

    // The kill shot: the pirate goes at the end of the frame it was hit in, before the
    // HUD's next look.
    struct kill_shot final : engine::component {
        engine::ref<game::enemy_ship_paths> pilot;
        void on_physics_step() override {
            // The reference yields null once the pirate is gone, and the health check keeps the
            // shot from firing twice at one still waiting to be removed.
            if (auto* p = pilot.get(); p && p->health_count > 0) {
                p->health_count = 0;
                world().destroy(p->object());
            }
        }
    };
    w.create_object("shot").add_component<kill_shot>().pilot = a.get_component<game::enemy_ship_paths>();
    frame();
    frame();
    EXPECT_TRUE(marker.active_self()) << "the kill shows too, after the pirate has gone";
    // With no pirate left to follow, the marker has to stand at the place where it was last seen.
    EXPECT_NEAR(at(marker).x, 400.0f, 0.5f);
}

TEST_F(CombatHudTest, TheLockedPirateShowsItsHealthLeftAboveIt) {
    auto& health = w.create_object("locked_health").add_component<game::locked_health>();
    auto& panel = widget("locked_panel", {120, 20}, false);
    // The bar and the number are children of the panel, so the checks on visibility look at the
    // panel alone.
    auto& fill = w.create_object("locked_fill", &panel).add_component<engine::image>();
    auto& number = w.create_object("locked_number", &panel).add_component<engine::text_label>();
    health.panel = &panel;
    health.filler = &fill;
    health.hits_left = &number;
    auto& a = pirate("pirate_drone_a", at_screen(500, 300, 250), 4);
    pirate("pirate_drone_b", at_screen(800, 300, 250), 6);
    w.flush_pending();
    // Runs at full health with nothing locked. The fraction below, 3 / 4 = 0.75, needs the 4 from
    // before the hit.
    frame();
    EXPECT_FALSE(panel.active_self()) << "no lock: hidden";

    // Locks are held by object name, and the last entry is the one on show, here pirate a.
    static_astroid_name::current_locked_ship_list = {"pirate_drone_b", "pirate_drone_a"};
    a.get_component<game::enemy_ship_paths>()->health_count = 3;
    frame();
    ASSERT_TRUE(panel.active_self());
    EXPECT_FLOAT_EQ(health.shown_fraction(), 0.75f) << "the last lock, 3 of its 4";
    EXPECT_FLOAT_EQ(fill.fill_amount, 0.75f);
    EXPECT_EQ(number.text, "3");
    EXPECT_NEAR(at(panel).x, 500.0f, 0.5f);
    EXPECT_NEAR(at(panel).y, 346.0f, 0.5f) << "above the pirate";

    // Leaves pirate b, unhurt at 6 of 6, so the fraction goes back to 1.
    static_astroid_name::current_locked_ship_list.pop_back();
    frame();
    EXPECT_FLOAT_EQ(health.shown_fraction(), 1.0f) << "the lock before it: full health";
    static_astroid_name::current_locked_ship_list.clear();
    frame();
    EXPECT_FALSE(panel.active_self());
}

TEST_F(CombatHudTest, BoostShowsItsLabelAndLightsTheButtonsUntilItEnds) {
    auto& boost = w.create_object("boost_indicator").add_component<game::boost_indicator>();
    // Created active, unlike most markers here, so the first check proves that the component hides
    // it.
    auto& label = w.create_object("boost_label", canvas);
    label.add_component<engine::text_label>().text = "BOOST";
    auto& button = widget("boost_button", {100, 100});
    auto* image = button.get_component<engine::image>();
    // Set before flush_pending(), so the indicator can take it as the button's own colour. It must
    // come back exactly once the boost ends.
    image->color = {0.2f, 0.3f, 0.4f, 0.8f};
    boost.label = &label;
    boost.buttons.emplace_back(image);
    w.flush_pending();
    frame();
    EXPECT_FALSE(label.active_self()) << "no boost: no label";

    static_astroid_name::ship_boosted = true;
    frame();
    EXPECT_TRUE(label.active_self());
    EXPECT_GT(image->color.r, 0.6f) << "the button is lit";
    static_astroid_name::ship_boosted = false;
    frame();
    EXPECT_FALSE(label.active_self());
    EXPECT_FLOAT_EQ(image->color.r, 0.2f) << "the button takes back its own colour";
    EXPECT_FLOAT_EQ(image->color.a, 0.8f);
}

TEST_F(CombatHudTest, KeepOutMovesLabelsOffTheShownControlsAndOffEachOther) {
    // Covers 40 to 280 on both axes. A 200 x 40 label centred on (120, 70) spans x 20 to 220 and y
    // 50 to 90, so it starts on the stick.
    auto& stick = widget_at("joystick", {160, 160}, {240, 240});
    auto& other_layout = widget_at("other_layout_stick", {640, 360}, {400, 400});
    // Its area, x 440 to 840 and y 160 to 560, holds the centre label completely, which would have
    // to move if inactive controls counted.
    other_layout.set_active(false);
    auto make_label = [&](const std::string& name, vec2 centre) -> engine::scene_object& {
        auto& o = widget_at(name, centre, {200, 40});
        o.add_component<engine::text_label>().text = name;
        return o;
    };
    auto& planet = make_label("planet_label", {120, 70});  // where the edge clamp puts it: on the stick
    auto& second = make_label("waypoint_label", {120, 70});
    auto& centre = make_label("centre_label", {640, 360});
    auto& blank = make_label("blank_label", {640, 360});
    // The blank label lies exactly on the centre label, so if empty text took room, one of the two
    // would be pushed away.
    blank.get_component<engine::text_label>()->text.clear();

    auto& keep = w.create_object("keep_out").add_component<game::hud_keep_out>();
    keep.control_zones = {stick.self(), other_layout.self()};
    // The order matters: the planet label is listed before the way point label, and the later one
    // makes room.
    keep.labels = {planet.self(), second.self(), centre.self(), blank.self()};
    w.flush_pending();
    frame();

    const rect stick_zone = game::widget_rect(stick);
    for (auto* l : {&planet, &second}) {
        SCOPED_TRACE(l->name);
        const rect r = game::widget_rect(*l);
        EXPECT_FALSE(game::rects_overlap(r, stick_zone));
        // The stick is near the lower left corner, so a label could also clear it by leaving the
        // screen; these two checks rule that out.
        EXPECT_GE(r.min.x, 0.0f);
        EXPECT_GE(r.min.y, 0.0f);
    }
    EXPECT_FALSE(game::rects_overlap(game::widget_rect(planet), game::widget_rect(second)))
        << "the second label makes room for the first";
    EXPECT_NEAR(at(centre).x, 640.0f, 0.5f) << "the hidden layout's stick takes no room";
    EXPECT_NEAR(at(blank).x, 640.0f, 0.5f) << "an empty label takes no room and is not moved";

    const vec2 settled = at(second);
    // The second frame starts from the moved position. Exact equality shows that the push is not
    // applied again, which would make labels creep from frame to frame.
    frame();
    EXPECT_EQ(at(second), settled) << "a placed label stays put";
}

}  // namespace
