// Shots, muzzle flashes, explosions, sparks, smoke, flares and the lightning.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/portable_math.h"
#include "engine/core/random.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_motion.h"
#include "game/scenes/art/art_parts.h"
#include "game/scenes/art/presets.h"

namespace game::art {

namespace {

using namespace detail;

// The looks of the player's weapons, by the weapon list's index.
constexpr std::array<weapon_look, weapon_look_count> weapon_looks = {{
    {"Pulse Laser", {0.85f, 0.97f, 1.0f, 1}, {0.25f, 0.65f, 1.0f, 1}, 0.3f, 0.035f},
    {"Twin Laser", {0.85f, 1.0f, 0.85f, 1}, {0.3f, 1.0f, 0.35f, 1}, 0.3f, 0.03f},
    {"Ion Lance", {0.9f, 0.98f, 1.0f, 1}, {0.45f, 0.85f, 1.0f, 1}, 0.5f, 0.025f},
    {"Plasma Bolt", {1.0f, 0.85f, 1.0f, 1}, {0.85f, 0.3f, 1.0f, 1}, 0.16f, 0.085f},
    {"Photon Dart", {1.0f, 1.0f, 0.9f, 1}, {1.0f, 0.95f, 0.45f, 1}, 0.18f, 0.025f},
    {"Nova Shard", {0.85f, 1.0f, 0.97f, 1}, {0.2f, 1.0f, 0.85f, 1}, 0.24f, 0.06f},
    {"Quasar Beam", {1.0f, 0.95f, 1.0f, 1}, {0.7f, 0.55f, 1.0f, 1}, 0.6f, 0.03f},
    {"Graviton Orb", {0.9f, 0.8f, 1.0f, 1}, {0.45f, 0.2f, 1.0f, 1}, 0.14f, 0.13f},
    {"Tachyon Needle", {1.0f, 0.97f, 0.85f, 1}, {1.0f, 0.78f, 0.25f, 1}, 0.45f, 0.015f},
    {"Solar Flare", {1.0f, 0.97f, 0.85f, 1}, {1.0f, 0.7f, 0.2f, 1}, 0.2f, 0.1f},
    {"Storm Battery", {0.92f, 0.97f, 1.0f, 1}, {0.4f, 0.75f, 1.0f, 1}, 0.4f, 0.08f},
}};

engine::particle_emitter& emitter_child(engine::scene_object& parent, std::string_view name) {
    return add_child(parent, name).add_component<engine::particle_emitter>();
}

// The effects, each emitter by itself. Lengths are per unit of the effect's size.
constexpr emitter_preset muzzle_sparks{.burst = 8,
                                       .lifetime = 0.12f,
                                       .speed = 3.0f,
                                       .spread = 25,
                                       .start_size = 0.05f,
                                       .end_size = 0.0f,
                                       .start_color = {1, 1, 1, 1},
                                       .tint = tinting::fade_to_colour,
                                       .intensity = 3.0f,
                                       .stretch = 0.05f};
// Wide and brief beside the sparks: it opens at seven times their size (0.35 against 0.05) and
// lasts about 0.07 where they last about 0.12.
constexpr emitter_preset muzzle_glare{.burst = 2,
                                      .lifetime = 0.07f,
                                      .lifetime_variation = 0.2f,
                                      .speed = 0.4f,
                                      .spread = 10,
                                      .start_size = 0.35f,
                                      .end_size = 0.1f,
                                      .tint = tinting::pale_then_fade,
                                      .intensity = 4.0f};

// The layers of the explosion are staggered by lifetime: flash 0.18, fireball 0.7, fire 1.1,
// debris 1.6, smoke 3. Changing one shifts the point where the blast turns from light to fire to
// smoke.
constexpr emitter_preset explosion_flash{.burst = 3,
                                         .lifetime = 0.18f,
                                         .speed = 0.3f,
                                         .start_size = 2.4f,
                                         .end_size = 1.0f,
                                         .start_color = {1.0f, 0.95f, 0.8f, 1},
                                         .end_color = {1.0f, 0.6f, 0.2f, 0},
                                         .intensity = 4.0f};
constexpr emitter_preset explosion_fire{.burst = 60,
                                        .emitter_radius = 0.2f,
                                        .lifetime = 1.1f,
                                        .lifetime_variation = 0.5f,
                                        .speed = 3.0f,
                                        .speed_variation = 0.8f,
                                        .start_size = 0.9f,
                                        .end_size = 0.25f,
                                        .start_color = {1.0f, 0.82f, 0.42f, 1},
                                        .end_color = {0.85f, 0.18f, 0.04f, 0},
                                        .intensity = 2.4f,
                                        .drag = 2.0f};
// The slow bright heart of the blast, so the fireball holds together for a moment.
constexpr emitter_preset explosion_fireball{.burst = 14,
                                            .emitter_radius = 0.25f,
                                            .lifetime = 0.7f,
                                            .speed = 0.7f,
                                            .start_size = 1.3f,
                                            .end_size = 0.5f,
                                            .start_color = {1.0f, 0.9f, 0.6f, 1},
                                            .end_color = {1.0f, 0.35f, 0.08f, 0},
                                            .intensity = 2.2f,
                                            .drag = 1.0f};
// Twice the fire's speed (6 against 3) with a fifth of its drag (0.4 against 2), so the fragments
// fly clear of the fireball.
constexpr emitter_preset explosion_debris{.burst = 28,
                                          .lifetime = 1.6f,
                                          .lifetime_variation = 0.5f,
                                          .speed = 6.0f,
                                          .speed_variation = 0.6f,
                                          .start_size = 0.08f,
                                          .end_size = 0.03f,
                                          .start_color = {1.0f, 0.85f, 0.5f, 1},
                                          .end_color = {1.0f, 0.3f, 0.05f, 0},
                                          .intensity = 3.0f,
                                          .drag = 0.4f,
                                          .stretch = 0.05f};
// Emission goes on after the first burst: 30 * 0.6 = 18 particles on top of 12 make 30, within the
// limit of 40. The blending is not additive, because added light could not darken what lies behind
// the smoke.
constexpr emitter_preset explosion_smoke{.duration = 0.6f,
                                         .rate = 30,
                                         .burst_count = 12,
                                         .max_particles = 40,
                                         .emitter_radius = 0.4f,
                                         .lifetime = 3.0f,
                                         .lifetime_variation = 0.4f,
                                         .speed = 1.0f,
                                         .speed_variation = 0.7f,
                                         .start_size = 0.8f,
                                         .end_size = 2.4f,
                                         .start_color = {0.5f, 0.43f, 0.38f, 0.5f},
                                         .end_color = {0.3f, 0.3f, 0.33f, 0},
                                         .drag = 0.8f,
                                         .additive = false};

constexpr emitter_preset hit_sparks{.burst = 14,
                                    .lifetime = 0.28f,
                                    .lifetime_variation = 0.4f,
                                    .speed = 2.5f,
                                    .speed_variation = 0.7f,
                                    .start_size = 0.05f,
                                    .end_size = 0.01f,
                                    .start_color = {1, 1, 1, 1},
                                    .tint = tinting::fade_to_colour,
                                    .intensity = 3.0f,
                                    .drag = 1.5f,
                                    .stretch = 0.05f};
// A single sprite without speed or variation, so it marks the point of the hit and stays there
// while the sparks fly off.
constexpr emitter_preset hit_glow{.burst = 1,
                                  .lifetime = 0.12f,
                                  .lifetime_variation = 0,
                                  .speed = 0,
                                  .start_size = 0.45f,
                                  .end_size = 0.2f,
                                  .tint = tinting::pale_then_fade,
                                  .intensity = 3.0f};

constexpr emitter_preset rock_chunks{.burst = 30,
                                     .emitter_radius = 0.5f,
                                     .lifetime = 6.0f,
                                     .lifetime_variation = 0.5f,
                                     .speed = 2.2f,
                                     .speed_variation = 0.8f,
                                     .start_size = 0.16f,
                                     .end_size = 0.1f,
                                     .start_color = {0.45f, 0.4f, 0.35f, 1},
                                     .end_color = {0.3f, 0.27f, 0.24f, 0},
                                     .drag = 0.3f,
                                     .additive = false};
constexpr emitter_preset rock_dust{.burst = 16,
                                   .emitter_radius = 0.6f,
                                   .lifetime = 3.0f,
                                   .speed = 0.7f,
                                   .start_size = 0.7f,
                                   .end_size = 2.0f,
                                   .start_color = {0.42f, 0.38f, 0.34f, 0.35f},
                                   .end_color = {0.3f, 0.28f, 0.26f, 0},
                                   .drag = 0.5f,
                                   .additive = false};

// At a steady rate about 24 * 1.6 = 38 particles are alive, and even lives 40 % longer give 24 *
// 2.24 = 54, so the limit of 60 leaves no gaps in the trail. There is no opening burst, so the
// smoke builds up gradually.
constexpr emitter_preset damage_smoke{.loop = true,
                                      .rate = 24,
                                      .burst_count = 0,
                                      .max_particles = 60,
                                      .lifetime = 1.6f,
                                      .lifetime_variation = 0.4f,
                                      .speed = 0.4f,
                                      .spread = 40,
                                      .start_size = 0.18f,
                                      .end_size = 0.9f,
                                      .start_color = {0.45f, 0.42f, 0.4f, 0.75f},
                                      .end_color = {0.25f, 0.25f, 0.27f, 0},
                                      .additive = false};
// Embers in the smoke.
constexpr emitter_preset damage_embers{.loop = true,
                                       .rate = 10,
                                       .burst_count = 0,
                                       .max_particles = 20,
                                       .lifetime = 0.5f,
                                       .speed = 0.6f,
                                       .start_size = 0.06f,
                                       .end_size = 0.0f,
                                       .start_color = {1.0f, 0.6f, 0.2f, 1},
                                       .end_color = {1.0f, 0.2f, 0.05f, 0},
                                       .intensity = 2.5f};

constexpr emitter_preset point_flare{.burst = 1,
                                     .lifetime = 1.2f,
                                     .lifetime_variation = 0,
                                     .speed = 0,
                                     .start_size = 1.8f,
                                     .end_size = 0.4f,
                                     .start_color = {1.0f, 0.95f, 0.85f, 1},
                                     .end_color = {1.0f, 0.5f, 0.2f, 0},
                                     .intensity = 3.0f};
// Long thin rays through the centre, the star shape of a lens flare; they spread a little
// so the burst does not sit exactly on its centre.
constexpr emitter_preset flare_rays{.burst = 10,
                                    .emitter_radius = 0.1f,
                                    .lifetime = 0.9f,
                                    .lifetime_variation = 0.2f,
                                    .speed = 0.012f,
                                    .speed_variation = 0,
                                    .start_size = 0.08f,
                                    .end_size = 0.03f,
                                    .start_color = {1.0f, 0.9f, 0.75f, 1},
                                    .end_color = {1.0f, 0.5f, 0.2f, 0},
                                    .intensity = 2.0f,
                                    .stretch = 120.0f};

// The lightning's sparks, along the bolts (the radius follows the bolts' length).
constexpr emitter_preset lightning_sparks{.loop = true,
                                          .duration = 0.5f,
                                          .rate = 30,
                                          .burst_count = 10,
                                          .max_particles = 60,
                                          .lifetime = 0.25f,
                                          .speed = 1.5f,
                                          .start_size = 0.05f,
                                          .end_size = 0.0f,
                                          .start_color = {0.9f, 0.95f, 1.0f, 1},
                                          .end_color = {0.4f, 0.6f, 1.0f, 0},
                                          .intensity = 3.0f,
                                          .stretch = 0.04f};

// Builds the matrix that stretches a unit box centred on the origin from a to b. For a = (0, 0, 0)
// and b = (2, 0, 0) the columns are (2.16, 0, 0), (0, thickness, 0), (0, 0, thickness) and the
// centre (1, 0, 0). The points must differ, because a zero length has no direction.
mat4 segment_transform(vec3 a, vec3 b, float thickness) {
    const vec3 d = b - a;
    const float len = glm::length(d);
    // The box's X axis runs along the segment; the other two are any perpendicular pair.
    const vec3 x = d / len;
    // A helper nearly parallel to the segment would make the cross product almost zero and its
    // direction unreliable, so steep segments, with |x.y| of 0.9 or more, use X instead of Y.
    const vec3 helper = std::abs(x.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0);
    const vec3 z = glm::normalize(glm::cross(x, helper));
    // Both inputs are perpendicular unit vectors, so the result needs no normalize. The order z, x
    // keeps the axes right-handed; swapped, it would turn the box inside out.
    const vec3 y = glm::cross(z, x);
    mat4 m(1.0f);
    // 8 % longer than the segment, 4 % over each end, so neighbouring boxes overlap where the bolt
    // bends.
    m[0] = glm::vec4(x * (len * 1.08f), 0);
    m[1] = glm::vec4(y * thickness, 0);
    m[2] = glm::vec4(z * thickness, 0);
    m[3] = glm::vec4((a + b) * 0.5f, 1);
    return m;
}

// A jagged bolt along X by midpoint displacement, with one side branch.
mesh_data bolt_mesh(std::uint64_t seed, float length) {
    // The same seed and length give the same bolt. Each draw advances the generator, so adding or
    // reordering one changes the shape of everything after it.
    engine::random_generator rng(seed);
    std::vector<vec3> pts = {{-length * 0.5f, 0, 0}, {length * 0.5f, 0, 0}};
    float jitter = length * 0.18f;
    // Each level puts a midpoint into every gap, so the points go 2, 3, 5, 9, 17 and the bolt ends
    // with 16 segments. The jitter shrinks with the gaps: for length 1 it is 0.18, 0.09, 0.045 and
    // 0.0225.
    for (int level = 0; level < 4; ++level) {
        std::vector<vec3> finer;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            finer.push_back(pts[i]);
            vec3 mid = (pts[i] + pts[i + 1]) * 0.5f;
            // Only y and z are displaced. x stays evenly spaced, so the bolt does not double back
            // and neighbouring points stay apart, as segment_transform() needs.
            mid.y += rng.range(-jitter, jitter);
            mid.z += rng.range(-jitter, jitter);
            finer.push_back(mid);
        }
        // The loop stores the left end of each gap, so the far end has to be added once here.
        finer.push_back(pts.back());
        pts = std::move(finer);
        jitter *= 0.5f;
    }
    const mesh_data seg = engine::meshes::box(vec3(1.0f));
    engine::meshes::mesh_builder b;
    const float thick = length * 0.012f;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) b.add(seg, segment_transform(pts[i], pts[i + 1], thick));
    // The branch leaves from a point near the middle and forks off sideways.
    vec3 at = pts[pts.size() / 2 - 2];
    // The start, pts[6] of 17, lies at x = -0.125 of the length. The fixed 0.6 keeps the branch
    // heading towards +X and the vector from being zero. The braces matter: they fix the order of
    // the two draws from left to right, which parentheses would not.
    vec3 dir = glm::normalize(vec3{0.6f, rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f)});
    for (int k = 0; k < 5; ++k) {
        // Five steps of 0.07 make a branch of roughly 0.35 of the length. The noise leaves x
        // alone, so each step still moves forward.
        const vec3 next = at + dir * (length * 0.07f) +
                          vec3{0.0f, rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f)} * (length * 0.03f);
        b.add(seg, segment_transform(at, next, thick * 0.6f));
        at = next;
    }
    return b.take();
}

}  // namespace

// Any index is accepted: -1 gives the last look and weapon_look_count the first again. The
// reference points into a constant table and stays valid for the whole run.
const weapon_look& player_weapon_look(int weapon_index) {
    return weapon_looks[static_cast<std::size_t>(wrap_index(weapon_index, weapon_look_count))];
}

namespace {

// The two meshes of a player's shot, registered as "art/shot/<look>/core" and ".../halo".
struct shot_meshes {
    engine::mesh_handle core, halo;
};

// Expects an index that is already wrapped, since it goes straight into the table. The shape
// depends on that index alone, so the index is enough for the key and shots of one weapon share
// their meshes.
shot_meshes player_shot_meshes(int i) {
    const weapon_look& w = weapon_looks[static_cast<std::size_t>(i)];
    const float l = w.length, r = w.width;
    char key[32];
    std::snprintf(key, sizeof key, "art/shot/%d/core", i);
    shot_meshes m;
    // gem() has radius 1, so the sizes are half extents: look 0, 0.3 long and 0.035 wide, is
    // scaled by 0.15 along Z and 0.0175 across.
    m.core = shared_mesh(key, [i, l, r] {
        parts p;
        if (i == 1) {  // twin bolts side by side
            p.add_pair(gem(1), {r * 1.6f, 0, 0}, {}, {r * 0.5f, r * 0.5f, l * 0.5f});
        } else if (i == 5) {  // a crystal shard
            // The octahedron's corners lie on the axes; the turn about Z moves four of them onto
            // the diagonals, so the cross-section is an upright square instead of a diamond.
            p.add(octahedron(1.0f), vec3(0.0f), {0, 0, 45}, {r * 0.6f, r * 0.6f, l * 0.5f});
        } else if (i == 10) {  // the heavy bolt: three cores in a triangle
            for (int k = 0; k < 3; ++k) {
                // 2.0944 is a third of a turn and 1.5708 a quarter, so the cores sit at 90, 210
                // and 330 degrees, one on top. At width 0.08 their centres are about 0.062 apart
                // and each is 0.048 across, so they stay separate.
                const float a = 2.0944f * static_cast<float>(k) + 1.5708f;
                p.add(gem(1), {engine::portable::cos(a) * r * 0.45f, engine::portable::sin(a) * r * 0.45f, 0},
                      {}, {r * 0.3f, r * 0.3f, l * 0.5f});
            }
        } else {
            p.add(gem(1), vec3(0.0f), {}, {r * 0.5f, r * 0.5f, l * 0.5f});
        }
        return p.take();
    });
    std::snprintf(key, sizeof key, "art/shot/%d/halo", i);
    m.halo = shared_mesh(key, [i, l, r] {
        parts p;
        if (i == 1) {
            // With centres 1.6 widths off the middle and a radius of 1.1, the halos leave one
            // width free between them, so the pair still reads as two bolts.
            p.add_pair(gem(2), {r * 1.6f, 0, 0}, {}, {r * 1.1f, r * 1.1f, l * 0.62f});
        } else if (i == 7 || i == 3 || i == 9) {  // orbs and balls: a round halo
            // The max keeps a short, fat shot from getting a flattened halo. Look 7 has 0.14 * 0.6
            // = 0.084 against 0.13 * 1.3 = 0.169, so its halo is a full ball; looks 3 and 9 end
            // the same way.
            p.add(gem(2), vec3(0.0f), {}, {r * 1.3f, r * 1.3f, std::max(l * 0.6f, r * 1.3f)});
        } else if (i == 10) {
            // The three cores reach 0.45 + 0.3 = 0.75 of the width from the axis, so one halo of
            // 1.3 encloses them all.
            p.add(gem(2), vec3(0.0f), {}, {r * 1.3f, r * 1.3f, l * 0.68f});
        } else {
            p.add(gem(2), vec3(0.0f), {}, {r * 1.2f, r * 1.2f, l * 0.62f});
        }
        return p.take();
    });
    return m;
}

}  // namespace

// Registers both meshes ahead of use and drops the handles; add_player_shot_model() wraps the
// index in the same way, so it finds them under the same keys.
void make_player_shot_meshes(int weapon_index) {
    (void)player_shot_meshes(wrap_index(weapon_index, weapon_look_count));
}

model add_player_shot_model(engine::scene_object& parent, int weapon_index) {
    const int i = wrap_index(weapon_index, weapon_look_count);
    const weapon_look& w = weapon_looks[static_cast<std::size_t>(i)];
    const shot_meshes meshes = player_shot_meshes(i);
    model m;
    m.root = &add_child(parent, "shot_model");
    // A white-hot core inside a coloured halo, both additive: shots glow and bloom.
    m.body = &add_renderer(*m.root, meshes.core, additive_material(w.core, 3.0f, 1.0f));
    m.glow = &add_renderer(add_child(*m.root, "halo"), meshes.halo, additive_material(w.glow, 2.0f, 0.45f));
    // From the chase camera a shot flies away end-on and shrinks to a speck within a few
    // units; its halo stays a bright tracer across the fight, its core a hot centre in it.
    m.glow->screen_floor = shot_halo_min_screen_width;
    // Axis 0 is the width across the flight, the side seen end-on. Measuring the mesh covers a
    // twin shot as a whole: 2 * (1.6 + 1.1) * 0.03 is about 0.16, not the width of one bolt.
    m.glow->screen_floor_extent = mesh_extent(m.glow->mesh, 0);
    m.body->screen_floor = shot_core_min_screen_width;
    m.body->screen_floor_extent = mesh_extent(m.body->mesh, 0);
    return m;
}

model add_enemy_shot_model(engine::scene_object& parent, int look) {
    // The 3 has to match the rows of the three tables below; a new look needs a row in each of
    // them.
    const int i = wrap_index(look, 3);
    constexpr color cores[] = {{1.0f, 0.85f, 0.8f, 1}, {1.0f, 0.92f, 0.7f, 1}, {1.0f, 0.9f, 0.85f, 1}};
    constexpr color glows[] = {{1.0f, 0.12f, 0.06f, 1}, {1.0f, 0.45f, 0.05f, 1}, {1.0f, 0.2f, 0.35f, 1}};
    constexpr vec3 sizes[] = {{0.03f, 0.03f, 0.14f}, {0.05f, 0.05f, 0.08f}, {0.14f, 0.14f, 0.18f}};
    const vec3 s = sizes[i];
    model m;
    m.root = &add_child(parent, "enemy_shot_model");
    // The looks share one pair of unit meshes and take their size from the object's scale, unlike
    // the player's shots, whose sizes are baked into a mesh per weapon.
    m.root->transform().local_scale = s;
    m.body = &add_renderer(*m.root, shared_mesh("art/enemy_shot/core", [] { return gem(1); }),
                           additive_material(cores[i], 3.0f, 1.0f));
    auto& halo = add_child(*m.root, "halo");
    // Multiplies with the root's scale: for look 0 the halo's radius is 0.03 * 2.4 = 0.072 across
    // and 0.14 * 1.5 = 0.21 along Z.
    halo.transform().local_scale = {2.4f, 2.4f, 1.5f};
    m.glow = &add_renderer(halo, shared_mesh("art/enemy_shot/halo", [] { return gem(2); }),
                           additive_material(glows[i], 2.5f, 0.6f));
    return m;
}

engine::particle_emitter& add_muzzle_flash(engine::scene_object& parent, engine::color colour, float size) {
    auto& holder = add_child(parent, "muzzle_flash");
    // The sparks sit on the holder itself and the glare on a child of it, so moving the returned
    // emitter's object moves both.
    auto& sparks = holder.add_component<engine::particle_emitter>();
    apply(sparks, muzzle_sparks, size, colour);
    apply(emitter_child(holder, "flash"), muzzle_glare, size, colour);
    return sparks;
}

// The flash sits on the holder, with fire, debris and smoke as its children, and one size scales
// all the layers alike. The presets carry their own colours, so none is passed to apply().
explosion_effect add_explosion(engine::scene_object& parent, float size) {
    explosion_effect fx;
    auto& holder = add_child(parent, "explosion");
    fx.flash = &holder.add_component<engine::particle_emitter>();
    apply(*fx.flash, explosion_flash, size);
    fx.fire = &emitter_child(holder, "fire");
    apply(*fx.fire, explosion_fire, size);
    // The fireball hangs below the fire and has no pointer in explosion_effect; it is reached
    // through the fire's object.
    apply(emitter_child(fx.fire->object(), "fireball"), explosion_fireball, size);
    fx.debris = &emitter_child(holder, "debris");
    apply(*fx.debris, explosion_debris, size);
    fx.smoke = &emitter_child(holder, "smoke");
    apply(*fx.smoke, explosion_smoke, size);
    return fx;
}

engine::particle_emitter& add_hit_sparks(engine::scene_object& parent, engine::color colour, float size) {
    auto& e = emitter_child(parent, "hit_sparks");
    apply(e, hit_sparks, size, colour);
    apply(emitter_child(e.object(), "hit_glow"), hit_glow, size, colour);
    return e;
}

engine::particle_emitter& add_rock_debris(engine::scene_object& parent, float size) {
    auto& chunks = emitter_child(parent, "rock_debris");
    apply(chunks, rock_chunks, size);
    apply(emitter_child(chunks.object(), "rock_dust"), rock_dust, size);
    return chunks;
}

// Both presets loop, so the smoke has no end of its own and whoever adds it also has to end it.
engine::particle_emitter& add_damage_smoke(engine::scene_object& parent, float size) {
    auto& e = emitter_child(parent, "damage_smoke");
    apply(e, damage_smoke, size);
    apply(emitter_child(e.object(), "embers"), damage_embers, size);
    return e;
}

// The rays live about 0.9 and the centre 1.2, so the star shape goes first and the shrinking glow
// closes the effect.
engine::particle_emitter& add_point_flare(engine::scene_object& parent, float size) {
    auto& e = emitter_child(parent, "point_flare");
    apply(e, point_flare, size);
    apply(emitter_child(e.object(), "flare_rays"), flare_rays, size);
    return e;
}

model add_lightning(engine::scene_object& parent, float length) {
    model m;
    m.root = &add_child(parent, "lightning");
    auto& bolts = add_child(*m.root, "bolts");
    // The flicker switches the children of its own object, so it sits on "bolts" and not on the
    // root, where it would also turn the glow sprite off. It reads the children in on_start(), so
    // the bolts have to be attached by then.
    bolts.add_component<art_flicker>();
    const engine::material bolt_material = additive_material({0.55f, 0.75f, 1.0f, 1}, 5.0f, 1.0f);
    for (int k = 0; k < 4; ++k) {
        auto& bolt = add_child(bolts, "bolt_" + std::to_string(k));
        // The mesh is built at length 1 and the object's scale supplies the rest, so one key per
        // bolt serves lightning of any length. The thickness grows along: 0.012 at length 1, 0.036
        // at length 3.
        bolt.transform().local_scale = vec3(length);
        auto& r =
            add_renderer(bolt,
                         shared_mesh("art/lightning/" + std::to_string(k),
                                     [k] { return bolt_mesh(700 + static_cast<std::uint64_t>(k), 1.0f); }),
                         bolt_material);
        // m.body is only the first of the four bolts, the one on_start() leaves showing; a change
        // made through it does not reach the renderers of the other three.
        if (k == 0) m.body = &r;
    }
    auto& sparks = m.root->add_component<engine::particle_emitter>();
    apply(sparks, lightning_sparks);
    // Set after apply(), which is not told the length: half of it lets the sparks reach both ends,
    // a radius of 2 for a bolt of 4.
    sparks.emitter_radius = length * 0.5f;
    add_glow_sprite(*m.root, "lightning_glow", vec3(0.0f), {0.45f, 0.65f, 1.0f, 0.3f}, length * 0.5f, 1.2f);
    return m;
}

}  // namespace game::art
