/*
 * Decides whether two placed shapes touch, how far along a ray a shape is first entered, and how
 * large its world-axis bounds are, in closed form. The make functions build the shapes and the
 * pair tests compare squared distances with squared radii, except for two boxes, which are tested
 * for a separating axis. The overlap call that takes sweeps turns a moving sphere into a capsule,
 * or solves two moving spheres directly, and otherwise falls through to the test at the end poses.
 * No state is kept between calls, so order does not matter. Radii and half sizes must not be
 * negative, and ray directions must have unit length.
 */
#include "engine/physics/shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

float dot(const vec3& a, const vec3& b) {
    return glm::dot(a, b);
}
float length2(const vec3& v) {
    return glm::dot(v, v);
}

// Projects p on the segment and clamps the parameter to its ends. A segment of zero length returns
// a before the division, so a capsule whose caps coincide behaves like a sphere.
vec3 closest_on_segment(const vec3& p, const vec3& a, const vec3& b) {
    const vec3 ab = b - a;
    const float len2 = length2(ab);
    if (len2 <= 0.0f) return a;
    const float t = std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

vec3 cap_a(const world_shape& c) {
    return c.center - c.half_segment;
}
vec3 cap_b(const world_shape& c) {
    return c.center + c.half_segment;
}

// A point relative to a box, in the box's own frame.
vec3 to_box(const world_shape& box, const vec3& p) {
    // The axes are orthonormal, so the transpose is the inverse rotation. This holds only while
    // make_box is given a unit quaternion.
    return glm::transpose(box.axes) * (p - box.center);
}

// Squared lengths avoid a square root, and <= makes touching count. Squaring loses the sign of r,
// hence the need for radii that are not negative.
bool sphere_sphere(const world_shape& a, const world_shape& b) {
    const float r = a.radius + b.radius;
    return length2(a.center - b.center) <= r * r;
}

bool sphere_box(const world_shape& s, const world_shape& box) {
    const vec3 q = to_box(box, s.center);
    // Clamping the centre to the box gives the nearest box point, so d is the gap. A centre inside
    // the box gives d = 0 and always overlaps.
    const vec3 d = q - glm::clamp(q, -box.half_size, box.half_size);
    return length2(d) <= s.radius * s.radius;
}

bool sphere_capsule(const world_shape& s, const world_shape& c) {
    const float r = s.radius + c.radius;
    return length2(s.center - closest_on_segment(s.center, cap_a(c), cap_b(c))) <= r * r;
}

bool capsule_capsule(const world_shape& a, const world_shape& b) {
    const float r = a.radius + b.radius;
    return segment_segment_distance2(cap_a(a), cap_b(a), cap_a(b), cap_b(b)) <= r * r;
}

bool capsule_box(const world_shape& c, const world_shape& box) {
    const vec3 start = to_box(box, cap_a(c));
    // This is a direction, so it is rotated into the box's frame but not shifted by the box centre
    // as the start point is.
    const vec3 delta = glm::transpose(box.axes) * (c.half_segment * 2.0f);
    return segment_box_distance2(start, delta, box.half_size) <= c.radius * c.radius;
}

// Separating-axis test of two oriented boxes: the 3 + 3 face normals and the 9 edge-edge
// cross products. The small epsilon keeps near-parallel edge pairs (whose cross product is
// almost zero) from producing a false separation through rounding.
bool box_box(const world_shape& a, const world_shape& b) {
    constexpr float parallel_epsilon = 1e-6f;
    float r[3][3], ar[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // r[i][j] is the cosine between axis i of a and axis j of b, so it turns b's axes into
            // a's frame. Every later projection reuses it.
            r[i][j] = dot(a.axes[i], b.axes[j]);
            ar[i][j] = std::abs(r[i][j]) + parallel_epsilon;
        }
    const vec3 tw = b.center - a.center;
    const float t[3] = {dot(tw, a.axes[0]), dot(tw, a.axes[1]), dot(tw, a.axes[2])};
    const vec3& ea = a.half_size;
    const vec3& eb = b.half_size;
    for (int i = 0; i < 3; ++i) {
        const float ra = ea[i];
        const float rb = eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2];
        // One axis on which the centre distance exceeds both projected half extents proves the
        // boxes apart, so the test can stop there. Only when all 15 axes fail to separate them do
        // they overlap.
        if (std::abs(t[i]) > ra + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j];
        const float rb = eb[j];
        if (std::abs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + rb) return false;
    }
    // Axis a_i x b_j, with (i, i1, i2) and (j, j1, j2) cyclic.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = ea[i1] * ar[i2][j] + ea[i2] * ar[i1][j];
            const float rb = eb[j1] * ar[i][j2] + eb[j2] * ar[i][j1];
            // The cross products are not normalised. Both sides of the comparison scale by the
            // same length, so the result does not depend on it, apart from the epsilon.
            if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

// Two spheres moving in straight lines over the step, ending at their poses: do they touch
// at some common moment?
bool moving_spheres(const world_shape& a, const vec3& sweep_a, const world_shape& b, const vec3& sweep_b) {
    // Works in b's frame: start is a's position relative to b when the step began, and motion is
    // the relative movement. The clamped t is the moment of closest approach. With equal sweeps
    // the motion is zero and t stays 0, because the distance never changes.
    const vec3 start = (a.center - sweep_a) - (b.center - sweep_b);
    const vec3 motion = sweep_a - sweep_b;
    const float m2 = length2(motion);
    const float t = m2 > 0.0f ? std::clamp(-dot(start, motion) / m2, 0.0f, 1.0f) : 0.0f;
    const float r = a.radius + b.radius;
    return length2(start + motion * t) <= r * r;
}

// Solves t*t + 2*b*t + c = 0, which has this form only for a unit dir. From (-5, 0, 0) along +x at
// a unit sphere on the origin, b = -5, c = 24 and disc = 1, so t = 5 - 1 = 4.
std::optional<float> ray_sphere(const vec3& center, float radius, const vec3& origin, const vec3& dir) {
    const vec3 m = origin - center;
    const float b = dot(m, dir);
    const float c = length2(m) - radius * radius;
    // The origin is outside and the ray points away from the centre, so both roots would lie
    // behind it.
    if (c > 0.0f && b > 0.0f) return std::nullopt;
    const float disc = b * b - c;
    if (disc < 0.0f) return std::nullopt;
    // The smaller root is the entry. The clamp keeps rounding from giving a slightly negative
    // distance when the origin lies on the surface.
    return std::max(-b - std::sqrt(disc), 0.0f);
}

}  // namespace

world_shape make_sphere(const vec3& center, float radius) {
    world_shape s;
    s.kind = collider_shape::sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

world_shape make_box(const vec3& center, const quat& rotation, const vec3& half_size) {
    world_shape s;
    s.kind = collider_shape::box;
    s.center = center;
    s.half_size = half_size;
    s.axes = glm::mat3_cast(rotation);
    return s;
}

// Stores the midpoint and half the segment, from which cap_a and cap_b recover the two ends.
world_shape make_capsule(const vec3& a, const vec3& b, float radius) {
    world_shape s;
    s.kind = collider_shape::capsule;
    s.center = (a + b) * 0.5f;
    s.half_segment = (b - a) * 0.5f;
    s.radius = radius;
    return s;
}

bounds3 shape_bounds(const world_shape& s, const vec3& sweep) {
    switch (s.kind) {
        case collider_shape::sphere: {
            const vec3 r(s.radius);
            // The box must cover the whole path, or a caller that discards pairs by bounds would
            // lose hits made early in the step. Boxes and capsules ignore sweep, just as
            // shapes_overlap does.
            const vec3 start = s.center - sweep;
            return {glm::min(s.center, start) - r, glm::max(s.center, start) + r};
        }
        case collider_shape::box: {
            // Half extent of a turned box on each world axis. With half sizes of 1 and a 45 degree
            // turn about z, x gets 0.707 + 0.707 = 1.414.
            const vec3 e = glm::abs(s.axes[0]) * s.half_size.x + glm::abs(s.axes[1]) * s.half_size.y +
                           glm::abs(s.axes[2]) * s.half_size.z;
            return {s.center - e, s.center + e};
        }
        case collider_shape::capsule: {
            const vec3 e = glm::abs(s.half_segment) + vec3(s.radius);
            return {s.center - e, s.center + e};
        }
    }
    return {s.center, s.center};
}

// Finds the closest parameters s on p and t on q. Zero-length segments are handled as points
// first, so no division by a or e can be by zero.
float segment_segment_distance2(const vec3& p0, const vec3& p1, const vec3& q0, const vec3& q1) {
    const vec3 d1 = p1 - p0;
    const vec3 d2 = q1 - q0;
    const vec3 r = p0 - q0;
    const float a = length2(d1);
    const float e = length2(d2);
    const float f = dot(d2, r);
    float s = 0.0f, t = 0.0f;
    if (a <= 0.0f && e <= 0.0f) return length2(r);
    if (a <= 0.0f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = dot(d1, r);
        if (e <= 0.0f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments: any s works; 0 is corrected by the clamping below.
            s = denom > 0.0f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // Once t is clamped, s must be recomputed for that end of q. For p from (0,0,0) to
            // (4,0,0) and q from (3,1,0) to (5,3,0), s starts at 0.5 and t at -0.5. With t = 0, s
            // becomes 12 / 16 = 0.75 and the squared distance 1; keeping 0.5 would give 2.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return length2((p0 + d1 * s) - (q0 + d2 * t));
}

// The squared distance from the point start + t * delta to the box is, between the values
// of t where the point crosses one of the six face planes, a sum of fixed squares (one per
// axis on which the point lies outside the slab). So it is a quadratic on each of at most
// seven intervals, and the minimum of each is found in closed form: exact, no iteration.
float segment_box_distance2(const vec3& start, const vec3& delta, const vec3& half_size) {
    // Room for the two ends plus two crossings on each of three axes.
    float breaks[8];
    int n = 0;
    breaks[n++] = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Motion parallel to these faces never crosses them, and dividing by delta would fail.
        if (delta[i] == 0.0f) continue;
        for (float side : {-1.0f, 1.0f}) {
            const float t = (side * half_size[i] - start[i]) / delta[i];
            if (t > 0.0f && t < 1.0f) breaks[n++] = t;
        }
    }
    breaks[n++] = 1.0f;
    // Sort the crossings, at most six, between the fixed ends 0 and 1.
    for (int i = 2; i < n - 1; ++i)
        for (int j = i; j > 1 && breaks[j] < breaks[j - 1]; --j) std::swap(breaks[j], breaks[j - 1]);

    float best = std::numeric_limits<float>::infinity();
    for (int k = 0; k + 1 < n; ++k) {
        const float t0 = breaks[k], t1 = breaks[k + 1];
        if (t1 < t0) continue;
        // No face is crossed inside an interval, so its midpoint tells which slabs the point is
        // outside of for the whole interval.
        const float mid = 0.5f * (t0 + t1);
        float a[3], b[3];
        int active = 0;
        float qa = 0.0f, qb = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float x = start[i] + mid * delta[i];
            if (x > half_size[i]) {
                a[active] = start[i] - half_size[i];
                b[active] = delta[i];
            } else if (x < -half_size[i]) {
                a[active] = -start[i] - half_size[i];
                b[active] = -delta[i];
            } else {
                continue;
            }
            qa += b[active] * b[active];
            qb += a[active] * b[active];
            ++active;
        }
        if (active == 0) return 0.0f;  // the segment runs through the box
        // Minimises the sum of (a + b*t) squared, kept within the interval. For start (-3,2,0),
        // delta (6,0,0) and half sizes 1, the first interval is 0 to 1/3 with qa = 36 and qb =
        // -12, so t = 1/3 and d2 = 1. If qa is 0 the distance is constant and either end will do.
        const float t = qa > 0.0f ? std::clamp(-qb / qa, t0, t1) : t0;
        float d2 = 0.0f;
        for (int i = 0; i < active; ++i) {
            const float v = a[i] + b[i] * t;
            d2 += v * v;
        }
        best = std::min(best, d2);
    }
    return best;
}

bool shapes_overlap(const world_shape& a, const world_shape& b) {
    using k = collider_shape;
    // Ordering by the enum (sphere, box, capsule) leaves six pairs to handle and recurses at most
    // once. The box row relies on it: a second shape that is not a box must be a capsule there.
    if (a.kind > b.kind) return shapes_overlap(b, a);
    switch (a.kind) {
        case k::sphere:
            switch (b.kind) {
                case k::sphere:
                    return sphere_sphere(a, b);
                case k::box:
                    return sphere_box(a, b);
                case k::capsule:
                    return sphere_capsule(a, b);
            }
            break;
        case k::box:
            return b.kind == k::box ? box_box(a, b) : capsule_box(b, a);
        case k::capsule:
            return capsule_capsule(a, b);
    }
    return false;
}

bool shapes_overlap(const world_shape& a, const vec3& sweep_a, const world_shape& b, const vec3& sweep_b) {
    // A sphere that did not move takes the plain test, so a sweep only matters for a sphere with
    // real motion.
    const bool swept_a = a.kind == collider_shape::sphere && sweep_a != vec3(0.0f);
    const bool swept_b = b.kind == collider_shape::sphere && sweep_b != vec3(0.0f);
    if (swept_a && swept_b) return moving_spheres(a, sweep_a, b, sweep_b);
    // Against a shape taken at its end pose, a swept sphere is the capsule its path fills.
    if (swept_a) return shapes_overlap(make_capsule(a.center - sweep_a, a.center, a.radius), b);
    if (swept_b) return shapes_overlap(a, make_capsule(b.center - sweep_b, b.center, b.radius));
    return shapes_overlap(a, b);
}

std::optional<shape_ray_hit> raycast_shape(const world_shape& s, const vec3& origin, const vec3& dir,
                                           float max_distance) {
    switch (s.kind) {
        case collider_shape::sphere: {
            if (length2(origin - s.center) < s.radius * s.radius) return std::nullopt;
            const auto t = ray_sphere(s.center, s.radius, origin, dir);
            if (!t || *t > max_distance) return std::nullopt;
            return shape_ray_hit{*t, normalized(origin + dir * *t - s.center)};
        }
        case collider_shape::box: {
            const vec3 o = to_box(s, origin);
            const vec3 d = glm::transpose(s.axes) * dir;
            const vec3& h = s.half_size;
            if (std::abs(o.x) < h.x && std::abs(o.y) < h.y && std::abs(o.z) < h.z) return std::nullopt;
            float t_enter = -std::numeric_limits<float>::infinity();
            float t_exit = std::numeric_limits<float>::infinity();
            int enter_axis = -1;
            float enter_sign = 0.0f;
            for (int i = 0; i < 3; ++i) {
                // Parallel to this pair of faces: the ray misses if it runs outside them,
                // otherwise this axis sets no limit.
                if (d[i] == 0.0f) {
                    if (std::abs(o[i]) > h[i]) return std::nullopt;
                    continue;
                }
                float t0 = (-h[i] - o[i]) / d[i];
                float t1 = (h[i] - o[i]) / d[i];
                if (t0 > t1) std::swap(t0, t1);
                // The ray is inside the box only once it has entered all three slabs, so the
                // latest entry counts and gives the face. Moving in +x it enters through the -x
                // face, hence the opposite sign. On a tie, as at an edge, the lower axis keeps the
                // normal.
                if (t0 > t_enter) {
                    t_enter = t0;
                    enter_axis = i;
                    enter_sign = d[i] > 0.0f ? -1.0f : 1.0f;
                }
                t_exit = std::min(t_exit, t1);
            }
            // A miss leaves one slab before entering another, and a negative entry means the box
            // lies behind the origin.
            if (enter_axis < 0 || t_enter > t_exit || t_enter < 0.0f || t_enter > max_distance)
                return std::nullopt;
            return shape_ray_hit{t_enter, s.axes[enter_axis] * enter_sign};
        }
        case collider_shape::capsule: {
            const vec3 a = cap_a(s), b = cap_b(s);
            if (length2(origin - closest_on_segment(origin, a, b)) < s.radius * s.radius) return std::nullopt;
            // The capsule is the union of its two end spheres and the cylinder between them;
            // from outside, the first entry into the union is the first entry into any part.
            float best = std::numeric_limits<float>::infinity();
            for (const vec3& end : {a, b})
                if (const auto t = ray_sphere(end, s.radius, origin, dir)) best = std::min(best, *t);
            const vec3 ba = b - a, oa = origin - a;
            const float baba = length2(ba), bard = dot(ba, dir), baoa = dot(ba, oa);
            // Zero when the ray runs parallel to the axis. From outside it can then enter only
            // through a cap, so the cylinder is skipped.
            const float qa = baba - bard * bard;
            if (baba > 0.0f && qa > 0.0f) {
                const float qb = baba * dot(oa, dir) - baoa * bard;
                const float qc = baba * length2(oa) - baoa * baoa - s.radius * s.radius * baba;
                const float disc = qb * qb - qa * qc;
                if (disc >= 0.0f) {
                    const float t = (-qb - std::sqrt(disc)) / qa;
                    const float y = baoa + t * bard;
                    // y is the position along the axis scaled by baba, so only hits strictly
                    // between the cap centres count; beyond them the end spheres form the surface.
                    // With caps at (0,-1,0) and (0,1,0), radius 0.5, and a ray from (-3,0,0) along
                    // +x, qa = 4, qb = -12 and qc = 35, giving t = 10 / 4 = 2.5 and y = 2 of 4.
                    if (t >= 0.0f && y > 0.0f && y < baba) best = std::min(best, t);
                }
            }
            if (!(best <= max_distance)) return std::nullopt;
            const vec3 p = origin + dir * best;
            return shape_ray_hit{best, normalized(p - closest_on_segment(p, a, b))};
        }
    }
    return std::nullopt;
}

}  // namespace engine
