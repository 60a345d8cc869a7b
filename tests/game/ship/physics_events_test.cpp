// The ship's handlers driven by the real collision system rather than direct calls.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "game/ship/bullet_self.h"
#include "game/ship/firing.h"
#include "ship_scene.h"

namespace {

using engine::vec3;

// Adds a collider to the object and returns it by reference, so a test can still change it before
// the world is flushed, as the shot test does when it switches its collider off.
engine::collider& sphere(engine::scene_object& o, float radius, bool trigger) {
    auto& c = o.add_component<engine::collider>();
    c.radius = radius;
    c.is_trigger = trigger;
    return c;
}

TEST(ShipPhysicsEvents, AWeaponPickupOverlapIsAHitForTheShipAndASwapForTheGun) {
    ship_test::scene s;
    s.w.add_system<engine::physics_system>();
    auto& root = s.w.create_object("ship");
    auto& ship = root.add_component<game::ship_controller>();
    ship.rb = &root.add_component<engine::rigid_body>();
    sphere(root, 2.0f, true);
    auto& gun = root.add_component<game::firing>();
    // Four entries in each array leave room for a wrong choice: the pickup's tag ends in 2, and
    // the test expects the template at index 2, "shot_2".
    for (int i = 0; i < 4; ++i) {
        gun.bullet.push_back(ship_test::empty_template("shot_" + std::to_string(i)));
        gun.fire_rates_array.push_back(0.1f);
        gun.fire_damage_array.push_back(1.0f);
    }
    auto& pickup = s.w.create_object("pickup");
    pickup.tag = "bullet_type2";
    // The pickup starts 30 units away, far beyond the summed radii of 2 + 1 = 3, so the first
    // frame gives a baseline with full health. Moving it to 0.5 later makes the overlap begin at a
    // known frame.
    pickup.transform().local_position = {0, 0, 30};
    sphere(pickup, 1.0f, false);
    s.w.flush_pending();
    s.frame();
    ASSERT_FLOAT_EQ(ship.health, 1.0f);

    pickup.transform().local_position = {0, 0, 0.5f};
    s.frames(2);
    EXPECT_NEAR(ship.health, 0.9f, 1e-5f) << "one hit, before the armour is loaded";
    EXPECT_EQ(gun.fired_template().name, "shot_2");
    EXPECT_EQ(s.plays("power_up"), 1);
    s.frames(5);
    EXPECT_NEAR(ship.health, 0.9f, 1e-5f) << "an overlap that goes on is not a new hit";
}

TEST(ShipPhysicsEvents, AShotFliesIntoARockAndIsGone) {
    ship_test::scene s;
    s.w.add_system<engine::physics_system>();
    game::ship_controller::speed = 0.0f;
    auto& rock = s.w.create_object("Asteroid_3");
    rock.transform().local_position = {0, 0, 20};
    sphere(rock, 2.0f, false);

    auto& shot_object = s.w.create_object("laser_shot");
    auto& shot = shot_object.add_component<game::bullet_self>();
    shot.initial_speed = 2500.0f;  // 2500 x 0.02 = 50 units per second
    shot.rb = &shot_object.add_component<engine::rigid_body>();
    auto& col = sphere(shot_object, 0.2f, false);
    // The collider starts disabled and is handed over through left_collider. The test never
    // enables it, so the contact expected below depends on the shot doing so itself.
    col.enabled = false;
    shot.left_collider = &col;
    s.w.flush_pending();
    // The object is expected to be destroyed during the run, so its end is checked through an
    // object_ref, not through shot_object, which would then dangle.
    const engine::object_ref alive(shot_object);

    // At 50 units per second the shot covers 30 units in 0.6 s, while the surfaces meet after 20 -
    // 2 - 0.2 = 17.8. Each 0.02 s frame moves it 1 unit, less than the rock's width, so it cannot
    // step over the rock.
    s.run_until(0.6);
    EXPECT_FALSE(alive) << "destroyed at its first contact";
    EXPECT_EQ(game::static_astroid_name::name_of_astroid, "Asteroid_3");
    EXPECT_TRUE(s.logged("Asteroid_3"));
}

}  // namespace
