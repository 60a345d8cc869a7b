// World-space collision shapes and the exact tests between them: overlap of any two of
// sphere, oriented box and capsule, the swept sphere of a fast mover, ray casts and bounds.
// The physics system, its broadphase and the benchmarks all use these same functions.
#pragma once
#include <glm/mat3x3.hpp>
#include <optional>

#include "engine/core/math.h"

namespace engine {

enum class collider_shape { sphere, box, capsule };

struct bounds3 {
    vec3 min{0.0f};
    vec3 max{0.0f};
};

// One collider placed in the world: already scaled and rotated.
struct world_shape {
    collider_shape kind = collider_shape::sphere;
    vec3 center{0.0f};
    float radius = 0.0f;      // sphere, capsule
    vec3 half_segment{0.0f};  // capsule: from the centre to the centre of one cap
    vec3 half_size{0.0f};     // box: half edge lengths along its own axes
    glm::mat3 axes{1.0f};     // box: its own axes in world space, as unit columns
};

world_shape make_sphere(const vec3& center, float radius);
world_shape make_box(const vec3& center, const quat& rotation, const vec3& half_size);
// A capsule between the centres of its two caps.
world_shape make_capsule(const vec3& cap_a, const vec3& cap_b, float radius);

// Bounds of a shape at its pose; `sweep` is the motion of this step that ended there
// (only spheres are swept, see overlap()).
bounds3 shape_bounds(const world_shape& s, const vec3& sweep = vec3(0.0f));
inline bool bounds_overlap(const bounds3& a, const bounds3& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

// Exact overlap of two shapes at their poses; touching counts as overlapping.
bool shapes_overlap(const world_shape& a, const world_shape& b);
// The same over a step's motion. A sphere with a non-zero sweep counts as overlapping when
// it touched the other shape anywhere along the straight path that ended at its pose (two
// swept spheres: at the same moment of the step). Boxes and capsules are taken at their
// end pose whatever their sweep, so only spheres are safe from passing through thin things.
bool shapes_overlap(const world_shape& a, const vec3& sweep_a, const world_shape& b, const vec3& sweep_b);

struct shape_ray_hit {
    float distance = 0.0f;
    vec3 normal{0.0f};
};
// First entry of a ray (unit direction) into the shape within max_distance. A ray that
// starts inside the shape does not hit it.
std::optional<shape_ray_hit> raycast_shape(const world_shape& s, const vec3& origin, const vec3& direction,
                                           float max_distance);

// Squared distances used by the overlap tests, exposed for tests and queries.
float segment_segment_distance2(const vec3& p0, const vec3& p1, const vec3& q0, const vec3& q1);
// A segment given in the box's own frame (box centred at the origin, axis-aligned).
float segment_box_distance2(const vec3& start, const vec3& delta, const vec3& half_size);

}  // namespace engine
