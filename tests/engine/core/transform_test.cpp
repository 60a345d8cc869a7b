/*
 * Exercises the transform hierarchy of objects made in a world: local against world pose, moving
 * and turning, changing parents, and how activity passes down. Each test builds its own world, so
 * nothing carries over between tests. Within a test the steps build on each other, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"

namespace {

using engine::vec3;

void expect_near(const vec3& a, const vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, WorldAndLocalThroughAParentChain) {
    engine::world w;
    auto& parent = w.create_object("p");
    parent.transform().local_position = {1, 2, 3};
    parent.transform().local_rotation = engine::euler(0, 90, 0);
    parent.transform().local_scale = vec3(2.0f);
    auto& child = w.create_object("c", &parent);
    child.transform().local_position = {0, 0, 1};
    // From the inside out: (0, 0, 1) scaled by 2 is (0, 0, 2), turned by 90 about Y is (2, 0, 0),
    // and the parent's position makes it (3, 2, 3).
    expect_near(child.transform().position(), {3, 2, 3});
    expect_near(child.transform().forward(), {1, 0, 0});
    expect_near(child.transform().lossy_scale(), vec3(2.0f));
    expect_near(parent.transform().inverse_transform_point({3, 2, 3}), {0, 0, 1});

    // Undone in reverse: minus the parent's position is (0, 0, 4), turned back is (-4, 0, 0),
    // halved is (-2, 0, 0).
    child.transform().set_position({1, 2, 7});
    expect_near(child.transform().local_position, {-2, 0, 0});

    // Re-parenting keeps the world pose.
    child.transform().set_parent(nullptr);
    expect_near(child.transform().position(), {1, 2, 7});
    // The child takes over the parent's factor of 2 as its own, or its world size would shrink.
    expect_near(child.transform().local_scale, vec3(2.0f));
    EXPECT_EQ(parent.transform().child_count(), 0u);
}

TEST(Transform, RotateTranslateAndLookAt) {
    engine::world w;
    auto& o = w.create_object("o");
    o.transform().rotate({0, 90, 0});
    // Moves along the object's own axes by default: after the turn its forward is +X.
    o.transform().translate({0, 0, 2});
    expect_near(o.transform().position(), {2, 0, 0});
    o.transform().translate({0, 1, 0}, engine::transform::space::world);
    expect_near(o.transform().position(), {2, 1, 0});
    o.transform().look_at({2, 1, -5});
    expect_near(o.transform().forward(), {0, 0, -1});
    o.transform().set_position({1, 0, 0});
    // A quarter turn about Y through the origin takes +X to -Z.
    o.transform().rotate_around({0, 0, 0}, {0, 1, 0}, 90);
    expect_near(o.transform().position(), {0, 0, -1});
}

TEST(Transform, ParentingCannotMakeACycle) {
    engine::world w;
    auto& a = w.create_object("a");
    auto& b = w.create_object("b", &a);
    // Must be refused with both links left as they were, since walking up a cycle would not end.
    a.transform().set_parent(&b);
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(b.transform().parent(), &a);
}

TEST(Transform, ActivityFollowsTheHierarchy) {
    engine::world w;
    auto& a = w.create_object("a");
    auto& b = w.create_object("b", &a);
    a.set_active(false);
    EXPECT_TRUE(b.active_self());
    EXPECT_FALSE(b.active_in_hierarchy());
    // Nothing sets b active here; leaving the inactive parent is enough, because b's own flag
    // stayed on.
    b.transform().set_parent(nullptr);
    EXPECT_TRUE(b.active_in_hierarchy());
}

}  // namespace
