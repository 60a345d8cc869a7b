/*
 * Checks the ship's boost switch and the timed events that begin with its start-up at three
 * seconds. The fixture builds a ship with two drop spots, two fire buttons and a pool of chase
 * points; the tests then press the boost through speed_up_from_ui, move time on with run_until or
 * frame, and read the results. Speed, the boosted flag and the shake flag are static, so they
 * belong to no single ship. Whether a press comes before or after start-up decides which speed it
 * multiplies.
 */
#include <gtest/gtest.h>

#include "engine/core/camera.h"
#include "game/core/object_pooler.h"
#include "ship_scene.h"

namespace {

using engine::vec3;
using game::ship_controller;
using game::static_astroid_name;

class BoostTest : public ::testing::Test, public ship_test::scene {
protected:
    void SetUp() override {
        auto& pool_holder = w.create_object("pool");
        pooler = &pool_holder.add_component<game::ObjectPooler>();
        // Four chase points are enough for the ambience test, which counts the active ones after
        // 20 seconds.
        pooler->pools.push_back({"chase_points", ship_test::empty_template("chase_point"), 4});

        auto& root = w.create_object("ship");
        ship = &root.add_component<ship_controller>();
        ship->rb = &root.add_component<engine::rigid_body>();
        ship->fire_pos = &root;
        w.create_object("ship_child", &root);
        for (int i = 0; i < 2; ++i) {
            auto& spot = w.create_object("drop_" + std::to_string(i));
            // The spots lie at x = 100 and x = 200, the only two positions the ambience test
            // accepts for a dropped point.
            spot.transform().local_position = {100.0f * float(i + 1), 0, 0};
            ship->instantate_chase_points.emplace_back(&spot);
        }
        ship->electric_bolt = ship_test::empty_template("bolt");
        ship->electric_bolt_point = &w.create_object("bolt_point");
        auto& rig = w.create_object("rig");
        animator = &rig.add_component<engine::animator>();
        ship->camera_animator = animator;
        fire_a = &w.create_object("fire_a");
        fire_b = &w.create_object("fire_b");
        // The list does more than name what to hide: part of the boost's work is done once per
        // entry, so its length sets how many shakes start.
        ship->disable_shoot_buttons = {fire_a, fire_b};
        w.flush_pending();
    }

    // These pointers own nothing; they refer to objects and components created in the world w.
    game::ObjectPooler* pooler = nullptr;
    ship_controller* ship = nullptr;
    engine::animator* animator = nullptr;
    engine::scene_object* fire_a = nullptr;
    engine::scene_object* fire_b = nullptr;
};

TEST_F(BoostTest, OnMultipliesTheSpeedByTwentyAndOffRestoresTheStartUpSpeed) {
    // Start-up has to run first: it sets the speed to 150, and the press then gives 150 * 20 =
    // 3000.
    run_until(3.0);
    ASSERT_EQ(ship_controller::speed, 150.0f);

    ship->speed_up_from_ui();
    EXPECT_TRUE(ship->boost_on());
    EXPECT_EQ(ship_controller::speed, 3000.0f);
    EXPECT_TRUE(static_astroid_name::ship_boosted);
    EXPECT_EQ(w.store().read_int("boosted"), 1);
    EXPECT_TRUE(animator->get_bool("speed_active"));
    EXPECT_FALSE(fire_a->active_self());
    EXPECT_FALSE(fire_b->active_self());
    EXPECT_FLOAT_EQ(volume("boosting"), 1.0f);
    EXPECT_FLOAT_EQ(volume("level_music"), 0.2f);

    // The same call switches the boost off again. The music, lowered to 0.2 during the boost,
    // comes back to 0.4.
    ship->speed_up_from_ui();
    EXPECT_FALSE(ship->boost_on());
    EXPECT_EQ(ship_controller::speed, 150.0f);
    EXPECT_FALSE(static_astroid_name::ship_boosted);
    EXPECT_EQ(w.store().read_int("boosted"), 0);
    EXPECT_FALSE(animator->get_bool("speed_active"));
    EXPECT_TRUE(fire_a->active_self());
    EXPECT_TRUE(fire_b->active_self());
    EXPECT_FLOAT_EQ(volume("boosting"), 0.0f);
    EXPECT_FLOAT_EQ(volume("level_music"), 0.4f);
}

TEST_F(BoostTest, APressBeforeStartUpBoostsTheInheritedSpeedAndTheStartUpOverridesIt) {
    // Before start-up the speed is still 70, so this press gives 1400. Start-up then writes 150
    // over it without ending the boost, which leaves the flags and the hidden buttons as they
    // were.
    ship->speed_up_from_ui();
    EXPECT_EQ(ship_controller::speed, 70.0f * 20.0f);
    run_until(3.0);
    EXPECT_EQ(ship_controller::speed, 150.0f) << "start-up sets the start speed while the boost stays on";
    EXPECT_TRUE(ship->boost_on());
    EXPECT_TRUE(static_astroid_name::ship_boosted) << "the weapons keep holding fire";
    EXPECT_FALSE(fire_a->active_self());

    // Switching off gives the recorded 150; dividing by 20 or going back to the value before the
    // press would give another number.
    ship->speed_up_from_ui();
    EXPECT_EQ(ship_controller::speed, 150.0f);
    EXPECT_FALSE(ship->boost_on());
}

TEST_F(BoostTest, BoostFromSpeedChangedAfterStartUpStillRestoresTheRecordedOne) {
    run_until(3.0);
    // 90 * 20 = 1800 while boosted, but switching off returns to the 150 recorded at start-up, so
    // a speed set in between is lost.
    ship_controller::speed = 90.0f;
    ship->speed_up_from_ui();
    EXPECT_EQ(ship_controller::speed, 1800.0f);
    ship->speed_up_from_ui();
    EXPECT_EQ(ship_controller::speed, 150.0f) << "not the value before the press";
}

TEST_F(BoostTest, TwoListedButtonsStartTwoContinuousShakesThatOneStopEnds) {
    run_until(3.5);  // past the start-up jitter
    run_until(w.game_time() + 0.5);
    // Counted after the start-up jitter and another half second, so that the difference after the
    // press comes from the shakes.
    const auto before = w.running_routines();
    ship->speed_up_from_ui();
    EXPECT_EQ(w.running_routines(), before + 2) << "one continuous shake per listed button";
    EXPECT_TRUE(game::CameraShake::shake_controll);
    frame();
    // A lower bound, as other routines may start during the frame. If the second start had
    // replaced the first shake, one of the two would be gone by now.
    EXPECT_GE(w.running_routines(), before + 2) << "the second stop-and-start did not end the first";

    ship->speed_up_from_ui();
    EXPECT_FALSE(game::CameraShake::shake_controll);
    // The shakes notice the cleared flag only when they next run, so frames must pass before the
    // count drops. The limit of before + 1 leaves room for one unrelated routine.
    frame();
    frame();
    EXPECT_LE(w.running_routines(), before + 1) << "both continuous shakes end at their next frame";
    EXPECT_FALSE(game::CameraShake::shake_controll);
}

TEST_F(BoostTest, WithNoButtonsListedOnlySpeedAndFlagsChange) {
    // An empty list separates the two halves of the boost: speed, boost_on and the stored value
    // change once per press, while ship_boosted and the shake flag depend on there being a button.
    ship->disable_shoot_buttons.clear();
    run_until(3.0);
    ship->speed_up_from_ui();
    EXPECT_EQ(ship_controller::speed, 3000.0f);
    EXPECT_TRUE(ship->boost_on());
    EXPECT_FALSE(static_astroid_name::ship_boosted) << "the per-button changes do not happen at all";
    EXPECT_FALSE(game::CameraShake::shake_controll);
    EXPECT_EQ(w.store().read_int("boosted"), 1);
}

TEST_F(BoostTest, TheAmbienceStartsAtThreeSecondsAndKeepsItselfGoing) {
    // Just short of three seconds, to show that neither lightning nor chase points come before the
    // start-up step.
    run_until(2.95);
    EXPECT_EQ(count_named("bolt"), 0);
    for (auto& point : pooler->poolDictionary.at("chase_points")) EXPECT_FALSE(point->active_self());

    run_until(3.0);
    EXPECT_EQ(count_named("bolt"), 1) << "the first lightning comes with the start-up step";
    int dropped = 0;
    for (auto& point : pooler->poolDictionary.at("chase_points"))
        if (point->active_self()) {
            ++dropped;
            const vec3 p = point->transform().position();
            EXPECT_TRUE(p == vec3(100, 0, 0) || p == vec3(200, 0, 0)) << "dropped at one of the two spots";
        }
    EXPECT_EQ(dropped, 1);
    // The first round has already happened, so a scheduled entry here means that each event has
    // its next run waiting.
    EXPECT_TRUE(ship->is_scheduled("chase_point_drop"));
    EXPECT_TRUE(ship->is_scheduled("keep_shaking_frequently"));
    EXPECT_TRUE(ship->is_scheduled("instantiate_electric_thunder"));

    // Chase points every 5 to 8 s: by 3 + 17 s at least two more, at most four more.
    run_until(20.0);
    dropped = 0;
    for (auto& point : pooler->poolDictionary.at("chase_points"))
        if (point->active_self()) ++dropped;
    // One point falls at 3 s; with the longest gaps of 8 s the next fall at 11 s and 19 s, which
    // makes three by 20 s.
    EXPECT_GE(dropped, 3);
    EXPECT_LE(count_named("bolt"), 1) << "each lightning is gone after 5 s, the next comes 9 to 19 s later";
}

}  // namespace
