// Triangle meshes as the renderer draws them, and the process-wide library that hands out
// handles to them. The game generates its meshes in code (engine/render/procedural_mesh.h),
// registers each once and puts the handle on a mesh_renderer; the GPU side uploads a mesh
// the first time a handle is drawn.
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
    static mesh_handle find_or_add(std::string_view key, const std::function<mesh_data()>& build);
    // nullptr for the empty handle or one that was never handed out.
    static const mesh_data* get(mesh_handle handle);
    static bounding_sphere bounds(mesh_handle handle);
    static std::size_t size();
};

}  // namespace engine
