/*
 * Checks the collision geometry on bare shapes, without a world: overlap, swept overlap, bounds
 * and rays. Most tests fill a table with poses worked out by hand and run every row through one
 * loop, with the row's name in the failure message. Contact cases tend to come in pairs a
 * hundredth or two either side of the touching distance, so a wrong axis, scale or nearest feature
 * flips a result.
 */
#include "engine/physics/shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using engine::make_box;
using engine::make_capsule;
using engine::make_sphere;
using engine::quat;
using engine::shapes_overlap;
using engine::vec3;
using engine::world_shape;

constexpr float root2 = 1.41421356f;
constexpr float root3 = 1.73205081f;

// Normalises the axis, so any non-zero length will do; angleAxis expects a unit axis and radians.
quat about(const vec3& axis, float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

struct overlap_case {
    std::string name;
    world_shape a, b;
    bool expected;
};

// Overlap is symmetric, so each pair is tried both ways round. This matters for mixed pairs such
// as sphere and box, where the argument order could select a different path.
void check(const overlap_case& c) {
    EXPECT_EQ(shapes_overlap(c.a, c.b), c.expected) << c.name;
    EXPECT_EQ(shapes_overlap(c.b, c.a), c.expected) << c.name << " (arguments swapped)";
}

TEST(Shapes, SphereAgainstRotatedBoxAtCornersEdgesAndFaces) {
    // A unit cube turned 45 degrees about Y puts a vertical edge at x = sqrt(2)/2.
    const world_shape diamond = make_box(vec3(0.0f), about({0, 1, 0}, 45.0f), vec3(0.5f));
    // A 2 x 1 x 1 box turned 90 degrees about Z: its long axis now runs along world Y, so
    // its corner sits at (0.5, 1, 0.5).
    const world_shape standing = make_box(vec3(0.0f), about({0, 0, 1}, 90.0f), vec3(1.0f, 0.5f, 0.5f));
    const vec3 corner(0.5f, 1.0f, 0.5f);
    // Of unit length, so corner + diagonal * d lies exactly d from the corner, which is the
    // nearest point of the box in that direction.
    const vec3 diagonal = vec3(1.0f) / root3;
    const float r = 0.25f;
    // The off-corner sphere is 0.2 past the box on x and on y, each less than r = 0.25, yet its
    // real distance is 0.2 * sqrt(2) = 0.283. Testing the axes one by one would wrongly report a
    // hit. The short-face sphere at x = 0.76 would lie inside the box if the rotation were
    // ignored, as the unturned box reaches x = 1.
    const overlap_case cases[] = {
        {"edge of the turned cube, just touching", diamond, make_sphere({root2 / 2 + r - 0.01f, 0, 0}, r),
         true},
        {"edge of the turned cube, just apart", diamond, make_sphere({root2 / 2 + r + 0.01f, 0, 0}, r),
         false},
        {"corner, inside the radius", standing, make_sphere(corner + diagonal * (r - 0.01f), r), true},
        {"corner, outside the radius", standing, make_sphere(corner + diagonal * (r + 0.01f), r), false},
        // Outside the corner's reach although inside the box's bounds on two axes.
        {"off the corner, within the face bounds", standing, make_sphere({0.5f + 0.2f, 1.0f + 0.2f, 0.0f}, r),
         false},
        {"long face, turned into Y", standing, make_sphere({0.0f, 1.0f + r - 0.01f, 0.0f}, r), true},
        {"short face (would be the long one unturned)", standing, make_sphere({0.5f + r + 0.01f, 0, 0}, r),
         false},
        {"centre inside the box", standing, make_sphere({0.1f, 0.2f, 0.0f}, 0.01f), true},
    };
    for (const auto& c : cases) check(c);
}

TEST(Shapes, CapsuleAgainstBox) {
    const world_shape cube = make_box(vec3(0.0f), engine::identity_rotation, vec3(0.5f));
    const vec3 edge_point(0.5f, 0.5f, 0.0f);
    // Perpendicular to the outward direction (1, 1, 0), so the middle of the segment is its
    // closest point to the edge.
    const vec3 across(1.0f / root2, -1.0f / root2, 0.0f);
    const vec3 out_of_corner = vec3(1.0f) / root3;
    const float r = 0.3f;
    auto skew_past_edge = [&](float gap) {
        // A segment crossing the edge x = y = 0.5 at right angles, gap away from it at its middle.
        const vec3 mid = edge_point + vec3(1.0f, 1.0f, 0.0f) / root2 * gap;
        // The ends lie 2 units from the middle, far outside the radius. A test of the end points
        // alone would miss the contact at gap 0.29.
        return make_capsule(mid - across * 2.0f, mid + across * 2.0f, r);
    };
    auto diamond_at = [](float y) { return make_box({0, y, 0}, about({0, 0, 1}, 45.0f), vec3(0.5f)); };
    const world_shape lying = make_capsule({-2, 0, 0}, {2, 0, 0}, 0.5f);
    // The segment through the box has both ends far outside and a radius of only 0.01, and it
    // pierces two faces well away from the edges, so distances to ends and edges alone would not
    // find it. The zero-length capsule has no direction to normalise; its centre is 0.29 from the
    // face, within r = 0.3.
    const overlap_case cases[] = {
        {"skew segment, closest in its middle, touching", cube, skew_past_edge(r - 0.01f), true},
        {"skew segment, closest in its middle, apart", cube, skew_past_edge(r + 0.01f), false},
        {"cap end at the corner, touching", cube,
         make_capsule(vec3(0.5f) + out_of_corner * (r - 0.01f), vec3(0.5f) + out_of_corner * 3.0f, r), true},
        {"cap end at the corner, apart", cube,
         make_capsule(vec3(0.5f) + out_of_corner * (r + 0.01f), vec3(0.5f) + out_of_corner * 3.0f, r), false},
        // A box on its edge above a lying capsule: its lowest edge at y - sqrt(2)/2.
        {"turned box above the capsule, touching", diamond_at(0.5f + root2 / 2 - 0.01f), lying, true},
        {"turned box above the capsule, apart", diamond_at(0.5f + root2 / 2 + 0.01f), lying, false},
        {"segment straight through the box", cube, make_capsule({-3, 0.1f, 0.2f}, {3, -0.1f, 0.0f}, 0.01f),
         true},
        {"zero-length capsule is a sphere", cube,
         make_capsule({0.5f + r - 0.01f, 0, 0}, {0.5f + r - 0.01f, 0, 0}, r), true},
    };
    for (const auto& c : cases) check(c);
}

TEST(Shapes, BoxAgainstBoxSeparatedOnlyByAnEdgeAxis) {
    // Box a stands on an edge along Z (top at y = sqrt(2)/2); box b hangs on an edge along X
    // (bottom at y - sqrt(2)/2). The edges cross at right angles, so near contact only the
    // cross product of the two edges separates them; every face axis still overlaps.
    const world_shape a = make_box(vec3(0.0f), about({0, 0, 1}, 45.0f), vec3(0.5f));
    auto b_at = [](float y) { return make_box({0, y, 0}, about({1, 0, 0}, 45.0f), vec3(0.5f)); };
    // The edges meet at y = sqrt(2) = 1.414. At 1.434 a face axis of box a sees the centres 1.014
    // apart against combined half-widths of 0.5 + 0.854 = 1.354, so it still overlaps. Along Y,
    // the cross product of the two edges, the half-widths add up to just 1.414 and leave a gap.
    const overlap_case cases[] = {
        {"edges just crossing", a, b_at(root2 - 0.02f), true},
        {"edges just apart", a, b_at(root2 + 0.02f), false},
        {"face to face, touching", make_box(vec3(0.0f), engine::identity_rotation, vec3(0.5f)),
         make_box({0.99f, 0, 0}, engine::identity_rotation, vec3(0.5f)), true},
        {"face to face, apart", make_box(vec3(0.0f), engine::identity_rotation, vec3(0.5f)),
         make_box({1.01f, 0, 0}, engine::identity_rotation, vec3(0.5f)), false},
    };
    for (const auto& c : cases) check(c);
}

TEST(Shapes, CapsulesAndSpheres) {
    // The radius extends beyond the segment's ends, so this capsule spans y from -1.5 to 1.5. In
    // every row the two radii add up to 1, which makes the distance between segments or centres
    // 0.99 for a touch and 1.01 for a gap.
    const world_shape upright = make_capsule({0, -1, 0}, {0, 1, 0}, 0.5f);
    const overlap_case cases[] = {
        {"parallel capsules side by side", upright, make_capsule({0.99f, -1, 0}, {0.99f, 1, 0}, 0.5f), true},
        {"parallel capsules apart", upright, make_capsule({1.01f, -1, 0}, {1.01f, 1, 0}, 0.5f), false},
        {"crossing capsules apart in depth", upright, make_capsule({-1, 0, 1.01f}, {1, 0, 1.01f}, 0.5f),
         false},
        {"crossing capsules touching in depth", upright, make_capsule({-1, 0, 0.99f}, {1, 0, 0.99f}, 0.5f),
         true},
        {"sphere beyond the cap", upright, make_sphere({0, 1.99f, 0}, 0.5f), true},
        {"sphere beyond the cap, apart", upright, make_sphere({0, 2.01f, 0}, 0.5f), false},
        {"spheres touching", make_sphere({0, 0, 0}, 0.5f), make_sphere({0.99f, 0, 0}, 0.5f), true},
        {"spheres apart", make_sphere({0, 0, 0}, 0.5f), make_sphere({1.01f, 0, 0}, 0.5f), false},
    };
    for (const auto& c : cases) check(c);
}

TEST(Shapes, SweptSpheresFollowTheirPathAndTheirTiming) {
    const world_shape target = make_box(vec3(0.0f), engine::identity_rotation, vec3(0.5f));
    // Ends 1.06 past the target: neither end pose touches it, the path does.
    const world_shape shot = make_sphere({1.06f, 0.9f, 0}, 0.5f);
    EXPECT_FALSE(shapes_overlap(shot, target));
    // Each shape is given at its end pose, followed by the motion that brought it there: the shot
    // travels from x = -1.06 to 1.06. Above the target its centre is 0.9 - 0.5 = 0.4 from the top
    // face, less than its radius.
    EXPECT_TRUE(shapes_overlap(shot, {2.12f, 0, 0}, target, vec3(0.0f)));
    EXPECT_TRUE(shapes_overlap(target, vec3(0.0f), shot, {2.12f, 0, 0}));
    // A path that passes above the target stays apart.
    EXPECT_FALSE(shapes_overlap(make_sphere({1.06f, 1.01f, 0}, 0.5f), {2.12f, 0, 0}, target, vec3(0.0f)));
    // Two shots whose paths cross, at the same moment and at different moments.
    const world_shape east = make_sphere({2, 0, 0}, 0.5f);
    EXPECT_TRUE(shapes_overlap(east, {4, 0, 0}, make_sphere({0, 2, 0}, 0.5f), {0, 4, 0}));
    EXPECT_FALSE(shapes_overlap(east, {4, 0, 0}, make_sphere({0, 0, 0}, 0.5f), {0, 4, 0}))
        << "the second shot reaches the crossing when the first has long passed it";
    // Boxes are never swept: their motion is ignored.
    EXPECT_FALSE(shapes_overlap(make_box({3, 0, 0}, engine::identity_rotation, vec3(0.5f)), {6, 0, 0}, target,
                                vec3(0.0f)));
}

TEST(Shapes, BoundsCoverTheShapeAndItsSweep) {
    const auto b = engine::shape_bounds(make_box(vec3(0.0f), about({0, 0, 1}, 45.0f), vec3(0.5f)));
    EXPECT_NEAR(b.max.x, root2 / 2, 1e-5f);
    EXPECT_NEAR(b.max.z, 0.5f, 1e-5f);
    // The sphere ends at x = 1 after moving 2, so it began at -1; the bounds must hold both poses
    // plus the radius.
    const auto s = engine::shape_bounds(make_sphere({1, 0, 0}, 0.5f), {2, 0, 0});
    EXPECT_FLOAT_EQ(s.min.x, -1.5f);
    EXPECT_FLOAT_EQ(s.max.x, 1.5f);
}

struct ray_case {
    std::string name;
    world_shape shape;
    vec3 origin, direction;
    float max_distance;
    bool hits;
    // Not looked at when hits is false.
    float distance;
    // Zero means that the normal is not checked, as on an edge, where either adjoining face could
    // supply it.
    vec3 normal;
};

TEST(Shapes, RaysEnterAtTheRightDistanceWithTheSurfaceNormal) {
    const world_shape turned_box = make_box({0, 0, 5}, about({0, 1, 0}, 45.0f), vec3(0.5f));
    const world_shape capsule = make_capsule({0, -1, 5}, {0, 1, 5}, 0.5f);
    const vec3 forward(0, 0, 1);
    // Rays that start inside a shape report no hit. The face row reaches the box centre after 5 *
    // sqrt(2) and meets the face half a unit earlier, at 6.571. The capsule is met at 5 - 0.5 =
    // 4.5 from the side and at 10 - 1.5 = 8.5 from above.
    const ray_case cases[] = {
        {"sphere front", make_sphere({0, 0, 5}, 1.0f), vec3(0.0f), forward, 100.0f, true, 4.0f, {0, 0, -1}},
        {"sphere beyond reach", make_sphere({0, 0, 5}, 1.0f), vec3(0.0f), forward, 3.9f, false, 0, {}},
        {"sphere from inside", make_sphere({0, 0, 0}, 1.0f), vec3(0.0f), forward, 100.0f, false, 0, {}},
        {"sphere missed", make_sphere({0, 2, 5}, 1.0f), vec3(0.0f), forward, 100.0f, false, 0, {}},
        {"turned box hits its front edge",
         turned_box,
         vec3(0.0f),
         forward,
         100.0f,
         true,
         5.0f - root2 / 2,
         {}},
        {"turned box face",
         turned_box,
         {-5, 0, 0},
         glm::normalize(vec3(1, 0, 1)),
         100.0f,
         true,
         5.0f * root2 - 0.5f,
         {-1.0f / root2, 0, -1.0f / root2}},
        {"box from inside", turned_box, {0, 0, 5}, forward, 100.0f, false, 0, {}},
        {"capsule side", capsule, vec3(0.0f), forward, 100.0f, true, 4.5f, {0, 0, -1}},
        {"capsule cap", capsule, {0, 10, 5}, {0, -1, 0}, 100.0f, true, 8.5f, {0, 1, 0}},
        {"capsule missed beside the cap", capsule, {0.6f, 10, 5}, {0, -1, 0}, 100.0f, false, 0, {}},
    };
    for (const auto& c : cases) {
        const auto hit = engine::raycast_shape(c.shape, c.origin, c.direction, c.max_distance);
        // Ends the test at the first wrong hit or miss, so below this line an empty result is an
        // expected miss and can be skipped.
        ASSERT_EQ(hit.has_value(), c.hits) << c.name;
        if (!hit) continue;
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.name;
        if (c.normal != vec3(0.0f)) {
            EXPECT_NEAR(hit->normal.x, c.normal.x, 1e-4f) << c.name;
            EXPECT_NEAR(hit->normal.y, c.normal.y, 1e-4f) << c.name;
            EXPECT_NEAR(hit->normal.z, c.normal.z, 1e-4f) << c.name;
        }
    }
}

}  // namespace
