/*
 * Drives a label_tracker through a real camera and compares where it puts its label, what it
 * writes and whether the icon and warning are on. The tests place a planet by the screen point it
 * should project to, place the ship by distance, advance a frame and read the widgets. The
 * tracker's fields are set before start(), which lets the pending components begin. Text, colour
 * and position come out of the same update, so the tests check them together.
 */
#include "game/hud/label_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/widgets/widgets.h"
#include "support/game_world.h"

namespace {

using engine::vec3;

// Screen 1280 x 720 with a 60° camera at the origin looking along +Z.
class LabelTrackerTest : public ::testing::Test, public test_support::game_world {
protected:
    static constexpr float W = 1280.0f;
    static constexpr float H = 720.0f;

    // The ship and planet stay at the origin until a test moves them. Distance display and the
    // gravity warning are not switched on here; a test that wants them sets the flags itself.
    LabelTrackerTest() {
        w.set_screen_size({W, H});
        auto& cam_object = w.create_object("Main Camera");
        cam_object.tag = "MainCamera";
        cam = &cam_object.add_component<engine::camera>();
        ship = &w.create_object("ship");
        planet = &w.create_object("planet");
        auto& label_object = w.create_object("planet_label");
        label = &label_object.add_component<engine::text_label>();
        // This text is the caption the tracker has to keep: distance and warning replace it on the
        // label, and later frames must still bring "Mars" back.
        label->text = "Mars";
        label->color = caption_color;
        icon = &w.create_object("planet_icon").add_component<engine::image>();
        blink = &w.create_object("warning").add_component<engine::animator>();
        tracker = &w.create_object("tracker").add_component<game::label_tracker>();
        tracker->Objects = planet;
        tracker->label_texts = label;
        tracker->planet_images = icon;
        tracker->warning_animator = blink;
        tracker->factor_distance = 1.0f;
    }

    void start() { w.flush_pending(); }
    // A world point that projects to screen point (x, y), `depth` in front of the camera
    // (behind it for a negative depth, where the projection is mirrored).
    vec3 at_screen(float x, float y, float depth) const {
        const float tan_half = std::tan(30.0f * 3.14159265f / 180.0f);
        const float nx = x / W * 2.0f - 1.0f;
        const float ny = y / H * 2.0f - 1.0f;
        return {nx * depth * tan_half * (W / H), ny * depth * tan_half, depth};
    }
    engine::vec2 label_at() const {
        const vec3 p = label->transform().position();
        return {p.x, p.y};
    }

    static constexpr engine::color caption_color{0.2f, 0.8f, 1.0f, 1.0f};
    engine::camera* cam = nullptr;
    engine::scene_object* ship = nullptr;
    engine::scene_object* planet = nullptr;
    engine::text_label* label = nullptr;
    engine::image* icon = nullptr;
    engine::animator* blink = nullptr;
    game::label_tracker* tracker = nullptr;
};

TEST_F(LabelTrackerTest, TheLabelIsClampedInsideTheScreenAndMirroredWhenTheObjectIsBehind) {
    struct placement_case {
        const char* what;
        float x, y, depth;
        float expected_x, expected_y;
        bool icon_on;
    };
    // Points off the screen are pulled to x 120 or 1190 and y 70 or 650. A point still on the
    // screen is not pulled in, as x = 5 shows, but so close to the edge its icon goes off. Behind
    // the camera the label goes to the side opposite the mirrored projection: 300 lies in the left
    // half, so it lands at 1190. The height is not flipped, as y stays 300.
    const placement_case cases[] = {
        {"inside", 400, 300, 100, 400, 300, true},
        {"near the left edge, still on screen", 5, 300, 100, 5, 300, false},
        {"off the left", -200, 300, 100, 120, 300, true},
        {"off the right", 1500, 300, 100, 1190, 300, true},
        {"below", 400, -50, 100, 400, 70, true},
        {"above", 400, 900, 100, 400, 650, true},
        {"behind, left half", 300, 300, -100, 1190, 300, true},
        {"behind, right half", 1000, 300, -100, 120, 300, true},
        {"behind, exactly in the middle", 640, 300, -100, 640, 300, true},
        {"behind, off the left", -300, 300, -100, 1190, 300, true},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        planet->transform().set_position(at_screen(c.x, c.y, c.depth));
        frame();
        EXPECT_NEAR(label_at().x, c.expected_x, 0.05f);
        EXPECT_NEAR(label_at().y, c.expected_y, 0.05f);
        EXPECT_FLOAT_EQ(label->transform().position().z, 1.0f);
        EXPECT_EQ(icon->enabled, c.icon_on);
        EXPECT_EQ(label->text, "Mars") << "without distance display the caption stays";
    }
}

TEST(LabelDistance, TwoDecimalsUpTo3AndTruncatedWholeUnitsAbove) {
    struct distance_case {
        float d;
        const char* text;
    };
    // The value 3 itself still has decimals, and above it the fraction is cut, not rounded: 3.99
    // gives 3. The last case is beyond a 32-bit integer, and its odd digits are the float nearest
    // to 1e12.
    constexpr distance_case cases[] = {
        {2.5f, "2.50 s"}, {3.0f, "3.00 s"}, {0.0f, "0.00 s"},          {3.01f, "3 s"},
        {3.99f, "3 s"},   {12.7f, "12 s"},  {1e12f, "999999995904 s"},
    };
    for (const auto& c : cases) EXPECT_EQ(game::format_label_distance(c.d), c.text) << c.d;
}

TEST_F(LabelTrackerTest, TheDistanceFromTheShipIsScaledAndWrittenUnderTheCaption) {
    tracker->check_list_if_calculate_warning = true;
    tracker->factor_distance = 0.1f;
    // The planet is 127 units from the ship, and 127 * 0.1 = 12.7 is cut to 12. Moving the ship to
    // 202 leaves 25 units, or 2.50. The second text has to be built from the bare caption,
    // otherwise the earlier distance line would still be in it.
    planet->transform().set_position(vec3(0, 0, 227));
    ship->transform().set_position(vec3(0, 0, 100));
    start();
    frame();
    EXPECT_EQ(label->text, "Mars\n12 s");
    ship->transform().set_position(vec3(0, 0, 202));
    frame();
    EXPECT_EQ(label->text, "Mars\n2.50 s");
    EXPECT_EQ(label->color, caption_color) << "no warning unless enabled";
}

TEST_F(LabelTrackerTest, CloseToAPlanetTheGravityWarningBlinksInTheMiddleOfTheScreen) {
    tracker->check_list_if_calculate_warning = true;
    tracker->show_planet_warning = true;
    tracker->factor_distance = 0.5f;
    planet->transform().set_position(at_screen(1500, 800, 100));  // off screen, top right
    // The two ship positions lie just either side of the limit: 59.9 units (29.95 after the 0.5
    // factor) warns, and 60.1 units (30.05) does not.
    ship->transform().set_position(planet->transform().position() + vec3(0, 0, -59.9f));
    start();
    frame();
    EXPECT_EQ(label->text, "WARNING!\n GRAVITY PULL");
    EXPECT_EQ(label->color, (engine::color{1, 0, 0, 1}));
    EXPECT_TRUE(blink->get_bool("blink"));
    EXPECT_NEAR(label_at().x, 640.0f, 1e-3f);
    EXPECT_NEAR(label_at().y, 360.0f, 1e-3f);
    EXPECT_TRUE(icon->enabled) << "the centre is well inside the screen";

    // Leaving the range must undo everything the warning changed: text, colour, blink flag and the
    // centred position. The label returns to the right edge because the planet still projects to x
    // 1500.
    ship->transform().set_position(planet->transform().position() + vec3(0, 0, -60.1f));
    frame();
    EXPECT_EQ(label->text, "Mars\n30 s");
    EXPECT_EQ(label->color, caption_color);
    EXPECT_FALSE(blink->get_bool("blink"));
    EXPECT_NEAR(label_at().x, 1190.0f, 1e-3f);
}

TEST_F(LabelTrackerTest, WithoutDistanceDisplayTheWarningNeverShows) {
    tracker->show_planet_warning = true;
    // At 10 units the ship is well inside the warning range, so only the missing distance flag
    // holds the warning back.
    planet->transform().set_position(vec3(0, 0, 10));
    start();
    frame();
    EXPECT_EQ(label->text, "Mars");
    EXPECT_FALSE(blink->get_bool("blink"));
}

// Runs the blanking test with distance display off and on, because only the distance display
// writes the text again after the label has been emptied.
class LabelBlankingTest : public LabelTrackerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LabelBlankingTest, BlankingEmptiesTheLabelAndShowingRestoresTheDistanceOnTheNextFrame) {
    const bool with_distance = GetParam();
    tracker->check_list_if_calculate_warning = with_distance;
    planet->transform().set_position(vec3(0, 0, 40));
    start();
    frame();
    const engine::vec2 placed = label_at();
    // The call flips the state, so this one blanks the label and the direct call further down
    // shows it again. An assert is used because the later checks mean nothing if the name is not
    // found.
    ASSERT_TRUE(tracker->call("enable_disable_data")) << "a HUD control reaches it by name";
    // Moving the planet while the label is blank makes a frozen position visible; a tracker that
    // went on placing the label would follow it to (100, 100).
    planet->transform().set_position(at_screen(100, 100, 40));
    frame();
    EXPECT_EQ(label->text, "");
    EXPECT_EQ(label_at(), placed) << "a blanked label does not move";
    tracker->enable_disable_data();
    frame();
    // Worked out from the real positions because the planet is off the axis: it is about 55.5
    // units away, not 40, and the label reads 55 s.
    const float d = engine::distance(planet->transform().position(), ship->transform().position());
    EXPECT_EQ(label->text, with_distance ? "Mars\n" + game::format_label_distance(d) : "")
        << "a caption-only label stays empty";
    EXPECT_NEAR(label_at().x, 100.0f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(DistanceShownOrNot, LabelBlankingTest, ::testing::Bool());

}  // namespace
