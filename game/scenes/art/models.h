// Typed tables for the models: a mesh is a list of mesh_parts, each one shape placed with
// designated initialisers, and build() merges the list into one mesh. The ships, pirates,
// props, markers and power-ups are such tables, handed to build(), shared_mesh() or
// add_vehicle(); their builders choose a table and place the result.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace game::art::detail {

enum class shape_kind { box, cylinder, cone, extrude, plate, fin, gem, ring, octahedron };

// One of the procedural shapes before it is placed; the functions in `shapes` make them.
// Fields a kind does not use stay zero.
struct shape {
    shape_kind kind = shape_kind::box;
    engine::vec3 box{1.0f};                   // box: its full size
    float radius = 0.0f;                      // cylinder, cone, ring, octahedron, gem
    float height = 0.0f;                      // cylinder, cone (along Y); extrude: length (along Z)
    float front_scale = 1.0f;                 // extrude: the front end's scale
    float width = 0.0f;                       // ring: across its section in the ring's plane
    float depth = 0.0f;                       // ring: along its axis; plate, fin: thickness
    int segments = 0;                         // cylinder, cone, ring; gem: subdivisions
    std::span<const engine::vec2> outline{};  // extrude: the profile; plate: XZ; fin: ZY
    float outline_scale = 1.0f;               // the outline is multiplied by this first
};

namespace shapes {
constexpr shape box(engine::vec3 size) {
    return {.kind = shape_kind::box, .box = size};
}
// Along Y, as engine::meshes::cylinder and cone.
constexpr shape cylinder(float radius, float height, int segments) {
    return {.kind = shape_kind::cylinder, .radius = radius, .height = height, .segments = segments};
}
constexpr shape cone(float radius, float height, int segments) {
    return {.kind = shape_kind::cone, .radius = radius, .height = height, .segments = segments};
}
// The profile swept along Z; `profile_scale` shrinks or grows the profile first, so that a
// nose or a stripe can reuse the hull's section.
constexpr shape extrude(std::span<const engine::vec2> profile, float length, float front_scale = 1.0f,
                        float profile_scale = 1.0f) {
    return {.kind = shape_kind::extrude,
            .height = length,
            .front_scale = front_scale,
            .outline = profile,
            .outline_scale = profile_scale};
}
// detail::plate and detail::fin: a flat outline `thickness` thick.
constexpr shape plate(std::span<const engine::vec2> outline_xz, float thickness) {
    return {.kind = shape_kind::plate, .depth = thickness, .outline = outline_xz};
}
constexpr shape fin(std::span<const engine::vec2> outline_zy, float thickness) {
    return {.kind = shape_kind::fin, .depth = thickness, .outline = outline_zy};
}
// A faceted sphere of `radius`.
constexpr shape gem(int subdivisions = 1, float radius = 1.0f) {
    return {.kind = shape_kind::gem, .radius = radius, .segments = subdivisions};
}
constexpr shape ring(float radius, float width, float depth, int segments) {
    return {.kind = shape_kind::ring, .radius = radius, .width = width, .depth = depth, .segments = segments};
}
constexpr shape octahedron(float radius) {
    return {.kind = shape_kind::octahedron, .radius = radius};
}
}  // namespace shapes

// A nozzle-shaped cylinder along Z (a cylinder is along Y).
inline constexpr engine::vec3 along_z{90.0f, 0.0f, 0.0f};

// One shape placed in a model, in design units: moved to `at`, turned by `turn` (Euler
// degrees), then sized by `size`, in the colour `tint` (hull parts; glass and glow take
// their material's colour).
struct mesh_part {
    shape form{};
    engine::vec3 at{0.0f};
    engine::vec3 turn{0.0f};
    engine::vec3 size{1.0f};
    engine::color tint{};
    // Also its mirror image across the model's centre plane (x = 0).
    bool mirrored = false;
    // Parts around the Z axis: pushed `orbit` units out from `at` at `bearing` degrees
    // (0 along +X, 90 along +Y); the position's angle runs `lead` radians ahead of the
    // bearing. With `faces_out` the part also turns about Z by the bearing.
    float orbit = 0.0f;
    float bearing = 0.0f;
    float lead = 0.0f;
    bool faces_out = false;
    // A further shift in the part's own turned frame (the lines across a solar panel).
    engine::vec3 inset{0.0f};
    // Laid out `copies` times, each copy's bearing `step` degrees on. Neighbouring parts
    // with the same copies and step go round together, copy by copy.
    int copies = 1;
    float step = 0.0f;
};

// A mesh made of parts, merged at `scale` world units per design unit.
struct mesh_model {
    float scale = 1.0f;
    std::span<const mesh_part> parts{};
};

// A ship or prop: the lit hull, the glass and the emissive parts, at one scale.
struct vehicle_model {
    float scale = 1.0f;
    std::span<const mesh_part> hull{};
    std::span<const mesh_part> glass{};
    std::span<const mesh_part> glow{};
};

// The shape as a mesh, centred on the origin.
engine::mesh_data make(const shape& s);
// The parts merged into one mesh, in table order.
engine::mesh_data build(const mesh_model& model);

// Tables of parts joined end to end, for a model that reuses a group of parts (a solar
// panel) among its own.
template <std::size_t... counts>
constexpr std::array<mesh_part, (counts + ...)> join(const std::array<mesh_part, counts>&... groups) {
    std::array<mesh_part, (counts + ...)> out{};
    std::size_t n = 0;
    ((std::copy(groups.begin(), groups.end(), out.begin() + static_cast<std::ptrdiff_t>(n)),
      n += groups.size()),
     ...);
    return out;
}

}  // namespace game::art::detail
