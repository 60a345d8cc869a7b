// Draws a mesh at its scene object's transform. Ships, asteroids, shots and props carry
// one; every renderer that shares mesh and material with others is drawn in the same
// instanced draw call.
#pragma once
#include <array>

#include "engine/core/object.h"
#include "engine/render/mesh.h"

namespace engine {

enum class blend_mode {
    opaque,       // writes depth; the usual case
    transparent,  // alpha blended over what is behind, sorted far to near
    additive,     // adds light (shots, engine flames, glows); order does not matter
};

// How a surface looks. Compared by value: equal materials batch together.
struct material {
    color base_color{1, 1, 1, 1};
    // Light the surface gives off by itself, times emissive_intensity; above 1 it blooms.
    color emissive{0, 0, 0, 1};
    float emissive_intensity = 0.0f;
    float metallic = 0.0f;   // 0: plastic-like highlights, 1: highlights in the base colour
    float roughness = 0.6f;  // 0: small sharp highlight, 1: broad faint one
    blend_mode blend = blend_mode::opaque;
    bool operator==(const material&) const = default;
};

// A coarser stand-in for a renderer's mesh while its copy is small on screen.
struct mesh_detail {
    mesh_handle mesh;  // none: the level is not used
    // Drawn instead while the copy's bounding sphere spans fewer pixels of the view's
    // height than this.
    float below_pixels = 0.0f;
};

class mesh_renderer final : public component {
public:
    mesh_handle mesh;
    engine::material material;
    // This copy's own colour factor on top of the material's base colour (a hit flash, a
    // rock's shade); unlike a material change it keeps the copy in its batch.
    color tint{1, 1, 1, 1};
    // A floor on the drawn size, so that small things far away still read: when
    // `screen_floor_extent` (local units, times the object's scale) would cover less than
    // `screen_floor` of the view's height, the copy is drawn larger about its object's
    // origin until it covers that much. Drawing only: the transform is left alone. 0 is off.
    float screen_floor = 0.0f;
    float screen_floor_extent = 1.0f;
    // Coarser versions of `mesh`, finest first; the coarsest whose `below_pixels` the copy
    // is under is drawn. A level should keep the look of the one above at its sizes (a
    // sphere's vertices a few pixels apart), so that a switch does not show. Culling and
    // the screen floor still go by `mesh`'s bounds.
    std::array<mesh_detail, 3> coarser{};
};

}  // namespace engine
