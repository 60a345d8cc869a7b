// Mesh generators: the game ships no models, so asteroids, planets, ships and props are
// built from these shapes. All shapes are centred on the origin; combine them into one
// mesh with mesh_builder (each part with its own transform and colour).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/mesh.h"

namespace engine::meshes {

// An axis-aligned box of the given full size, flat faces.
mesh_data box(vec3 size = vec3(1.0f), color tint = {});

// A sphere made by subdividing an icosahedron `subdivisions` times (0..6), smooth normals.
mesh_data icosphere(int subdivisions, float radius = 0.5f, color tint = {});

// Seeded fractal noise displacement along the surface normal: the same seed gives the same
// shape on every run and every platform.
struct noise_settings {
    std::uint64_t seed = 1;
    float amplitude = 0.25f;  // largest displacement, as a fraction of the radius
    float frequency = 1.5f;   // features per unit of the unit sphere
    int octaves = 3;
};
// An icosphere pushed in and out by noise: asteroids (flat shaded, strong noise) and planets
// (smooth, faint noise).
mesh_data noisy_sphere(int subdivisions, float radius, const noise_settings& noise, bool flat_shading,
                       color tint = {});

// A cylinder along Y, from -height/2 to +height/2, with caps.
mesh_data cylinder(float radius, float height, int segments = 16, color tint = {});
// A cone along Y with its base at -height/2 and its tip at +height/2, with a base cap.
mesh_data cone(float radius, float height, int segments = 16, color tint = {});

// A prism: the polygon `profile` (in the XY plane, any winding, concave allowed, no self
// intersections) swept along Z from -length/2 to +length/2. The front end (+Z) is scaled
// by `front_scale` about the Z axis, so hulls can taper towards the nose.
mesh_data extrude(const std::vector<vec2>& profile, float length, float front_scale = 1.0f, color tint = {});

// Fractal value noise in [-1, 1] at a point; the noise behind noisy_sphere.
float fractal_noise(const vec3& p, std::uint64_t seed, int octaves);

// Face normals on every triangle (vertices are split so no two faces share one).
mesh_data flat_shaded(const mesh_data& mesh);
// Smooth normals: the area-weighted average of the faces around each vertex.
void recompute_smooth_normals(mesh_data& mesh);

// Collects parts into one mesh: a ship is a hull, wings and engines merged, drawn as one.
class mesh_builder {
public:
    // Appends `part` moved by `transform` (normals follow, also under non-uniform scale;
    // a mirroring transform keeps the faces pointing outwards).
    mesh_builder& add(const mesh_data& part, const mat4& transform = mat4(1.0f));
    // The same with every vertex of the part tinted `part_color` (times its own tint).
    mesh_builder& add(const mesh_data& part, const mat4& transform, color part_color);
    const mesh_data& mesh() const { return mesh_; }
    mesh_data take() { return std::move(mesh_); }

private:
    mesh_data mesh_;
};

// Transform helper for mesh_builder: translate, then rotate (Euler degrees), then scale.
mat4 part_transform(vec3 position, vec3 euler_degrees = vec3(0.0f), vec3 scale = vec3(1.0f));

}  // namespace engine::meshes
