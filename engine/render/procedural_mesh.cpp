/*
 * Builds triangle meshes in code: primitive solids, noise-displaced spheres and extruded profiles,
 * plus the means to reshade them and join them into one mesh. Most generators append vertices with
 * outward normals, add triangles in a convenient order and finish with orient_to_normals(), which
 * settles the winding. Noisy spheres start from an icosphere, move its points along their
 * directions and then need new normals. Meshes are returned by value; the state shared between
 * calls is the table of unit spheres, filled once per level.
 */
#include "engine/render/procedural_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/portable_math.h"

namespace engine::meshes {

namespace {

void push_triangle(mesh_data& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m.indices.insert(m.indices.end(), {a, b, c});
}

// Returns the new vertex's index, which callers feed to push_triangle(); indices therefore count
// from the start of the whole mesh, not of the current face.
std::uint32_t push_vertex(mesh_data& m, vec3 position, vec3 normal, color tint) {
    m.vertices.push_back({position, normal, tint});
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// Turns every triangle so that it faces the way its vertex normals point. The generators
// below place outward normals first and let this settle the winding.
void orient_to_normals(mesh_data& m) {
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const auto& a = m.vertices[m.indices[t]];
        const auto& b = m.vertices[m.indices[t + 1]];
        const auto& c = m.vertices[m.indices[t + 2]];
        const vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // Swapping two corners reverses the winding and leaves the normals alone, so these must be
        // final before this runs. A triangle without area gives 0 and keeps its order.
        if (glm::dot(face, a.normal + b.normal + c.normal) < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
}

// --- Noise: integer lattice hashing, so that results do not depend on the library ------

std::uint32_t hash3(std::int32_t x, std::int32_t y, std::int32_t z, std::uint64_t seed) {
    // Unsigned arithmetic wraps the same way everywhere, and the casts below give negative
    // coordinates a defined value. Changing any constant or shift changes the shape of every noisy
    // mesh made from a given seed.
    std::uint64_t h = seed * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<std::uint32_t>(x) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (h >> 31)) * 0x94D049BB133111EBULL;
    h ^= static_cast<std::uint32_t>(y) * 0xD6E8FEB86659FD93ULL;
    h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ULL;
    h ^= static_cast<std::uint32_t>(z) * 0x94D049BB133111EBULL;
    h = (h ^ (h >> 32)) * 0xD6E8FEB86659FD93ULL;
    // The upper half is returned because multiplication carries changes towards the high bits.
    return static_cast<std::uint32_t>(h >> 32);
}

float lattice(std::int32_t x, std::int32_t y, std::int32_t z, std::uint64_t seed) {
    // Maps the full 32-bit range onto -1 to 1: hash 0 gives -1, the largest hash gives 1.
    return static_cast<float>(hash3(x, y, z, seed)) * (2.0f / 4294967295.0f) - 1.0f;
}

float fade(float t) {
    // Runs from 0 to 1 with zero slope and zero curvature at both ends, and 0.5 maps to 0.5.
    // Neighbouring noise cells thus meet without a visible crease.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float value_noise(const vec3& p, std::uint64_t seed) {
    // floor() rather than a plain cast, which would round towards zero: -0.3 belongs to cell -1 at
    // fraction 0.7, so the noise runs smoothly through the origin.
    const float fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    const auto x = static_cast<std::int32_t>(fx), y = static_cast<std::int32_t>(fy),
               z = static_cast<std::int32_t>(fz);
    const float u = fade(p.x - fx), v = fade(p.y - fy), w = fade(p.z - fz);
    auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
    // Blends the cell's eight corner values along x, then y, then z. In the names below the first
    // digit is the y step and the second the z step. Blending never leaves the range of the
    // corners, so the result stays within -1 to 1.
    const float x00 = mix(lattice(x, y, z, seed), lattice(x + 1, y, z, seed), u);
    const float x10 = mix(lattice(x, y + 1, z, seed), lattice(x + 1, y + 1, z, seed), u);
    const float x01 = mix(lattice(x, y, z + 1, seed), lattice(x + 1, y, z + 1, seed), u);
    const float x11 = mix(lattice(x, y + 1, z + 1, seed), lattice(x + 1, y + 1, z + 1, seed), u);
    return mix(mix(x00, x10, v), mix(x01, x11, v), w);
}

// --- Ear clipping for the caps of extruded profiles ----------------------------------

float cross2(vec2 a, vec2 b) {
    return a.x * b.y - a.y * b.x;
}

bool inside_triangle(vec2 p, vec2 a, vec2 b, vec2 c) {
    return cross2(b - a, p - a) >= 0 && cross2(c - b, p - b) >= 0 && cross2(a - c, p - c) >= 0;
}

// Triangles (indices into `poly`, counter-clockwise) covering a simple polygon given
// counter-clockwise.
std::vector<std::array<std::uint32_t, 3>> triangulate(const std::vector<vec2>& poly) {
    // `left` holds the corners not yet cut off, as indices into `poly`. Each pass of the outer
    // loop removes one, so n points give n - 2 triangles. At least 3 points are needed, since the
    // last triangle is read without a check; extrude() ensures that.
    std::vector<std::uint32_t> left(poly.size());
    for (std::uint32_t i = 0; i < left.size(); ++i) left[i] = i;
    std::vector<std::array<std::uint32_t, 3>> out;
    while (left.size() > 3) {
        bool clipped = false;
        for (std::size_t i = 0; i < left.size(); ++i) {
            const std::uint32_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i],
                                ic = left[(i + 1) % left.size()];
            const vec2 a = poly[ia], b = poly[ib], c = poly[ic];
            if (cross2(b - a, c - b) <= 0) continue;  // reflex or flat corner: not an ear
            bool blocked = false;
            // An ear may not contain another remaining corner. Points at the same position as one
            // of the ear's own corners are passed over, because the test counts the border as
            // inside and they would block it.
            for (std::uint32_t j : left)
                if (j != ia && j != ib && j != ic && poly[j] != a && poly[j] != b && poly[j] != c &&
                    inside_triangle(poly[j], a, b, c)) {
                    blocked = true;
                    break;
                }
            if (blocked) continue;
            out.push_back({ia, ib, ic});
            // Only the ear's tip goes; its neighbours now form new corners, so the search starts
            // again from the front. For a counter-clockwise square 0, 1, 2, 3 the first ear is {3,
            // 0, 1}, and {1, 2, 3} remains.
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        // A full round without an ear would repeat forever, as nothing in `left` has changed.
        if (!clipped) throw std::invalid_argument("meshes::extrude: the profile intersects itself");
    }
    out.push_back({left[0], left[1], left[2]});
    return out;
}

}  // namespace

float fractal_noise(const vec3& p, std::uint64_t seed, int octaves) {
    float sum = 0, amplitude = 1, total = 0, frequency = 1;
    for (int o = 0; o < std::max(octaves, 1); ++o) {
        // Each octave gets its own seed, so the finer layers are not just shrunken copies of the
        // first one.
        sum += amplitude * value_noise(p * frequency, seed + static_cast<std::uint64_t>(o) * 7919u);
        total += amplitude;
        amplitude *= 0.5f;
        frequency *= 2.0f;
    }
    // Dividing by the summed amplitudes keeps the result within -1 to 1 for any octave count:
    // three octaves weigh 1 + 0.5 + 0.25 = 1.75.
    return sum / total;
}

mesh_data box(vec3 size, color tint) {
    mesh_data m;
    const vec3 h = size * 0.5f;
    // Each face: its normal n and two edge directions u, v with cross(u, v) = n.
    const std::array<std::array<vec3, 3>, 6> faces{{
        {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)},
        {vec3(-1, 0, 0), vec3(0, 0, 1), vec3(0, 1, 0)},
        {vec3(0, 1, 0), vec3(0, 0, 1), vec3(1, 0, 0)},
        {vec3(0, -1, 0), vec3(1, 0, 0), vec3(0, 0, 1)},
        {vec3(0, 0, 1), vec3(1, 0, 0), vec3(0, 1, 0)},
        {vec3(0, 0, -1), vec3(0, 1, 0), vec3(1, 0, 0)},
    }};
    for (const auto& [n, u, v] : faces) {
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        // Four corners per face, 24 in all, because a corner shared between faces could hold only
        // one normal. For size (2, 4, 6) the first corner of the +x face is (1, -2, -3).
        for (vec2 s : {vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, 1)})
            push_vertex(m, (n + u * s.x + v * s.y) * h, n, tint);
        // The corners go round from u towards v, and cross(u, v) = n, so these triangles already
        // face outwards and need no orient_to_normals().
        push_triangle(m, base, base + 1, base + 2);
        push_triangle(m, base, base + 2, base + 3);
    }
    return m;
}

namespace {

// The unit sphere's points and triangles at one subdivision level. Every sphere of a level
// starts from the same ones, so they are made once per process (planets and rocks ask for
// the same levels again and again).
struct sphere_topology {
    std::vector<vec3> points;
    std::vector<std::array<std::uint32_t, 3>> faces;
};

sphere_topology make_sphere_topology(int subdivisions) {
    // The golden ratio; with it the twelve points below are the corners of a regular icosahedron,
    // and scaling them to length 1 puts them on the unit sphere.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    sphere_topology s;
    s.points = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (auto& p : s.points) p = glm::normalize(p);
    s.faces = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
               {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
               {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    // Each level splits every triangle into four: 12 points and 20 faces become 42 and 80, then
    // 162 and 320. Level 6 has 40962 points and 81920 faces.
    for (int level = 0; level < subdivisions; ++level) {
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> midpoints;
        auto midpoint = [&](std::uint32_t a, std::uint32_t b) {
            // The two faces at an edge name its ends in opposite order. Sorting the pair lets both
            // find the same midpoint, which keeps the sphere closed and its vertices shared.
            const auto key = std::minmax(a, b);
            if (auto it = midpoints.find(key); it != midpoints.end()) return it->second;
            s.points.push_back(glm::normalize(s.points[a] + s.points[b]));
            const auto i = static_cast<std::uint32_t>(s.points.size() - 1);
            midpoints.emplace(key, i);
            return i;
        };
        std::vector<std::array<std::uint32_t, 3>> finer;
        finer.reserve(s.faces.size() * 4);
        for (const auto& [a, b, c] : s.faces) {
            const std::uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            // Three corner triangles and the middle one, each wound like its parent.
            finer.push_back({a, ab, ca});
            finer.push_back({b, bc, ab});
            finer.push_back({c, ca, bc});
            finer.push_back({ab, bc, ca});
        }
        s.faces = std::move(finer);
    }
    return s;
}

constexpr int max_sphere_subdivisions = 6;

// `subdivisions` indexes fixed arrays without a check, so callers must have tested the range
// first, as icosphere() does. The returned reference stays valid because the arrays are static and
// an entry is written only once.
const sphere_topology& sphere_at(int subdivisions) {
    static std::array<std::once_flag, max_sphere_subdivisions + 1> once;
    static std::array<sphere_topology, max_sphere_subdivisions + 1> made;
    const auto i = static_cast<std::size_t>(subdivisions);
    // One flag per level: threads asking for the same level wait for the first to finish it, while
    // different levels can be built at the same time.
    std::call_once(once[i], [&] { made[i] = make_sphere_topology(subdivisions); });
    return made[i];
}

}  // namespace

mesh_data icosphere(int subdivisions, float radius, color tint) {
    if (subdivisions < 0 || subdivisions > max_sphere_subdivisions)
        throw std::invalid_argument("meshes::icosphere: subdivisions must be in 0..6, got " +
                                    std::to_string(subdivisions));
    const sphere_topology& sphere = sphere_at(subdivisions);
    mesh_data m;
    m.vertices.reserve(sphere.points.size());
    // On a unit sphere a point is also its own normal, so `p` serves as both.
    for (const vec3& p : sphere.points) push_vertex(m, p * radius, p, tint);
    m.indices.reserve(sphere.faces.size() * 3);
    for (const auto& [a, b, c] : sphere.faces) push_triangle(m, a, b, c);
    orient_to_normals(m);
    return m;
}

mesh_data noisy_sphere(int subdivisions, float radius, const noise_settings& noise, bool flat_shading,
                       color tint) {
    // Built at radius 1 only for its directions; the positions are replaced below. The noise is
    // sampled by direction, so `radius` scales the shape without changing its pattern.
    mesh_data m = icosphere(subdivisions, 1.0f, tint);
    for (auto& v : m.vertices) {
        const float d = fractal_noise(v.normal * noise.frequency, noise.seed, noise.octaves);
        // With radius 10 and amplitude 0.2 the surface lies between 8 and 12. Amplitudes below 1
        // keep the factor positive, so no point passes through the centre.
        v.position = v.normal * (radius * (1.0f + noise.amplitude * d));
    }
    // The normals still describe the round sphere here; either path replaces them with ones that
    // fit the displaced surface.
    if (flat_shading) return flat_shaded(m);
    recompute_smooth_normals(m);
    return m;
}

mesh_data cylinder(float radius, float height, int segments, color tint) {
    segments = std::max(segments, 3);
    mesh_data m;
    const float h = height * 0.5f;
    // One column more than there are segments: the last closes the ring at the full turn, so the
    // index arithmetic below needs no wrap-around. Column i holds its bottom vertex at 2i and its
    // top vertex at 2i + 1.
    for (int i = 0; i <= segments; ++i) {
        const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(segments);
        const vec3 n(portable::cos(a), 0, portable::sin(a));
        push_vertex(m, n * radius + vec3(0, -h, 0), n, tint);
        push_vertex(m, n * radius + vec3(0, h, 0), n, tint);
    }
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i) {
        const std::uint32_t b0 = 2 * i, t0 = 2 * i + 1, b1 = 2 * i + 2, t1 = 2 * i + 3;
        push_triangle(m, b0, t0, t1);
        push_triangle(m, b0, t1, b1);
    }
    // The caps get their own vertices, since their normals point along y and those of the side
    // point outwards. Both caps list corners in the same order, which is right for only one of
    // them until orient_to_normals() runs.
    for (float side : {-1.0f, 1.0f}) {
        const vec3 n(0, side, 0);
        const std::uint32_t center = push_vertex(m, vec3(0, side * h, 0), n, tint);
        for (int i = 0; i < segments; ++i) {
            const float a0 = 2.0f * pi * static_cast<float>(i) / static_cast<float>(segments);
            const float a1 = 2.0f * pi * static_cast<float>(i + 1) / static_cast<float>(segments);
            const std::uint32_t p0 = push_vertex(
                m, vec3(portable::cos(a0) * radius, side * h, portable::sin(a0) * radius), n, tint);
            const std::uint32_t p1 = push_vertex(
                m, vec3(portable::cos(a1) * radius, side * h, portable::sin(a1) * radius), n, tint);
            push_triangle(m, center, p0, p1);
        }
    }
    orient_to_normals(m);
    return m;
}

mesh_data cone(float radius, float height, int segments, color tint) {
    segments = std::max(segments, 3);
    mesh_data m;
    const float h = height * 0.5f;
    // The normal leans upwards by the slope of the side: it is perpendicular to the line from the
    // rim to the tip. Radius 3 and height 4 give 0.8 outwards and 0.6 up.
    auto side_normal = [&](float a) {
        return glm::normalize(vec3(portable::cos(a) * height, radius, portable::sin(a) * height));
    };
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * pi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2.0f * pi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const std::uint32_t p0 = push_vertex(
            m, vec3(portable::cos(a0) * radius, -h, portable::sin(a0) * radius), side_normal(a0), tint);
        const std::uint32_t p1 = push_vertex(
            m, vec3(portable::cos(a1) * radius, -h, portable::sin(a1) * radius), side_normal(a1), tint);
        // One tip vertex per segment, so the tip's normal follows its own face.
        const std::uint32_t tip = push_vertex(m, vec3(0, h, 0), side_normal((a0 + a1) * 0.5f), tint);
        push_triangle(m, p0, tip, p1);
    }
    const vec3 down(0, -1, 0);
    // The base repeats the rim positions with a downward normal, which keeps a hard edge between
    // it and the side.
    const std::uint32_t center = push_vertex(m, vec3(0, -h, 0), down, tint);
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * pi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2.0f * pi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const std::uint32_t p0 =
            push_vertex(m, vec3(portable::cos(a0) * radius, -h, portable::sin(a0) * radius), down, tint);
        const std::uint32_t p1 =
            push_vertex(m, vec3(portable::cos(a1) * radius, -h, portable::sin(a1) * radius), down, tint);
        push_triangle(m, center, p0, p1);
    }
    orient_to_normals(m);
    return m;
}

mesh_data extrude(const std::vector<vec2>& profile_in, float length, float front_scale, color tint) {
    if (profile_in.size() < 3)
        throw std::invalid_argument("meshes::extrude: a profile needs at least 3 points, got " +
                                    std::to_string(profile_in.size()));
    std::vector<vec2> profile = profile_in;
    // The sum is twice the signed area, positive for a counter-clockwise outline: a unit square
    // gives 2, or -2 when listed the other way round.
    float area = 0;
    for (std::size_t i = 0; i < profile.size(); ++i)
        area += cross2(profile[i], profile[(i + 1) % profile.size()]);
    if (std::abs(area) < 1e-12f) throw std::invalid_argument("meshes::extrude: the profile has no area");
    // Both the outward direction computed for the walls and triangulate() rely on
    // counter-clockwise order, so this has to come before either.
    if (area < 0) std::reverse(profile.begin(), profile.end());

    mesh_data m;
    const float h = length * 0.5f;
    auto back = [&](vec2 p) { return vec3(p.x, p.y, -h); };
    // `front_scale` shrinks or widens x and y about the profile's origin at the +z end only; 1
    // gives a straight prism.
    auto front = [&](vec2 p) { return vec3(p * front_scale, h); };
    const std::size_t n = profile.size();
    for (std::size_t i = 0; i < n; ++i) {
        const vec2 p0 = profile[i], p1 = profile[(i + 1) % n];
        const vec3 a = back(p0), b = back(p1), c = front(p1), d = front(p0);
        // Taken from the back edge and one side edge, so it still has a direction when front_scale
        // 0 draws the front edge together into a point.
        vec3 normal = glm::cross(b - a, d - a);
        const vec2 out2(p1.y - p0.y, p0.x - p1.x);  // outward for a counter-clockwise profile
        // Compares x and y only: a taper tilts the wall's normal along z, which says nothing about
        // inside or outside. The edge from (0, 0) to (1, 0) has `out2` = (0, -1), pointing below
        // the shape.
        if (glm::dot(vec2(normal), out2) < 0) normal = -normal;
        const float len = glm::length(normal);
        normal = len > 0 ? normal / len : vec3(out2, 0);
        const std::uint32_t base = push_vertex(m, a, normal, tint);
        push_vertex(m, b, normal, tint);
        push_vertex(m, c, normal, tint);
        push_vertex(m, d, normal, tint);
        push_triangle(m, base, base + 1, base + 2);
        push_triangle(m, base, base + 2, base + 3);
    }
    // One triangulation serves both ends, as both list the profile's points in the same order;
    // only the base index differs. A square profile ends up with 24 vertices and 12 triangles.
    const auto cap = triangulate(profile);
    for (float side : {-1.0f, 1.0f}) {
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (vec2 p : profile) push_vertex(m, side < 0 ? back(p) : front(p), vec3(0, 0, side), tint);
        for (const auto& [a, b, c] : cap) push_triangle(m, base + a, base + b, base + c);
    }
    orient_to_normals(m);
    return m;
}

// Gives every triangle three vertices of its own, all with the face's normal, so light breaks at
// each edge. The normal follows the winding, so the input must already face outwards. The vertex
// count grows to the index count: a plain icosahedron goes from 12 to 60.
mesh_data flat_shaded(const mesh_data& mesh) {
    mesh_data out;
    out.vertices.reserve(mesh.indices.size());
    out.indices.reserve(mesh.indices.size());
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const mesh_vertex& a = mesh.vertices[mesh.indices[t]];
        const mesh_vertex& b = mesh.vertices[mesh.indices[t + 1]];
        const mesh_vertex& c = mesh.vertices[mesh.indices[t + 2]];
        vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        const float len = glm::length(n);
        // A degenerate triangle has no face direction; it borrows its vertices' normals.
        n = len > 1e-12f ? n / len : normalized(a.normal + b.normal + c.normal);
        if (n == vec3(0.0f)) n = vec3(0, 1, 0);
        for (const mesh_vertex* v : {&a, &b, &c}) {
            out.indices.push_back(static_cast<std::uint32_t>(out.vertices.size()));
            out.vertices.push_back({v->position, n, v->tint});
        }
    }
    return out;
}

// Averages the faces around each vertex. The cross products are left at full length, twice the
// triangle's area, so large faces weigh more than slivers. Only faces that share an index are
// averaged: vertices duplicated at one position stay separate and keep a hard edge.
void recompute_smooth_normals(mesh_data& mesh) {
    std::vector<vec3> sum(mesh.vertices.size(), vec3(0.0f));
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t ia = mesh.indices[t], ib = mesh.indices[t + 1], ic = mesh.indices[t + 2];
        const vec3 face = glm::cross(mesh.vertices[ib].position - mesh.vertices[ia].position,
                                     mesh.vertices[ic].position - mesh.vertices[ia].position);
        sum[ia] += face;
        sum[ib] += face;
        sum[ic] += face;
    }
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const float len = glm::length(sum[i]);
        // A vertex that no triangle uses, or whose faces cancel out, keeps the normal it had.
        if (len > 1e-12f) mesh.vertices[i].normal = sum[i] / len;
    }
}

mesh_builder& mesh_builder::add(const mesh_data& part, const mat4& transform) {
    const glm::mat3 linear(transform);
    // Normals need the inverse transpose to stay perpendicular under uneven scale. Stretching x by
    // 2 turns the normal (0.707, 0.707, 0) into about (0.447, 0.894, 0) once normalised, tilting
    // it away from x. The matrix has to be invertible, so no scale axis may be 0.
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(linear));
    // A negative determinant means the transform mirrors, which turns every triangle inside out;
    // swapping two corners below undoes that.
    const bool mirrored = glm::determinant(linear) < 0;
    const auto base = static_cast<std::uint32_t>(mesh_.vertices.size());
    for (const auto& v : part.vertices) {
        const vec3 p = vec3(transform * vec4(v.position, 1.0f));
        vec3 n = normal_matrix * v.normal;
        const float len = glm::length(n);
        n = len > 1e-12f ? n / len : v.normal;
        mesh_.vertices.push_back({p, n, v.tint});
    }
    for (std::size_t t = 0; t + 2 < part.indices.size(); t += 3) {
        // The part counts its vertices from 0, so its indices move up by the number already in the
        // builder.
        const std::uint32_t a = base + part.indices[t], b = base + part.indices[t + 1],
                            c = base + part.indices[t + 2];
        if (mirrored)
            push_triangle(mesh_, a, c, b);
        else
            push_triangle(mesh_, a, b, c);
    }
    return *this;
}

mesh_builder& mesh_builder::add(const mesh_data& part, const mat4& transform, color part_color) {
    // Marks where the new part starts, so the colour reaches its vertices and not those added
    // earlier.
    const std::size_t first = mesh_.vertices.size();
    add(part, transform);
    for (std::size_t i = first; i < mesh_.vertices.size(); ++i) {
        color& c = mesh_.vertices[i].tint;
        // Multiplies rather than replaces, so parts that carry several tints keep their contrast:
        // a tint of 0.5 under a part colour of 0.8 becomes 0.4.
        c = {c.r * part_color.r, c.g * part_color.g, c.b * part_color.b, c.a * part_color.a};
    }
    return *this;
}

mat4 part_transform(vec3 position, vec3 euler_degrees, vec3 scale) {
    // Read from right to left: a point is scaled, then rotated, then moved. `position` is
    // therefore neither scaled nor rotated, and the scale acts along the part's own axes.
    return glm::translate(mat4(1.0f), position) * glm::mat4_cast(euler(euler_degrees)) *
           glm::scale(mat4(1.0f), scale);
}

}  // namespace engine::meshes
