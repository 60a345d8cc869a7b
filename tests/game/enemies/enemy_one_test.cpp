#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "game/enemies/enemy_one.h"

namespace {

using engine::scene_object;
using engine::vec3;
using engine::world;

constexpr float step = 0.02f;

void steps(world& w, int n) {
    for (int i = 0; i < n; ++i) w.advance(step);
}

struct Drone : ::testing::Test {
    world w;
    scene_object& ship = w.create_object("ship");
    scene_object& drone = w.create_object("drone");

    void SetUp() override {
        ship.transform().set_position({0, 0, 10});
        drone.add_component<game::enemy_one>();
        w.flush_pending();
    }
    float drone_z() const { return drone.transform().position().z; }
};

TEST_F(Drone, GlidesToTheFirstSampleAndWaitsThereUntilTheNext) {
    ship.transform().set_position({0, 0, 500});  // moves away at once; the first sample was z 10
    steps(w, 90);                                // 1.8 s
    EXPECT_NEAR(drone_z(), 5.4f, 1e-3f) << "3 units per second";
    steps(w, 10);  // 2.0 s, the sample not yet taken
    EXPECT_NEAR(drone_z(), 6.0f, 1e-3f) << "still on its way to z 10";
    steps(w, 5);
    EXPECT_GT(drone_z(), 6.0f + 0.3f - 1e-3f) << "the 2 s sample keeps it going, now to z 500";
}

TEST_F(Drone, CoversAtMostTwentyFourUnitsBetweenTwoLaterSamples) {
    steps(w, 101);  // the 2 s sample: the ship is still at z 10
    steps(w, 80);
    EXPECT_NEAR(drone_z(), 10.0f, 1e-4f) << "waits on the reached sample";
    ship.transform().set_position({0, 0, 40});  // 30 units on; sampled at 10 s
    steps(w, 318);                              // 9.98 s
    EXPECT_NEAR(drone_z(), 10.0f, 1e-4f) << "the next sample only comes at 10 s";
    steps(w, 10);                                  // the 10 s sample sees z 40
    ship.transform().set_position({0, 0, -1000});  // what the 18 s sample will see
    steps(w, 391);                                 // 18.0 s, that sample not yet taken
    EXPECT_LE(drone_z() - 10.0f, 24.0f + 1e-3f);
    EXPECT_LT(drone_z(), 40.0f) << "does not reach a sample 30 units away within 8 s";
    const float before_sample = drone_z();
    steps(w, 15);
    EXPECT_LT(drone_z(), before_sample) << "heads for the new sample";
}

TEST(DroneWithoutShip, HoldsItsPlace) {
    world w;
    scene_object& drone = w.create_object("drone");
    drone.transform().set_position({4, 5, 6});
    drone.add_component<game::enemy_one>();
    w.flush_pending();
    steps(w, 600);
    EXPECT_LT(engine::distance(drone.transform().position(), {4, 5, 6}), 1e-5f);
}

}  // namespace
