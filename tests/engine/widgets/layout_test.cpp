// Rectangle layout on different screens, what the renderer is given, colour gradients and
// the frame-rate overlay.
#include <gtest/gtest.h>

#include <cmath>

#include "overlay_fixture.h"

namespace {

using engine::rect;
using engine::vec2;
using engine::vec3;
using widget_test::expect_rect;
using widget_test::overlay;

// Expected rectangles are {min, max} in screen pixels, with the origin at the bottom left and y
// upwards. For example the corner widget on 1920x1080 is centred at 1920 - 100, 1080 - 100 = 1820,
// 980; half of 120x80 to each side gives 1760..1880 by 940..1020.
struct screen_case {
    const char* name;
    vec2 screen;
    rect corner;  // 120x80 at 100,100 reference pixels in from the top right corner
    rect bottom;  // stretched along the bottom edge, 20 in from each side, 10..70 high
    // The widget's own top right corner is its pivot, 10 in from the panel's: 400 - 10 = 390 and
    // 200 - 10 = 190. Less 50 for the other two edges, that gives 340 and 140 from the screen
    // centre.
    rect nested;  // 50x50 in the top right corner of a 400x200 panel whose bottom left is the centre
};

// Reference 1920x1080: the scale is the shorter side over 1080.
const screen_case screen_cases[] = {
    {"16:9 at reference size",
     {1920, 1080},
     {{1760, 940}, {1880, 1020}},
     {{20, 10}, {1900, 70}},
     {{960 + 340, 540 + 140}, {960 + 390, 540 + 190}}},
    {"19.5:9 phone",
     {2340, 1080},
     {{2180, 940}, {2300, 1020}},
     {{20, 10}, {2320, 70}},
     {{1170 + 340, 540 + 140}, {1170 + 390, 540 + 190}}},
    {"16:9 at two thirds",
     {1280, 720},
     {{1280 - 160.0f * 2 / 3, 940.0f * 2 / 3}, {1280 - 40.0f * 2 / 3, 1020.0f * 2 / 3}},
     {{20.0f * 2 / 3, 10.0f * 2 / 3}, {1280 - 20.0f * 2 / 3, 70.0f * 2 / 3}},
     {{640 + 340.0f * 2 / 3, 360 + 140.0f * 2 / 3}, {640 + 390.0f * 2 / 3, 360 + 190.0f * 2 / 3}}},
    {"portrait 9:19.5",
     {1080, 2340},
     {{920, 2200}, {1040, 2280}},
     {{20, 10}, {1060, 70}},
     {{540 + 340, 1170 + 140}, {540 + 390, 1170 + 190}}},
};

class layout : public overlay {};

TEST_F(layout, AnchorsFollowTheScreenAndScaleWithItsShorterSide) {
    auto& corner = widget("corner", {1, 1}, {-100, -100}, {120, 80});
    auto& bottom = w.create_object("bottom", root);
    // The last two arguments are insets from the lower and upper anchors. Both vertical anchors
    // sit at 0, so a top edge 70 above the bottom of the screen needs an inset of -70.
    bottom.add_component<engine::rect_transform>().stretch({0, 0}, {1, 0}, {20, 10}, {20, -70});
    auto& panel = widget("panel", *root, {0.5f, 0.5f}, {0, 0}, {400, 200}, {0, 0});
    auto& nested = widget("nested", panel, {1, 1}, {-10, -10}, {50, 50}, {1, 1});
    w.flush_pending();
    // Built once on the reference screen, then the screen changes under it: the anchored
    // positions hold and the rectangles follow.
    for (const auto& c : screen_cases) {
        // In the portrait case the width decides: 1080 / 1080 keeps the scale at 1 although the
        // screen is 2340 high. At 1280x720 it is 720 / 1080 = 2/3, and offsets shrink as well as
        // sizes.
        w.set_screen_size(c.screen);
        frame();
        expect_rect(rect_of(corner), c.corner, std::string(c.name) + ", corner");
        expect_rect(rect_of(bottom), c.bottom, std::string(c.name) + ", bottom bar");
        expect_rect(rect_of(nested), c.nested, std::string(c.name) + ", nested");
        // Compared exactly: anchored positions are in reference pixels, so a screen change must
        // not write a rescaled or rounded value back into them.
        EXPECT_EQ(corner.get_component<engine::rect_transform>()->anchored_position(), vec2(-100, -100))
            << c.name;
    }
}

TEST_F(layout, MovingTheTransformMovesTheRectangleAndTheAnchoredPosition) {
    auto& label = widget("label", {0, 0}, {50, 50}, {100, 40});
    auto& rt = *label.get_component<engine::rect_transform>();
    w.set_screen_size({960, 540});  // scale 0.5
    frame();
    // A label placed by its world position in pixels, as screen-space HUD code does.
    label.transform().set_position({300, 200, 1});
    expect_rect(rect_of(label), {{275, 190}, {325, 210}}, "after set_position");
    EXPECT_NEAR(rt.anchored_position().x, 600, 1e-3);  // bottom left anchor: 300 px = 600 reference
    EXPECT_NEAR(rt.anchored_position().y, 400, 1e-3);
    // And back through the anchored position.
    rt.set_anchored_position({100, 100});
    // Read with no frame in between, so the setter has to reach the transform at once: 100
    // reference pixels * 0.5 = 50.
    EXPECT_NEAR(label.transform().position().x, 50, 1e-3);
    // Scale pulses (a card growing, a pulsing icon) scale the rectangle about the pivot.
    label.transform().local_scale = {2, 1, 1};
    // The pivot is now at 50, 50 and the label 50x20 pixels. Doubling x alone gives 100x20, so the
    // left edge goes to 0 while top and bottom stay at 60 and 40.
    expect_rect(rect_of(label), {{0, 40}, {100, 60}}, "scaled");
}

TEST_F(layout, ReparentingKeepsTheWidgetWhereItIsAndThenFollowsTheNewParent) {
    auto& left = widget("left", {0, 0}, {300, 300}, {200, 200});
    auto& right = widget("right", {1, 1}, {-300, -300}, {400, 400});
    auto& item = widget("item", left, {0, 0}, {60, 60}, {50, 50});
    frame();
    const rect before = rect_of(item);
    // Keeping the world pose means the anchored position has to be worked out again against the
    // right panel; otherwise the next frame would lay the item out at its old offset from the new
    // parent.
    item.transform().set_parent(&right);  // world pose kept
    frame();
    expect_rect(rect_of(item), before, "right after the move");
    // The height stays 1080, so the scale stays 1 and the panel keeps its size. Its top right
    // anchor moves by 2340 - 1920 = 420, which is why the item shifts by the same amount whatever
    // its own anchor is.
    w.set_screen_size({2340, 1080});  // the right panel moves 420 px right, and the item with it
    frame();
    expect_rect(rect_of(item), {before.min + vec2(420, 0), before.max + vec2(420, 0)}, "on a wider screen");
}

TEST_F(layout, ResizingAStretchedWidgetKeepsItsAnchors) {
    auto& bar = w.create_object("bar", root);
    auto& rt = bar.add_component<engine::rect_transform>();
    // The width is the anchors' span less the insets, 1920 - 200 = 1720. Vertically the anchors
    // coincide, so the span is 0 and two insets of -20 make the 40.
    rt.stretch({0, 0.5f}, {1, 0.5f}, {100, -20}, {100, -20});
    EXPECT_EQ(rt.size(), vec2(1720, 40));
    rt.set_size({1000, 40});  // a health bar that shrinks with each hit
    EXPECT_EQ(rt.size(), vec2(1000, 40));
    // Setting the width to 1000 amounts to 1000 - 1920 = -920 relative to the span. On the wider
    // screen the span is 2340, and 2340 - 920 = 1420.
    w.set_screen_size({2340, 1080});
    EXPECT_EQ(rt.size(), vec2(1420, 40)) << "the size beyond the anchors' span is what is kept";
}

TEST_F(layout, DrawListIsBackToFrontWithEverythingTheRendererNeeds) {
    auto& hud = w.create_object("hud");
    auto& hud_canvas = hud.add_component<engine::canvas>();
    hud_canvas.sort_order = 5;
    auto& back = widget("back", {0.5f, 0.5f}, {0, 0}, {200, 100});
    auto& back_image = back.add_component<engine::image>();
    back_image.color = {0, 0, 1, 0.5f};
    back_image.texture = "panel";
    back_image.corner_radius = 12;
    auto& caption = back.add_component<engine::text_label>();
    caption.text = "Start";
    caption.font_size = 40;
    caption.align = engine::text_label::alignment::upper_left;
    auto& bar = widget("bar", hud, {0, 0}, {0, 0}, {400, 20}, {0, 0});
    auto& fill = bar.add_component<engine::image>();
    fill.fill_method = engine::image::fill::horizontal;
    fill.fill_amount = 0.25f;
    auto& hidden = panel("hidden", *root, {0.5f, 0.5f}, {0, 0}, {10, 10});
    // The hidden panel carries an image and would be a fourth item; being inactive keeps it out of
    // the list.
    hidden.set_active(false);
    w.set_screen_size({960, 540});
    w.flush_pending();

    const auto items = widgets.draw_list(w);
    ASSERT_EQ(items.size(), 3u) << "image and text of 'back', then the bar of the higher canvas";
    EXPECT_EQ(items[0].what, engine::widget_draw_item::kind::image);
    EXPECT_EQ(items[0].object, &back);
    EXPECT_EQ(items[0].img->texture, "panel");
    EXPECT_EQ(items[0].color, (engine::color{0, 0, 1, 0.5f}));
    expect_rect(items[0].area, {{430, 245}, {530, 295}}, "back");
    EXPECT_FLOAT_EQ(items[0].scale.x, 0.5f) << "corner radius and font size scale by this";
    EXPECT_EQ(items[1].what, engine::widget_draw_item::kind::text);
    EXPECT_EQ(items[1].label->text, "Start");
    EXPECT_EQ(items[2].object, &bar);
    EXPECT_EQ(items[2].canvas_order, 5);
    // The bar is 400 * 0.5 = 200 pixels wide and a quarter of that is 50. The texture coordinate
    // is cut at the same 0.25, so the fill crops the image and does not squeeze it.
    expect_rect(items[2].visible.area, {{0, 0}, {50, 10}}, "quarter-filled bar");
    EXPECT_FLOAT_EQ(items[2].visible.uv_max.x, 0.25f);
}

TEST_F(layout, MasksClipWhatLiesBelowThem) {
    auto& viewport = panel("viewport", *root, {0.5f, 0.5f}, {0, 0}, {200, 200});
    viewport.add_component<engine::rect_mask>();
    auto& inside = panel("inside", viewport, {0.5f, 0.5f}, {150, 0}, {200, 50});
    const auto items = widgets.draw_list(w);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[1].clipped);
    expect_rect(items[1].clip, {{860, 440}, {1060, 640}}, "clip of the child");
    // The clipped-away part takes no pointers either: it falls through to the viewport.
    EXPECT_EQ(widgets.hit_test(w, {1100, 540}), nullptr);
    // The child spans x 1010..1210 and the viewport ends at 1060. So 1100 hits nothing, as the
    // viewport has ended there too, while 1050 is inside both and the child in front wins.
    EXPECT_EQ(widgets.hit_test(w, {1050, 540}), &inside);
}

TEST_F(layout, WorldCanvasesAreListedWithTheirModelAndTakeNoPointers) {
    auto& ship_bar = w.create_object("ship_bar");
    auto& c = ship_bar.add_component<engine::canvas>();
    c.render_mode = engine::canvas::mode::world;
    c.world_size = {4, 1};
    ship_bar.transform().local_position = {10, 0, 5};
    // Anchor and pivot are both at the left middle, so the local rectangle starts at x 0 and runs
    // to 4. The way to the canvas's edge is carried by the model matrix: 10 - 4 / 2 = 8.
    auto& fill = widget("fill", ship_bar, {0, 0.5f}, {0, 0}, {4, 1}, {0, 0.5f});
    fill.add_component<engine::image>();
    const auto items = widgets.draw_list(w);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].world_space);
    expect_rect(items[0].area, {{0, -0.5f}, {4, 0.5f}}, "local rectangle");
    const vec3 left_edge = vec3(items[0].model * engine::vec4(items[0].area.min, 0, 1));
    EXPECT_NEAR(left_edge.x, 10 - 2, 1e-4) << "the fill starts at the canvas's left edge";
    EXPECT_EQ(widgets.hit_test(w, {8, 0}), nullptr);
}

// --- gradients -------------------------------------------------------------------------

using engine::color;
using engine::gradient;

struct gradient_case {
    const char* what;
    float t;
    color expected;
};

// Colour keys are {colour, time} and alpha keys {alpha, time}. The alpha inside a colour key is
// ignored: the red key holds 0.3, yet time 0 yields 1 from the alpha keys.
TEST(Gradient, BlendsColourAndAlphaKeysEachOnTheirOwn) {
    // Keys given out of order on purpose.
    const gradient g({{{0, 0, 1, 0}, 1.0f}, {{1, 0, 0, 0.3f}, 0.0f}, {{0, 1, 0, 1}, 0.5f}},
                     {{0.0f, 1.0f}, {1.0f, 0.0f}});
    // Time 0.9 is (0.9 - 0.5) / 0.5 = 0.8 of the way from green to blue, giving 0.2 and 0.8, while
    // alpha runs over the whole range and is 1 - 0.9 = 0.1.
    const gradient_case cases[] = {
        {"first key", 0.0f, {1, 0, 0, 1}},
        {"between red and green", 0.25f, {0.5f, 0.5f, 0, 0.75f}},
        {"on the middle key", 0.5f, {0, 1, 0, 0.5f}},
        {"between green and blue", 0.9f, {0, 0.2f, 0.8f, 0.1f}},
        {"last key", 1.0f, {0, 0, 1, 0}},
        {"below the range", -3.0f, {1, 0, 0, 1}},
        {"above the range", 7.0f, {0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        const color got = g.evaluate(c.t);
        EXPECT_NEAR(got.r, c.expected.r, 1e-6) << c.what;
        EXPECT_NEAR(got.g, c.expected.g, 1e-6) << c.what;
        EXPECT_NEAR(got.b, c.expected.b, 1e-6) << c.what;
        EXPECT_NEAR(got.a, c.expected.a, 1e-6) << c.what;
    }
}

TEST(Gradient, KeysInsideTheRangeHoldOutsideThemAndFixedModeSteps) {
    // The single alpha key holds at each time, hence 0.5 throughout. Times 0.1 and 0.9 lie outside
    // the colour keys and take the nearest one; 0.5 is (0.5 - 0.2) / 0.4 = 0.75 of the way to
    // green.
    const gradient health({{{1, 0, 0, 1}, 0.2f}, {{0, 1, 0, 1}, 0.6f}}, {{0.5f, 0.4f}});
    EXPECT_EQ(health.evaluate(0.1f), (color{1, 0, 0, 0.5f}));
    EXPECT_EQ(health.evaluate(0.9f), (color{0, 1, 0, 0.5f}));
    const color mid = health.evaluate(0.5f);
    EXPECT_NEAR(mid.r, 0.25f, 1e-6);
    EXPECT_NEAR(mid.g, 0.75f, 1e-6);

    gradient steps = health;
    steps.mode = gradient::blend_mode::fixed;
    EXPECT_EQ(steps.evaluate(0.1f), (color{1, 0, 0, 0.5f}));
    EXPECT_EQ(steps.evaluate(0.2f), (color{1, 0, 0, 0.5f})) << "on a key: that key";
    EXPECT_EQ(steps.evaluate(0.21f), (color{0, 1, 0, 0.5f})) << "a segment takes the key that ends it";
    EXPECT_EQ(steps.evaluate(1.0f), (color{0, 1, 0, 0.5f}));

    EXPECT_EQ(gradient().evaluate(0.3f), (color{1, 1, 1, 1})) << "no keys: opaque white";
    // NaN compares false with everything, so a plain range check lets it through. Here it must act
    // like time 0, and a NaN in the result would fail the comparison.
    EXPECT_EQ(health.evaluate(std::nanf("")), health.evaluate(0.0f));
}

// --- frame-rate overlay ----------------------------------------------------------------

TEST_F(layout, FrameRateCounterShowsRealFramesAndRestartsWhenShownAgain) {
    auto& overlay_object = widget("fps", {0, 1}, {100, -50}, {200, 60});
    auto& label = overlay_object.add_component<engine::text_label>();
    auto& counter = overlay_object.add_component<engine::frame_rate_counter>();
    w.set_time_scale(0);  // a paused game still counts its real frames
    for (int i = 0; i < 40; ++i) w.advance(1.0f / 50.0f);
    EXPECT_EQ(label.text, "50 FPS");
    counter.extra_text = "draw calls: 12";
    for (int i = 0; i < 30; ++i) w.advance(1.0f / 50.0f);
    EXPECT_EQ(label.text, "50 FPS\ndraw calls: 12");

    overlay_object.set_active(false);
    for (int i = 0; i < 10; ++i) w.advance(0.2f);  // slow frames while hidden do not count
    overlay_object.set_active(true);
    // The first frame after showing must not reuse the old 50 or the 2 s of hidden frames, so the
    // label falls back to a dash, without the extra text.
    w.advance(1.0f / 30.0f);
    EXPECT_EQ(label.text, "- FPS");
    for (int i = 0; i < 20; ++i) w.advance(1.0f / 30.0f);
    EXPECT_EQ(label.text, "30 FPS\ndraw calls: 12");
    EXPECT_NEAR(counter.frames_per_second(), 30.0f, 1e-3);
}

}  // namespace
