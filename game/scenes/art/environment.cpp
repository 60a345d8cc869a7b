// Asteroids, planets, nebula backdrops, the navigation markers, jump gates and power-ups.
#include <array>
#include <cmath>
#include <string>

#include "engine/core/portable_math.h"
#include "engine/core/random.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_motion.h"
#include "game/scenes/art/art_parts.h"

namespace game::art {

namespace {

using namespace detail::shapes;
using detail::add_child;
using detail::add_glow_sprite;
using detail::add_renderer;
using detail::additive_material;
using detail::along_z;
using detail::glow_material;
using detail::hull_material;
using detail::mesh_model;
using detail::mesh_part;
using detail::shape;
using detail::shared_mesh;
using detail::wrap_index;
using engine::color;
using engine::mesh_data;
using engine::vec2;
using engine::vec3;

using engine::pi;

// The weight is clamped, so callers may pass sums that run past 0 or 1. A rock tint of 0.5 + 0.7 *
// h + 0.45 * mottle often does, and it then stops at the pure light or dark colour.
color mix(color a, color b, float t) {
    return engine::lerp(a, b, engine::clamp01(t));
}

// --- Asteroids ----------------------------------------------------------------------

struct rock_shape {
    // Drives the relief, and with 5 added the mottling, so changing it gives a different rock with
    // the same proportions.
    std::uint64_t seed;
    // Relief height on a sphere of radius 1. rock_mesh also divides by it to get a normalised
    // height, so it must not be zero.
    float amplitude;
    float frequency;
    // Per-axis scale applied after the noise. rock_mesh divides by it again, so no component may
    // be zero.
    vec3 stretch;
    // Tints for the ridges and the hollows; rock_mesh blends between them for each vertex.
    color light;
    color dark;
};

// Indexed by the wrapped variant number, which is also part of the mesh name, so reordering the
// rows changes which rock a given variant shows.
constexpr std::array<rock_shape, asteroid_variant_count> rock_shapes = {{
    {11, 0.38f, 1.3f, {1.0f, 0.9f, 1.1f}, {0.4f, 0.39f, 0.38f, 1}, {0.15f, 0.15f, 0.16f, 1}},   // round, grey
    {23, 0.45f, 1.6f, {1.5f, 0.8f, 0.9f}, {0.37f, 0.31f, 0.26f, 1}, {0.14f, 0.11f, 0.09f, 1}},  // long, brown
    {37, 0.55f, 1.1f, {1.1f, 1.0f, 0.85f}, {0.36f, 0.35f, 0.35f, 1}, {0.13f, 0.13f, 0.14f, 1}},  // lumpy,
                                                                                                 // grey
    {41, 0.4f, 2.0f, {1.25f, 0.6f, 1.1f}, {0.38f, 0.32f, 0.27f, 1}, {0.15f, 0.12f, 0.1f, 1}},  // flat, brown
    {59, 0.6f, 1.5f, {0.9f, 1.3f, 0.85f}, {0.3f, 0.3f, 0.32f, 1}, {0.1f, 0.1f, 0.11f, 1}},     // jagged, dark
                                                                                               // grey
    {67, 0.34f, 1.8f, {1.35f, 1.0f, 1.25f}, {0.4f, 0.34f, 0.28f, 1}, {0.17f, 0.14f, 0.11f, 1}},  // potato,
                                                                                                 // ochre
}};

// Builds one rock at unit size in three steps: displace a sphere with noise, stretch it, then tint
// each vertex by its height. The tints are baked into the vertices, so the rocks can share one
// plain hull material.
mesh_data rock_mesh(const rock_shape& s) {
    const engine::meshes::noise_settings noise{
        .seed = s.seed, .amplitude = s.amplitude, .frequency = s.frequency, .octaves = 3};
    mesh_data m = engine::meshes::noisy_sphere(2, 1.0f, noise, false);
    for (auto& v : m.vertices) {
        // The stretch has to be divided out below before the height is measured, or the long ends
        // of a rock would count as ridges. With amplitude 0.4, a vertex 1.2 from the centre before
        // stretching gives h = 0.5, and so a blend weight of 0.85 before mottling.
        v.position *= s.stretch;
        // Hollows are darker than ridges, with a second noise for mottling.
        const float h = (glm::length(v.position / s.stretch) - 1.0f) / s.amplitude;
        // Sampled at the stretched position, so the spots are not drawn out along with the rock.
        // The shifted seed keeps them from following the relief.
        const float mottle = engine::meshes::fractal_noise(v.position * 3.0f, s.seed + 5, 2);
        v.tint = mix(s.dark, s.light, 0.5f + 0.7f * h + 0.45f * mottle);
    }
    // This comes last, so that the facets are made from the stretched positions and the finished
    // tints.
    return engine::meshes::flat_shaded(m);
}

// --- Planets ------------------------------------------------------------------------

struct planet_palette {
    float relief;  // surface noise, as a fraction of the radius
    // The roles depend on the branch taken in planet_mesh. Banded worlds blend a and b into broad
    // bands, streak them with c and use d for the storm spot. Style 0 reads them as low ground,
    // land, heights and ice; the other styles blend a to b by height and add patches of c.
    color a, b, c, d;
    bool banded;  // gas giant: colours by latitude
    bool molten;  // lava world: a glowing core shows through the low ground
    // Used by ring_mesh for the vertex tints and by add_planet_model for the rings' own faint
    // glow.
    color ring_colour;
};

// The position in this table is the style number. planet_mesh tests for styles 0, 2 and 4 by
// value, so moving a row means changing those tests too.
constexpr std::array<planet_palette, planet_style_count> planet_palettes = {{
    // green-blue world: ocean, land, rock, ice
    {0.02f,
     {0.08f, 0.22f, 0.55f, 1},
     {0.28f, 0.5f, 0.25f, 1},
     {0.58f, 0.5f, 0.4f, 1},
     {0.93f, 0.95f, 1.0f, 1},
     false,
     false,
     {0.75f, 0.8f, 0.9f, 1}},
    // banded gas giant: cream, orange, brown, rust
    {0.0f,
     {0.92f, 0.82f, 0.62f, 1},
     {0.86f, 0.55f, 0.26f, 1},
     {0.55f, 0.34f, 0.2f, 1},
     {0.75f, 0.35f, 0.18f, 1},
     true,
     false,
     {0.85f, 0.75f, 0.6f, 1}},
    // ice world
    {0.025f,
     {0.32f, 0.5f, 0.72f, 1},
     {0.78f, 0.87f, 0.95f, 1},
     {0.42f, 0.62f, 0.82f, 1},
     {1.0f, 1.0f, 1.0f, 1},
     false,
     false,
     {0.7f, 0.85f, 1.0f, 1}},
    // lava world: dark crust over a glowing core
    {0.035f,
     {0.12f, 0.09f, 0.08f, 1},
     {0.22f, 0.16f, 0.13f, 1},
     {0.35f, 0.26f, 0.2f, 1},
     {0.45f, 0.38f, 0.32f, 1},
     false,
     true,
     {0.6f, 0.4f, 0.3f, 1}},
    // desert
    {0.02f,
     {0.62f, 0.42f, 0.24f, 1},
     {0.78f, 0.6f, 0.38f, 1},
     {0.52f, 0.32f, 0.2f, 1},
     {0.9f, 0.8f, 0.62f, 1},
     false,
     false,
     {0.8f, 0.7f, 0.55f, 1}},
    // violet gas giant
    {0.0f,
     {0.42f, 0.3f, 0.7f, 1},
     {0.65f, 0.5f, 0.85f, 1},
     {0.25f, 0.18f, 0.45f, 1},
     {0.85f, 0.75f, 0.95f, 1},
     true,
     false,
     {0.75f, 0.65f, 0.95f, 1}},
}};

// The colours and relief are functions of the direction from the centre, and a coarser
// sphere's vertices are among a finer one's: every level of a planet agrees where they meet.
mesh_data planet_mesh(int style, int subdivisions) {
    const planet_palette& p = planet_palettes[static_cast<std::size_t>(style)];
    const std::uint64_t seed = 300 + static_cast<std::uint64_t>(style);
    mesh_data m = p.relief > 0
                      ? engine::meshes::noisy_sphere(
                            subdivisions, 1.0f,
                            {.seed = seed, .amplitude = p.relief, .frequency = 2.2f, .octaves = 5}, false)
                      : engine::meshes::icosphere(subdivisions, 1.0f);
    for (auto& v : m.vertices) {
        const vec3 n = glm::normalize(v.position);
        const float polar = std::abs(n.y);
        if (p.banded) {
            // Bands by latitude, bent by noise so they swirl.
            const float warp = engine::meshes::fractal_noise(n * 3.0f, seed, 4);
            const float lat = n.y * 7.0f + warp * 0.9f;
            const float band = 0.5f + 0.5f * engine::portable::sin(lat * 2.3f);
            const float fine = 0.5f + 0.5f * engine::portable::sin(lat * 7.1f + warp * 2.0f);
            color c = mix(p.a, p.b, band);
            c = mix(c, p.c, fine * 0.45f);
            // A storm spot.
            const float spot = glm::length(n - glm::normalize(vec3(0.6f, -0.3f, 0.74f)));
            v.tint = mix(p.d, c, glm::smoothstep(0.1f, 0.16f, spot));
            continue;
        }
        const float h = p.relief > 0 ? (glm::length(v.position) - 1.0f) / p.relief : 0.0f;
        const float detail = engine::meshes::fractal_noise(n * 9.0f, seed + 7, 3);
        color c;
        if (style == 0) {
            c = mix(p.a, p.b, glm::smoothstep(-0.05f, 0.1f, h));
            c = mix(c, p.c, glm::smoothstep(0.35f, 0.6f, h));
            c = mix(c, p.d, glm::smoothstep(0.78f, 0.9f, polar + 0.05f * detail));
        } else {
            c = mix(p.a, p.b, 0.5f + 0.7f * h + 0.2f * detail);
            c = mix(c, p.c, glm::smoothstep(0.3f, 0.7f, detail + 0.2f * h));
            if (style == 2 || style == 4) c = mix(c, p.d, glm::smoothstep(0.8f, 0.95f, polar));
        }
        v.tint = c;
    }
    return m;
}

// A flat ring system around the Y axis, both faces, bands of varying opacity.
mesh_data ring_mesh(color tint, int segments) {
    mesh_data m;
    constexpr float radii[] = {1.35f, 1.5f, 1.62f, 1.7f, 1.92f, 2.05f, 2.3f};
    constexpr float alphas[] = {0.35f, 0.75f, 0.2f, 0.85f, 0.6f, 0.3f};
    for (std::size_t band = 0; band + 1 < std::size(radii); ++band) {
        const color c = {tint.r * (0.8f + 0.1f * static_cast<float>(band)),
                         tint.g * (0.8f + 0.05f * static_cast<float>(band)), tint.b, alphas[band]};
        for (float side : {1.0f, -1.0f}) {
            const auto base = static_cast<std::uint32_t>(m.vertices.size());
            for (int i = 0; i <= segments; ++i) {
                const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(segments);
                const vec3 dir(engine::portable::cos(a), 0, engine::portable::sin(a));
                m.vertices.push_back({dir * radii[band], vec3(0, side, 0), c});
                m.vertices.push_back({dir * radii[band + 1], vec3(0, side, 0), c});
            }
            for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i) {
                const std::uint32_t a = base + 2 * i, b = a + 1, c2 = a + 2, d = a + 3;
                // cross(b - a, c - a) must point along the face normal.
                if (side > 0)
                    m.indices.insert(m.indices.end(), {a, b, d, a, d, c2});
                else
                    m.indices.insert(m.indices.end(), {a, d, b, a, c2, d});
            }
        }
    }
    return m;
}

// --- Markers, the jump gate and the power-ups -----------------------------------------

namespace waypoint {
// The shapes are built at the shared marker sizes, so the models that use them need no scale on
// their roots.
constexpr float r = waypoint_marker_radius;
constexpr float h = waypoint_tracker_height;
// The outer ring with four chevrons on its rim.
constexpr mesh_part outer_parts[] = {
    {.form = ring(r, r * 0.05f, r * 0.05f, 48)},
    {.form = octahedron(r * 0.09f), .orbit = r * 1.1f, .copies = 4, .step = 90},
};
constexpr mesh_model outer{.parts = outer_parts};
constexpr shape inner = ring(r * 0.6f, r * 0.03f, r * 0.03f, 36);
constexpr mesh_part beam_parts[] = {{.form = cylinder(1.0f, h, 12)}};
constexpr mesh_model beam{.parts = beam_parts};
constexpr shape beam_core = cylinder(0.3f, h, 8);
// The arrow: a shaft with four fins in dark green, and a glowing head and collar.
constexpr color dark{0.12f, 0.35f, 0.3f, 1};
// Outline in arrow units before the 0.15 scale: the fin rises to 0.4 at the tail end, z = -1.4,
// and runs down to nothing at -0.9.
constexpr vec2 arrow_fin[] = {{-1.4f, 0.0f}, {-0.9f, 0.0f}, {-1.4f, 0.4f}};
constexpr mesh_part arrow_parts[] = {
    {.form = cylinder(0.14f, 1.6f, 10), .at = {0, 0, -0.6f}, .turn = along_z, .tint = dark},
    {.form = fin(arrow_fin, 0.06f), .tint = dark, .faces_out = true, .copies = 4, .step = 90},
};
// The solid and the glowing parts are two models because they take different materials. Both must
// keep the same scale, or the head, which starts at z = 0.2 where the shaft ends, would come away
// from it.
constexpr mesh_model arrow{.scale = 0.15f, .parts = arrow_parts};
constexpr mesh_part arrow_glow_parts[] = {
    {.form = cone(0.5f, 1.1f, 10), .at = {0, 0, 0.75f}, .turn = along_z},
    {.form = ring(0.3f, 0.08f, 0.1f, 12), .at = {0, 0, -0.2f}},
};
constexpr mesh_model arrow_glow{.scale = 0.15f, .parts = arrow_glow_parts};
}  // namespace waypoint

namespace gate {
// Radius of the opening. The frame, the lights and the field are all laid out from it, so they
// stay fitted together when it changes.
constexpr float r = jump_gate_radius;
constexpr color metal{0.45f, 0.47f, 0.52f, 1}, dark{0.2f, 0.21f, 0.24f, 1}, stripe{0.9f, 0.7f, 0.2f, 1};
// Two rings, and eight striped blocks round them.
// clang-format off
constexpr mesh_part frame_parts[] = {
    {.form = ring(r + 0.5f, 1.0f, 1.2f, 40), .tint = metal},
    {.form = ring(r + 0.5f, 1.1f, 0.3f, 40), .at = {0, 0, 0.6f}, .tint = dark},
    {.form = box({1.6f, 1.0f, 2.2f}), .tint = dark, .orbit = r + 0.6f, .faces_out = true, .copies = 8,
     .step = 45},
    {.form = box({1.65f, 0.3f, 2.25f}), .tint = stripe, .orbit = r + 0.6f, .faces_out = true, .copies = 8,
     .step = 45},
};
// clang-format on
constexpr mesh_model frame{.parts = frame_parts};
// The inner rim, and a light between each two blocks.
constexpr mesh_part lights_parts[] = {
    {.form = ring(r - 0.02f, 0.15f, 1.25f, 40)},
    {.form = box({0.4f, 0.4f, 1.3f}), .orbit = r + 0.5f, .bearing = 22.5f, .copies = 8, .step = 45},
};
constexpr mesh_model lights{.parts = lights_parts};
// A thin disc that fills the opening. Its axis is Y while the gate's rings face along Z, so
// add_jump_gate_model turns it by 90 degrees.
constexpr shape field = cylinder(r, 0.05f, 40);
}  // namespace gate

namespace powerup {
constexpr float s = powerup_size;
constexpr mesh_part cross_parts[] = {{.form = box({0.62f, 0.2f, 0.2f})}, {.form = box({0.2f, 0.62f, 0.2f})}};
constexpr mesh_model cross{.scale = s, .parts = cross_parts};
// Here the size goes into the shape itself, where the models beside it take it through their
// scale. At half of s the shell clears the arms of the cross, which reach 0.31 of s.
constexpr shape shell = gem(1, s * 0.5f);
constexpr mesh_part crystal_parts[] = {{.form = octahedron(0.5f), .size = {0.55f, 1.0f, 0.55f}}};
constexpr mesh_model crystal{.scale = s, .parts = crystal_parts};
constexpr mesh_part crystal_core_parts[] = {{.form = octahedron(0.3f), .size = {0.6f, 1.2f, 0.6f}}};
constexpr mesh_model crystal_core{.scale = s, .parts = crystal_core_parts};
}  // namespace powerup

}  // namespace

// Any variant number is accepted, as it is wrapped first. The mesh has unit size and the radius
// goes on the root's scale, so rocks of every size share one mesh per variant.
model add_asteroid_model(engine::scene_object& parent, int variant, float radius) {
    const int i = wrap_index(variant, asteroid_variant_count);
    const engine::mesh_handle mesh = shared_mesh("art/asteroid/" + std::to_string(i), [i] {
        return rock_mesh(rock_shapes[static_cast<std::size_t>(i)]);
    });
    model m;
    m.root = &add_child(parent, "asteroid_model");
    m.root->transform().local_scale = vec3(radius);
    m.body = &add_renderer(*m.root, mesh, hull_material(0.05f, 0.92f));
    return m;
}

namespace {

// A planet's meshes are big (a fine sphere, a few MiB for all the styles) and the match
// sets up every mission's planets to draw one mission's: each is registered deferred and
// made by make_planet_meshes or at its first draw.
//
// Most planets are far off and a few dozen pixels across, where the finest sphere would
// put several triangles on each pixel: each has coarser levels, drawn while it is small.
// A level is used while its vertices stay under two pixels apart on screen (a sphere of
// `s` subdivisions has its vertices about 1.1 / 2^s radians apart), so the colour bands
// and the outline look the same across a switch. A molten world's look is where its
// crust dips under the glowing core, finer than its colours: one pixel apart there.
constexpr int planet_subdivisions = 5, core_subdivisions = 4;
constexpr int ring_segments = 96;

float sphere_level_below(int subdivisions, float pixels_apart) {
    return 2.0f * pixels_apart / 1.107f * static_cast<float>(1 << subdivisions);
}

struct planet_meshes {
    engine::mesh_handle body, core, rings;
    std::array<engine::mesh_detail, 3> body_levels{}, core_levels{}, ring_levels{};
};

planet_meshes planet_meshes_of(int style, bool rings) {
    const int i = wrap_index(style, planet_style_count);
    const std::string name = "art/planet/" + std::to_string(i);
    const bool molten = planet_palettes[static_cast<std::size_t>(i)].molten;
    planet_meshes out;
    out.body =
        engine::mesh_library::find_or_add_deferred(name, [i] { return planet_mesh(i, planet_subdivisions); });
    for (int k = 0; k < 3; ++k) {
        const int s = planet_subdivisions - 1 - k;
        out.body_levels[static_cast<std::size_t>(k)] = {
            engine::mesh_library::find_or_add_deferred(name + "/detail/" + std::to_string(s),
                                                       [i, s] { return planet_mesh(i, s); }),
            sphere_level_below(s, molten ? 1.0f : 2.0f)};
    }
    if (molten) {
        out.core = engine::mesh_library::find_or_add_deferred(
            "art/planet/core", [] { return engine::meshes::icosphere(core_subdivisions, 1.0f); });
        for (int k = 0; k < 3; ++k) {
            const int s = core_subdivisions - 1 - k;
            out.core_levels[static_cast<std::size_t>(k)] = {
                engine::mesh_library::find_or_add_deferred(
                    "art/planet/core/detail/" + std::to_string(s),
                    [s] { return engine::meshes::icosphere(s, 1.0f); }),
                sphere_level_below(s, 1.0f)};
        }
    }
    if (rings) {
        const color tint = planet_palettes[static_cast<std::size_t>(i)].ring_colour;
        out.rings = engine::mesh_library::find_or_add_deferred(
            "art/planet/rings/" + std::to_string(i), [tint] { return ring_mesh(tint, ring_segments); });
        // The rings' edges are polygons: fewer sides while the corners stay under half a
        // pixel off the circle (the ring system spans its bounding sphere's width).
        for (int k = 0; k < 2; ++k) {
            const int segments = ring_segments >> (k + 1);
            const float half_angle = pi / static_cast<float>(segments);
            // A circle of radius r pixels is off by r (1 - cos(half_angle)) at its corners.
            const float below = 2.0f * (0.5f / (1.0f - engine::portable::cos(half_angle)));
            out.ring_levels[static_cast<std::size_t>(k)] = {
                engine::mesh_library::find_or_add_deferred(
                    "art/planet/rings/" + std::to_string(i) + "/detail/" + std::to_string(segments),
                    [tint, segments] { return ring_mesh(tint, segments); }),
                below};
        }
    }
    return out;
}

}  // namespace

void make_planet_meshes(int style, bool rings) {
    const planet_meshes m = planet_meshes_of(style, rings);
    for (engine::mesh_handle h : {m.body, m.core, m.rings})
        if (h) engine::mesh_library::make(h);
    for (const auto& levels : {m.body_levels, m.core_levels, m.ring_levels})
        for (const engine::mesh_detail& level : levels)
            if (level.mesh) engine::mesh_library::make(level.mesh);
}

model add_planet_model(engine::scene_object& parent, int style, float radius, bool rings, bool meshes_now) {
    const int i = wrap_index(style, planet_style_count);
    const planet_palette& p = planet_palettes[static_cast<std::size_t>(i)];
    if (meshes_now) make_planet_meshes(i, rings);
    const planet_meshes meshes = planet_meshes_of(i, rings);
    model m;
    m.root = &add_child(parent, "planet_model");
    m.root->transform().local_scale = vec3(radius);
    m.body = &add_renderer(*m.root, meshes.body, hull_material(0.0f, 0.9f));
    m.body->coarser = meshes.body_levels;
    if (p.molten) {
        // The glowing core shows through wherever the crust dips below it.
        auto& core = add_child(*m.root, "molten_core");
        core.transform().local_scale = vec3(1.0f - p.relief * 0.15f);
        m.glow = &add_renderer(core, meshes.core, glow_material({1.0f, 0.38f, 0.08f, 1}, 2.2f));
        m.glow->coarser = meshes.core_levels;
    }
    if (rings) {
        auto& r = add_child(*m.root, "rings", vec3(0.0f), {12, 0, 18});
        engine::material mat = hull_material(0.0f, 1.0f);
        mat.blend = engine::blend_mode::transparent;
        // Seen nearly edge-on the rim light would turn the rings blue; a faint glow of
        // their own keeps their colour.
        mat.emissive = p.ring_colour;
        mat.emissive_intensity = 0.3f;
        add_renderer(r, meshes.rings, mat).coarser = meshes.ring_levels;
    }
    return m;
}

// Scatters glow sprites round the parent in a pattern fixed by the mission, so a mission has the
// same sky each time.
void add_nebula_backdrop(engine::scene_object& parent, int mission, float distance) {
    const mission_look& look = mission_art(mission);
    auto& holder = add_child(parent, "nebula_backdrop");
    // Missions count from 1, hence the -1 before wrapping. Clouds and suns draw from this one
    // generator in turn, so adding, removing or reordering a draw changes everything placed after
    // it.
    engine::random_generator rng(9000 + static_cast<std::uint64_t>(wrap_index(mission - 1, mission_count)));
    constexpr int clouds = 14;
    for (int k = 0; k < clouds; ++k) {
        // Clouds gather in a band across the sky, as in a galaxy's plane.
        const float yaw = rng.range(0.0f, 2.0f * pi);
        // The middle of the band waves up and down by 0.3 radians twice round the sky, so with the
        // random part a cloud stays within 0.75 radians of the horizon.
        const float pitch = rng.range(-0.45f, 0.45f) + 0.3f * engine::portable::sin(yaw * 2.0f);
        const vec3 dir(engine::portable::cos(pitch) * engine::portable::sin(yaw),
                       engine::portable::sin(pitch),
                       engine::portable::cos(pitch) * engine::portable::cos(yaw));
        const color c = mix(look.nebula_a, look.nebula_b, rng.value());
        // One draw per statement: the order of function arguments is up to the compiler.
        const float reach = rng.range(0.85f, 1.15f);
        const float size = rng.range(0.35f, 0.7f);
        add_glow_sprite(holder, "cloud", dir * distance * reach, {c.r, c.g, c.b, 0.22f}, distance * size,
                        0.9f);
    }
    // A few far suns, small and bright.
    for (int k = 0; k < 3; ++k) {
        const float yaw = rng.range(0.0f, 2.0f * pi);
        const float pitch = rng.range(-0.6f, 0.6f);
        const vec3 dir(engine::portable::cos(pitch) * engine::portable::sin(yaw),
                       engine::portable::sin(pitch),
                       engine::portable::cos(pitch) * engine::portable::cos(yaw));
        add_glow_sprite(holder, "far_sun", dir * distance, {1.0f, 0.92f, 0.8f, 1}, distance * 0.02f, 3.0f);
    }
}

// --- Markers ------------------------------------------------------------------------

engine::particle_emitter& add_chase_point_marker(engine::scene_object& parent) {
    // There is no mesh here, so the caller gets the emitter itself and not a model.
    return add_glow_sprite(parent, "chase_point_glow", vec3(0.0f), {1.0f, 0.45f, 0.2f, 0.3f}, 0.5f, 1.0f);
}

model add_waypoint_marker(engine::scene_object& parent) {
    const color cyan{0.3f, 0.9f, 1.0f, 1};
    model m;
    m.root = &add_child(parent, "waypoint_model");
    const float r = waypoint_marker_radius;
    auto& outer = add_child(*m.root, "outer_ring");
    // The ring turns about its own axis, so only the chevrons are seen to move, once round in 18
    // seconds. The spins sit on the children, which leaves the root free for the caller to place
    // and turn.
    outer.add_component<art_spin>().degrees_per_second = {0, 0, 20};
    m.body = &add_renderer(outer, shared_mesh("art/waypoint/outer", waypoint::outer),
                           additive_material(cyan, 3.0f, 0.8f));
    auto& inner = add_child(*m.root, "inner_ring", vec3(0.0f), {0, 0, 0});
    // Turning about Y, across its own axis, makes the inner ring flip over like a coin inside the
    // outer one.
    inner.add_component<art_spin>().degrees_per_second = {0, 35, 0};
    m.glow = &add_renderer(inner, shared_mesh("art/waypoint/inner", waypoint::inner),
                           additive_material({0.6f, 1.0f, 0.9f, 1}, 3.0f, 0.7f));
    add_glow_sprite(*m.root, "core", vec3(0.0f), {0.5f, 0.95f, 1.0f, 0.8f}, r * 0.7f, 2.0f);
    return m;
}

model add_waypoint_tracker(engine::scene_object& parent) {
    model m;
    m.root = &add_child(parent, "waypoint_tracker");
    const float h = waypoint_tracker_height;
    // The cylinder is centred on its object, so raising it by half its height stands it on the
    // tracker's origin, with the two sprites at its ends.
    auto& beam = add_child(*m.root, "beam", {0, h * 0.5f, 0});
    m.glow = &add_renderer(beam, shared_mesh("art/waypoint/beam", waypoint::beam),
                           additive_material({0.35f, 0.85f, 1.0f, 1}, 2.0f, 0.5f));
    // Only the wide beam fades in and out; the thin core stays steady, so the line remains visible
    // at the low point of the pulse.
    auto& pulse = beam.add_component<art_pulse>();
    pulse.period = 2.0f;
    pulse.alpha_low = 0.3f;
    auto& core = add_child(*m.root, "beam_core", {0, h * 0.5f, 0});
    m.body = &add_renderer(core, shared_mesh("art/waypoint/beam_core", waypoint::beam_core),
                           additive_material({0.9f, 1.0f, 1.0f, 1}, 3.0f, 0.8f));
    add_glow_sprite(*m.root, "top", {0, h, 0}, {0.6f, 0.95f, 1.0f, 0.9f}, 30.0f, 2.0f);
    add_glow_sprite(*m.root, "base", vec3(0.0f), {0.6f, 0.95f, 1.0f, 0.9f}, 16.0f, 2.0f);
    return m;
}

model add_waypoint_arrow_model(engine::scene_object& parent) {
    // Round, not flat, so that it reads from every side; about 0.45 units long.
    model m;
    m.root = &add_child(parent, "waypoint_arrow_model");
    m.body =
        &add_renderer(*m.root, shared_mesh("art/waypoint/arrow", waypoint::arrow), hull_material(0.3f, 0.4f));
    // The glow child has no offset, as both meshes are laid out in the same arrow space.
    m.glow = &add_renderer(add_child(*m.root, "arrow_glow"),
                           shared_mesh("art/waypoint/arrow_glow", waypoint::arrow_glow),
                           glow_material({0.3f, 1.0f, 0.55f, 1}, 1.6f));
    return m;
}

model add_jump_gate_model(engine::scene_object& parent) {
    const float r = jump_gate_radius;
    model m;
    m.root = &add_child(parent, "jump_gate_model");
    m.body =
        &add_renderer(*m.root, shared_mesh("art/jump_gate/frame", gate::frame), hull_material(0.6f, 0.4f));
    m.glow =
        &add_renderer(add_child(*m.root, "gate_lights"), shared_mesh("art/jump_gate/lights", gate::lights),
                      glow_material({0.35f, 0.75f, 1.0f, 1}, 3.0f));
    auto& field = add_child(*m.root, "gate_field", vec3(0.0f), {90, 0, 0});
    add_renderer(field, shared_mesh("art/jump_gate/field", gate::field),
                 additive_material({0.25f, 0.5f, 1.0f, 1}, 1.2f, 0.35f));
    // The pulse belongs to the field alone, so the frame and the lights keep their brightness.
    auto& shimmer = field.add_component<art_pulse>();
    shimmer.period = 2.4f;
    shimmer.alpha_low = 0.4f;
    add_glow_sprite(*m.root, "gate_glow", vec3(0.0f), {0.3f, 0.6f, 1.0f, 0.35f}, r * 2.2f, 1.0f);
    return m;
}

// --- Power-ups ----------------------------------------------------------------------

namespace {

// This and the three functions below are the only places that pair a power-up mesh's name with its
// shape, so preparing the meshes and adding the models cannot drift apart.
engine::mesh_handle health_mesh() {
    return shared_mesh("art/powerup/health", powerup::cross);
}

engine::mesh_handle health_shell_mesh() {
    return shared_mesh("art/powerup/shell", powerup::shell);
}

engine::mesh_handle crystal_mesh() {
    return shared_mesh("art/powerup/crystal", powerup::crystal);
}

engine::mesh_handle crystal_core_mesh() {
    return shared_mesh("art/powerup/crystal_core", powerup::crystal_core);
}

}  // namespace

// Called for its effect on the shared meshes; the handles are dropped, and the add functions find
// the same meshes again by name.
void make_powerup_meshes() {
    (void)health_mesh();
    (void)health_shell_mesh();
    (void)crystal_mesh();
    (void)crystal_core_mesh();
}

model add_health_powerup_model(engine::scene_object& parent) {
    model m;
    m.root = &add_child(parent, "health_powerup_model");
    m.root->add_component<art_spin>().degrees_per_second = {0, 90, 0};
    const float s = powerup_size;
    m.body = &add_renderer(*m.root, health_mesh(), glow_material({0.2f, 1.0f, 0.35f, 1}, 2.5f));
    auto& shell = add_child(*m.root, "shell");
    m.glow = &add_renderer(shell, health_shell_mesh(), additive_material({0.2f, 0.9f, 0.4f, 1}, 1.0f, 0.35f));
    // Set on the shell and not on the root, so the cross inside keeps its size while the shell
    // swells and shrinks.
    shell.add_component<art_pulse>().scale_depth = 0.08f;
    add_glow_sprite(*m.root, "halo", vec3(0.0f), {0.3f, 1.0f, 0.45f, 0.5f}, s * 1.6f, 1.2f);
    return m;
}

model add_weapon_powerup_model(engine::scene_object& parent, int weapon_index) {
    const weapon_look& w = player_weapon_look(weapon_index);
    // Used only to name the halo; the look above is fetched with the index as given.
    const int i = wrap_index(weapon_index, weapon_look_count);
    model m;
    m.root = &add_child(parent, "weapon_powerup_model");
    m.root->add_component<art_spin>().degrees_per_second = {0, 120, 0};
    const float s = powerup_size;
    // One crystal mesh for all weapons; the colour is the material's.
    m.body = &add_renderer(*m.root, crystal_mesh(), glow_material(w.glow, 1.8f));
    auto& inner = add_child(*m.root, "inner");
    // This adds to the root's spin: 120 - 240 = -120 degrees per second, so the core turns against
    // the crystal at the same speed.
    inner.add_component<art_spin>().degrees_per_second = {0, -240, 0};
    m.glow = &add_renderer(inner, crystal_core_mesh(), additive_material(w.core, 2.5f, 0.9f));
    add_glow_sprite(*m.root, "halo_" + std::to_string(i), vec3(0.0f), {w.glow.r, w.glow.g, w.glow.b, 0.55f},
                    s * 1.8f, 1.2f);
    return m;
}

}  // namespace game::art
