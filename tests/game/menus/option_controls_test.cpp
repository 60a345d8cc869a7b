// The settings screen's option controls: sliders span an option's range and write it at
// once, switches and choices do the same for on/off and few-valued options, and every
// control follows the store when the option changes elsewhere.
#include "game/menus/option_controls.h"

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "menu_world.h"

namespace {

// Puts bar, label and slider on one object and wires them up, but leaves the start to open(). A
// test can so store a value between the two and see the slider open on it.
struct slider_fixture {
    explicit slider_fixture(std::string key, float step = 0.0f) {
        auto& o = m.w.create_object("slider");
        bar = &o.add_component<engine::scroll_bar>();
        text = &o.add_component<engine::text_label>();
        slider = &o.add_component<game::option_slider>();
        slider->key = std::move(key);
        slider->bar = bar;
        slider->value_text = text;
        slider->step = step;
    }
    void open() { m.w.flush_pending(); }

    menu_test::menu_world m;
    engine::scroll_bar* bar = nullptr;
    engine::text_label* text = nullptr;
    game::option_slider* slider = nullptr;
};

// The bar's 0 to 1 spans the option's range linearly: 0.5 + 0.5 * 1.5 = 1.25. No frame runs
// between moving the bar and reading the store, so the write has to come from the bar's change
// itself.
TEST(OptionSlider, OpensOnTheStoredValueAndWritesEachChange) {
    slider_fixture f("stick_sensitivity");
    f.m.w.store().write_float("stick_sensitivity", 1.25f);
    f.open();
    EXPECT_FLOAT_EQ(f.bar->value(), 0.5f) << "1.25 lies half way from 0.5 to 2";
    EXPECT_EQ(f.text->text, "1.25");
    f.bar->set_value(1.0f);
    EXPECT_FLOAT_EQ(f.m.w.store().read_float("stick_sensitivity"), 2.0f) << "written at once";
    EXPECT_FLOAT_EQ(game::current_options(f.m.w).stick_sensitivity, 2.0f);
    EXPECT_EQ(f.text->text, "2.00");
}

// Nothing is stored beforehand, so the slider opens on the default: (100 - 80) / 60 of the bar. At
// 0.51 the raw value is 80 + 0.51 * 60 = 110.6, which the step of 5 brings to 110 before it is
// stored as a whole number.
TEST(OptionSlider, PercentOptionsLieOnTheirStepAndShowAsPercent) {
    slider_fixture f("control_size", 5.0f);
    f.open();
    EXPECT_FLOAT_EQ(f.bar->value(), 20.0f / 60.0f) << "the default 100 % between 80 and 140";
    EXPECT_EQ(f.text->text, "100 %");
    f.bar->set_value(0.51f);  // 110.6
    EXPECT_EQ(f.m.w.store().read_int("control_size"), 110);
    EXPECT_EQ(f.text->text, "110 %");
}

// In this direction a frame is needed, since the slider picks up outside changes when it updates.
// 150 is the top of the range and fills the bar. 4000 lies outside it, so the default 100 is
// shown, (100 - 80) / 70 of the bar, and the log names the key.
TEST(OptionSlider, FollowsTheStoreAndShowsABadValueAsItsDefault) {
    slider_fixture f("hud_scale");
    f.open();
    f.m.w.store().write_int("hud_scale", 150);
    f.m.frame();
    EXPECT_FLOAT_EQ(f.bar->value(), 1.0f);
    f.m.w.store().write_int("hud_scale", 4000);
    f.m.frame();
    EXPECT_FLOAT_EQ(f.bar->value(), 20.0f / 70.0f) << "out of range reads as 100 %";
    EXPECT_TRUE(f.m.logged("hud_scale"));
}

// The listener volume is read straight after the bar moves, with no frame in between, so the
// slider's own change has to reach the audio system.
TEST(OptionSlider, TheMasterVolumeIsHeardAtOnce) {
    slider_fixture f("master_volume");
    f.open();
    f.bar->set_value(0.25f);
    EXPECT_FLOAT_EQ(f.m.w.audio().listener_volume(), 0.25f);
    EXPECT_EQ(f.text->text, "25 %");
}

TEST(OptionSwitch, TogglesItsOptionAndFollowsTheStore) {
    menu_test::menu_world m;
    auto& o = m.w.create_object("reduce_motion_switch");
    auto& t = o.add_component<engine::toggle>();
    auto& s = o.add_component<game::option_switch>();
    s.key = "reduce_motion";
    s.toggle = &t;
    // Stored before flush_pending, so the switch has to open in the on position. Turning it off
    // then writes 0 at once, while the store's change back to 1 is shown only after a frame.
    m.w.store().write_int("reduce_motion", 1);
    m.w.flush_pending();
    EXPECT_TRUE(t.is_on());
    t.set_is_on(false);
    EXPECT_EQ(m.w.store().read_int("reduce_motion"), 0);
    EXPECT_FALSE(game::current_options(m.w).reduce_motion);
    m.w.store().write_int("reduce_motion", 1);
    m.frame();
    EXPECT_TRUE(t.is_on());
}

// The stored number is the index into the names. Starting from 0, one step forward gives 1, and
// two steps back pass 0 and wrap round to 3, the last of the four. That index must also read as
// the matching palette in the game's options.
TEST(OptionChoice, StepsRoundThePalettesWithTheirNames) {
    menu_test::menu_world m;
    auto& o = m.w.create_object("palette_choice");
    auto& label = o.add_component<engine::text_label>();
    auto& c = o.add_component<game::option_choice>();
    c.key = "hud_palette";
    c.names = {"As designed", "Deuteranopia", "Protanopia", "Tritanopia"};
    c.caption = &label;
    m.w.flush_pending();
    EXPECT_EQ(label.text, "As designed");
    c.next_choice();
    EXPECT_EQ(m.w.store().read_int("hud_palette"), 1);
    EXPECT_EQ(label.text, "Deuteranopia");
    c.previous_choice();
    c.previous_choice();
    EXPECT_EQ(m.w.store().read_int("hud_palette"), 3) << "before the first comes the last";
    EXPECT_EQ(label.text, "Tritanopia");
    EXPECT_EQ(game::current_options(m.w).hud_palette, game::colour_blind_mode::tritanopia);
}

}  // namespace
