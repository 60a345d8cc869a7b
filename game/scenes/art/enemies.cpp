// Pirate ships, bosses, drones and satellites: dark hulls with rust and red, and red
// glowing engines and eyes, so the enemy reads as an enemy at a glance.
#include <array>
#include <stdexcept>
#include <string>

#include "engine/core/portable_math.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_parts.h"

namespace game::art {

namespace {

using namespace detail::shapes;
using detail::add_vehicle;
using detail::along_z;
using detail::hull_material;
using detail::mesh_extent;
using detail::mesh_part;
using detail::vehicle_model;
using detail::wrap_index;
using engine::color;
using engine::vec2;
using engine::vec3;

using engine::pi;

// Hull tints. They are multiplied into no light of their own here: what makes an enemy glow is the
// separate rim and glow colours below, which reach the hull material and the glow parts by
// different routes in add_enemy.
constexpr color gunmetal{0.26f, 0.25f, 0.27f, 1};
constexpr color black{0.13f, 0.13f, 0.14f, 1};
constexpr color rust{0.5f, 0.25f, 0.14f, 1};
constexpr color blood{0.7f, 0.1f, 0.07f, 1};
constexpr color bone{0.66f, 0.62f, 0.54f, 1};
// The glow parts of the pirates, bosses and drones burn in this colour. The rim colour below is a
// separate, paler red that add_enemy puts on the whole hull, at 1.5 against 9.0, so the engines
// still stand out from the glowing hull around them.
constexpr color pirate_glow{1.0f, 0.22f, 0.08f, 1};
constexpr color pirate_rim{1.0f, 0.35f, 0.2f, 1};
constexpr float pirate_rim_intensity = 1.5f;
constexpr float pirate_glow_intensity = 9.0f;

// A regular polygon of `sides` corners stretched to rx by ry, its first corner at
// `start_degrees`.
template <std::size_t sides>
std::array<vec2, sides> polygon(float rx, float ry, float start_degrees) {
    // Corners run counter-clockwise for positive radii, evenly spaced in angle before the stretch.
    // A radius is the reach of the ellipse the corners lie on, not of the shape itself: six
    // corners from 90 degrees with rx 0.95 and ry 1.3 put points at (0, 1.3) and (0, -1.3), but
    // the sides stand at 0.95 * cos(30), about 0.82.
    std::array<vec2, sides> out{};
    for (std::size_t i = 0; i < sides; ++i) {
        // The index is turned into a float before the division; whole-number division would give 0
        // for each corner and collapse the polygon into one point.
        const float a =
            (start_degrees + 360.0f * static_cast<float>(i) / static_cast<float>(sides)) * pi / 180.0f;
        out[i] = {engine::portable::cos(a) * rx, engine::portable::sin(a) * ry};
    }
    return out;
}

// --- Pirates (design units, about 4 long) --------------------------------------------

// Raider: a fork-nosed fighter with swept, red-tipped wings and one big engine.
namespace raider {
// A section is given as (x, y) across the ship and swept along z, which points to the nose. All
// the raider's figures are design units, brought to their final size by the model's scale of 0.35.
constexpr vec2 section[] = {{-0.35f, -0.2f}, {0.35f, -0.2f}, {0.45f, 0.05f},
                            {0.2f, 0.3f},    {-0.2f, 0.3f},  {-0.45f, 0.05f}};
constexpr vec2 prong[] = {{-0.12f, -0.1f}, {0.12f, -0.1f}, {0.12f, 0.1f}, {-0.12f, 0.1f}};
// Plate outlines are (x, z) seen from above, here for the right wing only; the part is mirrored to
// make the left one. The inner edge at x 0.4 lies within the hull's widest half-width of 0.45, so
// the wing grows out of the body without a gap.
constexpr vec2 wing[] = {{0.4f, 0.3f}, {1.75f, -1.2f}, {1.5f, -1.32f}, {1.1f, -1.0f}, {0.4f, -1.1f}};
// Shares the wing's two outermost corners and lies along its edges. Its plate is 0.1 thick against
// the wing's 0.08, so that the red is not lost in the black surface at the same height; move the
// wing's tip and these points must follow.
constexpr vec2 wing_tip[] = {{1.38f, -0.8f}, {1.75f, -1.2f}, {1.5f, -1.32f}, {1.22f, -1.08f}};
// Fin outlines are (z, y) seen from the side, so the first number runs along the ship and the
// second is height. This one starts at y 0.25, just under the hull's top at 0.3, to be rooted in
// it.
constexpr vec2 tail[] = {{-1.3f, 0.25f}, {-0.5f, 0.25f}, {-1.35f, 0.7f}};
// clang-format off
constexpr mesh_part hull[] = {
    {.form = extrude(section, 2.0f, 0.7f), .at = {0, 0, -0.3f}, .tint = gunmetal},
    {.form = extrude(prong, 1.6f, 0.15f), .at = {0.28f, 0, 1.4f}, .tint = rust, .mirrored = true},
    {.form = plate(wing, 0.08f), .at = {0, -0.02f, 0}, .tint = black, .mirrored = true},
    {.form = plate(wing_tip, 0.1f), .at = {0, -0.02f, 0}, .tint = blood, .mirrored = true},
    {.form = cone(0.07f, 0.7f, 6), .at = {0.9f, 0.05f, -0.1f}, .turn = along_z, .tint = bone,
     .mirrored = true},
    {.form = cylinder(0.3f, 0.4f, 10), .at = {0, 0.03f, -1.45f}, .turn = along_z, .tint = black},
    {.form = fin(tail, 0.06f), .tint = blood},
};
// Glow parts carry no tint, since their colour and strength come from the caller of add_vehicle.
// The engine disc is centred at z -1.66 and 0.04 thick, so it overlaps the black nozzle's end at
// -1.65 and still shows behind it. Its radius of 0.24 leaves a dark rim inside the nozzle's 0.3.
constexpr mesh_part glow[] = {
    {.form = cylinder(0.24f, 0.04f, 10), .at = {0, 0.03f, -1.66f}, .turn = along_z},
    {.form = gem(1), .at = {0, 0.27f, 0.25f}, .size = {0.16f, 0.08f, 0.3f}},
};
// clang-format on
constexpr vehicle_model model{.scale = 0.35f, .hull = hull, .glow = glow};
}  // namespace raider

// Marauder: a round cockpit between two big hexagonal wing panels.
namespace marauder {
// Filled at start-up, not at compile time, as polygon is not constexpr. The constexpr hull below
// can therefore only refer to this array and not read its points, so the array must keep static
// storage and no model may be built before this file's start-up initialisers have run. Starting at
// 90 degrees puts a corner at the top and one at the bottom, where the bone horns sit at y 1.3 and
// -1.3.
const std::array<vec2, 6> panel = polygon<6>(0.95f, 1.3f, 90);
// A smaller hexagon on the same centre as the panel. Its fin is 0.1 thick against 0.07, which lets
// it stand out of both faces and show red from the inside and the outside.
const std::array<vec2, 6> panel_inlay = polygon<6>(0.7f, 0.98f, 90);
// clang-format off
constexpr mesh_part hull[] = {
    {.form = gem(2), .size = vec3(0.6f), .tint = gunmetal},
    {.form = box({2.3f, 0.16f, 0.22f}), .tint = black},
    {.form = box({0.18f, 0.5f, 0.5f}), .at = {0.62f, 0, 0}, .tint = rust, .mirrored = true},
    {.form = fin(panel, 0.07f), .at = {1.2f, 0, 0}, .tint = black, .mirrored = true},
    {.form = fin(panel_inlay, 0.1f), .at = {1.2f, 0, 0}, .tint = blood, .mirrored = true},
    {.form = cone(0.06f, 0.5f, 6), .at = {1.2f, 1.3f, 0.1f}, .turn = {60, 0, 0}, .tint = bone,
     .mirrored = true},
    {.form = cone(0.06f, 0.5f, 6), .at = {1.2f, -1.3f, 0.1f}, .turn = {120, 0, 0}, .tint = bone,
     .mirrored = true},
    {.form = cylinder(0.05f, 0.5f, 6), .at = {0.22f, -0.3f, 0.55f}, .turn = along_z, .tint = black,
     .mirrored = true},
};
constexpr mesh_part glow[] = {
    {.form = cylinder(0.3f, 0.05f, 8), .at = {0, 0, 0.58f}, .turn = along_z},
    {.form = cylinder(0.18f, 0.05f, 8), .at = {0, 0, -0.6f}, .turn = along_z},
};
// clang-format on
constexpr vehicle_model model{.scale = 0.45f, .hull = hull, .glow = glow};
}  // namespace marauder

// Reaver: a slim body inside two red bow-shaped blades joined at the nose and the tail.
namespace reaver {
// Out along the blade's outer edge from nose to tail, back along its inner edge.
std::array<vec2, 22> bow() {
    // Holds 11 outer points and 11 inner ones, since both loops include their two ends. The size
    // is tied to steps as 2 * (steps + 1); raising steps alone would write past the end.
    std::array<vec2, 22> blade{};
    constexpr int steps = 10;
    std::size_t n = 0;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        // The sine is 0 at both ends and 1 in the middle, which bends the edge into a bow. It goes
        // from (0.22, 1.9) at the nose through (1.77, 0.2) at mid-length to (0.22, -1.5) at the
        // tail.
        blade[n++] = {0.22f + 1.55f * engine::portable::sin(pi * t), 1.9f - 3.4f * t};
    }
    // Runs backwards so that the outline turns round at the tail and returns to the nose without
    // crossing itself.
    for (int i = steps; i >= 0; --i) {
        const float t = static_cast<float>(i) / steps;
        // A shallower and shorter bow than the outer one: at mid-length it reaches x 1.37 against
        // 1.77, which leaves the blade 0.4 wide there, and its ends at z 1.55 and -1.25 stay
        // inside the outer ends at 1.9 and -1.5.
        blade[n++] = {0.22f + 1.15f * engine::portable::sin(pi * t), 1.55f - 2.8f * t};
    }
    return blade;
}
constexpr vec2 section[] = {{-0.25f, -0.15f}, {0.25f, -0.15f}, {0.3f, 0.1f}, {0.0f, 0.32f}, {-0.3f, 0.1f}};
// As with the marauder's panels, this is filled at start-up and only referred to by the constexpr
// hull.
const std::array<vec2, 22> blade = bow();
// clang-format off
constexpr mesh_part hull[] = {
    {.form = extrude(section, 2.8f, 0.3f), .at = {0, 0, 0.1f}, .tint = gunmetal},
    {.form = plate(blade, 0.07f), .tint = blood, .mirrored = true},
    {.form = cone(0.08f, 0.6f, 6), .at = {1.95f, 0, 0.3f}, .turn = {0, 0, -90}, .tint = bone,
     .mirrored = true},
    {.form = box({0.9f, 0.08f, 0.14f}), .at = {0.7f, 0, 0.3f}, .tint = black, .mirrored = true},
    {.form = cylinder(0.14f, 0.5f, 8), .at = {0.17f, 0, -1.3f}, .turn = along_z, .tint = black,
     .mirrored = true},
};
// The engine disc is mirrored just as its nozzle is, so the two at x 0.17 become four parts, a
// nozzle and a disc on each side. The gem on the centre line must not be mirrored, or it would be
// drawn twice in one place.
constexpr mesh_part glow[] = {
    {.form = cylinder(0.1f, 0.04f, 8), .at = {0.17f, 0, -1.56f}, .turn = along_z, .mirrored = true},
    {.form = gem(1), .at = {0, 0.24f, 0.5f}, .size = {0.12f, 0.07f, 0.35f}},
};
// clang-format on
constexpr vehicle_model model{.scale = 0.35f, .hull = hull, .glow = glow};
}  // namespace reaver

// Brute: a boxy rust-brown gunship with twin heavy cannons and a top turret.
namespace brute {
// The same 1.2 by 0.7 as the body box, so the two meet flush: the box ends at z -0.2 + 1.2 = 1.0,
// and the 0.8 long nose centred at 1.4 begins there.
constexpr vec2 nose[] = {{-0.6f, -0.35f}, {0.6f, -0.35f}, {0.6f, 0.35f}, {-0.6f, 0.35f}};
constexpr vec2 tail[] = {{-1.4f, 0.3f}, {-0.9f, 0.3f}, {-1.3f, 0.8f}, {-1.5f, 0.8f}};
// clang-format off
constexpr mesh_part hull[] = {
    {.form = box({1.2f, 0.7f, 2.4f}), .at = {0, 0, -0.2f}, .tint = rust},
    {.form = extrude(nose, 0.8f, 0.55f), .at = {0, 0, 1.4f}, .tint = gunmetal},
    {.form = box({1.3f, 0.1f, 1.6f}), .at = {0, 0.38f, -0.3f}, .tint = black},
    {.form = box({0.35f, 0.5f, 1.8f}), .at = {0.78f, -0.05f, -0.5f}, .tint = gunmetal, .mirrored = true},
    {.form = cylinder(0.11f, 1.7f, 8), .at = {0.45f, -0.42f, 1.0f}, .turn = along_z, .tint = black,
     .mirrored = true},
    {.form = cylinder(0.15f, 0.3f, 8), .at = {0.45f, -0.42f, 0.15f}, .turn = along_z, .tint = blood,
     .mirrored = true},
    {.form = cylinder(0.32f, 0.2f, 10), .at = {0, 0.52f, -0.2f}, .tint = gunmetal},
    {.form = box({0.12f, 0.12f, 0.9f}), .at = {0, 0.58f, 0.35f}, .tint = black},
    {.form = fin(tail, 0.06f), .at = {0.5f, 0, 0}, .tint = blood, .mirrored = true},
    {.form = cylinder(0.22f, 0.35f, 10), .at = {0.3f, 0, -1.45f}, .turn = along_z, .tint = black,
     .mirrored = true},
};
// The red slit is centred at z 1.81, just ahead of the nose's front face at 1.4 + 0.4 = 1.8. Being
// 0.05 deep, it is partly sunk in the face and stands out by about 0.035.
constexpr mesh_part glow[] = {
    {.form = cylinder(0.17f, 0.04f, 10), .at = {0.3f, 0, -1.64f}, .turn = along_z, .mirrored = true},
    {.form = box({0.7f, 0.08f, 0.05f}), .at = {0, 0.12f, 1.81f}},
};
// clang-format on
constexpr vehicle_model model{.scale = 0.35f, .hull = hull, .glow = glow};
}  // namespace brute

// --- Bosses (design units, about 16 long) --------------------------------------------

// Dreadnought: a long armoured wedge with a tall bridge, gun turrets and a bank of engines.
namespace dreadnought {
// Swept 12 long about z 0, this ends at z 6, where the bow takes over: the same section, 3 long
// and centred at 7.5, running on to z 9. The muzzle at the bow in bosses() uses that 9.
constexpr vec2 section[] = {{-1.6f, -0.8f}, {1.6f, -0.8f}, {2.2f, 0.0f},
                            {1.2f, 0.9f},   {-1.2f, 0.9f}, {-2.2f, 0.0f}};
constexpr vec2 tail[] = {{-6.0f, 0.8f}, {-3.8f, 0.8f}, {-5.6f, 2.6f}, {-6.3f, 2.6f}};
constexpr vec2 keel[] = {{-4.0f, -0.7f}, {1.0f, -0.7f}, {-3.5f, -1.6f}};
constexpr vec2 wing[] = {{1.9f, -1.0f}, {5.2f, -5.0f}, {4.8f, -6.1f}, {1.9f, -4.6f}};
// Repeats the wing's two outer corners. The plate is 0.22 thick against 0.18, so the red tip
// stands out from the black wing.
constexpr vec2 wing_tip[] = {{4.3f, -4.2f}, {5.2f, -5.0f}, {4.8f, -6.1f}, {4.0f, -5.6f}};
// The three turrets along each side, their twin barrels reaching ahead of them.
constexpr float turret_z[] = {3.5f, 0.5f, -1.5f};
constexpr float barrels_ahead = 0.6f;
// The bank of five engines, at the stern.
constexpr vec2 engine_xy[] = {{0, 0.1f}, {0.95f, 0.35f}, {-0.95f, 0.35f}, {0.6f, -0.45f}, {-0.6f, -0.45f}};
// A bell is 0.9 long and centred at the stern, so it ends at -6.2 - 0.45 = -6.65. The nozzle plane
// lies 0.02 behind that, which keeps the fire disc showing past the bell's end.
constexpr float stern = -6.2f, nozzle = -6.67f;
// One call gives a turret on each side of the ship, by mirroring. The 0.3 tall drum spans y 0.8 to
// 1.1, so the barrels at y 1.05 come out near its top.
constexpr mesh_part turret(float z) {
    return {.form = cylinder(0.38f, 0.3f, 10), .at = {1.15f, 0.95f, z}, .tint = black, .mirrored = true};
}
// Called twice for a turret, with x 1.05 and 1.25, to set a pair 0.1 to either side of the
// turret's centre at 1.15.
constexpr mesh_part barrel(float x, float z) {
    return {.form = box({0.13f, 0.13f, 1.3f}),
            .at = {x, 1.05f, z + barrels_ahead},
            .tint = gunmetal,
            .mirrored = true};
}
// Not mirrored, because engine_xy lists both signs of x itself and has one engine on the centre
// line, which mirroring would double.
constexpr mesh_part engine_bell(vec2 xy) {
    return {.form = cylinder(0.48f, 0.9f, 12), .at = {xy.x, xy.y, stern}, .turn = along_z, .tint = black};
}
// Takes the same xy as its bell, so the two must be called for the same entries of engine_xy. The
// radius of 0.38 leaves a dark rim inside the bell's 0.48.
constexpr mesh_part engine_fire(vec2 xy) {
    return {.form = cylinder(0.38f, 0.05f, 12), .at = {xy.x, xy.y, nozzle}, .turn = along_z};
}
constexpr mesh_part side_light(float z) {
    return {.form = box({0.08f, 0.12f, 0.3f}), .at = {2.17f, 0.05f, z}, .mirrored = true};
}
// clang-format off
constexpr mesh_part hull[] = {
    {.form = extrude(section, 12.0f, 0.35f), .tint = gunmetal},
    {.form = extrude(section, 3.0f, 0.05f, 0.35f), .at = {0, 0, 7.5f}, .tint = rust},
    {.form = extrude(section, 1.2f, 0.95f, 1.03f), .at = {0, 0, 2.0f}, .tint = blood},
    {.form = box({1.7f, 1.2f, 3.2f}), .at = {0, 1.3f, -3.0f}, .tint = black},
    {.form = box({1.1f, 0.9f, 1.6f}), .at = {0, 2.3f, -3.4f}, .tint = gunmetal},
    {.form = cylinder(0.06f, 1.6f, 6), .at = {0.3f, 3.4f, -3.6f}, .tint = black},
    {.form = fin(tail, 0.16f), .tint = blood},
    {.form = fin(keel, 0.14f), .tint = black},
    {.form = plate(wing, 0.18f), .at = {0, -0.2f, 0}, .tint = black, .mirrored = true},
    {.form = plate(wing_tip, 0.22f), .at = {0, -0.2f, 0}, .tint = blood, .mirrored = true},
    turret(turret_z[0]),
    barrel(1.05f, turret_z[0]),
    barrel(1.25f, turret_z[0]),
    turret(turret_z[1]),
    barrel(1.05f, turret_z[1]),
    barrel(1.25f, turret_z[1]),
    turret(turret_z[2]),
    barrel(1.05f, turret_z[2]),
    barrel(1.25f, turret_z[2]),
    {.form = cone(0.18f, 1.4f, 6), .at = {1.8f, 0.3f, 5.0f}, .turn = along_z, .tint = bone, .mirrored = true},
    engine_bell(engine_xy[0]),
    engine_bell(engine_xy[1]),
    engine_bell(engine_xy[2]),
    engine_bell(engine_xy[3]),
    engine_bell(engine_xy[4]),
};
// The lit window at z -2.58 belongs to the upper bridge block, whose front face is at -3.4 + 0.8 =
// -2.6. It has to move with that block, or it will sink out of sight or float ahead of it.
constexpr mesh_part glow[] = {
    engine_fire(engine_xy[0]),
    engine_fire(engine_xy[1]),
    engine_fire(engine_xy[2]),
    engine_fire(engine_xy[3]),
    engine_fire(engine_xy[4]),
    {.form = box({1.0f, 0.14f, 0.05f}), .at = {0, 2.45f, -2.58f}},
    side_light(-4.5f),
    side_light(-2.0f),
    side_light(0.5f),
    side_light(3.0f),
};
// clang-format on
constexpr vehicle_model model{.scale = 0.5f, .hull = hull, .glow = glow};
}  // namespace dreadnought

// Hive: a carrier whose core sits inside a spiked ring held by six arms, with a great
// red eye in front.
namespace hive {
// clang-format off
constexpr mesh_part hull[] = {
    {.form = gem(2), .size = {2.2f, 1.9f, 2.6f}, .tint = gunmetal},
    {.form = ring(4.2f, 0.6f, 0.9f, 24), .at = {0, 0, 0.3f}, .tint = rust},
    {.form = ring(3.7f, 0.3f, 1.1f, 24), .at = {0, 0, 0.3f}, .tint = black},
    // Six times round: an arm out to the ring, a spike beyond it, and a red horn ahead
    // between two arms.
    {.form = box({0.45f, 2.2f, 0.5f}), .at = {0, 0, 0.3f}, .turn = {0, 0, -90}, .tint = black, .orbit = 2.9f,
     .bearing = 30, .faces_out = true, .copies = 6, .step = 60},
    {.form = cone(0.28f, 1.6f, 6), .at = {0, 0, 0.3f}, .turn = {0, 0, -90}, .tint = bone, .orbit = 5.2f,
     .bearing = 30, .faces_out = true, .copies = 6, .step = 60},
    {.form = cone(0.22f, 1.8f, 6), .at = {0, 0, 1.5f}, .turn = along_z, .tint = blood, .orbit = 4.2f,
     .bearing = 30, .lead = 0.52f, .copies = 6, .step = 60},
    {.form = cylinder(1.0f, 1.0f, 12), .at = {0, 0, -2.6f}, .turn = along_z, .tint = black},
    {.form = ring(1.15f, 0.3f, 0.5f, 12), .at = {0, 0, 2.4f}, .tint = blood},
};
// The six small lights share the rust ring's radius of 4.2. That ring is 0.9 deep about z 0.3, so
// its front is at 0.75, and the lights, reaching from 0.7 to 0.9, sit on it. The engine disc
// likewise straddles the end of its black nozzle at z -3.1.
constexpr mesh_part glow[] = {
    {.form = gem(1), .at = {0, 0, 2.45f}, .size = {0.85f, 0.85f, 0.35f}},
    {.form = cylinder(0.8f, 0.06f, 12), .at = {0, 0, -3.12f}, .turn = along_z},
    {.form = box({0.2f, 0.2f, 0.2f}), .at = {0, 0, 0.8f}, .orbit = 4.2f, .copies = 6, .step = 60},
};
// clang-format on
constexpr vehicle_model model{.scale = 0.8f, .hull = hull, .glow = glow};
}  // namespace hive

// Hammerhead: a heavy cruiser with a wide hammer-shaped prow, eyes at its ends and guns
// beneath.
namespace hammerhead {
constexpr vec2 section[] = {{-1.2f, -0.7f}, {1.2f, -0.7f}, {1.5f, 0.0f},
                            {0.9f, 0.8f},   {-0.9f, 0.8f}, {-1.5f, 0.0f}};
// Nearly seven times as wide as it is tall or more, this spans x -5 to 5 against the body's 1.5 to
// each side. Swept 2.4 long about z 5 it begins at 3.8, inside the body that ends at z 4, so the
// join is covered.
constexpr vec2 prow[] = {{-4.6f, -0.5f}, {4.6f, -0.5f},  {5.0f, 0.0f},
                         {4.6f, 0.55f},  {-4.6f, 0.55f}, {-5.0f, 0.0f}};
constexpr vec2 tail[] = {{-6.0f, 0.6f}, {-4.0f, 0.6f}, {-5.8f, 2.2f}, {-6.4f, 2.2f}};
constexpr vec2 wing[] = {{1.4f, -1.0f}, {3.6f, -4.2f}, {3.4f, -5.2f}, {1.4f, -4.6f}};
// The guns under the prow, each with a horn on the prow above it.
constexpr float gun_x[] = {1.2f, 2.6f, 3.8f};
// Shifts a horn outwards from its gun, so the guns at 1.2, 2.6 and 3.8 have horns at 1.5, 2.9 and
// 4.1.
constexpr float horn_out = 0.3f;
constexpr vec2 engine_xy[] = {{0.6f, 0.1f}, {-0.6f, 0.1f}, {0, -0.4f}};
constexpr float stern = -6.2f, nozzle = -6.67f;
// The barrel is 2.2 long about z 6.4 and so ends at 7.5, the z of the boss's muzzles. Those name x
// 1.2 and 3.8 by hand: the middle pair at 2.6 is drawn but has no muzzle.
constexpr mesh_part gun(float x) {
    return {.form = cylinder(0.16f, 2.2f, 8),
            .at = {x, -0.5f, 6.4f},
            .turn = along_z,
            .tint = black,
            .mirrored = true};
}
constexpr mesh_part horn(float x) {
    return {.form = cone(0.14f, 1.0f, 6),
            .at = {x + horn_out, 0.65f, 5.9f},
            .turn = {-70, 0, 0},
            .tint = bone,
            .mirrored = true};
}
// The same arrangement as the dreadnought's engines: a black bell ending at z -6.65, both signs of
// x listed, and a narrower fire disc just behind it.
constexpr mesh_part engine_bell(vec2 xy) {
    return {.form = cylinder(0.5f, 0.9f, 12), .at = {xy.x, xy.y, stern}, .turn = along_z, .tint = black};
}
constexpr mesh_part engine_fire(vec2 xy) {
    return {.form = cylinder(0.4f, 0.05f, 12), .at = {xy.x, xy.y, nozzle}, .turn = along_z};
}
// The tail fin is drawn as a pair, set 0.8 out from the centre line and tilted by 20 degrees. As
// mirroring covers the other side, the guns and horns too are listed for one side only, while the
// three bells are listed in full.
constexpr mesh_part hull[] = {
    {.form = extrude(section, 10.0f, 0.8f), .at = {0, 0, -1.0f}, .tint = gunmetal},
    {.form = extrude(prow, 2.4f, 0.8f), .at = {0, 0.1f, 5.0f}, .tint = rust},
    {.form = box({9.0f, 0.2f, 0.6f}), .at = {0, 0.68f, 5.0f}, .tint = blood},
    {.form = box({1.4f, 1.0f, 3.0f}), .at = {0, 1.2f, -2.0f}, .tint = black},
    {.form = fin(tail, 0.16f), .at = {0.8f, 0, 0}, .turn = {0, 0, -20}, .tint = blood, .mirrored = true},
    {.form = plate(wing, 0.16f), .at = {0, -0.2f, 0}, .tint = black, .mirrored = true},
    gun(gun_x[0]),
    horn(gun_x[0]),
    gun(gun_x[1]),
    horn(gun_x[1]),
    gun(gun_x[2]),
    horn(gun_x[2]),
    engine_bell(engine_xy[0]),
    engine_bell(engine_xy[1]),
    engine_bell(engine_xy[2]),
};
// The eyes sit near the prow's ends, at x 4.75 of 5.0 and close to its front at z 6.2. The window
// at -0.48 lies on the bridge block's front face, at -2.0 + 1.5 = -0.5.
constexpr mesh_part glow[] = {
    engine_fire(engine_xy[0]),
    engine_fire(engine_xy[1]),
    engine_fire(engine_xy[2]),
    {.form = gem(1), .at = {4.75f, 0.1f, 6.1f}, .size = vec3(0.4f), .mirrored = true},
    {.form = box({1.0f, 0.12f, 0.05f}), .at = {0, 1.45f, -0.48f}},
};
// Within a ship's namespace this constant hides the type of the same name that the add functions
// return, which is why the tables below write the namespace out, as in hammerhead::model.
constexpr vehicle_model model{.scale = 0.5f, .hull = hull, .glow = glow};
}  // namespace hammerhead

// --- Drones and satellites (world units) ---------------------------------------------

// Seeker drone: a faceted ball with a red eye and four spikes.
namespace seeker {
// clang-format off
constexpr mesh_part hull[] = {
    {.form = gem(1), .size = vec3(0.62f), .tint = gunmetal},
    {.form = ring(0.66f, 0.12f, 0.2f, 12), .turn = {90, 0, 0}, .tint = rust},
    {.form = cone(0.12f, 0.8f, 6), .at = {0, 0, -0.2f}, .turn = {0, 0, -90}, .tint = bone, .orbit = 0.75f,
     .bearing = 45, .faces_out = true, .copies = 4, .step = 90},
};
// clang-format on
constexpr mesh_part glow[] = {{.form = gem(1), .at = {0, 0, 0.55f}, .size = {0.24f, 0.24f, 0.12f}}};
// The parts are drawn at over twice their final size. A spike's tip is at 0.75 + 0.4 = 1.15 from
// the centre, which this scale brings to about 0.52.
constexpr vehicle_model model{.scale = 0.45f, .hull = hull, .glow = glow};
}  // namespace seeker

// Wheel drone: an orb inside a ring on three spokes.
namespace wheel {
// clang-format off
constexpr mesh_part hull[] = {
    {.form = ring(0.85f, 0.16f, 0.28f, 16), .tint = blood},
    {.form = gem(1), .size = vec3(0.36f), .tint = gunmetal},
    {.form = box({0.08f, 0.55f, 0.1f}), .turn = {0, 0, -90}, .tint = black, .orbit = 0.58f, .bearing = 90,
     .faces_out = true, .copies = 3, .step = 120},
};
// The three lights on the ring start at bearing 30 and the spokes at 90, both in steps of 120, so
// each light falls midway between two spokes. They are 0.32 deep against the ring's 0.28 and so
// show from the front and from behind.
constexpr mesh_part glow[] = {
    {.form = gem(1), .at = {0, 0, 0.3f}, .size = {0.16f, 0.16f, 0.1f}},
    {.form = box({0.08f, 0.08f, 0.32f}), .orbit = 0.85f, .bearing = 30, .copies = 3, .step = 120},
};
// clang-format on
constexpr vehicle_model model{.scale = 0.45f, .hull = hull, .glow = glow};
}  // namespace wheel

// The satellites' own colours. Their parts take none of the pirate tints, and they get no red rim,
// as that is added only in add_enemy.
constexpr color panel_blue{0.12f, 0.2f, 0.5f, 1};
constexpr color panel_line{0.55f, 0.6f, 0.7f, 1};
constexpr color foil{0.86f, 0.68f, 0.26f, 1};
constexpr color white{0.86f, 0.87f, 0.9f, 1};

// A solar panel `length` by `width`, framed, with lines between its four cells, placed
// (and turned, and repeated) as `where` says.
constexpr std::array<mesh_part, 5> solar_panel(mesh_part where, float length, float width) {
    std::array<mesh_part, 5> out{};
    // Copies the whole placement into the five parts first, so that they turn, orbit and repeat as
    // one panel. Only form, tint and inset are set afterwards; filling later would wipe them out.
    out.fill(where);
    out[0].form = box({length, 0.04f, width});
    out[0].tint = panel_blue;
    // The lengthwise line, midway across the width. It is 0.01 thicker than the plate and 0.02
    // longer, so it shows on both faces and at the ends.
    out[1].form = box({length + 0.02f, 0.05f, 0.025f});
    out[1].tint = panel_line;
    // The array's five places are the plate, the lengthwise line and cells - 1 = 3 cross lines.
    // Another number of cells needs an array of cells + 1 parts.
    constexpr int cells = 4;
    for (int i = 1; i < cells; ++i) {
        mesh_part& line = out[static_cast<std::size_t>(i) + 1];
        line.form = box({0.025f, 0.05f, width});
        line.tint = panel_line;
        // Measured from the panel's middle along its own length: for a length of 1.3 the lines
        // come at -0.325, 0 and 0.325. It goes into inset because at already holds the caller's
        // place for the whole panel.
        line.inset = {(static_cast<float>(i) / cells - 0.5f) * length, 0, 0};
    }
    return out;
}

// Relay satellite: a foil-wrapped box with two long solar wings and a dish.
namespace relay {
// clang-format off
constexpr auto hull = detail::join(
    std::to_array<mesh_part>({
        {.form = box({0.5f, 0.7f, 0.5f}), .tint = foil},
        {.form = box({0.52f, 0.1f, 0.52f}), .at = {0, 0.2f, 0}, .tint = white},
        {.form = cylinder(0.035f, 0.45f, 6), .at = {0.45f, 0, 0}, .turn = {0, 0, 90}, .tint = panel_line,
         .mirrored = true},
        {.form = box({0.04f, 0.04f, 0.04f}), .at = {0.25f, 0, 0}, .tint = panel_line, .mirrored = true},
    }),
    solar_panel({.at = {1.15f, 0, 0}}, 1.3f, 0.6f), solar_panel({.at = {-1.15f, 0, 0}}, 1.3f, 0.6f),
    std::to_array<mesh_part>({
        {.form = cylinder(0.05f, 0.25f, 6), .at = {0, 0.45f, 0}, .tint = white},
        {.form = cone(0.38f, 0.16f, 16), .at = {0, 0.62f, 0}, .turn = {180, 0, 0}, .tint = white},
        {.form = cylinder(0.015f, 0.5f, 4), .at = {0.12f, -0.55f, 0}, .tint = white},
    }));
// The first light caps the short mast, whose top is at y 0.45 + 0.125 = 0.575, inside the dish.
// The second caps the thin aerial below the box, which ends at -0.55 - 0.25 = -0.8.
constexpr mesh_part glow[] = {
    {.form = box({0.06f, 0.06f, 0.06f}), .at = {0, 0.56f, 0}},
    {.form = box({0.05f, 0.05f, 0.05f}), .at = {0.12f, -0.82f, 0}},
};
// clang-format on
constexpr vehicle_model model{.scale = 1.0f, .hull = hull, .glow = glow};
}  // namespace relay

// Observatory satellite: a white cylinder with four panels in a cross and a forward dish.
namespace observatory {
// join makes one list out of the body, the panel's five parts and the dish. The panel is given
// once and repeated four times at 45, 135, 225 and 315 degrees; with its centre 0.9 out and a
// length of 1.1 it spans 0.35 to 1.45 from the axis.
constexpr auto hull = detail::join(
    std::to_array<mesh_part>({
        {.form = cylinder(0.28f, 1.1f, 12), .turn = along_z, .tint = white},
        {.form = cylinder(0.3f, 0.12f, 12), .at = {0, 0, 0.3f}, .turn = along_z, .tint = foil},
        {.form = cylinder(0.3f, 0.12f, 12), .at = {0, 0, -0.3f}, .turn = along_z, .tint = foil},
    }),
    solar_panel(
        {.at = {0, 0, -0.2f}, .orbit = 0.9f, .bearing = 45, .faces_out = true, .copies = 4, .step = 90}, 1.1f,
        0.45f),
    std::to_array<mesh_part>({
        {.form = cone(0.45f, 0.2f, 16), .at = {0, 0, 0.72f}, .turn = {-90, 0, 0}, .tint = white},
        {.form = cylinder(0.02f, 0.3f, 4), .at = {0, 0, 0.85f}, .turn = along_z, .tint = panel_line},
    }));
// One light is at the tip of the forward aerial, which ends at z 0.85 + 0.15 = 1.0, the other on
// the upper edge of the cylinder's rear end at z -0.55.
constexpr mesh_part glow[] = {
    {.form = box({0.05f, 0.05f, 0.05f}), .at = {0, 0, 1.0f}},
    {.form = box({0.05f, 0.05f, 0.05f}), .at = {0, 0.3f, -0.55f}},
};
constexpr vehicle_model model{.scale = 1.0f, .hull = hull, .glow = glow};
}  // namespace observatory

// Keeps what is drawn and what the game needs to know about it side by side, so that one index
// picks both.
struct enemy_entry {
    vehicle_model model;
    enemy_layout layout;
};

// The order is the look number, and it also ends up in the mesh name that add_enemy builds.
// Muzzles and smoke points are in design units times the model's scale; length and collider_radius
// are final sizes. The raider runs from z -1.68 to 2.2, and 3.88 * 0.35 gives its 1.36. The
// marauder's 1.17 is the height of its panels, 2.6 * 0.45. A rescale updates the points by itself,
// but not these two numbers.
const std::array<enemy_entry, pirate_look_count>& pirates() {
    // Built on the first call and kept to the end of the program, so the references handed out by
    // pirate_layout stay valid. An entry too many fails to compile, while one too few would leave
    // an empty entry at the end.
    static const std::array<enemy_entry, pirate_look_count> t = {{
        {raider::model,
         {.name = "Raider",
          .length = 1.36f,
          .collider_radius = 0.6f,
          .muzzles = {vec3(-0.28f, 0, 2.2f) * raider::model.scale,
                      vec3(0.28f, 0, 2.2f) * raider::model.scale},
          .smoke_point = vec3(0, 0.1f, -1.2f) * raider::model.scale}},
        {marauder::model,
         {.name = "Marauder",
          .length = 1.17f,
          .collider_radius = 0.65f,
          .muzzles = {vec3(-0.22f, -0.3f, 0.8f) * marauder::model.scale,
                      vec3(0.22f, -0.3f, 0.8f) * marauder::model.scale},
          .smoke_point = vec3(0, 0.2f, -0.4f) * marauder::model.scale}},
        {reaver::model,
         {.name = "Reaver",
          .length = 1.33f,
          .collider_radius = 0.6f,
          .muzzles = {vec3(0, 0, 1.6f) * reaver::model.scale},
          .smoke_point = vec3(0, 0.1f, -1.0f) * reaver::model.scale}},
        {brute::model,
         {.name = "Brute",
          .length = 1.28f,
          .collider_radius = 0.55f,
          .muzzles = {vec3(-0.45f, -0.42f, 1.86f) * brute::model.scale,
                      vec3(0.45f, -0.42f, 1.86f) * brute::model.scale,
                      vec3(0, 0.58f, 0.8f) * brute::model.scale},
          .smoke_point = vec3(0, 0.5f, -1.0f) * brute::model.scale}},
    }};
    return t;
}

// Follows the same rules as pirates(). The hive's three outer muzzles lie about 4.2 from the axis
// and 120 degrees apart, at z 2.4, which is where its red horns end: 1.5 + 0.9.
const std::array<enemy_entry, boss_look_count>& bosses() {
    static const std::array<enemy_entry, boss_look_count> t = {{
        {dreadnought::model,
         {.name = "Dreadnought",
          .length = 8.0f,
          .collider_radius = 3.0f,
          .muzzles = {vec3(-1.05f, 1.05f, 4.7f) * dreadnought::model.scale,
                      vec3(1.05f, 1.05f, 4.7f) * dreadnought::model.scale,
                      vec3(-1.05f, 1.05f, 1.7f) * dreadnought::model.scale,
                      vec3(1.05f, 1.05f, 1.7f) * dreadnought::model.scale,
                      vec3(0, 0, 9.0f) * dreadnought::model.scale},
          .smoke_point = vec3(0, 1.5f, -3.0f) * dreadnought::model.scale}},
        {hive::model,
         {.name = "Hive",
          .length = 7.5f,
          .collider_radius = 3.8f,
          .muzzles = {vec3(0, 0, 3.0f) * hive::model.scale, vec3(3.6f, 2.1f, 2.4f) * hive::model.scale,
                      vec3(-3.6f, 2.1f, 2.4f) * hive::model.scale, vec3(0, -4.2f, 2.4f) * hive::model.scale},
          .smoke_point = vec3(0, 1.5f, -1.0f) * hive::model.scale}},
        {hammerhead::model,
         {.name = "Hammerhead",
          .length = 7.2f,
          .collider_radius = 3.0f,
          .muzzles = {vec3(-1.2f, -0.5f, 7.5f) * hammerhead::model.scale,
                      vec3(1.2f, -0.5f, 7.5f) * hammerhead::model.scale,
                      vec3(-3.8f, -0.5f, 7.5f) * hammerhead::model.scale,
                      vec3(3.8f, -0.5f, 7.5f) * hammerhead::model.scale},
          .smoke_point = vec3(0, 1.6f, -2.0f) * hammerhead::model.scale}},
    }};
    return t;
}

// The shared path of pirates and bosses: check the name, tint the hull material, build the
// vehicle, then set the least drawn size on its renderers. family both forms part of the mesh name
// and chooses the size, so it must be exactly "boss" for a boss.
model add_enemy(engine::scene_object& parent, const char* family, int index, const enemy_entry& e,
                const std::string& body_name) {
    // Checked before anything is added, so a bad name throws without leaving a half-built ship
    // under the parent. Bosses need the prefix as well.
    if (!std::string_view(body_name).starts_with(pirate_body_prefix))
        throw std::invalid_argument("art: a pirate's body must be named \"" +
                                    std::string(pirate_body_prefix) + "...\", got \"" + body_name + "\"");
    // Compared as text through string_view; comparing the bare pointers would compare addresses.
    const bool boss = std::string_view(family) == "boss";
    // The hull glows faintly in the pirates' red, so that its silhouette stands out against
    // a dark or a bright nebula alike; the engines and lights burn hotter than a prop's.
    engine::material hull = hull_material(0.55f, 0.5f);
    hull.emissive = pirate_rim;
    hull.emissive_intensity = pirate_rim_intensity;
    // The name is made of family and wrapped index, such as "art/pirate/2" for the reaver, so
    // different looks get different names.
    model m = add_vehicle(parent, body_name, std::string("art/") + family + "/" + std::to_string(index),
                          e.model, hull, {0.4f, 0.05f, 0.05f, 1}, pirate_glow, pirate_glow_intensity);
    // Far away a pirate is drawn no smaller than a readable ship: its hull height covers at
    // least this share of the view's height, a boss's more. Drawing only: the collider and
    // the transforms stay as they are.
    const float height = mesh_extent(m.body->mesh, 1);
    for (engine::mesh_renderer* r : m.root->get_components_in_children<engine::mesh_renderer>(true)) {
        r->screen_floor = boss ? boss_min_screen_height : pirate_min_screen_height;
        // Each renderer gets the body's height and not its own, so the hull and its glow parts are
        // measured alike and do not grow apart at a distance.
        r->screen_floor_extent = height;
    }
    return m;
}

}  // namespace

// Wraps look just as add_pirate_ship_model does, so the same number gives a layout that fits the
// model. The two must go on using the same count.
const enemy_layout& pirate_layout(int look) {
    return pirates()[static_cast<std::size_t>(wrap_index(look, pirate_look_count))].layout;
}

const enemy_layout& boss_layout(int look) {
    return bosses()[static_cast<std::size_t>(wrap_index(look, boss_look_count))].layout;
}

// The wrapped index is used for both the table and the mesh name, so look numbers that wrap to the
// same ship also share its name.
model add_pirate_ship_model(engine::scene_object& parent, int look, const std::string& body_name) {
    const int i = wrap_index(look, pirate_look_count);
    return add_enemy(parent, "pirate", i, pirates()[static_cast<std::size_t>(i)], body_name);
}

model add_boss_model(engine::scene_object& parent, int look, const std::string& body_name) {
    const int i = wrap_index(look, boss_look_count);
    return add_enemy(parent, "boss", i, bosses()[static_cast<std::size_t>(i)], body_name);
}

// Goes straight to add_vehicle, so a drone has a fixed body name, no red rim and no least drawn
// size, and its glow is 5 against the pirates' 9. Index 0 is the seeker and any other the wheel,
// so a third look needs a new case here.
model add_drone_model(engine::scene_object& parent, int look) {
    const int i = wrap_index(look, drone_look_count);
    return add_vehicle(parent, "drone_model", "art/drone/" + std::to_string(i),
                       i == 0 ? seeker::model : wheel::model, hull_material(0.6f, 0.4f), {}, pirate_glow,
                       5.0f);
}

// Built like a drone, with index 0 the relay and any other the observatory, but its lights have a
// softer red of their own instead of pirate_glow.
model add_satellite_model(engine::scene_object& parent, int look) {
    const int i = wrap_index(look, satellite_look_count);
    return add_vehicle(parent, "satellite_model", "art/satellite/" + std::to_string(i),
                       i == 0 ? relay::model : observatory::model, hull_material(0.5f, 0.35f), {},
                       {1.0f, 0.3f, 0.2f, 1}, 5.0f);
}

}  // namespace game::art
