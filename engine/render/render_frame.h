// What the GPU backend draws in one frame, taken from a world's scene: the main camera's
// view, the light and sky, the visible meshes grouped into instanced batches, the live
// particles and the widgets in draw order. Extraction runs on the game thread and knows
// nothing of GL, so it is tested and measured headless.
#pragma once
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/scene_lighting.h"
#include "engine/render/ui_draw_list.h"

namespace engine {

class world;

// The six planes of a view volume; a sphere outside any of them is not drawn.
struct frustum {
    std::array<vec4, 6> planes{};  // xyz: unit normal pointing inside, w: offset

    static frustum from_view_projection(const mat4& view_projection);
    bool intersects_sphere(vec3 center, float radius) const;
};

// One drawn copy of a mesh.
struct mesh_instance {
    mat4 model{1.0f};
    glm::mat3 normal{1.0f};  // inverse transpose of the model's linear part
    color tint{};
};

// Every visible copy of one mesh with one material: one instanced draw call.
struct mesh_batch {
    mesh_handle mesh;
    engine::material material;
    std::vector<mesh_instance> instances;
    // Copies with a mirroring transform (a negative scale): their faces wind the other way.
    bool mirrored = false;
    float view_depth = 0;  // blended batches: distance used to sort them far to near
};

struct particle_sprite {
    vec3 position{0.0f};  // world space
    float size = 1;
    vec4 colour{1.0f};   // HDR, premultiplied by the emitter's intensity
    vec3 stretch{0.0f};  // world-space vector the sprite is elongated along
};

struct sky_state {
    float exposure = 1.0f;
    color tint{0.5f, 0.5f, 0.5f, 1.0f};
};

struct view_state {
    bool has_camera = false;
    mat4 view{1.0f};
    mat4 projection{1.0f};
    mat4 view_projection{1.0f};
    vec3 eye{0.0f};
    vec2 viewport{1, 1};
    color clear_color{0, 0, 0, 1};
};

struct extraction_counts {
    int renderers = 0;  // active mesh renderers with a mesh
    int culled = 0;     // of those, outside the view
    int instances = 0;  // drawn copies
    int batches = 0;
    int particles = 0;
    int emitters = 0;
};

struct render_frame {
    view_state view;
    light_settings light;
    sky_state sky;
    std::vector<mesh_batch> opaque;
    std::vector<mesh_batch> blended;  // far to near
    std::vector<particle_sprite> additive_particles;
    std::vector<particle_sprite> alpha_particles;  // far to near
    ui_draw_list ui;
    extraction_counts counts;
};

// Reads a world's scene into a render_frame. Keeps its buffers between frames so that a
// steady scene allocates nothing per frame.
class frame_extractor {
public:
    const render_frame& extract(world& w, vec2 viewport);
    const render_frame& frame() const { return frame_; }

private:
    struct batch_key {
        std::uint32_t mesh;
        engine::material material;
        bool mirrored;
        bool operator==(const batch_key&) const = default;
    };
    struct batch_key_hash {
        std::size_t operator()(const batch_key& k) const;
    };
    void extract_meshes(world& w);
    void extract_particles(world& w);
    float screen_floor_growth(const mesh_renderer& r, vec3 origin, float world_scale) const;
    std::uint32_t detail_for(const mesh_renderer& r, vec3 center, float radius) const;

    render_frame frame_;
    std::unordered_map<batch_key, std::size_t, batch_key_hash> batch_index_;
    std::vector<mesh_batch> spare_;  // batches of earlier frames, for their capacity
    std::vector<bounding_sphere> bounds_cache_;
};

// The widgets of the world's widget system (none without one) in draw order. Widgets on
// world canvases are projected through the view and drawn facing the screen.
void collect_widgets(world& w, const view_state& view, ui_draw_list& out);

// The sky of a world as drawn: "_Exposure" and "_Tint" of world.sky(), with defaults
// (1 and mid grey, which leave the sky as painted) where the scene sets none.
sky_state read_sky(world& w);

}  // namespace engine
