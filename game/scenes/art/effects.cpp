// Shots, muzzle flashes, explosions, sparks, smoke, flares and the lightning.
#include <array>
#include <cmath>
#include <string>

#include "engine/core/random.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_motion.h"
#include "game/scenes/art/art_parts.h"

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

engine::particle_emitter& emitter_child(engine::scene_object& parent, std::string name) {
    return add_child(parent, std::move(name)).add_component<engine::particle_emitter>();
}

// A one-off burst: every particle at once, nothing after.
void one_burst(engine::particle_emitter& e, int count) {
    e.loop = false;
    e.rate = 0;
    e.burst_count = count;
    e.duration = 0.05f;
    e.max_particles = count;
}

mat4 segment_transform(vec3 a, vec3 b, float thickness) {
    const vec3 d = b - a;
    const float len = glm::length(d);
    // The box's X axis runs along the segment; the other two are any perpendicular pair.
    const vec3 x = d / len;
    const vec3 helper = std::abs(x.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0);
    const vec3 z = glm::normalize(glm::cross(x, helper));
    const vec3 y = glm::cross(z, x);
    mat4 m(1.0f);
    m[0] = glm::vec4(x * (len * 1.08f), 0);
    m[1] = glm::vec4(y * thickness, 0);
    m[2] = glm::vec4(z * thickness, 0);
    m[3] = glm::vec4((a + b) * 0.5f, 1);
    return m;
}

// A jagged bolt along X by midpoint displacement, with one side branch.
mesh_data bolt_mesh(std::uint64_t seed, float length) {
    engine::random_generator rng(seed);
    std::vector<vec3> pts = {{-length * 0.5f, 0, 0}, {length * 0.5f, 0, 0}};
    float jitter = length * 0.18f;
    for (int level = 0; level < 4; ++level) {
        std::vector<vec3> finer;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            finer.push_back(pts[i]);
            vec3 mid = (pts[i] + pts[i + 1]) * 0.5f;
            mid.y += rng.range(-jitter, jitter);
            mid.z += rng.range(-jitter, jitter);
            finer.push_back(mid);
        }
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
    vec3 dir = glm::normalize(vec3{0.6f, rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f)});
    for (int k = 0; k < 5; ++k) {
        const vec3 next = at + dir * (length * 0.07f) +
                          vec3{0.0f, rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f)} * (length * 0.03f);
        b.add(seg, segment_transform(at, next, thick * 0.6f));
        at = next;
    }
    return b.take();
}

}  // namespace

const weapon_look& player_weapon_look(int weapon_index) {
    return weapon_looks[static_cast<std::size_t>(wrap_index(weapon_index, weapon_look_count))];
}

model add_player_shot_model(engine::scene_object& parent, int weapon_index) {
    const int i = wrap_index(weapon_index, weapon_look_count);
    const weapon_look& w = weapon_looks[static_cast<std::size_t>(i)];
    const float l = w.length, r = w.width;
    const std::string key = "art/shot/" + std::to_string(i);
    model m;
    m.root = &add_child(parent, "shot_model");
    // A white-hot core inside a coloured halo, both additive: shots glow and bloom.
    m.body = &add_renderer(
        *m.root,
        shared_mesh(key + "/core",
                    [i, l, r] {
                        parts p;
                        if (i == 1) {  // twin bolts side by side
                            p.add_pair(gem(1), {r * 1.6f, 0, 0}, {}, {r * 0.5f, r * 0.5f, l * 0.5f});
                        } else if (i == 5) {  // a crystal shard
                            p.add(octahedron(1.0f), vec3(0.0f), {0, 0, 45}, {r * 0.6f, r * 0.6f, l * 0.5f});
                        } else if (i == 10) {  // the heavy bolt: three cores in a triangle
                            for (int k = 0; k < 3; ++k) {
                                const float a = 2.0944f * static_cast<float>(k) + 1.5708f;
                                p.add(gem(1), {std::cos(a) * r * 0.45f, std::sin(a) * r * 0.45f, 0}, {},
                                      {r * 0.3f, r * 0.3f, l * 0.5f});
                            }
                        } else {
                            p.add(gem(1), vec3(0.0f), {}, {r * 0.5f, r * 0.5f, l * 0.5f});
                        }
                        return p.take();
                    }),
        additive_material(w.core, 3.0f, 1.0f));
    m.glow = &add_renderer(
        add_child(*m.root, "halo"),
        shared_mesh(key + "/halo",
                    [i, l, r] {
                        parts p;
                        if (i == 1) {
                            p.add_pair(gem(2), {r * 1.6f, 0, 0}, {}, {r * 1.1f, r * 1.1f, l * 0.62f});
                        } else if (i == 7 || i == 3 || i == 9) {  // orbs and balls: a round halo
                            p.add(gem(2), vec3(0.0f), {}, {r * 1.3f, r * 1.3f, std::max(l * 0.6f, r * 1.3f)});
                        } else if (i == 10) {
                            p.add(gem(2), vec3(0.0f), {}, {r * 1.3f, r * 1.3f, l * 0.68f});
                        } else {
                            p.add(gem(2), vec3(0.0f), {}, {r * 1.2f, r * 1.2f, l * 0.62f});
                        }
                        return p.take();
                    }),
        additive_material(w.glow, 2.0f, 0.45f));
    return m;
}

model add_enemy_shot_model(engine::scene_object& parent, int look) {
    const int i = wrap_index(look, 3);
    constexpr color cores[] = {{1.0f, 0.85f, 0.8f, 1}, {1.0f, 0.92f, 0.7f, 1}, {1.0f, 0.9f, 0.85f, 1}};
    constexpr color glows[] = {{1.0f, 0.12f, 0.06f, 1}, {1.0f, 0.45f, 0.05f, 1}, {1.0f, 0.2f, 0.35f, 1}};
    constexpr vec3 sizes[] = {{0.03f, 0.03f, 0.14f}, {0.05f, 0.05f, 0.08f}, {0.14f, 0.14f, 0.18f}};
    const vec3 s = sizes[i];
    model m;
    m.root = &add_child(parent, "enemy_shot_model");
    m.root->transform().local_scale = s;
    m.body = &add_renderer(*m.root, shared_mesh("art/enemy_shot/core", [] { return gem(1); }),
                           additive_material(cores[i], 3.0f, 1.0f));
    auto& halo = add_child(*m.root, "halo");
    halo.transform().local_scale = {2.4f, 2.4f, 1.5f};
    m.glow = &add_renderer(halo, shared_mesh("art/enemy_shot/halo", [] { return gem(2); }),
                           additive_material(glows[i], 2.5f, 0.6f));
    return m;
}

engine::particle_emitter& add_muzzle_flash(engine::scene_object& parent, engine::color colour, float size) {
    auto& holder = add_child(parent, "muzzle_flash");
    auto& sparks = holder.add_component<engine::particle_emitter>();
    one_burst(sparks, 8);
    sparks.speed = 3.0f * size;
    sparks.spread = 25;
    sparks.lifetime = 0.12f;
    sparks.start_size = 0.05f * size;
    sparks.end_size = 0.0f;
    sparks.start_color = {1, 1, 1, 1};
    sparks.end_color = {colour.r, colour.g, colour.b, 0};
    sparks.intensity = 3.0f;
    sparks.stretch = 0.05f;

    auto& flash = emitter_child(holder, "flash");
    one_burst(flash, 2);
    flash.speed = 0.4f * size;
    flash.spread = 10;
    flash.lifetime = 0.07f;
    flash.lifetime_variation = 0.2f;
    flash.start_size = 0.35f * size;
    flash.end_size = 0.1f * size;
    flash.start_color = {0.5f + 0.5f * colour.r, 0.5f + 0.5f * colour.g, 0.5f + 0.5f * colour.b, 1};
    flash.end_color = {colour.r, colour.g, colour.b, 0};
    flash.intensity = 4.0f;
    return sparks;
}

explosion_effect add_explosion(engine::scene_object& parent, float size) {
    const float s = size;
    explosion_effect fx;
    auto& holder = add_child(parent, "explosion");

    auto& flash = holder.add_component<engine::particle_emitter>();
    one_burst(flash, 3);
    flash.speed = 0.3f * s;
    flash.lifetime = 0.18f;
    flash.start_size = 2.4f * s;
    flash.end_size = 1.0f * s;
    flash.start_color = {1.0f, 0.95f, 0.8f, 1};
    flash.end_color = {1.0f, 0.6f, 0.2f, 0};
    flash.intensity = 4.0f;
    fx.flash = &flash;

    auto& fire = emitter_child(holder, "fire");
    one_burst(fire, 60);
    fire.speed = 3.0f * s;
    fire.speed_variation = 0.8f;
    fire.drag = 2.0f;
    fire.emitter_radius = 0.2f * s;
    fire.lifetime = 1.1f;
    fire.lifetime_variation = 0.5f;
    fire.start_size = 0.9f * s;
    fire.end_size = 0.25f * s;
    fire.start_color = {1.0f, 0.82f, 0.42f, 1};
    fire.end_color = {0.85f, 0.18f, 0.04f, 0};
    fire.intensity = 2.4f;
    fx.fire = &fire;

    // The slow bright heart of the blast, so the fireball holds together for a moment.
    auto& heart = emitter_child(fire.object(), "fireball");
    one_burst(heart, 14);
    heart.speed = 0.7f * s;
    heart.emitter_radius = 0.25f * s;
    heart.drag = 1.0f;
    heart.lifetime = 0.7f;
    heart.lifetime_variation = 0.3f;
    heart.start_size = 1.3f * s;
    heart.end_size = 0.5f * s;
    heart.start_color = {1.0f, 0.9f, 0.6f, 1};
    heart.end_color = {1.0f, 0.35f, 0.08f, 0};
    heart.intensity = 2.2f;

    auto& debris = emitter_child(holder, "debris");
    one_burst(debris, 28);
    debris.speed = 6.0f * s;
    debris.speed_variation = 0.6f;
    debris.drag = 0.4f;
    debris.lifetime = 1.6f;
    debris.lifetime_variation = 0.5f;
    debris.start_size = 0.08f * s;
    debris.end_size = 0.03f * s;
    debris.start_color = {1.0f, 0.85f, 0.5f, 1};
    debris.end_color = {1.0f, 0.3f, 0.05f, 0};
    debris.intensity = 3.0f;
    debris.stretch = 0.05f;
    fx.debris = &debris;

    auto& smoke = emitter_child(holder, "smoke");
    smoke.loop = false;
    smoke.duration = 0.6f;
    smoke.burst_count = 12;
    smoke.rate = 30;
    smoke.max_particles = 40;
    smoke.speed = 1.0f * s;
    smoke.speed_variation = 0.7f;
    smoke.drag = 0.8f;
    smoke.emitter_radius = 0.4f * s;
    smoke.lifetime = 3.0f;
    smoke.lifetime_variation = 0.4f;
    smoke.start_size = 0.8f * s;
    smoke.end_size = 2.4f * s;
    smoke.start_color = {0.5f, 0.43f, 0.38f, 0.5f};
    smoke.end_color = {0.3f, 0.3f, 0.33f, 0};
    smoke.additive = false;
    fx.smoke = &smoke;
    return fx;
}

engine::particle_emitter& add_hit_sparks(engine::scene_object& parent, engine::color colour, float size) {
    auto& e = emitter_child(parent, "hit_sparks");
    one_burst(e, 14);
    e.speed = 2.5f * size;
    e.speed_variation = 0.7f;
    e.drag = 1.5f;
    e.lifetime = 0.28f;
    e.lifetime_variation = 0.4f;
    e.start_size = 0.05f * size;
    e.end_size = 0.01f * size;
    e.start_color = {1, 1, 1, 1};
    e.end_color = {colour.r, colour.g, colour.b, 0};
    e.intensity = 3.0f;
    e.stretch = 0.05f;
    auto& glow = emitter_child(e.object(), "hit_glow");
    one_burst(glow, 1);
    glow.speed = 0;
    glow.lifetime = 0.12f;
    glow.lifetime_variation = 0;
    glow.start_size = 0.45f * size;
    glow.end_size = 0.2f * size;
    glow.start_color = {0.5f + 0.5f * colour.r, 0.5f + 0.5f * colour.g, 0.5f + 0.5f * colour.b, 1};
    glow.end_color = {colour.r, colour.g, colour.b, 0};
    glow.intensity = 3.0f;
    return e;
}

engine::particle_emitter& add_rock_debris(engine::scene_object& parent, float size) {
    auto& chunks = emitter_child(parent, "rock_debris");
    one_burst(chunks, 30);
    chunks.speed = 2.2f * size;
    chunks.speed_variation = 0.8f;
    chunks.drag = 0.3f;
    chunks.emitter_radius = 0.5f * size;
    chunks.lifetime = 6.0f;
    chunks.lifetime_variation = 0.5f;
    chunks.start_size = 0.16f * size;
    chunks.end_size = 0.1f * size;
    chunks.start_color = {0.45f, 0.4f, 0.35f, 1};
    chunks.end_color = {0.3f, 0.27f, 0.24f, 0};
    chunks.additive = false;
    auto& dust = emitter_child(chunks.object(), "rock_dust");
    one_burst(dust, 16);
    dust.speed = 0.7f * size;
    dust.emitter_radius = 0.6f * size;
    dust.drag = 0.5f;
    dust.lifetime = 3.0f;
    dust.start_size = 0.7f * size;
    dust.end_size = 2.0f * size;
    dust.start_color = {0.42f, 0.38f, 0.34f, 0.35f};
    dust.end_color = {0.3f, 0.28f, 0.26f, 0};
    dust.additive = false;
    return chunks;
}

engine::particle_emitter& add_damage_smoke(engine::scene_object& parent, float size) {
    auto& e = emitter_child(parent, "damage_smoke");
    e.loop = true;
    e.burst_count = 0;
    e.rate = 24;
    e.max_particles = 60;
    e.speed = 0.4f * size;
    e.spread = 40;
    e.lifetime = 1.6f;
    e.lifetime_variation = 0.4f;
    e.start_size = 0.18f * size;
    e.end_size = 0.9f * size;
    e.start_color = {0.45f, 0.42f, 0.4f, 0.75f};
    e.end_color = {0.25f, 0.25f, 0.27f, 0};
    e.additive = false;
    // Embers in the smoke.
    auto& embers = emitter_child(e.object(), "embers");
    embers.loop = true;
    embers.burst_count = 0;
    embers.rate = 10;
    embers.max_particles = 20;
    embers.speed = 0.6f * size;
    embers.lifetime = 0.5f;
    embers.start_size = 0.06f * size;
    embers.end_size = 0.0f;
    embers.start_color = {1.0f, 0.6f, 0.2f, 1};
    embers.end_color = {1.0f, 0.2f, 0.05f, 0};
    embers.intensity = 2.5f;
    return e;
}

engine::particle_emitter& add_point_flare(engine::scene_object& parent, float size) {
    auto& e = emitter_child(parent, "point_flare");
    one_burst(e, 1);
    e.speed = 0;
    e.lifetime = 1.2f;
    e.lifetime_variation = 0;
    e.start_size = 1.8f * size;
    e.end_size = 0.4f * size;
    e.start_color = {1.0f, 0.95f, 0.85f, 1};
    e.end_color = {1.0f, 0.5f, 0.2f, 0};
    e.intensity = 3.0f;
    // Long thin rays through the centre, the star shape of a lens flare.
    auto& rays = emitter_child(e.object(), "flare_rays");
    one_burst(rays, 10);
    rays.speed = 0.012f * size;
    rays.speed_variation = 0;
    rays.lifetime = 0.9f;
    rays.lifetime_variation = 0.2f;
    rays.start_size = 0.08f * size;
    rays.end_size = 0.03f * size;
    // Rays spread a little so the burst does not sit exactly on its centre.
    rays.emitter_radius = 0.1f * size;
    rays.start_color = {1.0f, 0.9f, 0.75f, 1};
    rays.end_color = {1.0f, 0.5f, 0.2f, 0};
    rays.intensity = 2.0f;
    rays.stretch = 120.0f;
    return e;
}

model add_lightning(engine::scene_object& parent, float length) {
    model m;
    m.root = &add_child(parent, "lightning");
    auto& bolts = add_child(*m.root, "bolts");
    bolts.add_component<art_flicker>();
    const engine::material bolt_material = additive_material({0.55f, 0.75f, 1.0f, 1}, 5.0f, 1.0f);
    for (int k = 0; k < 4; ++k) {
        auto& bolt = add_child(bolts, "bolt_" + std::to_string(k));
        bolt.transform().local_scale = vec3(length);
        auto& r =
            add_renderer(bolt,
                         shared_mesh("art/lightning/" + std::to_string(k),
                                     [k] { return bolt_mesh(700 + static_cast<std::uint64_t>(k), 1.0f); }),
                         bolt_material);
        if (k == 0) m.body = &r;
    }
    auto& sparks = m.root->add_component<engine::particle_emitter>();
    sparks.loop = true;
    sparks.burst_count = 10;
    sparks.duration = 0.5f;
    sparks.rate = 30;
    sparks.max_particles = 60;
    sparks.emitter_radius = length * 0.5f;
    sparks.speed = 1.5f;
    sparks.lifetime = 0.25f;
    sparks.start_size = 0.05f;
    sparks.end_size = 0.0f;
    sparks.start_color = {0.9f, 0.95f, 1.0f, 1};
    sparks.end_color = {0.4f, 0.6f, 1.0f, 0};
    sparks.intensity = 3.0f;
    sparks.stretch = 0.04f;
    add_glow_sprite(*m.root, "lightning_glow", vec3(0.0f), {0.45f, 0.65f, 1.0f, 0.3f}, length * 0.5f, 1.2f);
    return m;
}

}  // namespace game::art
