/*
 * Turns shapes into shared meshes and hangs them on scene objects. Shapes are merged by a
 * mesh_builder into one mesh_data, shared_mesh() registers that under a key, and add_renderer() or
 * add_mesh_child() pairs the handle with a material. add_vehicle() runs this whole path for a
 * hull, its glass and its glow. The mesh library is the state the calls share: equal keys give the
 * same mesh, so a key has to tell apart everything that changes the shape.
 */
#include "game/scenes/art/art_parts.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/portable_math.h"
#include "engine/core/world.h"
#include "engine/render/mesh.h"
#include "game/scenes/art/presets.h"

namespace game::art::detail {

using engine::pi;

parts::parts(float world_scale)
    : base_(glm::scale(mat4(1.0f), vec3(world_scale))), mirror_(glm::scale(mat4(1.0f), vec3(-1, 1, 1))) {}

parts& parts::add(const mesh_data& part, vec3 position, vec3 euler_degrees, vec3 size, color tint) {
    // base_ stands on the left, so it scales the part's position as well as its size: at a world
    // scale of 0.1 a part at x = 10 lands at x = 1.
    builder_.add(part, base_ * engine::meshes::part_transform(position, euler_degrees, size), tint);
    return *this;
}

parts& parts::add_pair(const mesh_data& part, vec3 position, vec3 euler_degrees, vec3 size, color tint) {
    const mat4 local = engine::meshes::part_transform(position, euler_degrees, size);
    builder_.add(part, base_ * local, tint);
    // The mirror is applied after the local transform, so it reflects the rotation along with the
    // position: a part at x = 3 gets its twin at x = -3.
    builder_.add(part, base_ * mirror_ * local, tint);
    return *this;
}

mesh_data plate(const std::vector<vec2>& outline_xz, float thickness) {
    // extrude() sweeps along Z; a quarter turn about X lays the outline's y onto +Z and the
    // sweep onto Y.
    mesh_data profile = engine::meshes::extrude(outline_xz, thickness);
    engine::meshes::mesh_builder b;
    b.add(profile, engine::meshes::part_transform(vec3(0.0f), vec3(90, 0, 0)));
    return b.take();
}

mesh_data fin(const std::vector<vec2>& outline_zy, float thickness) {
    // A quarter turn about Y puts the sweep along X; the outline's x then runs along -Z,
    // so it is flipped first.
    std::vector<vec2> flipped;
    flipped.reserve(outline_zy.size());
    // A point (3, 1) becomes (-3, 1) here; the turn about Y then sends x to -z, which brings it
    // out at z = 3, y = 1.
    for (vec2 p : outline_zy) flipped.emplace_back(-p.x, p.y);
    mesh_data profile = engine::meshes::extrude(flipped, thickness);
    engine::meshes::mesh_builder b;
    b.add(profile, engine::meshes::part_transform(vec3(0.0f), vec3(0, 90, 0)));
    return b.take();
}

mesh_data ring(float radius, float width, float depth, int segments) {
    // One box per segment, each a little longer than its arc so the joints close.
    const mesh_data segment = engine::meshes::box(vec3(1.0f));
    // Radius 1 with 12 segments gives 2 * pi / 12 = 0.524 for the arc, times 1.04 = 0.545.
    const float arc = 2.0f * pi * radius / static_cast<float>(segments) * 1.04f;
    engine::meshes::mesh_builder b;
    for (int i = 0; i < segments; ++i) {
        const float a = 360.0f * static_cast<float>(i) / static_cast<float>(segments);
        const float r = a * pi / 180.0f;
        // Each box is turned by the same angle that places it, so its X stays radial (width) and
        // its Y follows the tangent (arc). The radius runs to the middle of the band, not to its
        // edge.
        b.add(segment, engine::meshes::part_transform(
                           vec3(engine::portable::cos(r) * radius, engine::portable::sin(r) * radius, 0),
                           vec3(0, 0, a), vec3(width, arc, depth)));
    }
    return b.take();
}

mesh_data gem(int subdivisions) {
    return engine::meshes::flat_shaded(engine::meshes::icosphere(subdivisions, 1.0f));
}

// Each face gets three vertices of its own, 24 in all: a corner shared between faces could hold
// only one normal, and the flat look would be lost.
mesh_data octahedron(float radius) {
    mesh_data m;
    const vec3 p[6] = {{radius, 0, 0},  {-radius, 0, 0}, {0, radius, 0},
                       {0, -radius, 0}, {0, 0, radius},  {0, 0, -radius}};
    const int faces[8][3] = {{0, 2, 4}, {4, 2, 1}, {1, 2, 5}, {5, 2, 0},
                             {4, 3, 0}, {1, 3, 4}, {5, 3, 1}, {0, 3, 5}};
    for (const auto& f : faces) {
        const vec3 a = p[f[0]], b = p[f[1]], c = p[f[2]];
        vec3 n = glm::normalize(glm::cross(b - a, c - a));
        // Keep every face pointing away from the centre whatever the table's winding.
        const bool outwards = glm::dot(n, a + b + c) > 0;
        // For face {0, 2, 4} and a positive radius the cross product points along (1, 1, 1), like
        // the sum of its corners, and is kept. A face wound the other way has its normal negated
        // here and its last two indices swapped below, so normal and winding agree.
        if (!outwards) n = -n;
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (const vec3& v : {a, b, c}) m.vertices.push_back({v, n, {}});
        if (outwards)
            m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
        else
            m.indices.insert(m.indices.end(), {base, base + 2, base + 1});
    }
    return m;
}

mesh_data scaled(mesh_data mesh, float factor) {
    for (auto& v : mesh.vertices) v.position *= factor;
    return mesh;
}

engine::mesh_handle shared_mesh(std::string_view key, const std::function<mesh_data()>& build) {
    return engine::mesh_library::find_or_add(key, build);
}

engine::mesh_handle shared_mesh(std::string_view key, const mesh_model& model) {
    // The lambda refers to the caller's model instead of copying it, so the builder may run only
    // while that model is alive.
    return shared_mesh(key, [&model] { return build(model); });
}

engine::mesh_handle shared_mesh(std::string_view key, const shape& form) {
    return shared_mesh(key, [&form] { return make(form); });
}

float mesh_extent(engine::mesh_handle mesh, int axis) {
    const engine::mesh_summary m = engine::mesh_library::summary(mesh);
    return m.hi[axis] - m.lo[axis];
}

engine::material hull_material(float metallic, float roughness) {
    engine::material m;
    m.metallic = metallic;
    m.roughness = roughness;
    return m;
}

engine::material glass_material(color tint) {
    engine::material m;
    m.base_color = tint;
    m.metallic = 0.8f;
    m.roughness = 0.12f;
    // A faint glow from the instruments, so the canopy reads as glass even in shadow.
    m.emissive = {tint.r * 0.6f, tint.g * 0.6f, tint.b * 0.6f, 1};
    m.emissive_intensity = 0.6f;
    return m;
}

engine::material glow_material(color glow, float intensity) {
    engine::material m;
    m.base_color = glow;
    m.emissive = glow;
    m.emissive_intensity = intensity;
    m.roughness = 0.8f;
    return m;
}

engine::material additive_material(color glow, float intensity, float alpha) {
    engine::material m;
    // Alpha goes into the base colour only; the emissive colour keeps the alpha that came with the
    // glow.
    m.base_color = {glow.r, glow.g, glow.b, alpha};
    m.emissive = glow;
    m.emissive_intensity = intensity;
    m.roughness = 1.0f;
    m.blend = engine::blend_mode::additive;
    return m;
}

engine::scene_object& add_child(engine::scene_object& parent, std::string_view name, vec3 position,
                                vec3 euler_degrees) {
    engine::scene_object& child = parent.world().create_object(name, &parent);
    child.transform().local_position = position;
    child.transform().local_rotation = engine::euler(euler_degrees);
    return child;
}

engine::mesh_renderer& add_renderer(engine::scene_object& on, engine::mesh_handle mesh,
                                    const engine::material& material) {
    auto& r = on.add_component<engine::mesh_renderer>();
    r.mesh = mesh;
    r.material = material;
    return r;
}

engine::mesh_renderer& add_mesh_child(engine::scene_object& parent, std::string_view name,
                                      engine::mesh_handle mesh, const engine::material& material) {
    return add_renderer(add_child(parent, name), mesh, material);
}

engine::particle_emitter& add_glow_sprite(engine::scene_object& parent, std::string_view name, vec3 position,
                                          color glow, float size, float intensity) {
    // One particle that lives for ever, `size` across, in the glow's colour.
    constexpr emitter_preset sprite{.duration = 0.1f,
                                    .burst_count = 1,
                                    .max_particles = 1,
                                    .seed = 1,
                                    .lifetime = 1e9f,
                                    .lifetime_variation = 0,
                                    .speed = 0,
                                    .speed_variation = 0,
                                    .start_size = 1.0f,
                                    .end_size = 1.0f,
                                    .tint = tinting::solid,
                                    .world_space = false};
    auto& e = add_child(parent, name, position).add_component<engine::particle_emitter>();
    apply(e, sprite, size, glow);
    // Set after apply(), so the caller's value is the one that stays.
    e.intensity = intensity;
    return e;
}

int wrap_index(int index, int count) {
    // The remainder takes the sign of the dividend: with a count of 11, -1 gives -1 and adding 11
    // makes it 10, while 12 gives 1. The count must be positive, since zero would divide by zero.
    const int r = index % count;
    return r < 0 ? r + count : r;
}

}  // namespace game::art::detail

namespace game::art::detail {

model add_vehicle(engine::scene_object& parent, std::string_view child_name, const std::string& key,
                  const vehicle_model& vehicle, const engine::material& hull, engine::color glass_tint,
                  engine::color glow, float glow_intensity) {
    // Returns a builder for one group of parts. `which` is a view and `vehicle` a reference, so
    // the builder needs the caller's vehicle alive when it runs. The same scale goes into each
    // group, which keeps hull, glass and glow aligned.
    auto part = [&vehicle](std::span<const mesh_part> which) {
        return [&vehicle, which] { return build({.scale = vehicle.scale, .parts = which}); };
    };
    const engine::mesh_handle hull_mesh = shared_mesh(key + "/hull", part(vehicle.hull));
    const engine::mesh_handle glass_mesh = shared_mesh(key + "/glass", part(vehicle.glass));
    const engine::mesh_handle glow_mesh = shared_mesh(key + "/glow", part(vehicle.glow));

    model m;
    m.root = &add_child(parent, child_name);
    m.body = &add_renderer(*m.root, hull_mesh, hull);
    // An empty glass or glow mesh gets no child object. Without the glow child m.glow keeps its
    // default, while m.body is set in either case.
    if (engine::mesh_library::summary(glass_mesh).vertex_count > 0)
        add_mesh_child(*m.root, "glass", glass_mesh, glass_material(glass_tint));
    if (engine::mesh_library::summary(glow_mesh).vertex_count > 0)
        m.glow = &add_mesh_child(*m.root, "glow", glow_mesh, glow_material(glow, glow_intensity));
    return m;
}

}  // namespace game::art::detail
