/*
 * Checks generated meshes by their geometry and the library that stores them. Each shape in a
 * table goes through the same test: valid indices, unit normals, a closed surface wound outwards
 * and, where known, the right volume. The edge check first welds vertices that share a place,
 * since hard edges split them. Further tests cover noise, the combining of parts, refused
 * parameters, and how the library builds meshes by key, defers them and drops their vertices. The
 * library is shared by the whole process, so its tests use keys of their own and compare counters
 * before and after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "engine/render/procedural_mesh.h"

namespace {

using engine::mesh_data;
using engine::vec2;
using engine::vec3;
namespace meshes = engine::meshes;

constexpr float pi = 3.14159265f;

// Vertices at the same place are one point (shapes split vertices along hard edges).
std::vector<std::uint32_t> weld(const mesh_data& m) {
    std::map<std::tuple<long, long, long>, std::uint32_t> ids;
    std::vector<std::uint32_t> out;
    for (const auto& v : m.vertices) {
        // Rounds to a grid of 0.0001, so that corners computed along different paths still meet:
        // 0.50001 and 0.5 both give 5000.
        const auto key = std::make_tuple(std::lround(v.position.x * 1e4), std::lround(v.position.y * 1e4),
                                         std::lround(v.position.z * 1e4));
        // A known place keeps its id and a new one gets the next number. The result has one entry
        // per vertex, in vertex order, so mesh indices can be used on it directly.
        out.push_back(ids.try_emplace(key, static_cast<std::uint32_t>(ids.size())).first->second);
    }
    return out;
}

// Closed and consistently wound: every edge between welded points is used exactly once in
// each direction. Returns what is wrong, or an empty string.
std::string closed_surface_problem(const mesh_data& m) {
    const auto id = weld(m);
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            // The three edges of a triangle are 0-1, 1-2 and 2-0; the remainder closes the loop.
            const std::uint32_t a = id[m.indices[t + k]], b = id[m.indices[t + (k + 1) % 3]];
            if (a == b) continue;  // degenerate after welding (a cone's tip): no edge
            ++directed[{a, b}];
        }
    for (const auto& [edge, count] : directed) {
        // Two uses in the same direction mean that a neighbour is wound the wrong way or that more
        // than two faces meet at the edge.
        if (count != 1) return "edge used " + std::to_string(count) + " times in one direction";
        // The neighbour across an edge runs along it the other way, so the reversed pair has to
        // exist too.
        if (!directed.contains({edge.second, edge.first})) return "open edge (no triangle on the other side)";
    }
    return {};
}

// Positive when the faces wind outwards.
float signed_volume(const mesh_data& m) {
    double v = 0;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                   c = m.vertices[m.indices[t + 2]].position;
        // The signed volume of the tetrahedron between the origin and the face. Over a closed
        // surface the parts outside cancel, so the sum does not depend on where the origin lies.
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return static_cast<float>(v);
}

struct shape_case {
    const char* name;
    // Called inside the test rather than while the table is set up, so an exception fails that one
    // shape and not the whole program.
    std::function<mesh_data()> make;
    float expected_volume;  // 0: not checked
    float tolerance;        // relative
};

// A square whose top edge is pulled down to (0, 0.2), listed counter-clockwise; the tapered hull
// reads it backwards to get a clockwise outline.
const std::vector<vec2> concave_profile = {{-1, -1}, {1, -1}, {1, 1}, {0, 0.2f}, {-1, 1}};

// Round shapes have flat facets inside the true curve, so they come out slightly small: a circle
// of 64 sides loses about 0.16% of its area, well within the 1% allowed. Shapes with volume 0 have
// no simple formula, but still have to come out positive.
const shape_case shapes[] = {
    {"box",
     [] {
         return meshes::box({2, 3, 4});
     },
     24.0f, 1e-4f},
    {"icosahedron", [] { return meshes::icosphere(0, 1.0f); }, 2.536f, 0.01f},
    {"icosphere", [] { return meshes::icosphere(3, 1.0f); }, 4.0f / 3.0f * pi, 0.03f},
    {"asteroid", [] { return meshes::noisy_sphere(2, 1.0f, {.seed = 5, .amplitude = 0.3f}, true); }, 0, 0},
    {"planet", [] { return meshes::noisy_sphere(3, 2.0f, {.seed = 9, .amplitude = 0.05f}, false); }, 0, 0},
    {"cylinder", [] { return meshes::cylinder(0.5f, 2.0f, 64); }, pi * 0.25f * 2.0f, 0.01f},
    {"cone", [] { return meshes::cone(1.0f, 3.0f, 64); }, pi * 3.0f / 3.0f, 0.01f},
    {"convex prism",
     [] {
         // The triangle has an area of 1, so a depth of 3 gives a volume of 3.
         return meshes::extrude({{0, 0}, {2, 0}, {0, 1}}, 3.0f);
     },
     3.0f, 1e-4f},
    // Clockwise profile, concave, tapered: the same rules hold.
    {"concave tapered hull",
     [] {
         return meshes::extrude({concave_profile.rbegin(), concave_profile.rend()}, 2.0f, 0.5f);
     },
     0, 0},
    {"ship of parts",
     [] {
         // The edge check takes the parts as one mesh, so each has to be closed by itself and no
         // two may share an edge, which would then be counted twice.
         meshes::mesh_builder b;
         b.add(meshes::box({1, 1, 4}));
         b.add(meshes::cone(0.5f, 1.0f), meshes::part_transform({0, 0, 2.5f}, {90, 0, 0}), {1, 0, 0, 1});
         // A mirrored part (negative scale) must still face outwards.
         b.add(meshes::cylinder(0.2f, 1.0f), meshes::part_transform({3, 0, 0}, {0, 0, 90}, {-1, 1, 1}));
         return b.take();
     },
     0, 0},
};

// Holds no state; it makes each shape a test of its own, so a fatal failure in one does not keep
// the others from running.
class shapes_test : public ::testing::TestWithParam<shape_case> {};

TEST_P(shapes_test, UnitNormalsClosedOutwardSurface) {
    const shape_case& c = GetParam();
    const mesh_data m = c.make();
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    // Has to be fatal and come first, since the steps below use these indices to reach into the
    // vertices.
    for (std::uint32_t i : m.indices) {
        ASSERT_LT(i, m.vertices.size());
    }
    for (const auto& v : m.vertices) {
        ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << c.name;
    }

    // Comes before the volume, whose sign and size mean something only for a closed surface.
    EXPECT_EQ(closed_surface_problem(m), "") << c.name;
    const float volume = signed_volume(m);
    EXPECT_GT(volume, 0.0f) << c.name << ": faces wind inwards";
    if (c.expected_volume > 0) {
        EXPECT_NEAR(volume, c.expected_volume, c.expected_volume * c.tolerance) << c.name;
    }

    // Each vertex normal leans the same way as the face it belongs to.
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const auto& a = m.vertices[m.indices[t]];
        const auto& b = m.vertices[m.indices[t + 1]];
        const auto& d = m.vertices[m.indices[t + 2]];
        // Its length is twice the area; it is left as it is because only the sign of the products
        // below counts.
        const vec3 face = glm::cross(b.position - a.position, d.position - a.position);
        // A triangle with almost no area has a direction made of rounding noise, so it can't be
        // judged.
        if (glm::length(face) < 1e-8f) continue;
        for (const auto* v : {&a, &b, &d}) {
            // Positive means less than 90 degrees apart, which holds for flat normals as well as
            // for smooth ones that average several faces.
            ASSERT_GT(glm::dot(face, v->normal), 0.0f) << c.name << " triangle " << t / 3;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, shapes_test, ::testing::ValuesIn(shapes), [](const auto& info) {
    std::string n = info.param.name;
    // Test names may hold only letters, digits and underscores: "convex prism" becomes
    // "convex_prism". Shape names therefore have to differ in more than punctuation.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(NoisySphere, SameSeedSameShapeOtherSeedOtherShape) {
    const meshes::noise_settings a{.seed = 77, .amplitude = 0.3f};
    const mesh_data first = meshes::noisy_sphere(2, 1.0f, a, true);
    const mesh_data again = meshes::noisy_sphere(2, 1.0f, a, true);
    ASSERT_EQ(first.vertices.size(), again.vertices.size());
    for (std::size_t i = 0; i < first.vertices.size(); ++i)
        ASSERT_EQ(first.vertices[i].position, again.vertices[i].position) << "vertex " << i;

    meshes::noise_settings b = a;
    b.seed = 78;
    const mesh_data other = meshes::noisy_sphere(2, 1.0f, b, true);
    int moved = 0;
    // Both meshes have the same subdivision and so the same vertices in the same order; the seed
    // only moves them.
    for (std::size_t i = 0; i < first.vertices.size(); ++i)
        if (glm::length(first.vertices[i].position - other.vertices[i].position) > 1e-3f) ++moved;
    EXPECT_GT(moved, static_cast<int>(first.vertices.size()) / 2)
        << "another seed should change most of the surface";

    // The relief stays within the amplitude.
    for (const auto& v : first.vertices) {
        // With radius 1 and amplitude 0.3, each vertex lies between 0.7 and 1.3 from the centre.
        const float r = glm::length(v.position);
        EXPECT_GE(r, 1.0f - a.amplitude - 1e-4f);
        EXPECT_LE(r, 1.0f + a.amplitude + 1e-4f);
    }
}

TEST(FractalNoise, StaysInRangeAndVaries) {
    for (int i = 0; i < 500; ++i) {
        // The points wind around the z axis from -12 to about 13, so negative and fractional
        // coordinates are covered too.
        const vec3 p(std::sin(i * 1.3f) * 9.0f, std::cos(i * 0.7f) * 9.0f, i * 0.05f - 12.0f);
        const float n = meshes::fractal_noise(p, 3, 4);
        ASSERT_GE(n, -1.0f);
        ASSERT_LE(n, 1.0f);
    }
    // On lattice points the first octave is the lattice value: not constant across points.
    EXPECT_NE(meshes::fractal_noise({1, 2, 3}, 1, 1), meshes::fractal_noise({2, 2, 3}, 1, 1));
}

TEST(MeshBuilder, PartColoursMultiplyAndNormalsFollowScale) {
    meshes::mesh_builder b;
    b.add(meshes::box(vec3(1.0f), {0.5f, 1, 1, 1}), meshes::part_transform({0, 0, 0}, {0, 0, 0}, {4, 1, 1}),
          {1, 0.5f, 1, 1});
    const mesh_data& m = b.mesh();
    for (const auto& v : m.vertices) {
        // Red is 0.5 from the box times 1 from the part, green 1 times 0.5: the tints multiply and
        // neither replaces the other.
        EXPECT_FLOAT_EQ(v.tint.r, 0.5f);
        EXPECT_FLOAT_EQ(v.tint.g, 0.5f);
        // A stretched box keeps axis-aligned face normals.
        const vec3 n = glm::abs(v.normal);
        EXPECT_NEAR(std::max({n.x, n.y, n.z}), 1.0f, 1e-5f);
    }
    // The unit box stretched by 4 along x.
    EXPECT_NEAR(signed_volume(m), 4.0f, 1e-4f);
}

TEST(ProceduralMesh, BadParametersAreRefused) {
    EXPECT_THROW(meshes::extrude({{0, 0}, {1, 0}}, 1.0f), std::invalid_argument);
    EXPECT_THROW(meshes::extrude({{0, 0}, {1, 0}, {2, 0}}, 1.0f), std::invalid_argument) << "no area";
    // A bow tie crosses itself.
    EXPECT_THROW(meshes::extrude({{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 1.0f), std::invalid_argument);
    // Each level splits a triangle into four, so level 7 would already mean 20 × 4^7 = 327680
    // triangles.
    EXPECT_THROW(meshes::icosphere(7), std::invalid_argument);
    EXPECT_THROW(meshes::icosphere(-1), std::invalid_argument);
}

TEST(MeshLibrary, KeyedMeshesAreBuiltOnceAndBadMeshesRefused) {
    int builds = 0;
    auto build = [&] {
        ++builds;
        return meshes::box();
    };
    const auto a = engine::mesh_library::find_or_add("test/keyed box", build);
    const auto b = engine::mesh_library::find_or_add("test/keyed box", build);
    EXPECT_EQ(a, b);
    // Holds only while no other test uses this key, since an entry from elsewhere would leave the
    // count at 0.
    EXPECT_EQ(builds, 1);
    ASSERT_NE(engine::mesh_library::get(a), nullptr);
    EXPECT_EQ(engine::mesh_library::get(a)->triangle_count(), 12u);
    // Half the diagonal of a unit cube: the root of 3 × 0.5².
    EXPECT_NEAR(engine::mesh_library::bounds(a).radius, std::sqrt(0.75f), 1e-5f);
    EXPECT_EQ(engine::mesh_library::get(engine::mesh_handle{}), nullptr);
    // An index far beyond the stored meshes gives null, just as the empty handle does.
    EXPECT_EQ(engine::mesh_library::get(engine::mesh_handle{1u << 30}), nullptr);

    mesh_data bad = meshes::box();
    bad.indices.back() = 9999;
    EXPECT_THROW(engine::mesh_library::add(bad), std::invalid_argument);
    // Removes the bad index and leaves 35, so this second refusal is about a count that is not a
    // multiple of three.
    bad.indices.pop_back();
    EXPECT_THROW(engine::mesh_library::add(bad), std::invalid_argument);
}

// A deferred mesh is built once, by the first thing that needs it; a dropped one keeps what
// the game asks of it and refuses to hand out vertices it no longer has.
TEST(MeshLibrary, DeferredMeshesAreBuiltWhenNeededAndDroppedOnesKeepTheirSummary) {
    using engine::mesh_handle;
    using engine::mesh_library;
    int builds = 0;
    auto build = [&builds] {
        ++builds;
        mesh_data m = meshes::box({2.0f, 4.0f, 6.0f});
        // Shifts the box off the origin to span x 0 to 2. The expected radius, the root of 1 + 4 +
        // 9, is half the diagonal and so is measured from the box's centre; from the origin it
        // would be the root of 17.
        for (auto& v : m.vertices) v.position.x += 1.0f;
        return m;
    };
    // The calls that need a finished mesh; each has to trigger the deferred build by itself.
    const std::pair<const char*, std::function<void(mesh_handle, const std::string&)>> ways[] = {
        {"make", [](mesh_handle h, const std::string&) { mesh_library::make(h); }},
        {"get",
         [](mesh_handle h, const std::string&) { EXPECT_EQ(mesh_library::get(h)->triangle_count(), 12u); }},
        {"bounds",
         [](mesh_handle h, const std::string&) {
             EXPECT_NEAR(mesh_library::bounds(h).radius, std::sqrt(14.0f), 1e-5f);
         }},
        {"summary",
         [](mesh_handle h, const std::string&) { EXPECT_EQ(mesh_library::summary(h).vertex_count, 24u); }},
        {"find_or_add",
         [](mesh_handle h, const std::string& key) {
             // This builder gives an empty mesh and must not be used: the entry is built by the
             // builder it was registered with and keeps its handle.
             EXPECT_EQ(mesh_library::find_or_add(key, [] { return mesh_data{}; }), h);
         }},
    };
    for (const auto& [way, need] : ways) {
        // A key for each way, so that every round starts with an entry that is not yet built.
        const std::string key = std::string("test/deferred box by ") + way;
        const std::size_t built_before = mesh_library::built_count();
        const mesh_handle h = mesh_library::find_or_add_deferred(key, build);
        // Registering the key again returns the same handle and builds nothing.
        EXPECT_EQ(mesh_library::find_or_add_deferred(key, build), h);
        EXPECT_FALSE(mesh_library::built(h));
        const int before = builds;
        // The first call builds the mesh; make() and the repeated call after it have to find it
        // ready, hence exactly one build.
        need(h, key);
        mesh_library::make(h);
        need(h, key);
        EXPECT_EQ(builds, before + 1) << way;
        EXPECT_TRUE(mesh_library::built(h)) << way;
        EXPECT_EQ(mesh_library::built_count(), built_before + 1) << way;
    }

    const mesh_handle kept = mesh_library::find_or_add("test/dropped box", build);
    const engine::mesh_summary before = mesh_library::summary(kept);
    const std::size_t cpu = mesh_library::cpu_bytes();
    mesh_library::drop_vertices(kept);
    EXPECT_LT(mesh_library::cpu_bytes(), cpu);
    // Dropped vertices raise an error instead of giving null, so they can't be mistaken for an
    // empty handle.
    EXPECT_THROW(mesh_library::get(kept), std::logic_error);
    const engine::mesh_summary after = mesh_library::summary(kept);
    EXPECT_EQ(after.vertex_count, 24u);
    EXPECT_EQ(after.index_count, 36u);
    // The corners of the shifted box, 2 by 4 by 6 in size, still known although the vertices are
    // gone.
    EXPECT_EQ(after.lo, engine::vec3(0.0f, -2.0f, -3.0f));
    EXPECT_EQ(after.hi, engine::vec3(2.0f, 2.0f, 3.0f));
    EXPECT_EQ(after.bounds.radius, before.bounds.radius);
    // An empty handle has a summary of zeros, so callers can ask without checking first.
    EXPECT_EQ(mesh_library::summary(engine::mesh_handle{}).vertex_count, 0u);
}

}  // namespace
