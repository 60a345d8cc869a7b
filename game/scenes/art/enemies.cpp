// Pirate ships, bosses, drones and satellites: dark hulls with rust and red, and red
// glowing engines and eyes, so the enemy reads as an enemy at a glance.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/portable_math.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_parts.h"

namespace game::art {

namespace {

using namespace detail;
using engine::meshes::box;
using engine::meshes::cone;
using engine::meshes::cylinder;
using engine::meshes::extrude;

using engine::pi;

const color gunmetal{0.26f, 0.25f, 0.27f, 1};
const color black{0.13f, 0.13f, 0.14f, 1};
const color rust{0.5f, 0.25f, 0.14f, 1};
const color blood{0.7f, 0.1f, 0.07f, 1};
const color bone{0.66f, 0.62f, 0.54f, 1};
const color pirate_glow{1.0f, 0.22f, 0.08f, 1};
const color pirate_rim{1.0f, 0.35f, 0.2f, 1};
constexpr float pirate_rim_intensity = 1.5f;
constexpr float pirate_glow_intensity = 9.0f;

std::vector<vec2> times(std::vector<vec2> profile, float f) {
    for (auto& p : profile) p *= f;
    return profile;
}

std::vector<vec2> polygon(int sides, float rx, float ry, float start_degrees = 0) {
    std::vector<vec2> out;
    for (int i = 0; i < sides; ++i) {
        const float a =
            (start_degrees + 360.0f * static_cast<float>(i) / static_cast<float>(sides)) * pi / 180.0f;
        out.emplace_back(engine::portable::cos(a) * rx, engine::portable::sin(a) * ry);
    }
    return out;
}

// --- Pirates (design units, about 4 long) --------------------------------------------

// Raider: a fork-nosed fighter with swept, red-tipped wings and one big engine.
vehicle_meshes raider() {
    parts hull(0.35f), glass(0.35f), glow(0.35f);
    const std::vector<vec2> p = {{-0.35f, -0.2f}, {0.35f, -0.2f}, {0.45f, 0.05f},
                                 {0.2f, 0.3f},    {-0.2f, 0.3f},  {-0.45f, 0.05f}};
    hull.add(extrude(p, 2.0f, 0.7f), {0, 0, -0.3f}, {}, vec3(1), gunmetal);
    hull.add_pair(extrude({{-0.12f, -0.1f}, {0.12f, -0.1f}, {0.12f, 0.1f}, {-0.12f, 0.1f}}, 1.6f, 0.15f),
                  {0.28f, 0, 1.4f}, {}, vec3(1), rust);
    hull.add_pair(plate({{0.4f, 0.3f}, {1.75f, -1.2f}, {1.5f, -1.32f}, {1.1f, -1.0f}, {0.4f, -1.1f}}, 0.08f),
                  {0, -0.02f, 0}, {}, vec3(1), black);
    hull.add_pair(plate({{1.38f, -0.8f}, {1.75f, -1.2f}, {1.5f, -1.32f}, {1.22f, -1.08f}}, 0.1f),
                  {0, -0.02f, 0}, {}, vec3(1), blood);
    hull.add_pair(cone(0.07f, 0.7f, 6), {0.9f, 0.05f, -0.1f}, along_z, vec3(1), bone);
    hull.add(cylinder(0.3f, 0.4f, 10), {0, 0.03f, -1.45f}, along_z, vec3(1), black);
    hull.add(fin({{-1.3f, 0.25f}, {-0.5f, 0.25f}, {-1.35f, 0.7f}}, 0.06f), {0, 0, 0}, {}, vec3(1), blood);
    glow.add(cylinder(0.24f, 0.04f, 10), {0, 0.03f, -1.66f}, along_z);
    glow.add(gem(1), {0, 0.27f, 0.25f}, {}, {0.16f, 0.08f, 0.3f});
    return {hull.take(), glass.take(), glow.take()};
}

// Marauder: a round cockpit between two big hexagonal wing panels.
vehicle_meshes marauder() {
    parts hull(0.45f), glass(0.45f), glow(0.45f);
    hull.add(gem(2), {0, 0, 0}, {}, vec3(0.6f), gunmetal);
    hull.add(box({2.3f, 0.16f, 0.22f}), {0, 0, 0}, {}, vec3(1), black);
    hull.add_pair(box({0.18f, 0.5f, 0.5f}), {0.62f, 0, 0}, {}, vec3(1), rust);
    hull.add_pair(fin(polygon(6, 0.95f, 1.3f, 90), 0.07f), {1.2f, 0, 0}, {}, vec3(1), black);
    hull.add_pair(fin(polygon(6, 0.7f, 0.98f, 90), 0.1f), {1.2f, 0, 0}, {}, vec3(1), blood);
    hull.add_pair(cone(0.06f, 0.5f, 6), {1.2f, 1.3f, 0.1f}, {60, 0, 0}, vec3(1), bone);
    hull.add_pair(cone(0.06f, 0.5f, 6), {1.2f, -1.3f, 0.1f}, {120, 0, 0}, vec3(1), bone);
    hull.add_pair(cylinder(0.05f, 0.5f, 6), {0.22f, -0.3f, 0.55f}, along_z, vec3(1), black);
    glow.add(cylinder(0.3f, 0.05f, 8), {0, 0, 0.58f}, along_z);
    glow.add(cylinder(0.18f, 0.05f, 8), {0, 0, -0.6f}, along_z);
    return {hull.take(), glass.take(), glow.take()};
}

// Reaver: a slim body inside two red bow-shaped blades joined at the nose and the tail.
vehicle_meshes reaver() {
    parts hull(0.35f), glass(0.35f), glow(0.35f);
    hull.add(
        extrude({{-0.25f, -0.15f}, {0.25f, -0.15f}, {0.3f, 0.1f}, {0.0f, 0.32f}, {-0.3f, 0.1f}}, 2.8f, 0.3f),
        {0, 0, 0.1f}, {}, vec3(1), gunmetal);
    std::vector<vec2> blade;
    constexpr int steps = 10;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        blade.emplace_back(0.22f + 1.55f * engine::portable::sin(pi * t), 1.9f - 3.4f * t);
    }
    for (int i = steps; i >= 0; --i) {
        const float t = static_cast<float>(i) / steps;
        blade.emplace_back(0.22f + 1.15f * engine::portable::sin(pi * t), 1.55f - 2.8f * t);
    }
    hull.add_pair(plate(blade, 0.07f), {0, 0, 0}, {}, vec3(1), blood);
    hull.add_pair(cone(0.08f, 0.6f, 6), {1.95f, 0, 0.3f}, {0, 0, -90}, vec3(1), bone);
    hull.add_pair(box({0.9f, 0.08f, 0.14f}), {0.7f, 0, 0.3f}, {}, vec3(1), black);
    hull.add_pair(cylinder(0.14f, 0.5f, 8), {0.17f, 0, -1.3f}, along_z, vec3(1), black);
    glow.add_pair(cylinder(0.1f, 0.04f, 8), {0.17f, 0, -1.56f}, along_z);
    glow.add(gem(1), {0, 0.24f, 0.5f}, {}, {0.12f, 0.07f, 0.35f});
    return {hull.take(), glass.take(), glow.take()};
}

// Brute: a boxy rust-brown gunship with twin heavy cannons and a top turret.
vehicle_meshes brute() {
    parts hull(0.35f), glass(0.35f), glow(0.35f);
    hull.add(box({1.2f, 0.7f, 2.4f}), {0, 0, -0.2f}, {}, vec3(1), rust);
    hull.add(extrude({{-0.6f, -0.35f}, {0.6f, -0.35f}, {0.6f, 0.35f}, {-0.6f, 0.35f}}, 0.8f, 0.55f),
             {0, 0, 1.4f}, {}, vec3(1), gunmetal);
    hull.add(box({1.3f, 0.1f, 1.6f}), {0, 0.38f, -0.3f}, {}, vec3(1), black);
    hull.add_pair(box({0.35f, 0.5f, 1.8f}), {0.78f, -0.05f, -0.5f}, {}, vec3(1), gunmetal);
    hull.add_pair(cylinder(0.11f, 1.7f, 8), {0.45f, -0.42f, 1.0f}, along_z, vec3(1), black);
    hull.add_pair(cylinder(0.15f, 0.3f, 8), {0.45f, -0.42f, 0.15f}, along_z, vec3(1), blood);
    hull.add(cylinder(0.32f, 0.2f, 10), {0, 0.52f, -0.2f}, {}, vec3(1), gunmetal);
    hull.add(box({0.12f, 0.12f, 0.9f}), {0, 0.58f, 0.35f}, {}, vec3(1), black);
    hull.add_pair(fin({{-1.4f, 0.3f}, {-0.9f, 0.3f}, {-1.3f, 0.8f}, {-1.5f, 0.8f}}, 0.06f), {0.5f, 0, 0}, {},
                  vec3(1), blood);
    hull.add_pair(cylinder(0.22f, 0.35f, 10), {0.3f, 0, -1.45f}, along_z, vec3(1), black);
    glow.add_pair(cylinder(0.17f, 0.04f, 10), {0.3f, 0, -1.64f}, along_z);
    glow.add(box({0.7f, 0.08f, 0.05f}), {0, 0.12f, 1.81f});
    return {hull.take(), glass.take(), glow.take()};
}

// --- Bosses (design units, about 16 long) --------------------------------------------

// Dreadnought: a long armoured wedge with a tall bridge, gun turrets and a bank of engines.
vehicle_meshes dreadnought() {
    parts hull(0.5f), glass(0.5f), glow(0.5f);
    const std::vector<vec2> p = {{-1.6f, -0.8f}, {1.6f, -0.8f}, {2.2f, 0.0f},
                                 {1.2f, 0.9f},   {-1.2f, 0.9f}, {-2.2f, 0.0f}};
    hull.add(extrude(p, 12.0f, 0.35f), {0, 0, 0}, {}, vec3(1), gunmetal);
    hull.add(extrude(times(p, 0.35f), 3.0f, 0.05f), {0, 0, 7.5f}, {}, vec3(1), rust);
    hull.add(extrude(times(p, 1.03f), 1.2f, 0.95f), {0, 0, 2.0f}, {}, vec3(1), blood);
    hull.add(box({1.7f, 1.2f, 3.2f}), {0, 1.3f, -3.0f}, {}, vec3(1), black);
    hull.add(box({1.1f, 0.9f, 1.6f}), {0, 2.3f, -3.4f}, {}, vec3(1), gunmetal);
    hull.add(cylinder(0.06f, 1.6f, 6), {0.3f, 3.4f, -3.6f}, {}, vec3(1), black);
    hull.add(fin({{-6.0f, 0.8f}, {-3.8f, 0.8f}, {-5.6f, 2.6f}, {-6.3f, 2.6f}}, 0.16f), {0, 0, 0}, {}, vec3(1),
             blood);
    hull.add(fin({{-4.0f, -0.7f}, {1.0f, -0.7f}, {-3.5f, -1.6f}}, 0.14f), {0, 0, 0}, {}, vec3(1), black);
    hull.add_pair(plate({{1.9f, -1.0f}, {5.2f, -5.0f}, {4.8f, -6.1f}, {1.9f, -4.6f}}, 0.18f), {0, -0.2f, 0},
                  {}, vec3(1), black);
    hull.add_pair(plate({{4.3f, -4.2f}, {5.2f, -5.0f}, {4.8f, -6.1f}, {4.0f, -5.6f}}, 0.22f), {0, -0.2f, 0},
                  {}, vec3(1), blood);
    for (float z : {3.5f, 0.5f, -1.5f}) {
        hull.add_pair(cylinder(0.38f, 0.3f, 10), {1.15f, 0.95f, z}, {}, vec3(1), black);
        hull.add_pair(box({0.13f, 0.13f, 1.3f}), {1.05f, 1.05f, z + 0.6f}, {}, vec3(1), gunmetal);
        hull.add_pair(box({0.13f, 0.13f, 1.3f}), {1.25f, 1.05f, z + 0.6f}, {}, vec3(1), gunmetal);
    }
    hull.add_pair(cone(0.18f, 1.4f, 6), {1.8f, 0.3f, 5.0f}, along_z, vec3(1), bone);
    for (vec2 e :
         {vec2(0, 0.1f), vec2(0.95f, 0.35f), vec2(-0.95f, 0.35f), vec2(0.6f, -0.45f), vec2(-0.6f, -0.45f)})
        hull.add(cylinder(0.48f, 0.9f, 12), {e.x, e.y, -6.2f}, along_z, vec3(1), black);
    for (vec2 e :
         {vec2(0, 0.1f), vec2(0.95f, 0.35f), vec2(-0.95f, 0.35f), vec2(0.6f, -0.45f), vec2(-0.6f, -0.45f)})
        glow.add(cylinder(0.38f, 0.05f, 12), {e.x, e.y, -6.67f}, along_z);
    glow.add(box({1.0f, 0.14f, 0.05f}), {0, 2.45f, -2.58f});
    for (float z : {-4.5f, -2.0f, 0.5f, 3.0f}) glow.add_pair(box({0.08f, 0.12f, 0.3f}), {2.17f, 0.05f, z});
    return {hull.take(), glass.take(), glow.take()};
}

// Hive: a carrier whose core sits inside a spiked ring held by six arms, with a great
// red eye in front.
vehicle_meshes hive() {
    parts hull(0.8f), glass(0.8f), glow(0.8f);
    hull.add(gem(2), {0, 0, 0}, {}, {2.2f, 1.9f, 2.6f}, gunmetal);
    hull.add(ring(4.2f, 0.6f, 0.9f, 24), {0, 0, 0.3f}, {}, vec3(1), rust);
    hull.add(ring(3.7f, 0.3f, 1.1f, 24), {0, 0, 0.3f}, {}, vec3(1), black);
    for (int i = 0; i < 6; ++i) {
        const float a = 60.0f * static_cast<float>(i) + 30.0f;
        const float r = a * pi / 180.0f;
        hull.add(box({0.45f, 2.2f, 0.5f}),
                 {engine::portable::cos(r) * 2.9f, engine::portable::sin(r) * 2.9f, 0.3f}, {0, 0, a - 90},
                 vec3(1), black);
        hull.add(cone(0.28f, 1.6f, 6),
                 {engine::portable::cos(r) * 5.2f, engine::portable::sin(r) * 5.2f, 0.3f}, {0, 0, a - 90},
                 vec3(1), bone);
        hull.add(cone(0.22f, 1.8f, 6),
                 {engine::portable::cos(r + 0.52f) * 4.2f, engine::portable::sin(r + 0.52f) * 4.2f, 1.5f},
                 along_z, vec3(1), blood);
    }
    hull.add(cylinder(1.0f, 1.0f, 12), {0, 0, -2.6f}, along_z, vec3(1), black);
    hull.add(ring(1.15f, 0.3f, 0.5f, 12), {0, 0, 2.4f}, {}, vec3(1), blood);
    glow.add(gem(1), {0, 0, 2.45f}, {}, {0.85f, 0.85f, 0.35f});
    glow.add(cylinder(0.8f, 0.06f, 12), {0, 0, -3.12f}, along_z);
    for (int i = 0; i < 6; ++i) {
        const float r = (60.0f * static_cast<float>(i)) * pi / 180.0f;
        glow.add(box({0.2f, 0.2f, 0.2f}),
                 {engine::portable::cos(r) * 4.2f, engine::portable::sin(r) * 4.2f, 0.8f});
    }
    return {hull.take(), glass.take(), glow.take()};
}

// Hammerhead: a heavy cruiser with a wide hammer-shaped prow, eyes at its ends and guns
// beneath.
vehicle_meshes hammerhead() {
    parts hull(0.5f), glass(0.5f), glow(0.5f);
    const std::vector<vec2> p = {{-1.2f, -0.7f}, {1.2f, -0.7f}, {1.5f, 0.0f},
                                 {0.9f, 0.8f},   {-0.9f, 0.8f}, {-1.5f, 0.0f}};
    hull.add(extrude(p, 10.0f, 0.8f), {0, 0, -1.0f}, {}, vec3(1), gunmetal);
    hull.add(
        extrude({{-4.6f, -0.5f}, {4.6f, -0.5f}, {5.0f, 0.0f}, {4.6f, 0.55f}, {-4.6f, 0.55f}, {-5.0f, 0.0f}},
                2.4f, 0.8f),
        {0, 0.1f, 5.0f}, {}, vec3(1), rust);
    hull.add(box({9.0f, 0.2f, 0.6f}), {0, 0.68f, 5.0f}, {}, vec3(1), blood);
    hull.add(box({1.4f, 1.0f, 3.0f}), {0, 1.2f, -2.0f}, {}, vec3(1), black);
    hull.add_pair(fin({{-6.0f, 0.6f}, {-4.0f, 0.6f}, {-5.8f, 2.2f}, {-6.4f, 2.2f}}, 0.16f), {0.8f, 0, 0},
                  {0, 0, -20}, vec3(1), blood);
    hull.add_pair(plate({{1.4f, -1.0f}, {3.6f, -4.2f}, {3.4f, -5.2f}, {1.4f, -4.6f}}, 0.16f), {0, -0.2f, 0},
                  {}, vec3(1), black);
    for (float x : {1.2f, 2.6f, 3.8f}) {
        hull.add_pair(cylinder(0.16f, 2.2f, 8), {x, -0.5f, 6.4f}, along_z, vec3(1), black);
        hull.add_pair(cone(0.14f, 1.0f, 6), {x + 0.3f, 0.65f, 5.9f}, {-70, 0, 0}, vec3(1), bone);
    }
    for (vec2 e : {vec2(0.6f, 0.1f), vec2(-0.6f, 0.1f), vec2(0, -0.4f)})
        hull.add(cylinder(0.5f, 0.9f, 12), {e.x, e.y, -6.2f}, along_z, vec3(1), black);
    for (vec2 e : {vec2(0.6f, 0.1f), vec2(-0.6f, 0.1f), vec2(0, -0.4f)})
        glow.add(cylinder(0.4f, 0.05f, 12), {e.x, e.y, -6.67f}, along_z);
    glow.add_pair(gem(1), {4.75f, 0.1f, 6.1f}, {}, vec3(0.4f));
    glow.add(box({1.0f, 0.12f, 0.05f}), {0, 1.45f, -0.48f});
    return {hull.take(), glass.take(), glow.take()};
}

// --- Drones and satellites (world units) ---------------------------------------------

// Seeker drone: a faceted ball with a red eye and four spikes.
vehicle_meshes seeker() {
    parts hull(0.45f), glass(0.45f), glow(0.45f);
    hull.add(gem(1), {0, 0, 0}, {}, vec3(0.62f), gunmetal);
    hull.add(ring(0.66f, 0.12f, 0.2f, 12), {0, 0, 0}, {90, 0, 0}, vec3(1), rust);
    for (int i = 0; i < 4; ++i) {
        const float a = 45.0f + 90.0f * static_cast<float>(i);
        const float r = a * pi / 180.0f;
        hull.add(cone(0.12f, 0.8f, 6),
                 {engine::portable::cos(r) * 0.75f, engine::portable::sin(r) * 0.75f, -0.2f}, {0, 0, a - 90},
                 vec3(1), bone);
    }
    glow.add(gem(1), {0, 0, 0.55f}, {}, {0.24f, 0.24f, 0.12f});
    return {hull.take(), glass.take(), glow.take()};
}

// Wheel drone: an orb inside a ring on three spokes.
vehicle_meshes wheel() {
    parts hull(0.45f), glass(0.45f), glow(0.45f);
    hull.add(ring(0.85f, 0.16f, 0.28f, 16), {0, 0, 0}, {}, vec3(1), blood);
    hull.add(gem(1), {0, 0, 0}, {}, vec3(0.36f), gunmetal);
    for (int i = 0; i < 3; ++i) {
        const float a = 90.0f + 120.0f * static_cast<float>(i);
        const float r = a * pi / 180.0f;
        hull.add(box({0.08f, 0.55f, 0.1f}),
                 {engine::portable::cos(r) * 0.58f, engine::portable::sin(r) * 0.58f, 0}, {0, 0, a - 90},
                 vec3(1), black);
    }
    glow.add(gem(1), {0, 0, 0.3f}, {}, {0.16f, 0.16f, 0.1f});
    for (int i = 0; i < 3; ++i) {
        const float r = (30.0f + 120.0f * static_cast<float>(i)) * pi / 180.0f;
        glow.add(box({0.08f, 0.08f, 0.32f}),
                 {engine::portable::cos(r) * 0.85f, engine::portable::sin(r) * 0.85f, 0});
    }
    return {hull.take(), glass.take(), glow.take()};
}

const color panel_blue{0.12f, 0.2f, 0.5f, 1};
const color panel_line{0.55f, 0.6f, 0.7f, 1};
const color foil{0.86f, 0.68f, 0.26f, 1};
const color white{0.86f, 0.87f, 0.9f, 1};

void solar_panel(parts& hull, vec3 centre, vec3 euler_degrees, float length, float width) {
    hull.add(box({length, 0.04f, width}), centre, euler_degrees, vec3(1), panel_blue);
    hull.add(box({length + 0.02f, 0.05f, 0.025f}), centre, euler_degrees, vec3(1), panel_line);
    const int cells = 4;
    for (int i = 1; i < cells; ++i) {
        const float f = (static_cast<float>(i) / cells - 0.5f) * length;
        // The line is placed in the panel's own frame, then turned with it.
        const engine::quat q = engine::euler(euler_degrees);
        hull.add(box({0.025f, 0.05f, width}), centre + q * vec3(f, 0, 0), euler_degrees, vec3(1), panel_line);
    }
}

// Relay satellite: a foil-wrapped box with two long solar wings and a dish.
vehicle_meshes relay() {
    parts hull(1.0f), glass(1.0f), glow(1.0f);
    hull.add(box({0.5f, 0.7f, 0.5f}), {0, 0, 0}, {}, vec3(1), foil);
    hull.add(box({0.52f, 0.1f, 0.52f}), {0, 0.2f, 0}, {}, vec3(1), white);
    hull.add_pair(cylinder(0.035f, 0.45f, 6), {0.45f, 0, 0}, {0, 0, 90}, vec3(1), panel_line);
    hull.add_pair(box({0.04f, 0.04f, 0.04f}), {0.25f, 0, 0}, {}, vec3(1), panel_line);
    solar_panel(hull, {1.15f, 0, 0}, {}, 1.3f, 0.6f);
    solar_panel(hull, {-1.15f, 0, 0}, {}, 1.3f, 0.6f);
    hull.add(cylinder(0.05f, 0.25f, 6), {0, 0.45f, 0}, {}, vec3(1), white);
    hull.add(cone(0.38f, 0.16f, 16), {0, 0.62f, 0}, {180, 0, 0}, vec3(1), white);
    hull.add(cylinder(0.015f, 0.5f, 4), {0.12f, -0.55f, 0}, {}, vec3(1), white);
    glow.add(box({0.06f, 0.06f, 0.06f}), {0, 0.56f, 0});
    glow.add(box({0.05f, 0.05f, 0.05f}), {0.12f, -0.82f, 0});
    return {hull.take(), glass.take(), glow.take()};
}

// Observatory satellite: a white cylinder with four panels in a cross and a forward dish.
vehicle_meshes observatory() {
    parts hull(1.0f), glass(1.0f), glow(1.0f);
    hull.add(cylinder(0.28f, 1.1f, 12), {0, 0, 0}, along_z, vec3(1), white);
    hull.add(cylinder(0.3f, 0.12f, 12), {0, 0, 0.3f}, along_z, vec3(1), foil);
    hull.add(cylinder(0.3f, 0.12f, 12), {0, 0, -0.3f}, along_z, vec3(1), foil);
    for (int i = 0; i < 4; ++i) {
        const float a = 90.0f * static_cast<float>(i) + 45.0f;
        const float r = a * pi / 180.0f;
        solar_panel(hull, {engine::portable::cos(r) * 0.9f, engine::portable::sin(r) * 0.9f, -0.2f},
                    {0, 0, a}, 1.1f, 0.45f);
    }
    hull.add(cone(0.45f, 0.2f, 16), {0, 0, 0.72f}, {-90, 0, 0}, vec3(1), white);
    hull.add(cylinder(0.02f, 0.3f, 4), {0, 0, 0.85f}, along_z, vec3(1), panel_line);
    glow.add(box({0.05f, 0.05f, 0.05f}), {0, 0, 1.0f});
    glow.add(box({0.05f, 0.05f, 0.05f}), {0, 0.3f, -0.55f});
    return {hull.take(), glass.take(), glow.take()};
}

struct enemy_entry {
    vehicle_meshes (*build)();
    enemy_layout layout;
};

const std::array<enemy_entry, pirate_look_count>& pirates() {
    static const std::array<enemy_entry, pirate_look_count> t = {{
        {raider,
         {.name = "Raider",
          .length = 1.36f,
          .collider_radius = 0.6f,
          .muzzles = {vec3(-0.28f, 0, 2.2f) * 0.35f, vec3(0.28f, 0, 2.2f) * 0.35f},
          .smoke_point = vec3(0, 0.1f, -1.2f) * 0.35f}},
        {marauder,
         {.name = "Marauder",
          .length = 1.17f,
          .collider_radius = 0.65f,
          .muzzles = {vec3(-0.22f, -0.3f, 0.8f) * 0.45f, vec3(0.22f, -0.3f, 0.8f) * 0.45f},
          .smoke_point = vec3(0, 0.2f, -0.4f) * 0.45f}},
        {reaver,
         {.name = "Reaver",
          .length = 1.33f,
          .collider_radius = 0.6f,
          .muzzles = {vec3(0, 0, 1.6f) * 0.35f},
          .smoke_point = vec3(0, 0.1f, -1.0f) * 0.35f}},
        {brute,
         {.name = "Brute",
          .length = 1.28f,
          .collider_radius = 0.55f,
          .muzzles = {vec3(-0.45f, -0.42f, 1.86f) * 0.35f, vec3(0.45f, -0.42f, 1.86f) * 0.35f,
                      vec3(0, 0.58f, 0.8f) * 0.35f},
          .smoke_point = vec3(0, 0.5f, -1.0f) * 0.35f}},
    }};
    return t;
}

const std::array<enemy_entry, boss_look_count>& bosses() {
    static const std::array<enemy_entry, boss_look_count> t = {{
        {dreadnought,
         {.name = "Dreadnought",
          .length = 8.0f,
          .collider_radius = 3.0f,
          .muzzles = {vec3(-1.05f, 1.05f, 4.7f) * 0.5f, vec3(1.05f, 1.05f, 4.7f) * 0.5f,
                      vec3(-1.05f, 1.05f, 1.7f) * 0.5f, vec3(1.05f, 1.05f, 1.7f) * 0.5f,
                      vec3(0, 0, 9.0f) * 0.5f},
          .smoke_point = vec3(0, 1.5f, -3.0f) * 0.5f}},
        {hive,
         {.name = "Hive",
          .length = 7.5f,
          .collider_radius = 3.8f,
          .muzzles = {vec3(0, 0, 3.0f) * 0.8f, vec3(3.6f, 2.1f, 2.4f) * 0.8f, vec3(-3.6f, 2.1f, 2.4f) * 0.8f,
                      vec3(0, -4.2f, 2.4f) * 0.8f},
          .smoke_point = vec3(0, 1.5f, -1.0f) * 0.8f}},
        {hammerhead,
         {.name = "Hammerhead",
          .length = 7.2f,
          .collider_radius = 3.0f,
          .muzzles = {vec3(-1.2f, -0.5f, 7.5f) * 0.5f, vec3(1.2f, -0.5f, 7.5f) * 0.5f,
                      vec3(-3.8f, -0.5f, 7.5f) * 0.5f, vec3(3.8f, -0.5f, 7.5f) * 0.5f},
          .smoke_point = vec3(0, 1.6f, -2.0f) * 0.5f}},
    }};
    return t;
}

model add_enemy(engine::scene_object& parent, const char* family, int index, const enemy_entry& e,
                std::string body_name) {
    if (!std::string_view(body_name).starts_with(pirate_body_prefix))
        throw std::invalid_argument("art: a pirate's body must be named \"" +
                                    std::string(pirate_body_prefix) + "...\", got \"" + body_name + "\"");
    const bool boss = std::string_view(family) == "boss";
    // The hull glows faintly in the pirates' red, so that its silhouette stands out against
    // a dark or a bright nebula alike; the engines and lights burn hotter than a prop's.
    engine::material hull = hull_material(0.55f, 0.5f);
    hull.emissive = pirate_rim;
    hull.emissive_intensity = pirate_rim_intensity;
    model m =
        add_vehicle(parent, std::move(body_name), std::string("art/") + family + "/" + std::to_string(index),
                    e.build, hull, {0.4f, 0.05f, 0.05f, 1}, pirate_glow, pirate_glow_intensity);
    // Far away a pirate is drawn no smaller than a readable ship: its hull height covers at
    // least this share of the view's height, a boss's more. Drawing only: the collider and
    // the transforms stay as they are.
    const float height = mesh_extent(m.body->mesh, 1);
    for (engine::mesh_renderer* r : m.root->get_components_in_children<engine::mesh_renderer>(true)) {
        r->screen_floor = boss ? boss_min_screen_height : pirate_min_screen_height;
        r->screen_floor_extent = height;
    }
    return m;
}

}  // namespace

const enemy_layout& pirate_layout(int look) {
    return pirates()[static_cast<std::size_t>(wrap_index(look, pirate_look_count))].layout;
}

const enemy_layout& boss_layout(int look) {
    return bosses()[static_cast<std::size_t>(wrap_index(look, boss_look_count))].layout;
}

model add_pirate_ship_model(engine::scene_object& parent, int look, std::string body_name) {
    const int i = wrap_index(look, pirate_look_count);
    return add_enemy(parent, "pirate", i, pirates()[static_cast<std::size_t>(i)], std::move(body_name));
}

model add_boss_model(engine::scene_object& parent, int look, std::string body_name) {
    const int i = wrap_index(look, boss_look_count);
    return add_enemy(parent, "boss", i, bosses()[static_cast<std::size_t>(i)], std::move(body_name));
}

model add_drone_model(engine::scene_object& parent, int look) {
    const int i = wrap_index(look, drone_look_count);
    return add_vehicle(parent, "drone_model", "art/drone/" + std::to_string(i), i == 0 ? seeker : wheel,
                       hull_material(0.6f, 0.4f), {}, pirate_glow, 5.0f);
}

model add_satellite_model(engine::scene_object& parent, int look) {
    const int i = wrap_index(look, satellite_look_count);
    return add_vehicle(parent, "satellite_model", "art/satellite/" + std::to_string(i),
                       i == 0 ? relay : observatory, hull_material(0.5f, 0.35f), {}, {1.0f, 0.3f, 0.2f, 1},
                       5.0f);
}

}  // namespace game::art
