// Triangle meshes as the renderer draws them, and the process-wide library that hands out
// handles to them. The game generates its meshes in code (engine/render/procedural_mesh.h),
// registers each once and puts the handle on a mesh_renderer; the GPU side uploads a mesh
// the first time a handle is drawn. A window's renderer may then drop the library's copy of
// the vertices (nothing on the CPU reads them after upload); what the game asks of a mesh
// later (bounds, extents, counts) is kept from its registration.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct mesh_vertex {
    vec3 position{0.0f};
    vec3 normal{0.0f, 1.0f, 0.0f};
    // Multiplies the material's base colour, so one mesh can carry several part colours.
    color tint{};
};

struct bounding_sphere {
    vec3 center{0.0f};
    float radius = 0.0f;
};

// Indexed triangle list. Front faces wind so that cross(b - a, c - a) points outwards.
struct mesh_data {
    std::vector<mesh_vertex> vertices;
    std::vector<std::uint32_t> indices;

    std::size_t triangle_count() const { return indices.size() / 3; }
    bounding_sphere bounds() const;
};

// What the library keeps of a mesh from its registration, whether or not the vertices stay.
struct mesh_summary {
    bounding_sphere bounds;
    vec3 lo{0.0f}, hi{0.0f};  // the box round the positions (zero for no vertices)
    std::size_t vertex_count = 0;
    std::size_t index_count = 0;
};

struct mesh_handle {
    std::uint32_t id = 0;  // 0: no mesh
    explicit operator bool() const { return id != 0; }
    bool operator==(const mesh_handle&) const = default;
};

// Meshes of the whole process, shared by every world. Registered meshes never change or
// go away, so a handle stays valid and the GPU copy of it never goes stale.
class mesh_library {
public:
    // Registers a mesh; throws std::invalid_argument for an index out of range or an index
    // count that is not a multiple of 3.
    static mesh_handle add(mesh_data mesh);
    // The mesh registered under `key`, built and registered on first use. Templates that are
    // copied many times use this so that their copies share one mesh (and one draw call).
    // A key registered deferred is built here (by its own builder) if it was not yet.
    static mesh_handle find_or_add(std::string_view key, const std::function<mesh_data()>& build);
    // The handle for `key` now, the mesh built only when something first needs it (make(),
    // get(), bounds() or summary()): for big meshes that many scenes set up and few draw.
    // `build` is kept until then, so it must own what it captures.
    static mesh_handle find_or_add_deferred(std::string_view key, std::function<mesh_data()> build);
    // Builds a deferred mesh now (ahead of its first draw); nothing for one already built.
    static void make(mesh_handle handle);
    // Whether the mesh's vertices exist (false for a deferred one not yet needed).
    static bool built(mesh_handle handle);
    // How many meshes have been built (registered with their data, or deferred and made).
    static std::size_t built_count();
    // nullptr for the empty handle or one that was never handed out. Builds a deferred mesh.
    // Throws std::logic_error for a mesh whose vertices were dropped.
    static const mesh_data* get(mesh_handle handle);
    static bounding_sphere bounds(mesh_handle handle);
    // Bounds, box and counts; all zero for the empty or an unknown handle.
    static mesh_summary summary(mesh_handle handle);
    // Frees the library's copy of the vertices and indices, once the only renderer of the
    // process holds them on the GPU; the summary stays. get() throws for it afterwards.
    static void drop_vertices(mesh_handle handle);
    // Bytes of vertices and indices the library holds (the memory report).
    static std::size_t cpu_bytes();
    static std::size_t size();
};

}  // namespace engine
