/*
 * Checks a shot from firing to impact: its speed and homing, the counting of hits on rocks and
 * drones, and which contacts use it up. The fixture's fire builds a complete shot, and hit puts a
 * new one into contact with a target. The lock list, the hit counter, the name last hit and the
 * hit limit are static, so they outlast single shots. Several tests set these values first or
 * depend on the order of the hits.
 */
#include "game/ship/bullet_self.h"

#include <gtest/gtest.h>

#include "ship_scene.h"

namespace {

using engine::vec3;
using game::bullet_self;
using s = game::static_astroid_name;

class BulletTest : public ::testing::Test, public ship_test::scene {
protected:
    // A shot as the weapons copy it: rigid body, switched-off collider, effect templates.
    bullet_self& fire(vec3 at = vec3(0), engine::quat heading = engine::identity_rotation) {
        // The name matters: the contact test uses an object also called "laser_shot" to stand for
        // a twin, which must not use up the shot.
        auto& o = w.create_object("laser_shot");
        o.transform().local_position = at;
        o.transform().local_rotation = heading;
        auto& shot = o.add_component<bullet_self>();
        shot.rb = &o.add_component<engine::rigid_body>();
        auto& col = o.add_component<engine::collider>();
        col.enabled = false;
        shot.left_collider = &col;
        // Each template has its own name, so counting objects by name tells which effect a hit
        // produced.
        shot.explosion = ship_test::empty_template("small_explosion");
        shot.normal_particle = ship_test::empty_template("big_explosion");
        shot.astroid_particle = ship_test::empty_template("debris");
        w.flush_pending();
        return shot;
    }
    engine::scene_object& rock(std::string name, vec3 scale = vec3(1)) {
        auto& r = w.create_object(std::move(name));
        r.transform().local_scale = scale;
        return r;
    }
    // One shot that hits `target` at once.
    void hit(engine::scene_object& target) { ship_test::contact(fire(), target); }
};

TEST_F(BulletTest, FliesAtTheShipsSpeedPlusItsOwnAndSwitchesItsColliderOnAfter50ms) {
    game::ship_controller::speed = 150.0f;
    // A yaw of 90 degrees turns forward from +z to +x. The speed is the ship's 150 plus the shot's
    // own 2500, and the velocity is that speed times the frame step.
    bullet_self& shot = fire(vec3(0), engine::euler(0, 90, 0));
    frame();
    EXPECT_FLOAT_EQ(shot.current_speed(), 2650.0f);
    EXPECT_NEAR(engine::distance(shot.rb->velocity, vec3(1, 0, 0) * step * 2650.0f), 0.0f, 1e-3f);
    EXPECT_FALSE(shot.left_collider->enabled);
    run_until(0.05);
    EXPECT_TRUE(shot.left_collider->enabled);
}

TEST_F(BulletTest, HomesOnTheLastLockedPirateAndFliesOnWhenItIsDestroyed) {
    auto& older = w.create_object("pirate_a");
    older.transform().local_position = {-100, 0, 0};
    auto& newest = w.create_object("pirate_b");
    newest.transform().local_position = {0, 100, 0};
    // The last entry picks the target. Here pirate_b is also first, and the repeated name does no
    // harm.
    s::current_locked_ship_list = {"pirate_b", "pirate_a", "pirate_b"};

    bullet_self& shot = fire();
    EXPECT_EQ(shot.homing_target(), &newest);
    // At 0.08 s the shot still points along +z although it has a target; by 0.14 s the wait is
    // over and it has turned to +y.
    run_until(0.08);
    EXPECT_NEAR(engine::angle(shot.transform().forward(), vec3(0, 0, 1)), 0.0f, 1e-3f)
        << "homing waits 0.1 s";
    run_until(0.14);
    EXPECT_NEAR(engine::angle(shot.transform().forward(), vec3(0, 1, 0)), 0.0f, 1e-2f);

    // Moved before being destroyed, so that a shot still homing would have a new direction to turn
    // to and the heading check would catch it.
    newest.transform().local_position = {100, 100, 0};
    w.destroy(newest);
    frame();
    const vec3 heading = shot.transform().forward();
    frames(5);
    EXPECT_NEAR(engine::angle(shot.transform().forward(), heading), 0.0f, 1e-3f)
        << "a destroyed target ends the homing; the shot keeps its last heading";
}

TEST_F(BulletTest, AnEmptyLockListAtFiringTimeMeansStraightFlight) {
    bullet_self& shot = fire();
    auto& pirate = w.create_object("pirate_a");
    pirate.transform().local_position = {0, 100, 0};
    // Filled only after firing: the target is chosen from the list as it stood when the shot was
    // created, so a later lock is not picked up even after half a second.
    s::current_locked_ship_list = {"pirate_a"};
    run_until(0.5);
    EXPECT_EQ(shot.homing_target(), nullptr);
    EXPECT_NEAR(engine::angle(shot.transform().forward(), vec3(0, 0, 1)), 0.0f, 1e-3f);
}

TEST_F(BulletTest, ARockBreaksAtTheSeventhConsecutiveHitWithTheInitialLimit) {
    auto& a = rock("Asteroid_7", vec3(3));
    for (int i = 1; i <= 6; ++i) {
        hit(a);
        EXPECT_TRUE(a.active_self()) << "hit " << i;
        // The first hit only records the rock's name, so hits 1 to 6 leave the counter at 0 to 5.
        // The seventh is the sixth counted one and breaks the rock.
        EXPECT_EQ(s::hit_count_astroid, i - 1);
    }
    // Either of two sounds may play, so their sum is checked: hits 2 to 6 make five.
    EXPECT_EQ(plays("astroid_hit_1") + plays("astroid_hit_2"), 5) << "the naming hit makes no sound";

    hit(a);
    EXPECT_FALSE(a.active_self()) << "broken rocks are only switched off, for the field to recycle";
    EXPECT_EQ(s::hit_count_astroid, 0);
    // Breaking resets the counter and sets a new limit from 4 to 8, so the next rock may need a
    // different number of hits.
    EXPECT_GE(s::count_to_destroy, 4);
    EXPECT_LE(s::count_to_destroy, 8);
    EXPECT_EQ(plays("explosion_1"), 1);
    auto big = named("big_explosion");
    auto debris = named("debris");
    ASSERT_EQ(big.size(), 1u);
    ASSERT_EQ(debris.size(), 1u);
    // Both effects are twice the rock's scale: 3 * 2 = 6.
    EXPECT_EQ(big[0]->transform().local_scale, vec3(6));
    EXPECT_EQ(debris[0]->transform().local_scale, vec3(6));
    // The two effects have separate lifetimes: the explosion is gone after about 3 s, the debris
    // after about 9 s.
    run_until(3.05);
    EXPECT_EQ(count_named("big_explosion"), 0);
    EXPECT_EQ(count_named("debris"), 1);
    run_until(9.05);
    EXPECT_EQ(count_named("debris"), 0);
}

TEST_F(BulletTest, TheCounterFollowsNamesNotObjects) {
    auto& a = rock("Asteroid_A");
    auto& b = rock("Asteroid_B");
    // The first of the three hits sets the name, the other two count, giving 2. Changing to
    // another rock keeps that count instead of starting again from 0.
    for (int i = 0; i < 3; ++i) hit(a);
    EXPECT_EQ(s::hit_count_astroid, 2);
    hit(b);
    EXPECT_EQ(s::hit_count_astroid, 2) << "a new name only renames";
    EXPECT_EQ(s::name_of_astroid, "Asteroid_B");
    hit(b);
    EXPECT_EQ(s::hit_count_astroid, 3);

    auto& twin_1 = rock("Asteroid_twin");
    auto& twin_2 = rock("Asteroid_twin");
    // Continues from 3: the first hit sets the new name, and the next two add one each although
    // they strike different objects.
    hit(twin_1);
    hit(twin_2);
    hit(twin_1);
    EXPECT_EQ(s::hit_count_astroid, 5) << "two objects of one name count as one";
}

TEST_F(BulletTest, ABreakingDroneTakesItsParentWithIt) {
    auto& drone = w.create_object("drone_body");
    drone.transform().local_scale = vec3(2);
    auto& part = w.create_object("droid_wing", &drone);
    // Set as if the wing had already been hit often enough, so that one more hit breaks it. The
    // name is the child's, since that is the object the shot touches.
    s::name_of_astroid = "droid_wing";
    s::hit_count_astroid = 5;
    hit(part);
    EXPECT_FALSE(drone.active_self());
    EXPECT_TRUE(part.active_self()) << "only the parent is switched off";
    auto big = named("big_explosion");
    ASSERT_EQ(big.size(), 1u);
    // Sized from the parent: 2 * 4 = 8, where a rock's explosion is only doubled. A drone leaves
    // no debris, and its explosion lasts 2 s, not 3.
    EXPECT_EQ(big[0]->transform().local_scale, vec3(8));
    EXPECT_EQ(count_named("debris"), 0);
    run_until(2.05);
    EXPECT_EQ(count_named("big_explosion"), 0);
}

TEST_F(BulletTest, ContactsDestroyTheShotExceptEnemyShotsTheShipAndItsTwins) {
    struct contact_case {
        const char* name;
        const char* tag;
        bool destroyed;
    };
    constexpr contact_case cases[] = {
        {"enemy_shot", "bullet_enemy", false}, {"ship", "", false},      {"laser_shot", "", false},
        {"pirate_b", "enemy", true},           {"Asteroid_9", "", true},
    };
    for (const auto& c : cases) {
        auto& other = w.create_object(c.name);
        other.tag = c.tag;
        bullet_self& shot = fire();
        // Counted before the contact, because an explosion from an earlier case may still be
        // there.
        const int explosions = count_named("small_explosion");
        ship_test::contact(shot, other);
        EXPECT_EQ(shot.object().destroyed(), c.destroyed) << c.name;
        EXPECT_EQ(count_named("small_explosion") - explosions, c.destroyed ? 1 : 0) << c.name;
        EXPECT_EQ(w.log().lines().back(), c.name) << "every touched object is logged by name";
        frame();
    }
    run_until(0.4);
    EXPECT_EQ(count_named("small_explosion"), 0) << "the small explosion lasts 0.3 s";
}

}  // namespace
