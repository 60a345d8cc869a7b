/*
 * Flies enemy shots through a small world and checks how they pick a target, when they stop
 * steering and what ends them. The fixture supplies two possible targets, the player's body and a
 * fixed aim point, and fire() creates a shot at the origin whose choice is made during creation.
 * Most tests then advance a counted number of steps, move the target and compare the shot's nose
 * with the target or with its earlier heading. Distances follow from the step count, because speed
 * is given in units per step.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "game/enemies/bullet_enemy.h"

namespace {

using engine::scene_object;
using engine::vec3;
using engine::world;

constexpr float step = 0.02f;

void steps(world& w, int n) {
    for (int i = 0; i < n; ++i) w.advance(step);
}

// A scene with the player's body and the fixed aim point, and a shot template.
struct Shots : ::testing::Test {
    world w;
    // Both references are initialised from w, so the world has to be declared before them.
    scene_object& body = w.create_object("ship_child");
    scene_object& aim = w.create_object("enemy_fire_at_this_point");

    void SetUp() override {
        body.tag = "Player";
        body.transform().set_position({0, 0, 1000});
        aim.transform().set_position({0, 1000, 0});
    }

    // With hit_probability N a shot homes on the player about once in N; preset_chase sets
    // chase_ship beforehand. The returned reference is good only while the shot lives, so tests
    // that outlast it hold an engine::ref.
    game::bullet_enemy& fire(int hit_probability, float speed = 1.0f, bool preset_chase = false) {
        engine::object_template shot;
        shot.name = "enemy_shot";
        shot.build = [=](scene_object& root) {
            // The fields are set inside build because the shot chooses its target while it is
            // being created; setting them on the finished shot would come too late.
            auto& b = root.add_component<game::bullet_enemy>();
            b.hit_probability = hit_probability;
            b.speed_of_bullet = speed;
            b.chase_ship = preset_chase;
        };
        scene_object& o = w.instantiate(shot, vec3(0), engine::identity_rotation);
        return *o.get_component<game::bullet_enemy>();
    }

    // Angle in degrees between the shot's nose and the line to the target; near 0 means it is
    // steering at it.
    static float off_nose(const game::bullet_enemy& b, const scene_object& target) {
        return engine::angle(b.transform().forward(),
                             target.transform().position() - b.transform().position());
    }
};

TEST_F(Shots, HitProbabilityIsOneInN) {
    struct chance_case {
        int n;
        float low, high;  // share of homing shots
    };
    // N = 0 and N = 1 both home every time. For N = 4 the expected share is 0.25, and over 1000
    // shots its standard deviation is about 0.014, so the limits leave more than three deviations
    // on each side.
    const chance_case cases[] = {{0, 1, 1}, {1, 1, 1}, {4, 0.2f, 0.3f}};
    for (const auto& c : cases) {
        int homing = 0;
        const int shots = 1000;
        for (int i = 0; i < shots; ++i) {
            auto& b = fire(c.n);
            if (b.chase_ship) {
                ++homing;
                EXPECT_LT(off_nose(b, body), 0.1f) << "a homing shot starts nose on the player";
            } else {
                EXPECT_LT(off_nose(b, aim), 0.1f) << "the others start nose on the aim point";
            }
            w.destroy(b.object());
        }
        steps(w, 1);
        const float share = float(homing) / float(shots);
        EXPECT_GE(share, c.low) << "N = " << c.n;
        EXPECT_LE(share, c.high) << "N = " << c.n;
    }
}

TEST_F(Shots, HomingShotStopsSteeringWithinTenUnits) {
    body.transform().set_position({0, 0, 30});
    auto& b = fire(1, 1.0f);
    steps(w, 15);  // 15 units flown, 15 to go: still steering
    body.transform().set_position({3, 0, 30});
    steps(w, 1);
    EXPECT_LT(off_nose(b, body), 0.1f) << "still follows at 14 units";
    steps(w, 10);  // now within 10 units
    const vec3 heading = b.transform().forward();
    // The body is now over 20 units away again, so an unchanged heading shows that steering has
    // ended for good and is not merely paused inside ten units.
    body.transform().set_position({-20, 5, 30});
    steps(w, 5);
    EXPECT_LT(engine::angle(heading, b.transform().forward()), 1e-3f) << "straight on after 10 units";
}

TEST_F(Shots, HomingShotStopsSteeringAfterTwoSeconds) {
    // At half a unit per step the shot covers about 53 units in the whole test and stays far from
    // the body, so the ten-unit rule cannot be what stops it.
    auto& b = fire(1, 0.5f);
    steps(w, 75);  // 1.5 s
    body.transform().set_position({300, 0, 1000});
    steps(w, 1);
    EXPECT_LT(off_nose(b, body), 0.1f) << "follows before 2 s";
    steps(w, 30);  // past 2 s
    const vec3 heading = b.transform().forward();
    body.transform().set_position({-300, 200, 1000});
    steps(w, 10);
    EXPECT_LT(engine::angle(heading, b.transform().forward()), 1e-3f) << "straight on after 2 s";
}

TEST_F(Shots, AimPointShotStopsSteeringWithinOneHundredUnits) {
    aim.transform().set_position({0, 120, 0});
    // So large an N makes a homing shot practically impossible; the ASSERT guards against the rare
    // draw.
    auto& b = fire(1 << 30, 1.0f);
    ASSERT_FALSE(b.chase_ship);
    steps(w, 19);  // 101 units to go
    aim.transform().set_position({5, 120, 0});
    steps(w, 1);
    EXPECT_LT(off_nose(b, aim), 0.1f) << "follows at 101 units";
    steps(w, 2);
    const vec3 heading = b.transform().forward();
    // This puts the aim point about 106 units away, outside the limit again, yet the shot must not
    // resume. Only about 1 s has passed by the end, so the two-second rule plays no part.
    aim.transform().set_position({-40, 120, 0});
    steps(w, 30);
    EXPECT_LT(engine::angle(heading, b.transform().forward()), 1e-3f) << "straight on within 100 units";
    EXPECT_TRUE(b.alive()) << "no 2 s limit needed to stop it";
}

TEST_F(Shots, PresetChaseShotAtTheAimPointSteersUntilTenUnitsWithNoTimeLimit) {
    aim.transform().set_position({0, 1000, 0});
    auto& b = fire(1 << 30, 4.0f, true);
    ASSERT_TRUE(b.chase_ship);
    EXPECT_LT(off_nose(b, aim), 0.1f) << "its target is the aim point";
    steps(w, 110);  // 2.2 s, 440 units flown
    aim.transform().set_position({10, 1000, 0});
    steps(w, 1);
    EXPECT_LT(off_nose(b, aim), 0.1f) << "no 2 s limit for a preset chaser";
    // 227 steps of 4 units make 908, leaving about 92 to the aim point: inside the 100 units at
    // which an ordinary aim-point shot gives up, but outside the 10 that apply here.
    steps(w, 116);  // about 90 units to go (4.5 s, before its 5 s lifetime ends)
    aim.transform().set_position({-10, 1000, 0});
    steps(w, 1);
    EXPECT_LT(off_nose(b, aim), 0.1f) << "steers inside 100 units";
}

TEST_F(Shots, LifetimeEndsTheShotUnlessSelfDestructIsOff) {
    // Speed 0 keeps the shots in place, so nothing but time can end them.
    auto& a = fire(1, 0.0f);
    engine::ref<game::bullet_enemy> timed(a);
    auto& b = fire(1, 0.0f);
    b.self_destruct = false;  // too late for this copy: chosen at creation
    engine::object_template keep;
    // Switched off inside build, before the shot has decided on its lifetime.
    keep.build = [](scene_object& root) { root.add_component<game::bullet_enemy>().self_destruct = false; };
    engine::ref<game::bullet_enemy> lasting(w.instantiate(keep).get_component<game::bullet_enemy>());
    // 245 steps are 4.9 s and the next 10 reach 5.1 s, one check on each side of the limit. The
    // last 500 take the lasting shot past 15 s.
    steps(w, 245);
    EXPECT_TRUE(timed) << "before 5 s";
    steps(w, 10);
    EXPECT_FALSE(timed) << "after 5 s";
    steps(w, 500);
    EXPECT_TRUE(lasting);
}

TEST_F(Shots, ContactsAndOverlapsThatEndTheShot) {
    struct removal_case {
        const char* name;
        const char* tag;
        bool trigger;
        bool removed;
    };
    // For overlaps the name and the tag must both match: shield has the right tag but the wrong
    // name, the last case the right name but the wrong tag, and neither ends the shot.
    const removal_case cases[] = {
        {"pirate", "enemy_ship", false, false},  // pirates let their side's shots fly on
        {"player_shot", "bullet", false, true},  // the player's projectile
        {"rock", "astroid", false, true},          {"ship_child", "Player", true, true},  // the player's body
        {"shield", "Player", true, false},  // other overlaps leave it flying
        {"ship_child", "enemy_ship", true, false},
    };
    for (const auto& c : cases) {
        auto& b = fire(1, 0.0f);
        // The shot may be gone after the step, so it is watched through a ref that then tests
        // false.
        engine::ref<game::bullet_enemy> shot(b);
        scene_object& other = w.create_object(c.name);
        other.tag = c.tag;
        // The callbacks are called directly, so the outcome depends on the name and tag alone and
        // not on shapes or positions.
        if (c.trigger)
            b.on_trigger_enter(other);
        else
            b.on_contact_begin(other);
        steps(w, 1);
        EXPECT_EQ(!shot, c.removed) << c.name << " / " << c.tag;
        if (shot) w.destroy(shot->object());
        w.destroy(other);
        steps(w, 1);
    }
}

TEST_F(Shots, FliesAlongItsNoseAndSpinsItsChild) {
    engine::object_template shot;
    shot.build = [](scene_object& root) {
        auto& b = root.add_component<game::bullet_enemy>();
        b.hit_probability = 1;
        b.speed_of_bullet = 2;
        b.rotate_child = true;
        b.child_object = root.world().create_object("visual", &root);
    };
    scene_object& o = w.instantiate(shot, vec3(0), engine::identity_rotation);
    scene_object* visual = o.transform().child(0);
    steps(w, 10);
    EXPECT_NEAR(o.transform().position().z, 20.0f, 1e-3f) << "2 units per physics step towards the player";
    // One degree per step makes 10 after ten steps; this measures the amount of turn, whatever the
    // axis.
    EXPECT_NEAR(engine::angle(engine::identity_rotation, visual->transform().local_rotation), 10.0f, 1e-2f);
    // A spin about the x axis would leave this vector in place and give 0.
    EXPECT_NEAR(engine::angle(visual->transform().local_rotation * vec3(1, 0, 0), vec3(1, 0, 0)), 10.0f,
                1e-2f)
        << "about its own z axis";
}

}  // namespace
