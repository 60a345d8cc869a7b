// The player's options in flight: stick sensitivity, dead zone and inverted pitch steer
// the ship from the frame after they change, the gamepad's roll axis rolls like the roll
// buttons, and reduce motion holds the camera still without changing the game's draws.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "game/core/player_options.h"
#include "game/ship/camera_rig.h"
#include "ship_scene.h"

namespace {

using engine::vec3;
using game::ship_controller;

class OptionsFlightTest : public ::testing::Test, public ship_test::scene {
protected:
    void SetUp() override {
        auto& root = w.create_object("ship");
        ship = &root.add_component<ship_controller>();
        ship->rb = &root.add_component<engine::rigid_body>();
        ship->fire_pos = &w.create_object("fire_pos", &root);
        w.create_object("ship_child", &root);
        for (int i = 0; i < 2; ++i) {
            sticks[i] = &ship_test::make_joystick(w, "joystick_" + std::to_string(i));
            ship->all_joystick.emplace_back(sticks[i]);
        }
        w.flush_pending();
    }
    void option(std::string_view key, float value) { game::write_option(w.store(), key, value); }

    ship_controller* ship = nullptr;
    engine::joystick* sticks[2] = {};
};

TEST_F(OptionsFlightTest, SensitivityAndInvertedPitchScaleTheInputFromTheNextFrame) {
    struct steer_case {
        float sensitivity;
        bool invert;
        float raw_h, raw_v;
        float expected_h, expected_v;
    };
    const steer_case cases[] = {
        {1.0f, false, 0.5f, 0.5f, 0.5f / 0.7f, 0.5f / 0.7f},  // the game as it was
        {1.5f, false, 0.5f, -0.5f, 0.75f / 0.7f, -0.75f / 0.7f},
        {0.5f, false, 1.0f, 0.2f, 0.5f / 0.7f, 0.1f / 0.7f * 0.5f},  // softening after the scaling
        {2.0f, true, -0.5f, 0.5f, -1.0f / 0.7f, -1.0f / 0.7f},       // up pitches down
        {1.0f, true, 0.0f, -1.0f, 0.0f, 1.0f / 0.7f},
    };
    for (const auto& c : cases) {
        option(game::keys::stick_sensitivity, c.sensitivity);
        option(game::keys::invert_pitch, c.invert ? 1.0f : 0.0f);
        w.input().set_raw_axis("Horizontal", c.raw_h);
        w.input().set_raw_axis("Vertical", c.raw_v);
        frame();
        EXPECT_NEAR(ship->steering_h(), c.expected_h, 1e-5f) << "sensitivity " << c.sensitivity;
        EXPECT_NEAR(ship->steering_v(), c.expected_v, 1e-5f)
            << "sensitivity " << c.sensitivity << " invert " << c.invert;
    }
}

TEST_F(OptionsFlightTest, TheDeadZoneOptionIsTheJoysticksDeadZone) {
    ship->joystick_input = true;
    run_until(3.05);  // the start-up step chooses the joystick
    ASSERT_EQ(ship->chosen_joystick(), sticks[0]);
    frame();
    EXPECT_FLOAT_EQ(sticks[0]->dead_zone, 0.08f) << "the default is the match joystick's own";
    sticks[0]->set_deflection({0.2f, 0.0f});
    option(game::keys::stick_dead_zone, 0.25f);
    frame();  // the option reaches the stick in this frame's input step
    frame();
    EXPECT_EQ(ship->steering_h(), 0.0f) << "0.2 lies inside a 0.25 dead zone";
    option(game::keys::stick_dead_zone, 0.1f);
    frame();
    frame();
    EXPECT_NEAR(ship->steering_h(), 0.2f / 0.7f * 0.5f, 1e-5f) << "outside a 0.1 dead zone, softened";
}

TEST_F(OptionsFlightTest, TheRollAxisRollsLikeTheButtonsAndLetsGoBelowItsReleaseValue) {
    struct roll_case {
        float axis;
        float expected_z;
    };
    const roll_case cases[] = {
        {0.4f, 0.0f},   // under the press value: nothing yet
        {0.8f, -1.0f},  // right: rolls right like "r"
        {0.4f, -1.0f},  // still above the release value
        {0.1f, 0.0f},   // back to the middle: the roll stops, as a button's release does
        {-0.9f, 1.0f},  // left
        {0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        w.input().set_raw_axis("Roll", c.axis);
        frame();
        EXPECT_EQ(ship_controller::z, c.expected_z) << "axis " << c.axis;
    }
    // A key roll is not cut short by a stick resting in the middle.
    w.input().set_key("e", true);
    frame();
    w.input().set_key("e", false);
    frames(3);
    EXPECT_EQ(ship_controller::z, 1.0f);
}

TEST_F(OptionsFlightTest, ReduceMotionHoldsTheCameraLevelButDrawsTheSameNumbers) {
    auto shaken_state = [](bool reduce) {
        ship_test::scene s;
        game::write_option(s.w.store(), game::keys::reduce_motion, reduce ? 1.0f : 0.0f);
        s.shake->shake_screen_once(0.2f, 3.0f);
        s.frames(4);
        const bool level = s.camera->transform().local_rotation == engine::identity_rotation;
        return std::pair{level, s.w.random().state()};
    };
    const auto [level_reduced, state_reduced] = shaken_state(true);
    const auto [level_normal, state_normal] = shaken_state(false);
    EXPECT_TRUE(level_reduced) << "no shake with reduce motion";
    EXPECT_FALSE(level_normal);
    EXPECT_EQ(state_reduced, state_normal) << "the option must not change what the game draws next";
}

TEST_F(OptionsFlightTest, ReduceMotionKeepsTheCameraFromLeaning) {
    auto& rig = w.create_object("rig");
    auto& cam = w.create_object("lean_camera", &rig);
    cam.transform().local_position = {0, 1, -6};
    auto& lean = cam.add_component<game::animate_camera_on_input>();
    lean.both_joystick = {sticks[0], sticks[1]};
    w.flush_pending();
    option(game::keys::reduce_motion, 1.0f);
    run_until(1.0);
    sticks[0]->set_deflection({1.0f, 0.8f});
    frames(20);
    EXPECT_EQ(cam.transform().local_position, vec3(0, 1, -6));
    option(game::keys::reduce_motion, 0.0f);
    frames(2);
    EXPECT_GT(cam.transform().local_position.x, 0.0f) << "leaning again from the next frame";
}

}  // namespace
