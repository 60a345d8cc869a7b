/*
 * Advances a simulated world frame by frame and checks three kinds of camera behaviour: shakes
 * that tilt the camera, a lean that follows a joystick, and followers that take over a target's
 * position. Tests that create objects flush them into the world first, then step time and read the
 * camera transform back. The shake tests also count the world's running routines, because a shake
 * in progress is one routine. Continuous shakes share one static flag, so a single stop ends them
 * all.
 */
#include "game/ship/camera_rig.h"

#include <gtest/gtest.h>

#include "ship_scene.h"

namespace {

using engine::vec3;
using game::CameraShake;

class CameraShakeTest : public ::testing::Test, public ship_test::scene {
protected:
    engine::quat rotation() const { return camera->transform().local_rotation; }
    // Largest pitch or yaw of the camera, in degrees from level.
    float tilt() const {
        const vec3 e = camera->transform().local_euler_angles();
        // Euler angles can come back as 0 to 360, so a small negative tilt reads as a large one:
        // 358.5 becomes -1.5 here. Without this step the magnitude checks would fail on half of
        // the shake.
        auto signed_deg = [](float a) { return a > 180.0f ? a - 360.0f : a; };
        return std::max(std::abs(signed_deg(e.x)), std::abs(signed_deg(e.y)));
    }
};

TEST_F(CameraShakeTest, AOnceShakeStaysWithinItsMagnitudeAndEndsLevel) {
    camera->transform().local_rotation = engine::euler(0, 30, 0);
    shake->shake_screen_once(0.3f, 2.0f);
    bool moved = false;
    // Fourteen frames of 0.02 s are 0.28 s, so the loop ends while the 0.3 s shake is still
    // running.
    for (int i = 0; i < 14; ++i) {
        EXPECT_LE(tilt(), 2.0f + 1e-3f);
        moved = moved || tilt() > 0.0f;
        frame();
    }
    EXPECT_TRUE(moved);
    run_until(0.4);
    EXPECT_EQ(rotation(), engine::identity_rotation)
        << "every shake ends at the identity, not where it began";
    EXPECT_EQ(w.running_routines(), 0u);
}

TEST_F(CameraShakeTest, AZeroLengthShakeLevelsAtOnce) {
    // Starting from a tilt shows that the shake writes the identity itself; a level camera would
    // pass even if nothing happened.
    camera->transform().local_rotation = engine::euler(10, 0, 0);
    shake->shake_screen_once(0.0f, 5.0f);
    EXPECT_EQ(rotation(), engine::identity_rotation);
    frame();
    EXPECT_EQ(w.running_routines(), 0u);
    EXPECT_EQ(rotation(), engine::identity_rotation);
}

TEST_F(CameraShakeTest, ContinuousShakesRunUntilTheSharedFlagIsCleared) {
    shake->stop_shake();  // none running: only the flag
    EXPECT_FALSE(CameraShake::shake_controll);
    EXPECT_EQ(w.running_routines(), 0u);

    shake->start_shake(0.4f);
    shake->stop_shake();
    shake->start_shake(0.4f);  // the stop did not end the first: the flag is set again at once
    frames(20);
    EXPECT_EQ(w.running_routines(), 2u);
    // The limit is that of one shake, 0.4 and not 0.8, although two are running.
    EXPECT_LE(tilt(), 0.4f + 1e-3f);

    shake->shake_screen_once(0.05f, 1.0f);
    // Five frames are 0.1 s, twice the length of the short shake.
    frames(5);
    EXPECT_EQ(w.running_routines(), 2u) << "a once-shake ends by itself while the others go on";

    shake->stop_shake();
    // The routines notice the cleared flag when they next run, so the stop needs one frame to take
    // effect.
    frame();
    EXPECT_EQ(w.running_routines(), 0u);
    EXPECT_EQ(rotation(), engine::identity_rotation);
}

TEST_F(CameraShakeTest, CallersFindTheShakeByType) {
    game::shake_camera_once(w, 1.0f, 1.0f);
    EXPECT_EQ(w.running_routines(), 1u);
    engine::world empty;
    game::shake_camera_once(empty, 1.0f, 1.0f);  // no camera shake: nothing happens
    EXPECT_EQ(empty.running_routines(), 0u);
}

class CameraLeanTest : public ::testing::Test, public ship_test::scene {
protected:
    // The stick's place in both_joystick is its layout number. The saved button_type of 1
    // therefore makes sticks[1] the one that steers, and sticks[0] is there to show that it is
    // ignored.
    void SetUp() override {
        auto& rig = w.create_object("rig");
        lean_camera = &w.create_object("lean_camera", &rig);
        lean_camera->transform().local_position = {0, 1, -6};
        lean = &lean_camera->add_component<game::animate_camera_on_input>();
        for (int i = 0; i < 2; ++i) {
            sticks[i] = &ship_test::make_joystick(w, "stick_" + std::to_string(i));
            lean->both_joystick.emplace_back(sticks[i]);
        }
        w.store().write_int("button_type", 1);
        w.flush_pending();
    }
    vec3 position() const { return lean_camera->transform().local_position; }

    engine::scene_object* lean_camera = nullptr;
    game::animate_camera_on_input* lean = nullptr;
    engine::joystick* sticks[2] = {};
};

TEST_F(CameraLeanTest, IdleForTheFirstSecond) {
    // The stick is already pushed fully during the wait, so an unmoved camera proves the delay and
    // not a lack of input.
    sticks[1]->set_deflection({1.0f, 0.0f});
    run_until(0.95);
    EXPECT_FALSE(lean->leaning());
    EXPECT_EQ(position(), vec3(0, 1, -6));
    run_until(1.0);
    EXPECT_TRUE(lean->leaning());
    EXPECT_EQ(lean->rest_position(), vec3(0, 1, -6));
}

TEST_F(CameraLeanTest, EasesTowardsTheStickAndBackToRest) {
    struct lean_case {
        float h, v;
        vec3 target;
    };
    // The target is a local position of its own, not an offset from rest: x is 1.5 × h, and the
    // third case aims at y = 0 although the camera rests at y = 1. With h at 0 the camera goes
    // back to rest whatever v is.
    const lean_case cases[] = {
        {0.5f, 0.8f, {0.75f, 0.2f, -6.0f}},  // up and right
        {-1.0f, -0.5f, {-1.5f, -0.65f, -6.0f}},
        {0.5f, 0.5f, {0.75f, 0.0f, -6.0f}},  // between -0.4 and 0.7 the vertical term is 0
        {0.0f, 1.0f, {0.0f, 1.0f, -6.0f}},   // straight up: back to rest
    };
    run_until(1.0);
    for (const auto& c : cases) {
        // Each case starts from rest again, so one frame covers exactly 2% of a known distance.
        // The first case expects x = 0.75 × 0.02 = 0.015 and y = 1 - 0.8 × 0.02 = 0.984.
        lean_camera->transform().local_position = {0, 1, -6};
        sticks[1]->set_deflection({c.h, c.v});
        frame();
        const vec3 expected = engine::lerp(vec3(0, 1, -6), c.target, 0.02f);
        EXPECT_NEAR(engine::distance(position(), expected), 0.0f, 1e-5f) << "h " << c.h << " v " << c.v;
    }
    sticks[0]->set_deflection({1.0f, 0.0f});  // the other layout's stick is not read
    sticks[1]->set_deflection({0.0f, 0.0f});
    lean_camera->transform().local_position = {1, 1, -6};
    // The distance shrinks to 98% each frame; after 400 frames about 0.0003 of the starting 1 unit
    // is left, inside the tolerance.
    frames(400);
    EXPECT_NEAR(engine::distance(position(), vec3(0, 1, -6)), 0.0f, 1e-3f);
}

TEST(CameraFollowers, OffsetFollowerAndSmoothRotationFollower) {
    ship_test::scene s;
    auto& target = s.w.create_object("target");
    target.transform().local_position = {5, 0, 0};
    target.transform().local_rotation = engine::euler(0, 90, 0);

    auto& offset_holder = s.w.create_object("follower");
    auto& follow = offset_holder.add_component<game::camera_script>();
    follow.car = &target;
    // The offset is added along world axes. Were it turned with the target's 90 degree yaw, the
    // follower would end at (2, 2, 0) and not at (5, 2, -3).
    follow.offset = {0, 2, -3};
    auto& smooth_holder = s.w.create_object("smooth");
    auto& smooth = smooth_holder.add_component<game::FollowTargetCamera>();
    smooth.Target = &target;
    s.w.flush_pending();
    s.frame();

    EXPECT_EQ(offset_holder.transform().position(), vec3(5, 2, -3));
    EXPECT_EQ(offset_holder.transform().rotation(), engine::identity_rotation) << "rotation untouched";
    EXPECT_EQ(smooth_holder.transform().position(), vec3(5, 0, 0));
    const float turned = engine::angle(engine::identity_rotation, smooth_holder.transform().rotation());
    // One frame covers 3.7 × 0.02 = 0.074 of the 90 degrees, about 6.66 degrees, while the
    // position is taken over in full.
    EXPECT_NEAR(turned, 90.0f * 3.7f * 0.02f, 0.05f) << "one frame's share of the turn";
}

}  // namespace
