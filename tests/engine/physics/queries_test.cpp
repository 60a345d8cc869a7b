/*
 * Checks raycasts and sphere overlaps against three objects in a row along Z. The fixture builds
 * the row in its member initialisers, SetUp flushes the pending additions, and the tests then
 * query directly. No test advances the world, so a change made between two queries has to show
 * without a step.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "physics_test_scene.h"

namespace {

using namespace physics_test;

// Along +Z from the origin: a trigger at 3, a sphere at 5 (layer 1), a box at 8 (layer 2).
class queries : public ::testing::Test {
protected:
    // Must precede the three references, whose initialisers call s.add. Their order matters too:
    // it is the creation order that the overlap test expects.
    scene s;
    scene_object& gate = s.add("gate", {0, 0, 3}, {.radius = 0.5f, .trigger = true});
    scene_object& rock = s.add("rock", {0, 0, 5}, {.radius = 1.0f, .layer = 1});
    scene_object& crate =
        s.add("crate", {0, 0, 8}, {.shape = collider_shape::box, .size = vec3(1.0f), .layer = 2});

    void SetUp() override { s.w.flush_pending(); }
    // A miss becomes the word "nothing", so hits and misses compare as plain strings. Triggers are
    // off by default, which lets rays pass through the gate.
    std::string first_hit(const vec3& origin, const vec3& dir, float max_distance = 100.0f,
                          std::uint32_t mask = 0xffffffffu, bool triggers = false) {
        const auto hit = s.physics.raycast(origin, dir, max_distance, mask, triggers);
        return hit ? hit->object->name : "nothing";
    }
};

TEST_F(queries, RaycastFindsTheNearestColliderThatQualifies) {
    const auto hit = s.physics.raycast(vec3(0.0f), {0, 0, 2}, 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &rock);
    EXPECT_EQ(hit->hit_collider, &collider_of(rock));
    // The direction has length 2 while the rock's front lies at 5 - 1 = 4. A distance counted in
    // multiples of the direction would come out as 2.
    EXPECT_FLOAT_EQ(hit->distance, 4.0f) << "the direction need not be of unit length";
    EXPECT_FLOAT_EQ(hit->point.z, 4.0f);
    EXPECT_FLOAT_EQ(hit->normal.z, -1.0f);

    struct ray_case {
        const char* name;
        vec3 origin;
        float max_distance;
        std::uint32_t mask;
        bool triggers;
        const char* expected;
    };
    // Layers are bit positions: ~(1u << 1) drops only the rock's layer 1. The reach of 3.9 ends
    // just short of the rock's front at 4, and a ray that starts inside the rock ignores it and
    // goes on to the crate.
    const ray_case cases[] = {
        {"triggers when asked", vec3(0.0f), 100.0f, ~0u, true, "gate"},
        {"layer mask skips the rock", vec3(0.0f), 100.0f, ~(1u << 1), false, "crate"},
        {"out of reach", vec3(0.0f), 3.9f, ~0u, false, "nothing"},
        {"unlimited reach", vec3(0.0f), std::numeric_limits<float>::infinity(), 1u << 2, false, "crate"},
        {"starting inside the rock", {0, 0, 5}, 100.0f, ~0u, false, "crate"},
        {"starting beyond everything", {0, 0, 20}, 100.0f, ~0u, true, "nothing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first_hit(c.origin, {0, 0, 1}, c.max_distance, c.mask, c.triggers), c.expected) << c.name;
    EXPECT_EQ(first_hit(vec3(0.0f), vec3(0.0f)), "nothing") << "zero direction";
    EXPECT_EQ(first_hit(vec3(0.0f), {0, 0, std::numeric_limits<float>::quiet_NaN()}), "nothing");
}

TEST_F(queries, QueriesSeeTheCurrentPoseAndActivity) {
    rock.transform().local_position = {0, 0, 2};  // moved after the last step
    EXPECT_EQ(first_hit(vec3(0.0f), {0, 0, 1}), "rock");
    rock.set_active(false);
    EXPECT_EQ(first_hit(vec3(0.0f), {0, 0, 1}), "crate");
    // Only the collider is switched off here; its object stays active. The gate is still in the
    // path but is a trigger, so nothing is left to hit.
    collider_of(crate).enabled = false;
    EXPECT_EQ(first_hit(vec3(0.0f), {0, 0, 1}), "nothing");
}

TEST_F(queries, OverlapSphereListsEachObjectOnceInCreationOrder) {
    // A second collider on the crate, so that it is hit twice.
    auto& extra = crate.add_component<collider>();
    extra.radius = 1.0f;
    s.w.flush_pending();
    auto names = [](const std::vector<scene_object*>& objects) {
        std::vector<std::string> out;
        for (auto* o : objects) out.push_back(o->name);
        return out;
    };
    // The sphere covers z from 2.9 to 8.1 and reaches all three. Their centres are 2.5, 0.5 and
    // 2.5 away, so sorting by distance would put the rock first. Unlike raycast, this query
    // includes triggers by default.
    EXPECT_EQ(names(s.physics.overlap_sphere({0, 0, 5.5f}, 2.6f)),
              (std::vector<std::string>{"gate", "rock", "crate"}));
    EXPECT_EQ(names(s.physics.overlap_sphere({0, 0, 5.5f}, 2.6f, ~0u, false)),
              (std::vector<std::string>{"rock", "crate"}));
    EXPECT_EQ(names(s.physics.overlap_sphere({0, 0, 5.5f}, 2.6f, 1u << 2)),
              (std::vector<std::string>{"crate"}));
    // Covers z from 5.4 to 5.6, wholly within the rock's 4 to 6: containment counts as overlap
    // even though no surfaces meet.
    EXPECT_EQ(names(s.physics.overlap_sphere({0, 0, 5.5f}, 0.1f)), (std::vector<std::string>{"rock"}));
    EXPECT_TRUE(s.physics.overlap_sphere({0, 0, 5.5f}, -1.0f).empty());
}

}  // namespace
