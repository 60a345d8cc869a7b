// Physics steps in a steady scene allocate nothing: every buffer is kept from step to
// step. Checked by counting the program's calls of operator new around the steps.
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/physics/collision_space.h"
#include "physics_test_scene.h"
#include "support/counting_new.h"

namespace {

using namespace physics_test;

struct event_counter final : component {
    int* count = nullptr;
    void on_contact_begin(scene_object&) override { ++*count; }
    void on_trigger_enter(scene_object&) override { ++*count; }
    void on_trigger_exit(scene_object&) override { ++*count; }
};

TEST(PhysicsAllocations, StepsOfASteadySceneAllocateNothing) {
    world w;
    auto& physics = w.add_system<physics_system>();
    random_generator rng(7);
    int events = 0;
    std::vector<rigid_body*> movers;
    // Shots and ships swinging back and forth through trigger zones and rocks, so pairs
    // begin and end all the time.
    for (int i = 0; i < 300; ++i) {
        auto& o = w.create_object(std::to_string(i));
        o.transform().local_position = {rng.range(-30.0f, 30.0f), rng.range(-30.0f, 30.0f),
                                        rng.range(-30.0f, 30.0f)};
        o.transform().local_rotation = glm::angleAxis(rng.range(0.0f, 6.0f), glm::normalize(vec3(1, 2, 3)));
        auto& c = o.add_component<collider>();
        c.shape = collider_shape(rng.range(0, 3));
        c.radius = rng.range(0.3f, 1.5f);
        c.size = vec3(rng.range(0.5f, 3.0f));
        c.is_trigger = i % 4 == 0;
        o.add_component<event_counter>().count = &events;
        if (i % 2 == 0) {
            auto& rb = o.add_component<rigid_body>();
            rb.velocity = {rng.range(-60.0f, 60.0f), rng.range(-5.0f, 5.0f), 0.0f};
            rb.angular_velocity = {0.0f, rng.range(-90.0f, 90.0f), 0.0f};
            movers.push_back(&rb);
        }
    }
    w.flush_pending();
    auto run = [&](int steps) {
        for (int k = 0; k < steps; ++k) {
            if (k % 25 == 0)
                for (auto* rb : movers) {
                    rb->velocity = -rb->velocity;
                    rb->angular_velocity = -rb->angular_velocity;
                }
            physics.on_physics_step(w, 0.02f);
        }
    };
    run(200);  // four swings: the buffers have grown to the scene's size
    const int events_before = events;
    const std::size_t before = allocations.load();
    run(100);
    EXPECT_EQ(allocations.load() - before, 0u);
    EXPECT_GT(events - events_before, 50) << "the measured steps should have been busy";
}

TEST(PhysicsAllocations, TheCollisionCoreAllocatesNothingOnceWarm) {
    collision_space space;
    random_generator rng(3);
    std::vector<std::pair<collision_space::proxy_id, world_shape>> proxies;
    for (int i = 0; i < 2000; ++i) {
        const vec3 at(rng.range(-200.0f, 200.0f), rng.range(-200.0f, 200.0f), rng.range(-200.0f, 200.0f));
        const world_shape s = i % 2 ? make_sphere(at, rng.range(0.5f, 3.0f))
                                    : make_box(at, identity_rotation, vec3(rng.range(0.5f, 3.0f)));
        const auto id = space.create(std::uint64_t(i));
        space.place(id, s, vec3(0.0f), 0, i % 3 ? std::uint32_t(i) : collision_space::no_body);
        proxies.emplace_back(id, s);
    }
    auto step = [&](float t) {
        for (auto& [id, s] : proxies) {
            world_shape moved = s;
            moved.center += vec3(std::sin(t + float(id)), 0.0f, std::cos(t)) * 3.0f;
            space.place(id, moved, vec3(0.5f, 0, 0), 0, id % 3 ? id : collision_space::no_body);
        }
        return space.find_pairs().size();
    };
    // The same twenty poses twice: the second round needs no buffer larger than the first.
    std::size_t pairs = 0;
    for (int k = 0; k < 20; ++k) pairs += step(float(k));
    const std::size_t before = allocations.load();
    for (int k = 0; k < 20; ++k) pairs += step(float(k));
    EXPECT_EQ(allocations.load() - before, 0u);
    EXPECT_GT(pairs, 0u);
}

}  // namespace

// A fight reaching a new peak: after keep_headroom (called between frames), the scene may
// grow by nearly a third (proxies created, placed, destroyed, pairs found) without allocating.
TEST(PhysicsAllocations, TheCollisionCoreGrowsIntoItsHeadroomWithoutAllocating) {
    collision_space space;
    random_generator rng(5);
    std::vector<collision_space::proxy_id> ids;
    auto add = [&](int i) {
        // Packed tightly so that the grid's entries and the pairs grow with the proxies.
        const vec3 at(rng.range(-20.0f, 20.0f), rng.range(-20.0f, 20.0f), rng.range(-20.0f, 20.0f));
        const auto id = space.create(std::uint64_t(i));
        space.place(id, make_sphere(at, rng.range(0.5f, 2.0f)), vec3(0.3f, 0, 0), 0, std::uint32_t(i));
        ids.push_back(id);
    };
    for (int i = 0; i < 300; ++i) add(i);
    const std::size_t warm_pairs = space.find_pairs().size();
    space.keep_headroom();
    ids.reserve(1000);
    const std::size_t before = allocations.load();
    for (int i = 300; i < 390; ++i) add(i);
    const std::size_t peak_pairs = space.find_pairs().size();
    for (int i = 0; i < 100; ++i) space.destroy(ids[std::size_t(i)]);
    space.find_pairs();
    EXPECT_EQ(allocations.load() - before, 0u);
    EXPECT_GT(peak_pairs, warm_pairs) << "the grown scene should hold more pairs";

    // Without the headroom the same growth allocates: the test sees the tables grow.
    collision_space cold;
    for (int i = 0; i < 300; ++i) {
        const auto id = cold.create(std::uint64_t(i));
        cold.place(id, make_sphere(vec3(float(i % 10), float(i / 10 % 10), float(i / 100)), 1.0f), vec3(0.0f),
                   0, std::uint32_t(i));
    }
    cold.find_pairs();
    const std::size_t cold_before = allocations.load();
    for (int i = 300; i < 450; ++i) {
        const auto id = cold.create(std::uint64_t(i));
        cold.place(id, make_sphere(vec3(float(i % 10), float(i / 10 % 10), float(i / 100)), 1.0f), vec3(0.0f),
                   0, std::uint32_t(i));
    }
    cold.find_pairs();
    EXPECT_GT(allocations.load() - cold_before, 0u);
}
