// The HUD and touch-control options on the match overlay: nothing changes at the
// defaults; scale, opacity, palette and an edited layout show from the next frame, and a
// preset again puts every control back.
#include "game/hud/hud_options.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/widgets/widget_system.h"
#include "game/hud/hud_palette.h"
#include "game/hud/ui_bar_script.h"

namespace {

using engine::vec2;
using engine::vec3;

// Builds a match overlay of plain widgets and hands them to one hud_options component. The tests
// then write options to the world's store, advance a frame and read the widgets back, so the store
// is the only channel between a test and the component.
class HudOptionsTest : public ::testing::Test {
protected:
    HudOptionsTest() : w(config()) {
        w.log().set_echo(false);
        w.add_system<engine::widget_system>();
        auto& canvas = w.create_object("canvas");
        canvas.add_component<engine::canvas>();
        auto widget = [&](const char* name, vec2 anchor, vec2 pos, vec2 size) -> engine::scene_object& {
            auto& o = w.create_object(name, &canvas);
            o.add_component<engine::rect_transform>().place(anchor, pos, size);
            // An alpha below 1 lets the tests tell a factor on the control's own opacity from a
            // plain overwrite: 50 % must give 0.4, not 0.5.
            o.add_component<engine::image>().color = {0.2f, 0.4f, 0.6f, 0.8f};
            return o;
        };
        stick = &widget("joystick_0", {0, 0}, {200, 200}, {300, 300});
        fire = &widget("fire_0", {1, 0}, {-200, 200}, {200, 200});
        boost = &widget("boost_0", {1, 0}, {-450, 150}, {150, 150});
        // The two roll buttons are 295 - 105 = 190 apart; the layout test expects an edit to move
        // them as a pair and keep that distance.
        roll_l = &widget("roll_left_0", {0, 0}, {105, 480}, {120, 120});
        roll_r = &widget("roll_right_0", {0, 0}, {295, 480}, {120, 120});
        pause = &widget("pause", {1, 1}, {-80, -80}, {100, 100});
        health = &widget("health", {0, 1}, {300, -60}, {500, 40});
        bar = &health->add_component<game::UIBarScript>();
        // The 0.95 alpha is the scene's own and has to survive a palette change, which replaces
        // only the colour part.
        bar->HPColor = engine::gradient({{{1, 0, 0, 1}, 0.0f}}, {{0.95f, 0.0f}});
        label =
            &widget("way_point_label", {0.5f, 0.5f}, {0, 0}, {300, 80}).add_component<engine::text_label>();
        label->color = {0.45f, 0.9f, 1.0f, 1.0f};

        options = &w.create_object("hud_options").add_component<game::hud_options>();
        // Six controls in this order answer to five centres in an edited layout: stick, fire,
        // boost, the middle of the roll pair, then pause.
        options->layouts.push_back(
            {stick->self(), fire->self(), boost->self(), roll_l->self(), roll_r->self(), pause->self()});
        options->scaled_by_hud_scale.emplace_back(*health);
        options->health_bar = bar;
        options->friendly_labels.emplace_back(label);
    }
    // Static because it runs while w is being built, before the widget pointers have been set.
    static engine::world_config config() {
        engine::world_config c;
        c.screen_size = {1920.0f, 1080.0f};
        return c;
    }
    void frame() { w.advance(1.0f / 60.0f); }
    // Dereferences the lookup result without a check, so the object must already have a widget
    // rectangle; the tests run a frame first.
    vec2 centre(const engine::scene_object& o) {
        return engine::widget_system::find_widget_rect(o)->center();
    }

    engine::world w;
    engine::scene_object *stick, *fire, *boost, *roll_l, *roll_r, *pause, *health;
    game::UIBarScript* bar;
    engine::text_label* label;
    game::hud_options* options;
};

TEST_F(HudOptionsTest, AtTheDefaultsNothingIsTouched) {
    w.flush_pending();
    frame();
    const vec2 before = centre(*fire);
    // A second frame shows that running with default options does not shift or fade the controls
    // little by little.
    frame();
    EXPECT_EQ(centre(*fire), before);
    EXPECT_EQ(fire->transform().local_scale, vec3(1.0f));
    EXPECT_FLOAT_EQ(fire->get_component<engine::image>()->color.a, 0.8f);
    EXPECT_EQ(bar->HPColor.evaluate(0.0f), (engine::color{1, 0, 0, 0.95f})) << "the scene's own gradient";
    EXPECT_EQ(label->color, (engine::color{0.45f, 0.9f, 1.0f, 1.0f}));
}

TEST_F(HudOptionsTest, SizeOpacityScaleAndPaletteShowFromTheNextFrame) {
    w.flush_pending();
    frame();
    // Sizes and opacity are percentages: 120 becomes a scale of 1.2 in x and y with z left at 1,
    // and 50 turns the designed alpha 0.8 into 0.4. Palette 2 is protanopia.
    game::write_option(w.store(), game::keys::control_size, 120);
    game::write_option(w.store(), game::keys::control_opacity, 50);
    game::write_option(w.store(), game::keys::hud_scale, 150);
    game::write_option(w.store(), game::keys::hud_palette, 2);
    frame();
    EXPECT_EQ(stick->transform().local_scale, vec3(1.2f, 1.2f, 1.0f));
    EXPECT_FLOAT_EQ(boost->get_component<engine::image>()->color.a, 0.4f) << "half of the control's own 0.8";
    EXPECT_EQ(health->transform().local_scale, vec3(1.5f, 1.5f, 1.0f));
    const auto& p = game::palette_for(game::colour_blind_mode::protanopia);
    // Both ends are read because the scene's gradient had a single red key; the new one has to run
    // from the low colour to the high one.
    EXPECT_EQ(bar->HPColor.evaluate(0.0f),
              (engine::color{p.health_low.r, p.health_low.g, p.health_low.b, 0.95f}));
    EXPECT_EQ(bar->HPColor.evaluate(1.0f),
              (engine::color{p.health_high.r, p.health_high.g, p.health_high.b, 0.95f}));
    EXPECT_EQ(label->color, p.friendly);
    // Back to the defaults: the designed look and sizes return.
    for (auto key : {game::keys::control_size, game::keys::control_opacity, game::keys::hud_scale})
        game::write_option(w.store(), key, game::option_range_of(key).fallback);
    frame();
    EXPECT_EQ(stick->transform().local_scale, vec3(1.0f));
    EXPECT_FLOAT_EQ(boost->get_component<engine::image>()->color.a, 0.8f);
    EXPECT_EQ(health->transform().local_scale, vec3(1.0f));
}

TEST_F(HudOptionsTest, AnEditedLayoutPutsEachControlWhereThePlayerLeftIt) {
    w.flush_pending();
    frame();
    const vec2 preset_fire = centre(*fire);
    const float roll_spacing = centre(*roll_r).x - centre(*roll_l).x;
    game::touch_layout edit;
    // Centres are fractions of the screen, so on 1920 x 1080 the stick goes to (1536, 270). The
    // fourth entry is the middle of the roll pair: (1632, 648) puts the buttons 95 px to either
    // side, at x 1537 and 1727.
    edit.centres = {vec2{0.8f, 0.25f}, {0.1f, 0.2f}, {0.25f, 0.15f}, {0.85f, 0.6f}, {0.05f, 0.92f}};
    game::write_touch_layout(w.store(), edit);
    frame();
    const vec2 screen{1920.0f, 1080.0f};
    auto near = [](vec2 a, vec2 b) { return glm::length(a - b) < 1e-2f; };
    EXPECT_TRUE(near(centre(*stick), vec2(0.8f, 0.25f) * screen));
    EXPECT_TRUE(near(centre(*fire), vec2(0.1f, 0.2f) * screen));
    EXPECT_TRUE(near(centre(*boost), vec2(0.25f, 0.15f) * screen));
    EXPECT_TRUE(near(centre(*pause), vec2(0.05f, 0.92f) * screen));
    EXPECT_TRUE(near((centre(*roll_l) + centre(*roll_r)) * 0.5f, vec2(0.85f, 0.6f) * screen));
    EXPECT_NEAR(centre(*roll_r).x - centre(*roll_l).x, roll_spacing, 1e-2f) << "the pair keeps its spacing";

    // A different screen: the fractions hold.
    w.set_screen_size({2400.0f, 1080.0f});
    frame();
    frame();
    EXPECT_TRUE(near(centre(*fire), vec2(0.1f * 2400.0f, 0.2f * 1080.0f)));

    w.set_screen_size(screen);
    // The screen is back at its first size, so the centre saved before the edit is comparable
    // again. This shows that the edit did not overwrite the designed position.
    game::use_preset_layout(w.store(), 0);
    frame();
    frame();
    EXPECT_TRUE(near(centre(*fire), preset_fire)) << "the preset puts it back";
}

}  // namespace
