/*
 * Checks the vector, rotation, oscillation and colour helpers of the engine's maths header against
 * results worked out by hand. Rotations are mostly judged by where they send the +Z axis or by the
 * angle left between two of them, so the sign of a quaternion does not matter. Angles go in and
 * come out in degrees. The tests share no state and can run in any order; two of them loop over a
 * table of cases.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math.h"

namespace {

using engine::quat;
using engine::vec3;

// The tolerance is absolute and applies to each component on its own, so a failure names the axis
// that is off.
void expect_vec(vec3 actual, vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The unit nose of the rotation: +Z is forward. Both q and -q give the same vector here.
vec3 forward_of(const quat& q) {
    return q * vec3(0, 0, 1);
}

TEST(Math, MoveTowardsStepsAtMostTheGivenLengthAndStopsOnTheTarget) {
    struct move_case {
        vec3 from, to;
        float max;
        vec3 expected;
    };
    // In the second row the target is 5 away and the step is 2, so the result is 2/5 of (3, 4, 0),
    // which is (1.2, 1.6, 0). The row with equal ends has distance zero and therefore no direction
    // to step in.
    const move_case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}},
        {{0, 0, 0}, {3, 4, 0}, 2, {1.2f, 1.6f, 0}},  // along the 3-4-5 diagonal
        {{0, 0, 0}, {3, 4, 0}, 5, {3, 4, 0}},        // exactly the distance: on the target
        {{1, 1, 1}, {1, 1, 2}, 9, {1, 1, 2}},        // never overshoots
        {{2, 2, 2}, {2, 2, 2}, 1, {2, 2, 2}},
        {{0, 0, 0}, {10, 0, 0}, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) expect_vec(engine::move_towards(c.from, c.to, c.max), c.expected);
}

TEST(Math, LookRotationPointsTheNoseWithWorldUp) {
    expect_vec(forward_of(engine::look_rotation({5, 0, 0})), {1, 0, 0});
    // The nose alone leaves the roll about it free; checking that up stays up pins that down too.
    expect_vec(engine::look_rotation({5, 0, 0}) * vec3(0, 1, 0), {0, 1, 0});
    expect_vec(forward_of(engine::look_rotation({0, 0, -2})), {0, 0, -1});
    expect_vec(forward_of(engine::look_rotation({1, 1, 0})), {std::sqrt(0.5f), std::sqrt(0.5f), 0});
    // Straight up (parallel to world up) still gives a valid rotation, and zero gives none.
    expect_vec(forward_of(engine::look_rotation({0, 3, 0})), {0, 1, 0});
    EXPECT_LT(engine::angle(engine::look_rotation(vec3(0.0f)), engine::identity_rotation), 1e-4f);
}

TEST(Math, RotateTowardsTurnsAtMostTheGivenAngle) {
    const quat right = engine::euler(0, 90, 0);
    // Yaw of 90 takes +Z to +X, so a third of it leaves the nose at (sin 30, 0, cos 30).
    const quat part = engine::rotate_towards(engine::identity_rotation, right, 30);
    expect_vec(forward_of(part), {0.5f, 0, std::sqrt(3.0f) / 2});  // 30 degrees towards +X
    // 120 is more than the 90 between the two, so the turn must end on the target instead of going
    // past it.
    EXPECT_LT(engine::angle(engine::rotate_towards(engine::identity_rotation, right, 120), right), 1e-3f);
    // With no angle left to turn there is no axis either; the result must still be the target.
    EXPECT_LT(engine::angle(engine::rotate_towards(right, right, 5), right), 1e-3f);
}

TEST(Math, NlerpBlendsAlongTheShortWay) {
    // Blending the components and normalizing is not uniform in angle: at 0.08 it gives 6.63
    // degrees, where an even turn would give 7.2. Only by symmetry is the halfway blend exactly
    // 45.
    const quat right = engine::euler(0, 90, 0);
    // normalize(0.92 * identity + 0.08 * right): 2 * atan2(0.08 sin 45, 0.92 + 0.08 cos 45).
    EXPECT_NEAR(
        engine::angle(engine::identity_rotation, engine::nlerp(engine::identity_rotation, right, 0.08f)),
        6.6304f, 1e-3f);
    EXPECT_NEAR(
        engine::angle(engine::identity_rotation, engine::nlerp(engine::identity_rotation, right, 0.5f)),
        45.0f, 1e-3f);
    // -q is the same rotation: the blend must not take the long way round.
    EXPECT_NEAR(
        engine::angle(engine::identity_rotation, engine::nlerp(engine::identity_rotation, -right, 0.5f)),
        45.0f, 1e-3f);
    EXPECT_LT(engine::angle(engine::nlerp(engine::identity_rotation, right, 2.0f), right), 1e-3f)
        << "t is clamped";
}

TEST(Math, PingPongBouncesBetweenZeroAndLength) {
    struct bounce_case {
        float t, length, expected;
    };
    // The wave repeats every 2 * length: with length 3, t = 4 is on the way back at 6 - 4 = 2, and
    // 7.5 is 1.5 into the second round. A negative t mirrors, and length 0 must give 0.
    const bounce_case cases[] = {{0, 3, 0}, {0.5f, 3, 0.5f}, {3, 3, 3},  {4, 3, 2},
                                 {6, 3, 0}, {7.5f, 3, 1.5f}, {-1, 3, 1}, {5, 0, 0}};
    for (const auto& c : cases) EXPECT_NEAR(engine::ping_pong(c.t, c.length), c.expected, 1e-5f) << c.t;
}

TEST(Math, AnglesAndColourBlend) {
    EXPECT_NEAR(engine::angle(vec3(1, 0, 0), vec3(0, 1, 0)), 90.0f, 1e-4f);
    EXPECT_NEAR(engine::angle(vec3(1, 0, 0), vec3(1, 1, 0)), 45.0f, 1e-4f);
    // Lengths 2 and 7 must cancel out, leaving only the directions.
    EXPECT_NEAR(engine::angle(vec3(0, 0, 2), vec3(0, 0, -7)), 180.0f, 1e-3f);
    // A zero vector has no direction, so the answer is fixed at exactly 0 and not NaN.
    EXPECT_EQ(engine::angle(vec3(0.0f), vec3(1, 0, 0)), 0.0f);
    const engine::color c = engine::lerp(engine::color{0, 0, 1, 1}, engine::color{0, 1, 0, 1}, 0.25f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.b, 0.75f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

}  // namespace
