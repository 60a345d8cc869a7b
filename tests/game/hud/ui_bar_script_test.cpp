/*
 * Checks a HUD bar that eases its shown value towards a target and turns it into a filler
 * position, colours, label texts and object pulses. The fixture builds the bar's object tree; a
 * test sets public fields or calls UpdateValue, advances frames, and reads the outcome from the
 * filler, the labels and the rules. The ratio text is written within the UpdateValue call, while
 * the other visible effects need a frame. The last tests add a panel that parses two typed numbers
 * and passes them to a list of bars.
 */
#include "game/hud/ui_bar_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/widgets/widgets.h"
#include "game/hud/control_bar.h"
#include "support/game_world.h"

namespace {

using engine::color;
using engine::vec3;
using Categories = game::UIBarScript::Categories;
using RuleCategory = game::UpdateAnimationRule::Categories;

// A bar as the scene lays it out: root, "Mask" 200 x 20 pixels at (500, 300), its child
// "Filler" with an image, and the two labels.
class BarTest : public ::testing::Test, public test_support::game_world {
protected:
    // The bar is handed no pointers to its parts, so the hierarchy and the object names used here
    // are what connect them. Nothing is flushed yet, which leaves a test time to set fields before
    // the bar starts.
    BarTest() {
        auto& root = w.create_object("health_bar");
        mask = &w.create_object("Mask", &root);
        auto& mask_rect = mask->add_component<engine::rect_transform>();
        // This size sets the slide lengths expected below: 200 along x for a horizontal bar, 20
        // along y for a vertical one.
        mask_rect.size_delta = {200.0f, 20.0f};
        mask->transform().set_position(vec3(500, 300, 0));
        filler = &w.create_object("Filler", mask);
        filler_image = &filler->add_component<engine::image>();
        percent = &w.create_object("PercentTxt", &root);
        percent_label = &percent->add_component<engine::text_label>();
        ratio = &w.create_object("RatioTxt", &root);
        ratio_label = &ratio->add_component<engine::text_label>();
        bar = &root.add_component<game::UIBarScript>();
    }

    // Makes an object for a rule to animate, with either an image or a text label. It stands
    // outside the bar's tree, so a rule reaches it through its Object pointer.
    engine::scene_object& pulsed(const std::string& name, bool with_image) {
        auto& o = w.create_object(name);
        if (with_image)
            o.add_component<engine::image>();
        else
            o.add_component<engine::text_label>();
        return o;
    }
    // Puts the shown value exactly at v, then lets the bar ease at `speed` from there.
    void show_exactly(float v, float speed = 10.0f) {
        w.flush_pending();
        // At 1000/s a frame of 0.02 s gives an easing factor of 20, far past 1, so a single frame
        // lands on the target instead of part of the way. A target outside 0 to 1 ends at the
        // nearer bound.
        bar->Speed = 1000.0f;
        bar->NewValue = v;
        frame();
        // Restored after the frame, so the caller's speed first acts on the next one. A speed of 0
        // pins the shown value.
        bar->Speed = speed;
    }
    vec3 filler_at() const { return filler->transform().position(); }

    engine::scene_object* mask = nullptr;
    engine::scene_object* filler = nullptr;
    engine::image* filler_image = nullptr;
    engine::scene_object* percent = nullptr;
    engine::text_label* percent_label = nullptr;
    engine::scene_object* ratio = nullptr;
    engine::text_label* ratio_label = nullptr;
    game::UIBarScript* bar = nullptr;
};

TEST_F(BarTest, ThePercentageRoundsHalvesToEvenAndStaysWithin0And100) {
    struct percent_case {
        float new_value;
        const char* text;
    };
    // 0.125 is exactly 12.5 %, and the tie goes to the even 12; 0.135 goes up to 14, the even
    // neighbour of 13.5. Rounding halves up would fail the first row, rounding them down the
    // second. 1.7 and -0.3 test the clamp at each end.
    constexpr percent_case cases[] = {
        {0.125f, "12%"}, {0.135f, "14%"}, {0.85f, "85%"}, {1.7f, "100%"}, {-0.3f, "0%"}, {0.994f, "99%"},
    };
    for (const auto& c : cases) {
        show_exactly(c.new_value);
        EXPECT_EQ(percent_label->text, c.text) << "NewValue " << c.new_value;
        EXPECT_GE(bar->shown_value(), 0.0f);
        EXPECT_LE(bar->shown_value(), 1.0f);
    }
}

TEST_F(BarTest, TheFillerSlidesOneMaskLengthOutAlongItsAxisToShowZero) {
    struct fill_case {
        game::UIBarScript::FillStyles style;
        float offset;
        float value;
        vec3 filler;
    };
    using S = game::UIBarScript::FillStyles;
    // The filler sits (length - offset) x (1 - value) before the mask's own position. Horizontal,
    // offset 15, value 0: 500 - 185 = 315. Vertical, offset 4, value 0.5: 300 - 16 x 0.5 = 292. At
    // value 1 it lies exactly on the mask.
    const fill_case cases[] = {
        {S::horizontal, 0, 0, {300, 300, 0}},    {S::horizontal, 15, 0, {315, 300, 0}},
        {S::horizontal, 0, 0.5f, {400, 300, 0}}, {S::horizontal, 0, 1, {500, 300, 0}},
        {S::vertical, 0, 0, {500, 280, 0}},      {S::vertical, 4, 0.5f, {500, 292, 0}},
    };
    // The rows share one bar, so the position must be worked out afresh from the mask; adding to
    // the previous row's position would miss the expected numbers.
    for (const auto& c : cases) {
        bar->FillStyle = c.style;
        bar->MaskOffset = c.offset;
        show_exactly(c.value);
        EXPECT_NEAR(filler_at().x, c.filler.x, 1e-3f) << "value " << c.value << ", offset " << c.offset;
        EXPECT_NEAR(filler_at().y, c.filler.y, 1e-3f) << "value " << c.value << ", offset " << c.offset;
    }
}

TEST_F(BarTest, TheValueEasesTowardsTheNewOneAtTheBarsSpeed) {
    show_exactly(1.0f);
    bar->UpdateValue(0.0f);
    frame();
    // A frame covers speed x step of the remaining gap: 10 x 0.02 = 0.2, so 1.0 becomes 0.8. Each
    // further frame keeps four fifths of what is left, which makes 200 frames ample for the
    // tolerance below.
    EXPECT_NEAR(bar->shown_value(), 1.0f - 10.0f * step, 1e-5f) << "a fifth of the way at 10/s and 50 fps";
    frames(200);
    EXPECT_NEAR(bar->shown_value(), 0.0f, 1e-4f);
}

TEST_F(BarTest, FillerAndLabelsTakeTheirGradientColoursAtTheShownValue) {
    // The first list holds colour keys, the second alpha keys, each with a position from 0 to 1.
    // Without alpha keys the result is expected to be fully opaque.
    bar->HPColor = engine::gradient({{{1, 0, 0, 1}, 0.0f}, {{0, 1, 0, 1}, 1.0f}}, {});
    // White is reached together with alpha 0.5, so the last check fails if the alpha keys are
    // ignored.
    bar->TextColor =
        engine::gradient({{{0, 0, 0, 1}, 0.0f}, {{1, 1, 1, 1}, 1.0f}}, {{1.0f, 0.0f}, {0.5f, 1.0f}});
    show_exactly(0.0f);
    EXPECT_EQ(filler_image->color, (color{1, 0, 0, 1}));
    EXPECT_EQ(percent_label->color, (color{0, 0, 0, 1}));
    show_exactly(1.0f);
    EXPECT_EQ(filler_image->color, (color{0, 1, 0, 1}));
    EXPECT_EQ(ratio_label->color, (color{1, 1, 1, 0.5f}));
}

TEST_F(BarTest, AFallWithStartAnimatePulsesTheDecreaseRulesOnceAndOnlyThem) {
    auto& heart = pulsed("heart", true);
    auto& plus = pulsed("plus", false);
    game::UpdateAnimationRule on_fall;
    on_fall.Object = &heart;
    on_fall.Category = RuleCategory::decrease;
    on_fall.ChangeSize = true;
    on_fall.AltSize = vec3(2.0f);
    on_fall.Speed = 3.1415927f;  // one pulse lasts about a second
    // Copied from the finished fall rule, so the two differ in object and category alone, and any
    // difference in behaviour comes from those.
    game::UpdateAnimationRule on_rise = on_fall;
    on_rise.Object = &plus;
    on_rise.Category = RuleCategory::increase;
    // The list holds copies: the state of a running pulse has to be read from the bar's list, not
    // from the locals above.
    bar->UpdateAnimationRules = {on_fall, on_rise};
    show_exactly(1.0f);

    // From 100 % to 85 % is a fall. The next frame picks the category, starts the matching rule
    // and uses up StartAnimate.
    bar->UpdateValue(0.85f);
    frame();
    EXPECT_EQ(bar->UpdateCategory, Categories::decrease);
    EXPECT_FALSE(bar->StartAnimate) << "StartAnimate lives for one frame";
    EXPECT_TRUE(bar->UpdateAnimationRules[0].StartAnimation);
    EXPECT_FALSE(bar->UpdateAnimationRules[1].StartAnimation);

    float largest = 0.0f;
    float phase_before = 0.0f;
    // 25 frames are half a second, which brings a pulse of about one second to its peak.
    for (int i = 0; i < 25; ++i) {
        frame();
        largest = std::max(largest, heart.transform().local_scale.x);
        if (i == 10) {
            phase_before = bar->UpdateAnimationRules[0].animate_value();
            bar->UpdateValue(0.6f);  // a further fall during the pulse
        }
    }
    EXPECT_GT(bar->UpdateAnimationRules[0].animate_value(), phase_before)
        << "the running pulse is not restarted";
    // The phase gains about 0.063 a frame and is near π/2 at the end of the loop, where the scale
    // nears 2. Had the second fall restarted the pulse, some 14 frames would remain, a sine of
    // about 0.77, and the scale would stay well below this limit.
    EXPECT_GT(largest, 1.95f) << "the pulse swells towards the alternative size";
    // With the frames above this makes 1.3 s, past the end of one pulse, so a rule that looped
    // would still be running here.
    frames(40);
    EXPECT_FALSE(bar->UpdateAnimationRules[0].StartAnimation) << "one pulse, then idle";
    EXPECT_NEAR(heart.transform().local_scale.x, 1.0f, 1e-5f) << "and back at rest";
    EXPECT_EQ(plus.transform().local_scale, vec3(1.0f)) << "the increase rule never ran";
}

TEST_F(BarTest, AChangeWithinTheSameHundredthIsNoChangeAndStartsNoPulse) {
    auto& heart = pulsed("heart", true);
    game::UpdateAnimationRule rule;
    rule.Object = &heart;
    rule.Category = RuleCategory::increase;
    bar->UpdateAnimationRules = {rule};
    show_exactly(0.331f, 0.0f);  // speed 0: the value stays where it is
    // The comparison uses whole hundredths: 0.331 and 0.334 both round to 33, so the category is
    // NA although the number grew.
    bar->NewValue = 0.334f;
    bar->StartAnimate = true;
    frame();
    EXPECT_EQ(bar->UpdateCategory, Categories::NA);
    EXPECT_FALSE(bar->UpdateAnimationRules[0].StartAnimation);
    // 0.336 rounds to 34 against the 33 still shown, which is an increase. StartAnimate has to be
    // raised again because it lasts one frame.
    bar->NewValue = 0.336f;
    bar->StartAnimate = true;
    frame();
    EXPECT_EQ(bar->UpdateCategory, Categories::increase);
    EXPECT_TRUE(bar->UpdateAnimationRules[0].StartAnimation);
}

TEST_F(BarTest, ACriteriaRulePulsesWhileTheRoundedValueIsInRangeAndFreezesOutsideIt) {
    auto& warning = pulsed("low_health", true);
    // Both keys are the same red, so the rest colour is known whatever value the bar shows.
    bar->HPColor = engine::gradient({{{1, 0, 0, 1}, 0.0f}, {{1, 0, 0, 1}, 1.0f}}, {});
    game::CriteriaRule rule;
    rule.Object = &warning;
    rule.ChangeSize = true;
    rule.AltSize = vec3(3.0f);
    rule.ChangeColor = true;
    rule.AltColor = color{1, 1, 1, 1};
    rule.Speed = 2.0f;
    rule.Min = 0.0f;
    // The limit is compared with the rounded value: 0.304 lies above 0.3 as it stands but counts
    // as 0.30 and is in range, while 0.306 counts as 0.31 and is not.
    rule.Max = 0.3f;
    bar->CriteriaRules = {rule};

    show_exactly(0.304f, 0.0f);  // shows 30 %: in range
    float smallest = 10.0f;
    float largest = 0.0f;
    bool rest_colour_seen = false;
    for (int i = 0; i < 200; ++i) {  // 4 s: more than one period of π s
        frame();
        const float s = warning.transform().local_scale.x;
        smallest = std::min(smallest, s);
        largest = std::max(largest, s);
        // The expected curve, computed independently of the rule: sin(2 x game time) with its
        // negative half cut to 0. The scale runs from 1 at rest to 3 at the peak, and t = 0.5
        // gives 2. The phase comes from the world's clock, not from the moment the rule came into
        // range.
        const float t = std::clamp(static_cast<float>(std::sin(w.game_time() * 2.0)), 0.0f, 1.0f);
        EXPECT_NEAR(s, 1.0f + 2.0f * t, 1e-4f) << "at " << w.game_time() << " s";
        if (t == 0.0f && warning.get_component<engine::image>()->color == color{1, 0, 0, 1})
            rest_colour_seen = true;
    }
    EXPECT_NEAR(smallest, 1.0f, 1e-5f) << "half of each period rests";
    EXPECT_GT(largest, 2.9f);
    EXPECT_TRUE(rest_colour_seen) << "the rest colour is the bar's colour at its value";

    show_exactly(0.306f, 0.0f);  // shows 31 %: out of range
    // Taken after the frame in which the value left the range. Whatever size the pulse had then
    // must still be there a second later, without a return to rest.
    const vec3 frozen = warning.transform().local_scale;
    frames(50);
    EXPECT_EQ(warning.transform().local_scale, frozen) << "outside the range the object keeps its state";
}

TEST_F(BarTest, WholeNumbersFillTheRatioLabelAndAZeroMaximumShowsAnEmptyBar) {
    w.flush_pending();
    bar->DisplayRatioTxt = true;
    // The text, the target and StartAnimate are all checked before a frame runs, so the call
    // itself must set them.
    bar->UpdateValue(50, 100);
    EXPECT_EQ(ratio_label->text, "50/100");
    EXPECT_FLOAT_EQ(bar->NewValue, 0.5f);
    EXPECT_TRUE(bar->StartAnimate);
    EXPECT_TRUE(bar->DisplayRatioTxt) << "whole numbers leave the ratio label's switch alone";

    // The label still prints the numbers as given, but the ratio becomes 0 instead of a division
    // by zero.
    bar->UpdateValue(7, 0);
    EXPECT_EQ(ratio_label->text, "7/0");
    EXPECT_FLOAT_EQ(bar->NewValue, 0.0f);
    frames(100);
    // The percentage text is kept up to date even while its object is inactive.
    EXPECT_EQ(percent_label->text, "0%");
    EXPECT_TRUE(ratio->active_self());
    EXPECT_FALSE(percent->active_self()) << "the percentage shows only when asked for";

    // The call clears the switch at once; the label's object follows in the next frame.
    bar->UpdateValue(0.4f);
    EXPECT_FALSE(bar->DisplayRatioTxt) << "a fraction hides the ratio label";
    frame();
    EXPECT_FALSE(ratio->active_self());
}

// This bar has no mask, filler or labels, so each missing part has to be tolerated. 3 of 4 must
// give 0.75; an integer division would give 0.
TEST(BarWithoutParts, AnEmptyBarObjectStillEasesItsValue) {
    engine::world w;
    auto& bar = w.create_object("bare_bar").add_component<game::UIBarScript>();
    w.flush_pending();
    bar.UpdateValue(3, 4);
    for (int i = 0; i < 200; ++i) w.advance(0.02f);
    EXPECT_NEAR(bar.shown_value(), 0.75f, 1e-4f);
}

// Adds a control panel with two number labels that drives two bars: the complete one from BarTest,
// and one without child objects, which must accept the same calls.
class ControlBarTest : public BarTest {
protected:
    ControlBarTest() {
        auto& panel = w.create_object("bar_control");
        hp = &w.create_object("HP", &panel).add_component<engine::text_label>();
        max_hp = &w.create_object("MaxHP", &panel).add_component<engine::text_label>();
        control = &panel.add_component<game::ControlBar>();
        second = &w.create_object("second_bar").add_component<game::UIBarScript>();
        // Filled before the flush, because the control pushes its opening 50 of 100 to the listed
        // bars as it starts.
        control->HPScriptList = {bar, second};
        w.flush_pending();
    }

    engine::text_label* hp = nullptr;
    engine::text_label* max_hp = nullptr;
    game::ControlBar* control = nullptr;
    game::UIBarScript* second = nullptr;
};

TEST_F(ControlBarTest, StartsEveryBarAtFiftyOfAHundredAndFeedsThemTheTypedNumbers) {
    EXPECT_EQ(ratio_label->text, "50/100");
    EXPECT_FLOAT_EQ(second->NewValue, 0.5f);

    hp->text = "35";
    max_hp->text = "100";
    ASSERT_TRUE(control->call("UpdateBar"));
    EXPECT_EQ(ratio_label->text, "35/100");
    EXPECT_FLOAT_EQ(bar->NewValue, 0.35f);
    EXPECT_FLOAT_EQ(second->NewValue, 0.35f);
}

TEST_F(ControlBarTest, TextThatIsNotAWholeNumberLeavesTheBarsAsTheyAreAndSaysWhy) {
    // Trailing letters, no text, a fraction, and a number beyond the range of a 32-bit int: each
    // must be refused whole, so "3x" is not read as 3 nor "12.5" as 12.
    for (const char* typed : {"3x", "", "12.5", "99999999999"}) {
        SCOPED_TRACE(typed);
        // Cleared for each text, so the single line expected below belongs to this attempt.
        w.log().clear();
        hp->text = typed;
        max_hp->text = "100";
        control->call("UpdateBar");
        // 50/100 is still the start-up value, since none of the refused texts may reach a bar.
        EXPECT_EQ(ratio_label->text, "50/100");
        EXPECT_FLOAT_EQ(bar->NewValue, 0.5f);
        ASSERT_EQ(w.log().lines().size(), 1u);
        EXPECT_NE(w.log().lines().front().find("\"HP\""), std::string::npos) << w.log().lines().front();
    }
}

}  // namespace
