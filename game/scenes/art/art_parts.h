// Building blocks shared by the art files: a part list that merges shapes into one mesh
// at a chosen scale, flat plates and fins for wings and tails, the standard materials,
// and helpers that hang a mesh or a glow sprite on a new child object.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/procedural_mesh.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/models.h"

namespace game::art::detail {

using engine::color;
using engine::mat4;
using engine::mesh_data;
using engine::vec2;
using engine::vec3;

// The parts of one model, laid out in design units and scaled to world units as they are
// merged. Colours are per vertex, so the merged mesh draws in one call.
class parts {
public:
    explicit parts(float world_scale = 1.0f);
    // Moves `part` (translate, then rotate by Euler degrees, then scale) and appends it.
    parts& add(const mesh_data& part, vec3 position = vec3(0.0f), vec3 euler_degrees = vec3(0.0f),
               vec3 size = vec3(1.0f), color tint = {});
    // The same part and its mirror image across the ship's centre plane (x = 0).
    parts& add_pair(const mesh_data& part, vec3 position, vec3 euler_degrees = vec3(0.0f),
                    vec3 size = vec3(1.0f), color tint = {});
    bool empty() const { return builder_.mesh().vertices.empty(); }
    mesh_data take() { return builder_.take(); }

private:
    engine::meshes::mesh_builder builder_;
    mat4 base_;
    mat4 mirror_;
};

// A flat plate whose outline is given in the XZ plane (x right, z forward), `thickness`
// thick along Y: wings, panels, blades.
mesh_data plate(const std::vector<vec2>& outline_xz, float thickness);
// A flat fin whose outline is given in the ZY plane (z forward, y up), `thickness` thick
// along X: tail fins, dorsal spines.
mesh_data fin(const std::vector<vec2>& outline_zy, float thickness);
// A ring (torus with a square section) in the XY plane around the Z axis.
mesh_data ring(float radius, float width, float depth, int segments);
// Faceted shapes for the low-poly look.
mesh_data gem(int subdivisions = 1);  // unit-radius faceted sphere
mesh_data octahedron(float radius);
// Scales a mesh's positions in place (normals stay for a uniform scale).
mesh_data scaled(mesh_data mesh, float factor);

// The mesh registered under `key`, built on first use; keys start with "art/".
engine::mesh_handle shared_mesh(std::string_view key, const std::function<mesh_data()>& build);
// The same for a model of parts and for a single shape.
engine::mesh_handle shared_mesh(std::string_view key, const mesh_model& model);
engine::mesh_handle shared_mesh(std::string_view key, const shape& form);

// Materials. Vertex tints carry the part colours, so base colours are white.
// The size of a registered mesh along one axis of its own frame (0 X, 1 Y, 2 Z); 0 for
// an empty or unknown mesh.
float mesh_extent(engine::mesh_handle mesh, int axis);
engine::material hull_material(float metallic = 0.45f, float roughness = 0.45f);
engine::material glass_material(color tint);
engine::material glow_material(color glow, float intensity = 3.0f);
engine::material additive_material(color glow, float intensity = 2.5f, float alpha = 1.0f);

engine::scene_object& add_child(engine::scene_object& parent, std::string_view name,
                                vec3 position = vec3(0.0f), vec3 euler_degrees = vec3(0.0f));
engine::mesh_renderer& add_renderer(engine::scene_object& on, engine::mesh_handle mesh,
                                    const engine::material& material);
// A child object carrying one mesh renderer.
engine::mesh_renderer& add_mesh_child(engine::scene_object& parent, std::string_view name,
                                      engine::mesh_handle mesh, const engine::material& material);

// A soft glowing billboard that stays with its object: one particle that lives for ever.
engine::particle_emitter& add_glow_sprite(engine::scene_object& parent, std::string_view name, vec3 position,
                                          color glow, float size, float intensity);

// Index into a table of `count` entries: any int, wrapped (negative ones too).
int wrap_index(int index, int count);

}  // namespace game::art::detail

namespace game::art::detail {

// Registers the parts of a vehicle under "<key>/hull", "<key>/glass" and "<key>/glow" and
// adds them under a new child of `parent`: the hull on the child, glass and glow on
// grandchildren. The model is built at most once per key.
model add_vehicle(engine::scene_object& parent, std::string_view child_name, const std::string& key,
                  const vehicle_model& vehicle, const engine::material& hull, engine::color glass_tint,
                  engine::color glow, float glow_intensity);

}  // namespace game::art::detail
