/*
 * Checks how axes, keys, buttons and joysticks become turn, pitch and roll, and which velocity the
 * ship gives its body. Each test sets input, advances frames, and reads the steering values, the
 * transform or the velocity. Input read in one frame steers the physics step of the next, so a
 * test lets one frame pass before it measures a turn. Start-up comes at 3 s, and only then do the
 * saved joystick layout and the ship's own starting speed apply. Speed and roll are static
 * members, so they are shared by all ships and outlive each of them.
 */
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "ship_scene.h"

namespace {

using engine::vec3;
using game::ship_controller;

class FlightTest : public ::testing::Test, public ship_test::scene {
protected:
    void SetUp() override {
        auto& root = w.create_object("ship");
        body = &root.add_component<engine::rigid_body>();
        ship = &root.add_component<ship_controller>();
        ship->rb = body;
        ship->fire_pos = &w.create_object("fire_pos", &root);
        // The muzzle sits 2 units ahead of the ship, so its position cannot be mistaken for the
        // ship's own.
        ship->fire_pos->transform().local_position = {0, 0, 2};
        w.create_object("ship_child", &root);
        for (int i = 0; i < 2; ++i) {
            // A stick's place in the list is the layout number that the saved button_type refers
            // to.
            sticks[i] = &ship_test::make_joystick(w, "joystick_" + std::to_string(i));
            ship->all_joystick.emplace_back(sticks[i]);
        }
        w.flush_pending();
    }

    // The heading is 0 along +z and grows towards +x. It jumps from 180 to -180, so differences of
    // two headings only hold for turns that stay clear of that point.
    float yaw_of_ship() const {
        const vec3 f = ship->transform().forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }

    engine::rigid_body* body = nullptr;
    ship_controller* ship = nullptr;
    engine::joystick* sticks[2] = {};
};

struct softening_case {
    float raw;
    float expected;
};

TEST_F(FlightTest, AxesAreScaledAndSmallInputsSoftened) {
    // The input is divided by 0.7, and a small result is halved: 0.2 gives 0.286 and then 0.143,
    // while 0.25 already keeps its full 0.357. There is no upper limit, so a full axis gives about
    // 1.43.
    constexpr softening_case cases[] = {
        {0.0f, 0.0f}, {0.2f, 0.2f / 0.7f * 0.5f}, {-0.2f, -0.2f / 0.7f * 0.5f}, {0.25f, 0.25f / 0.7f},
        {0.7f, 1.0f}, {1.0f, 1.0f / 0.7f},        {-1.0f, -1.0f / 0.7f},
    };
    for (const auto& c : cases) {
        w.input().set_raw_axis("Horizontal", c.raw);
        // The opposite sign on the second axis would reveal swapped axes or a softening that works
        // for one sign only.
        w.input().set_raw_axis("Vertical", -c.raw);
        frame();
        EXPECT_NEAR(ship->steering_h(), c.expected, 1e-5f) << "raw " << c.raw;
        EXPECT_NEAR(ship->steering_v(), -c.expected, 1e-5f) << "raw " << -c.raw;
    }
}

TEST_F(FlightTest, EachPhysicsStepTurnsByTheInputAndFliesAlongTheNose) {
    w.input().set_raw_axis("Horizontal", 0.7f);  // h = 1 degree per step
    frame();                                     // the input of this frame steers the next step
    const float yaw_before = yaw_of_ship();
    frames(10);
    EXPECT_NEAR(yaw_of_ship() - yaw_before, 10.0f, 1e-3f);

    const vec3 expected = ship->transform().forward() * step * 70.0f;
    EXPECT_NEAR(engine::distance(body->velocity, expected), 0.0f, 1e-2f)
        << "velocity is nose x step length x speed; the last step turned it once more";
    // The step length is part of the velocity: 0.02 × 70 gives 1.4, whatever the heading.
    EXPECT_NEAR(engine::magnitude(body->velocity), step * 70.0f, 1e-4f);
}

TEST_F(FlightTest, PitchIsNegativeVerticalInput) {
    w.input().set_raw_axis("Vertical", 0.7f);  // v = 1: pitch by -1 degree per step
    frame();
    // Thirty steps of one degree raise the nose by 30 degrees, where its y component is 0.5.
    frames(30);
    const vec3 f = ship->transform().forward();
    EXPECT_NEAR(glm::degrees(std::asin(f.y)), 30.0f, 1e-2f) << "pulling back raises the nose";
}

TEST_F(FlightTest, RollKeysAndButtons) {
    w.input().set_key("e", true);
    frame();
    EXPECT_EQ(ship_controller::z, 1.0f);
    const vec3 up_before = ship->transform().up();
    // The key was read in the frame before; this frame's physics step is the first to roll the
    // ship with it.
    frame();
    EXPECT_NEAR(engine::angle(up_before, ship->transform().up()), 2.6f, 1e-2f)
        << "2.6 degrees per physics step";

    w.input().set_key("e", false);
    frames(5);
    EXPECT_EQ(ship_controller::z, 1.0f) << "releasing the key leaves the roll running";

    ship->left_rotate_down();
    // Both buttons stay down until their own release call, which is what lets the right one take
    // over further down.
    ship->right_rotate_down();
    frame();
    EXPECT_EQ(ship_controller::z, 1.0f) << "left wins when both are held";
    ship->left_rotate_up();
    // A release sets the roll to 0 at once, even with the other button held. The next frame finds
    // the right button still down and sets -1.
    EXPECT_EQ(ship_controller::z, 0.0f);
    frame();
    EXPECT_EQ(ship_controller::z, -1.0f);
    ship->right_rotate_up();
    EXPECT_EQ(ship_controller::z, 0.0f);
}

TEST_F(FlightTest, ARestingJoystickOverridesHeldKeys) {
    ship->joystick_input = true;
    w.input().set_key("right", true);
    w.input().set_key("up", true);
    frames(10);  // before start-up: no joystick chosen, must not fail
    // Both keys are held, yet joystick mode already shuts them out before a stick has been chosen.
    EXPECT_EQ(ship->steering_h(), 0.0f);
    run_until(3.0);
    ASSERT_EQ(ship->chosen_joystick(), sticks[0]);
    frames(3);
    EXPECT_EQ(ship->steering_h(), 0.0f);
    EXPECT_EQ(ship->steering_v(), 0.0f);

    // The stick goes through the same scaling as the axes, so 0.7 becomes 1.
    sticks[0]->set_deflection({0.7f, 0.0f});
    frame();
    EXPECT_NEAR(ship->steering_h(), 1.0f, 1e-6f);
}

TEST_F(FlightTest, StartUpTakesTheSavedLayoutAndAnOutOfRangeOneFallsBackToTheFirst) {
    w.store().write_int("button_type", 1);
    run_until(3.0);
    EXPECT_EQ(ship->chosen_joystick(), sticks[1]);

    // The layout is read once at start-up, so the second case needs a new world. Its list has one
    // stick, which makes 7 out of range.
    ship_test::scene other;
    auto& root = other.w.create_object("ship");
    auto& second = root.add_component<ship_controller>();
    auto& stick = ship_test::make_joystick(other.w, "stick");
    second.all_joystick.emplace_back(&stick);
    other.w.store().write_int("button_type", 7);
    other.w.flush_pending();
    other.run_until(3.0);
    EXPECT_EQ(second.chosen_joystick(), &stick);
    EXPECT_TRUE(other.logged("\"button_type\" 7"));
}

TEST_F(FlightTest, TheFirstThreeSecondsFlyAtTheInheritedSpeed) {
    // The static speed carries over from an earlier ship. This one flies at 0.02 × 3000 = 60 until
    // start-up replaces it, and at 0.02 × 150 = 3 afterwards.
    ship_controller::speed = 3000.0f;  // the last match ended while boosting
    ship->actual_initial_speed = 150.0f;
    frame();
    EXPECT_NEAR(engine::magnitude(body->velocity), step * 3000.0f, 1e-3f);
    run_until(2.9);
    EXPECT_EQ(ship_controller::speed, 3000.0f);
    run_until(3.0);
    EXPECT_EQ(ship_controller::speed, 150.0f);
    EXPECT_EQ(ship->unboosted_speed(), 150.0f);
    // Start-up only changes the speed; the body's velocity follows in the next physics step.
    frame();
    EXPECT_NEAR(engine::magnitude(body->velocity), step * 150.0f, 1e-4f);
}

TEST_F(FlightTest, TurnAroundZonesTurnTheShipAndRefuseTheBoost) {
    auto& zone = w.create_object("zone");
    zone.transform().local_position = {0, 0, 5};
    // Points and distances are parallel lists, so entry i of one belongs to entry i of the other.
    // The zone is 5 units ahead with a radius of 10, which puts the ship inside from the first
    // step.
    ship->turn_around_points.emplace_back(&zone);
    ship->turn_around_distance.push_back(10.0f);
    ship->disable_shoot_buttons.emplace_back(&w.create_object("fire_button"));

    frame();
    const float yaw = yaw_of_ship();
    frames(4);
    EXPECT_NEAR(yaw_of_ship() - yaw, 20.0f, 1e-3f) << "5 degrees per step inside the zone";
    EXPECT_FALSE(ship->boost_accepted());
    ship->speed_up_from_ui();
    EXPECT_FALSE(ship->boost_on()) << "the boost button is refused inside a zone";

    zone.transform().local_position = {0, 0, 1000};  // the ship is out of the zone now
    // Every step inside scheduled its own re-opening 2 s later; the earliest of them,
    // from the first step inside (at 0.02 s), re-opens the button.
    run_until(1.9);
    EXPECT_FALSE(ship->boost_accepted()) << "refused for 2 s after the steps inside";
    // The first step inside, at 0.02 s, re-opens the button at 2.02 s, so this stops just after
    // it.
    run_until(2.03);
    EXPECT_TRUE(ship->boost_accepted());
    ship->speed_up_from_ui();
    EXPECT_TRUE(ship->boost_on());
}

TEST_F(FlightTest, LettingGoOfATurnMayStartASlowRollThatStopsByItself) {
    // Whether the roll follows is a coin toss; over many releases both outcomes occur
    // and every roll goes the turn's way and ends within 6 s.
    int rolled = 0, not_rolled = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        // Odd attempts turn right and even ones left, so the roll's direction is checked both
        // ways.
        const float raw = attempt % 2 ? 0.7f : -0.7f;
        w.input().set_raw_axis("Horizontal", raw);
        frame();
        w.input().set_raw_axis("Horizontal", 0.0f);
        frame();
        if (ship_controller::z == 0.0f) {
            ++not_rolled;
            continue;
        }
        ++rolled;
        EXPECT_FLOAT_EQ(ship_controller::z, raw > 0 ? 0.15f : -0.15f);
        const double started = w.game_time();
        while (ship_controller::z != 0.0f && w.game_time() < started + 7.0) frame();
        EXPECT_EQ(ship_controller::z, 0.0f) << "an automatic roll stops after 1 to 6 s";
        // The shortest roll lasts 1 s; one frame of 0.02 s is allowed for.
        EXPECT_GE(w.game_time() - started, 0.98);
    }
    EXPECT_GT(rolled, 0);
    EXPECT_GT(not_rolled, 0);
}

TEST_F(FlightTest, TheMuzzlePositionIsSharedEveryFrame) {
    ship->transform().local_position = {10, 0, 0};
    frame();
    // Despite its name, the shared static value is the muzzle's world position, here about (10, 0,
    // 2), and not that of the ship.
    EXPECT_NEAR(
        engine::distance(ship_controller::self_ship_transform, ship->fire_pos->transform().position()), 0.0f,
        1e-4f);
}

}  // namespace
