/*
 * Checks HUD geometry with worked numbers: moving a label clear of the zones it covers, placing a
 * marker on or towards a projected point, and counting time since a scene load. Screen y grows
 * upward from the bottom edge. The first two are plain calls on rectangles and vectors, while the
 * clock test steps a world of its own.
 */
#include "game/hud/hud_geometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"

namespace {

using engine::rect;
using engine::vec2;
using engine::vec3;

const rect screen{{0, 0}, {1280, 720}};
// Outside the range of a direction in degrees, so it cannot collide with a real expected angle.
constexpr float no_angle = 999;  // the angle on the screen is not checked

TEST(PushOutOf, TakesTheShortestWayOutAndStaysOnTheScreen) {
    struct push_case {
        const char* what;
        rect label;
        std::vector<rect> zones;
        rect expected;
    };
    const rect button{{1000, 40}, {1240, 280}};
    // Ties count too: for the label at x 900 to 1100, left costs 1100 - 1000 = 100 and down costs
    // 140 - 40 = 100, and left is expected. With two zones, up costs 280 - 150 = 130 and down 190
    // - 40 = 150, so up wins.
    const push_case cases[] = {
        {"clear of everything: unchanged", {{100, 600}, {300, 640}}, {button}, {{100, 600}, {300, 640}}},
        {"touching is not covering", {{760, 100}, {1000, 140}}, {button}, {{760, 100}, {1000, 140}}},
        {"mostly left of the button: out to the left",
         {{900, 100}, {1100, 140}},
         {button},
         {{800, 100}, {1000, 140}}},
        {"near the button's top: up", {{1050, 260}, {1200, 300}}, {button}, {{1050, 280}, {1200, 320}}},
        {"right would leave the screen: down, the next shortest",
         {{1100, 100}, {1270, 140}},
         {button},
         {{1100, 0}, {1270, 40}}},
        {"two zones side by side: past both",
         {{950, 150}, {1100, 190}},
         {button, {{760, 40}, {1000, 280}}},
         {{950, 280}, {1100, 320}}},
        {"off the screen to start with: brought back",
         {{1250, 500}, {1350, 540}},
         {},
         {{1180, 500}, {1280, 540}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const rect got = game::push_out_of(c.label, c.zones, screen);
        EXPECT_EQ(got, c.expected) << "got (" << got.min.x << ", " << got.min.y << ") - (" << got.max.x
                                   << ", " << got.max.y << ")";
        for (const rect& z : c.zones) EXPECT_FALSE(game::rects_overlap(got, z));
    }
}

TEST(PushOutOf, WithNoFreePlaceTakesTheLeastCoveredOne) {
    const rect label{{0, 0}, {400, 100}};
    const rect tiny_screen{{0, 0}, {400, 150}};
    const std::vector<rect> zones{{{0, 0}, {400, 100}}, {{0, 100}, {400, 120}}};
    // The label is as wide as the screen and can only slide from y = 0 to y = 50. At 0 it covers
    // 100 rows of zones, at 50 it covers 50 + 20 = 70, so the top position wins.
    const rect got = game::push_out_of(label, zones, tiny_screen);
    EXPECT_EQ(got.size(), label.size());
    EXPECT_EQ(got.min.y, 50.0f) << "as high as the screen allows, covering only the thin zone's 20 px";
}

TEST(PlaceMarker, StandsOnThePointOnScreenAndOnTheEdgeTowardsItOtherwise) {
    const vec2 size{1280, 720};
    struct marker_case {
        const char* what;
        vec3 projected;
        bool on_screen;
        vec2 position;
        float angle;
    };
    // The 60 px margin leaves a box of 580 by 300 either side of the centre. For the corner case
    // the offset (2000, 2000) shrinks by 300 / 2000 = 0.15 to (300, 300), giving (940, 660). A
    // point behind the camera has its offset reversed, and a zero offset falls back to straight
    // down.
    const marker_case cases[] = {
        {"on the screen", {300, 200, 50}, true, {300, 200}, no_angle},
        {"off to the right", {3000, 360, 50}, false, {1220, 360}, 0},
        {"off to the left", {-5000, 360, 50}, false, {60, 360}, 180},
        {"above", {640, 9000, 50}, false, {640, 660}, 90},
        {"behind, mirrored: shown below", {640, 1000, -50}, false, {640, 60}, -90},
        {"behind, straight: down", {640, 360, -50}, false, {640, 60}, -90},
        {"corner: along the diagonal to the nearer edge",
         {640 + 2000, 360 + 2000, 50},
         false,
         {940, 660},
         45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const game::marker_placement m = game::place_marker(c.projected, size, 60.0f);
        EXPECT_EQ(m.on_screen, c.on_screen);
        EXPECT_NEAR(m.position.x, c.position.x, 0.01f);
        EXPECT_NEAR(m.position.y, c.position.y, 0.01f);
        if (c.angle != no_angle) {
            EXPECT_NEAR(m.angle, c.angle, 0.01f);
        }
    }
}

TEST(SceneClock, CountsFromTheLatestSceneLoad) {
    // The builder is empty because only the moment of loading matters; the name must be registered
    // before it is loaded.
    engine::scene_registry::add("clock_scene", [](engine::world&) {});
    engine::world w;
    for (int i = 0; i < 50; ++i) w.advance(0.02f);
    EXPECT_NEAR(game::seconds_since_scene_load(w), 1.0, 1e-6) << "no load yet: since the world began";
    w.load_scene_now("clock_scene");
    for (int i = 0; i < 25; ++i) w.advance(0.02f);
    EXPECT_NEAR(game::seconds_since_scene_load(w), 0.5, 1e-6);
    w.load_scene_now("clock_scene");
    EXPECT_NEAR(game::seconds_since_scene_load(w), 0.0, 1e-6) << "a scene loaded again starts over";
}

}  // namespace
