// The five player ships, their engine flames and the boost streaks. Each ship is drawn
// in design units about 4 long and merged at a quarter of that, so it is about one world
// unit from nose to tail.
#include <array>
#include <string>

#include "game/core/player_options.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_parts.h"
#include "game/scenes/art/presets.h"

namespace game::art {

namespace {

using namespace detail::shapes;
using detail::add_child;
using detail::add_renderer;
using detail::additive_material;
using detail::along_z;
using detail::apply;
using detail::emitter_preset;
using detail::mesh_part;
using detail::shared_mesh;
using detail::tinting;
using detail::vehicle_model;
using detail::wrap_index;
using engine::color;
using engine::vec2;
using engine::vec3;

// Each ship is a set of constant part tables in design units, with +Z towards the nose, and
// ships() joins them with a layout of muzzles, engines and colours. add_player_ship_model() builds
// the meshes from an entry, while add_engine_flames() reads the same layout so that the flames sit
// on the nozzles. This scale reaches the meshes through the model and the layout's points through
// world(). Lengths, spans, collider radii and engine radii in the layout are already in world
// units and do not follow a change here.
constexpr float ship_scale = 0.25f;

// --- Sparrow: the starter fighter. White, blue trim, one engine, straight swept wings.
namespace sparrow {
constexpr color white{0.86f, 0.88f, 0.92f, 1}, light{0.7f, 0.73f, 0.79f, 1}, blue{0.16f, 0.42f, 0.95f, 1},
    dark{0.22f, 0.24f, 0.28f, 1};
// The section is used at full size for the body and at 0.55 for the nose. The body, 2.4 long, ends
// at z = 1.2 scaled to 0.55; the nose, 0.9 long and centred on 1.65, starts at 1.2 at that same
// scale, so the two meet without a step. Change either number and the other must follow.
constexpr vec2 section[] = {{-0.38f, -0.18f}, {0.38f, -0.18f}, {0.48f, 0.06f},
                            {0.26f, 0.32f},   {-0.26f, 0.32f}, {-0.48f, 0.06f}};
// Plate outlines are X and Z pairs. Only the right wing is drawn, and the mirrored flag on its
// part adds the left one.
constexpr vec2 wing[] = {{0.35f, 0.35f}, {1.55f, -0.5f}, {1.62f, -0.8f}, {0.35f, -0.95f}};
// Shares the wing's two outer corners and lies on the same plane. The part is 0.08 thick against
// the wing's 0.06, so it stands 0.01 proud on both faces; at equal thickness the two colours would
// fight for the same surface.
constexpr vec2 wing_tip[] = {{1.2f, -0.28f}, {1.55f, -0.5f}, {1.62f, -0.8f}, {1.25f, -0.8f}};
// Fin outlines are Z and Y pairs, so this one stands in the centre plane and is not mirrored. Its
// base at y = 0.22 is sunk below the top of the body, which leaves no gap under it.
constexpr vec2 tail[] = {{-1.1f, 0.22f}, {-0.55f, 0.22f}, {-1.2f, 0.85f}, {-1.42f, 0.85f}};
// clang-format off
constexpr mesh_part hull[] = {
    {.form = extrude(section, 2.4f, 0.55f), .tint = white},
    {.form = extrude(section, 0.9f, 0.08f, 0.55f), .at = {0, 0, 1.65f}, .tint = blue},
    {.form = extrude(section, 0.25f), .at = {0, 0, -1.32f}, .tint = dark},
    {.form = cylinder(0.3f, 0.3f, 14), .at = {0, 0.04f, -1.55f}, .turn = along_z, .tint = dark},
    {.form = plate(wing, 0.06f), .at = {0, -0.03f, 0}, .tint = light, .mirrored = true},
    {.form = plate(wing_tip, 0.08f), .at = {0, -0.03f, 0}, .tint = blue, .mirrored = true},
    {.form = cylinder(0.04f, 0.75f, 8), .at = {1.62f, -0.03f, -0.35f}, .turn = along_z, .tint = dark,
     .mirrored = true},
    {.form = box({0.16f, 0.2f, 0.7f}), .at = {0.43f, 0.0f, -0.45f}, .tint = dark, .mirrored = true},
    {.form = fin(tail, 0.05f), .tint = blue},
};
// clang-format on
constexpr mesh_part glass[] = {{.form = gem(1), .at = {0, 0.25f, 0.45f}, .size = {0.19f, 0.13f, 0.5f}}};
// The disc is narrower than the nozzle and covers z = -1.73 to -1.69, while the nozzle ends at
// -1.7, so it shows just outside the opening. These parts have no tint, since the glow material
// brings its own colour.
constexpr mesh_part glow[] = {
    {.form = cylinder(0.22f, 0.04f, 14), .at = {0, 0.04f, -1.71f}, .turn = along_z},
    {.form = box({0.05f, 0.05f, 0.05f}), .at = {1.62f, -0.03f, -0.8f}, .mirrored = true},
};
}  // namespace sparrow

// --- Kestrel: the interceptor. Graphite and yellow, delta wings, twin engines and fins.
namespace kestrel {
constexpr color graphite{0.3f, 0.32f, 0.36f, 1}, dark{0.18f, 0.19f, 0.22f, 1}, yellow{0.98f, 0.74f, 0.12f, 1},
    light{0.62f, 0.64f, 0.68f, 1};
// Body and nose join at z = 1.6, where both are at half scale: the body's front_scale and the
// nose's profile_scale are each 0.5.
constexpr vec2 section[] = {{-0.28f, -0.16f}, {0.28f, -0.16f}, {0.36f, 0.04f},
                            {0.14f, 0.3f},    {-0.14f, 0.3f},  {-0.36f, 0.04f}};
// A delta: the leading edge runs from z = 0.9 at the root to -0.9 at the tip, while the trailing
// edge stays straight at -1.25.
constexpr vec2 wing[] = {{0.3f, 0.9f}, {1.35f, -0.9f}, {1.35f, -1.25f}, {0.3f, -1.25f}};
// Follows the leading edge about 0.12 behind it, narrowing from 0.25 at the root to 0.15 at the
// tip. Its part is 0.075 thick against the wing's 0.06, so the yellow shows on both faces.
constexpr vec2 wing_stripe[] = {{0.32f, 0.75f}, {1.3f, -0.93f}, {1.3f, -1.08f}, {0.32f, 0.5f}};
// The base is at y = 0, unlike the Sparrow's tail, because the part is rolled about its own origin
// and then moved up onto the engine. The roll of -14 degrees leans the right fin outwards, its top
// about 0.17 further out than its base, and the mirror image leans the other way.
constexpr vec2 tail[] = {{-1.25f, 0.0f}, {-0.6f, 0.0f}, {-1.15f, 0.72f}, {-1.38f, 0.72f}};
// clang-format off
constexpr mesh_part hull[] = {
    {.form = extrude(section, 2.6f, 0.5f), .at = {0, 0, 0.3f}, .tint = light},
    {.form = extrude(section, 1.0f, 0.05f, 0.5f), .at = {0, 0, 2.1f}, .tint = yellow},
    {.form = plate(wing, 0.06f), .at = {0, -0.04f, 0}, .tint = graphite, .mirrored = true},
    {.form = plate(wing_stripe, 0.075f), .at = {0, -0.04f, 0}, .tint = yellow, .mirrored = true},
    {.form = cylinder(0.2f, 1.5f, 14), .at = {0.5f, 0, -0.55f}, .turn = along_z, .tint = dark,
     .mirrored = true},
    {.form = cone(0.2f, 0.35f, 14), .at = {0.5f, 0, 0.37f}, .turn = along_z, .tint = graphite,
     .mirrored = true},
    {.form = cylinder(0.21f, 0.12f, 14), .at = {0.5f, 0, -0.1f}, .turn = along_z, .tint = yellow,
     .mirrored = true},
    {.form = fin(tail, 0.05f), .at = {0.5f, 0.12f, 0}, .turn = {0, 0, -14}, .tint = graphite,
     .mirrored = true},
    {.form = cylinder(0.035f, 0.7f, 8), .at = {0.25f, -0.14f, 0.9f}, .turn = along_z, .tint = dark,
     .mirrored = true},
};
// clang-format on
constexpr mesh_part glass[] = {{.form = gem(1), .at = {0, 0.22f, 0.85f}, .size = {0.15f, 0.12f, 0.55f}}};
// One mirrored part serves both engines. The disc reaches back to z = -1.33, the depth at which
// ships() places this ship's engine points.
constexpr mesh_part glow[] = {
    {.form = cylinder(0.15f, 0.04f, 14), .at = {0.5f, 0, -1.31f}, .turn = along_z, .mirrored = true},
};
}  // namespace kestrel

// --- Manta: a wide flat wing in teal and white, three engines, no tail.
namespace manta {
constexpr color teal{0.1f, 0.52f, 0.56f, 1}, pale{0.82f, 0.9f, 0.88f, 1}, dark{0.16f, 0.2f, 0.22f, 1};
// The whole wing in one outline, left and right, so its part is not mirrored. A point moved on one
// side has to be moved on the other with x negated, or the ship comes out lopsided.
constexpr vec2 wing[] = {{0, 2.1f},       {0.45f, 1.3f},  {1.1f, 0.2f},    {2.05f, -0.7f},  {1.9f, -1.05f},
                         {0.9f, -0.85f},  {0.5f, -1.35f}, {-0.5f, -1.35f}, {-0.9f, -0.85f}, {-1.9f, -1.05f},
                         {-2.05f, -0.7f}, {-1.1f, 0.2f},  {-0.45f, 1.3f}};
constexpr vec2 spine[] = {{-0.52f, -0.12f}, {0.52f, -0.12f}, {0.32f, 0.26f}, {-0.32f, 0.26f}};
// Lies just inside the wing's leading edge, in a part 0.18 thick over the wing's 0.16, so 0.01 of
// the pale trim shows above and below.
constexpr vec2 wing_edge[] = {{1.15f, 0.1f}, {2.0f, -0.68f}, {1.9f, -0.8f}, {1.1f, -0.05f}};
// Drawn from y = 0 and placed at y = 0.06. The wing's upper face is at 0.08, so the base is sunk
// 0.02 into it.
constexpr vec2 winglet[] = {{-1.05f, 0.0f}, {-0.62f, 0.0f}, {-0.98f, 0.38f}, {-1.12f, 0.38f}};
// clang-format off
constexpr mesh_part hull[] = {
    {.form = plate(wing, 0.16f), .tint = teal},
    {.form = extrude(spine, 3.0f, 0.3f), .at = {0, 0, 0.15f}, .tint = pale},
    {.form = plate(wing_edge, 0.18f), .tint = pale, .mirrored = true},
    {.form = fin(winglet, 0.04f), .at = {1.92f, 0.06f, 0}, .tint = pale, .mirrored = true},
    {.form = cylinder(0.14f, 0.45f, 12), .at = {-0.32f, 0.02f, -1.25f}, .turn = along_z, .tint = dark},
    {.form = cylinder(0.14f, 0.45f, 12), .at = {0.0f, 0.02f, -1.25f}, .turn = along_z, .tint = dark},
    {.form = cylinder(0.14f, 0.45f, 12), .at = {0.32f, 0.02f, -1.25f}, .turn = along_z, .tint = dark},
    {.form = cylinder(0.035f, 0.55f, 8), .at = {0.75f, -0.06f, 0.55f}, .turn = along_z, .tint = dark,
     .mirrored = true},
};
// clang-format on
constexpr mesh_part glass[] = {{.form = gem(1), .at = {0, 0.24f, 0.8f}, .size = {0.22f, 0.13f, 0.5f}}};
// The three engines are written out one by one because the middle one sits at x = 0, where a
// mirrored part would be merged twice in the same place.
constexpr mesh_part glow[] = {
    {.form = cylinder(0.1f, 0.04f, 12), .at = {-0.32f, 0.02f, -1.48f}, .turn = along_z},
    {.form = cylinder(0.1f, 0.04f, 12), .at = {0.0f, 0.02f, -1.48f}, .turn = along_z},
    {.form = cylinder(0.1f, 0.04f, 12), .at = {0.32f, 0.02f, -1.48f}, .turn = along_z},
    {.form = box({0.06f, 0.05f, 0.12f}), .at = {2.0f, 0.0f, -0.78f}, .mirrored = true},
};
}  // namespace manta

// --- Valkyrie: a long-nosed strike fighter with four wings in an X and wingtip cannons.
namespace valkyrie {
constexpr color white{0.9f, 0.9f, 0.93f, 1}, red{0.82f, 0.12f, 0.16f, 1}, dark{0.22f, 0.22f, 0.25f, 1},
    grey{0.58f, 0.6f, 0.64f, 1};
constexpr vec2 section[] = {{-0.22f, -0.25f}, {0.22f, -0.25f}, {0.3f, -0.15f}, {0.3f, 0.15f},
                            {0.22f, 0.25f},   {-0.22f, 0.25f}, {-0.3f, 0.15f}, {-0.3f, -0.15f}};
// One outline makes all four wings: two parts, rolled up and down by the same angle, each with its
// mirror image. The outer edge at x = 1.75 must stay equal to tip below, which places the cannons.
constexpr vec2 wing[] = {{0.25f, -0.25f}, {1.75f, -0.55f}, {1.75f, -0.95f}, {0.25f, -1.15f}};
// Shares the wing's placing and roll, so it stays flat on it; 0.065 thick against 0.05, it shows
// on both faces.
constexpr vec2 stripe[] = {{0.95f, -0.4f}, {1.45f, -0.5f}, {1.45f, -0.75f}, {0.95f, -0.72f}};
// The upper wings roll up by this much and the lower ones down; the cannon at each tip
// turns with its wing.
constexpr float roll = 12.0f, lift = 0.06f, tip = 1.75f;
// clang-format off
constexpr mesh_part hull[] = {
    {.form = extrude(section, 2.2f, 0.6f), .at = {0, 0, -0.2f}, .tint = white},
    {.form = extrude(section, 1.5f, 0.25f, 0.6f), .at = {0, 0, 1.65f}, .tint = white},
    {.form = extrude(section, 0.18f, 1.0f, 0.62f), .at = {0, 0, 1.0f}, .tint = red},
    {.form = plate(wing, 0.05f), .at = {0, lift, 0}, .turn = {0, 0, roll}, .tint = grey, .mirrored = true},
    {.form = plate(stripe, 0.065f), .at = {0, lift, 0}, .turn = {0, 0, roll}, .tint = red, .mirrored = true},
    {.form = cylinder(0.045f, 1.8f, 8), .at = {0, lift, -0.3f}, .turn = along_z, .tint = dark,
     .mirrored = true, .orbit = tip, .bearing = roll},
    {.form = plate(wing, 0.05f), .at = {0, -lift, 0}, .turn = {0, 0, -roll}, .tint = grey, .mirrored = true},
    {.form = plate(stripe, 0.065f), .at = {0, -lift, 0}, .turn = {0, 0, -roll}, .tint = red,
     .mirrored = true},
    {.form = cylinder(0.045f, 1.8f, 8), .at = {0, -lift, -0.3f}, .turn = along_z, .tint = dark,
     .mirrored = true, .orbit = tip, .bearing = -roll},
    {.form = cylinder(0.16f, 0.9f, 12), .at = {0.3f, 0.2f, -1.05f}, .turn = along_z, .tint = dark,
     .mirrored = true},
    {.form = cylinder(0.16f, 0.9f, 12), .at = {0.3f, -0.2f, -1.05f}, .turn = along_z, .tint = dark,
     .mirrored = true},
};
// clang-format on
constexpr mesh_part glass[] = {{.form = gem(1), .at = {0, 0.26f, 0.45f}, .size = {0.17f, 0.12f, 0.45f}}};
// clang-format off
constexpr mesh_part glow[] = {
    {.form = box({0.05f, 0.05f, 0.05f}), .at = {0, lift, -1.22f}, .mirrored = true, .orbit = tip,
     .bearing = roll},
    {.form = box({0.05f, 0.05f, 0.05f}), .at = {0, -lift, -1.22f}, .mirrored = true, .orbit = tip,
     .bearing = -roll},
    {.form = cylinder(0.12f, 0.04f, 12), .at = {0.3f, 0.2f, -1.51f}, .turn = along_z, .mirrored = true},
    {.form = cylinder(0.12f, 0.04f, 12), .at = {0.3f, -0.2f, -1.51f}, .turn = along_z, .mirrored = true},
};
// clang-format on
}  // namespace valkyrie

// --- Leviathan: the heavy gunship. Gunmetal and gold, gun pods with barrel clusters,
// four engines, a raised bridge.
namespace leviathan {
constexpr color metal{0.4f, 0.42f, 0.45f, 1}, dark{0.22f, 0.23f, 0.25f, 1}, gold{0.86f, 0.63f, 0.2f, 1};
// The body's front and the nose's back meet at z = 1.6, both at 0.75 of this section.
constexpr vec2 section[] = {{-0.45f, -0.35f}, {0.45f, -0.35f}, {0.6f, -0.1f},  {0.6f, 0.15f},
                            {0.4f, 0.4f},     {-0.4f, 0.4f},   {-0.6f, 0.15f}, {-0.6f, -0.1f}};
constexpr vec2 tail[] = {{-1.6f, 0.5f}, {-0.95f, 0.5f}, {-1.4f, 1.05f}, {-1.68f, 1.05f}};
// The bridge between body and gun pod. The pod's inner face is at x = 0.81 and this plate runs on
// to 0.85, so the two overlap instead of just touching.
constexpr vec2 sponson[] = {{0.5f, 0.6f}, {0.85f, 0.45f}, {0.85f, -0.9f}, {0.5f, -1.2f}};
// Starts at x = 1.12, just inside the pod, whose outer face is at 1.15; the wing hangs from the
// pod and not from the body.
constexpr vec2 wing[] = {{1.12f, 0.1f}, {2.05f, -0.85f}, {2.05f, -1.3f}, {1.12f, -1.05f}};
// Repeats the wing's outer corners and is thicker, 0.085 against 0.07, so that the gold covers the
// metal.
constexpr vec2 wing_tip[] = {{1.8f, -0.62f}, {2.05f, -0.85f}, {2.05f, -1.3f}, {1.8f, -1.22f}};
// The middle of the barrels along Z, not their front end. At 0.6 long they run from 1.18, just
// inside the pod's front at 1.2, to 1.78. The muzzle points in ships() are written as 1.8, just
// ahead of that, and must be moved by hand along with this value.
constexpr float muzzle_z = 1.48f;
// clang-format off
constexpr mesh_part hull[] = {
    {.form = extrude(section, 3.2f, 0.75f), .tint = metal},
    {.form = extrude(section, 1.0f, 0.35f, 0.75f), .at = {0, 0, 2.1f}, .tint = gold},
    {.form = box({0.55f, 0.06f, 1.5f}), .at = {0, 0.37f, -0.5f}, .tint = gold},
    {.form = box({0.5f, 0.26f, 0.8f}), .at = {0, 0.48f, -0.75f}, .tint = dark},
    {.form = fin(tail, 0.06f), .tint = gold},
    {.form = box({0.34f, 0.32f, 2.4f}), .at = {0.98f, -0.05f, 0}, .tint = dark, .mirrored = true},
    {.form = plate(sponson, 0.12f), .at = {0, -0.05f, 0}, .tint = metal, .mirrored = true},
    {.form = plate(wing, 0.07f), .at = {0, -0.05f, 0}, .tint = metal, .mirrored = true},
    {.form = plate(wing_tip, 0.085f), .at = {0, -0.05f, 0}, .tint = gold, .mirrored = true},
    // The three barrels of each gun pod.
    {.form = cylinder(0.045f, 0.6f, 8), .at = {0.9f, -0.12f, muzzle_z}, .turn = along_z, .tint = metal,
     .mirrored = true},
    {.form = cylinder(0.045f, 0.6f, 8), .at = {1.06f, -0.12f, muzzle_z}, .turn = along_z, .tint = metal,
     .mirrored = true},
    {.form = cylinder(0.045f, 0.6f, 8), .at = {0.98f, 0.03f, muzzle_z}, .turn = along_z, .tint = metal,
     .mirrored = true},
    {.form = cylinder(0.2f, 0.5f, 14), .at = {0.3f, 0.0f, -1.8f}, .turn = along_z, .tint = dark,
     .mirrored = true},
    {.form = cylinder(0.13f, 0.4f, 12), .at = {0.98f, -0.05f, -1.35f}, .turn = along_z, .tint = dark,
     .mirrored = true},
};
// The first piece is the bridge window, set against the front of the raised box, which ends at z =
// -0.35; the second is the canopy further forward on the body.
constexpr mesh_part glass[] = {
    {.form = gem(1), .at = {0, 0.5f, -0.32f}, .size = {0.22f, 0.1f, 0.22f}},
    {.form = gem(1), .at = {0, 0.28f, 1.1f}, .size = {0.22f, 0.1f, 0.35f}},
};
// Inner engines first, then the smaller ones at the back of the gun pods. The rear faces, at z =
// -2.08 and -1.58, are the depths of the engine points in ships().
constexpr mesh_part glow[] = {
    {.form = cylinder(0.15f, 0.04f, 14), .at = {0.3f, 0.0f, -2.06f}, .turn = along_z, .mirrored = true},
    {.form = cylinder(0.1f, 0.04f, 12), .at = {0.98f, -0.05f, -1.56f}, .turn = along_z, .mirrored = true},
};
// clang-format on
}  // namespace leviathan

// The model only views the part tables above, which last for the whole run, so copying an entry
// copies no parts. The glow colour is kept in the layout, where both the hull's glow parts and the
// engine flames read it.
struct ship_entry {
    vehicle_model model;
    color glass;
    ship_layout layout;
};

// For points written in the same design units as the part tables: the Sparrow's nose muzzle at z =
// 2.15 comes out at 0.5375.
vec3 world(vec3 design) {
    return design * ship_scale;
}

// Built once, on first use, and constant afterwards. The position in the table is the ship's
// index, and an index that gets no assignment below would keep an empty entry with no model and no
// engines.
const std::array<ship_entry, player_ship_count>& ships() {
    static const std::array<ship_entry, player_ship_count> table = [] {
        std::array<ship_entry, player_ship_count> t{};
        // The nose muzzle is 0.05 ahead of the nose's end at z = 2.1, and the wing muzzles just
        // ahead of the wingtip guns, which end at 0.025. Shots therefore start outside the hull.
        t[0] = {{ship_scale, sparrow::hull, sparrow::glass, sparrow::glow},
                {0.12f, 0.3f, 0.6f, 1},
                {.name = "Sparrow",
                 .length = 0.98f,
                 .wingspan = 0.82f,
                 .collider_radius = 0.42f,
                 .nose_muzzle = world({0, 0, 2.15f}),
                 .left_muzzle = world({-1.62f, -0.03f, 0.05f}),
                 .right_muzzle = world({1.62f, -0.03f, 0.05f}),
                 .heavy_muzzles = {},
                 .engines = {world({0, 0.04f, -1.73f})},
                 .engine_radius = 0.05f,
                 .glow = {0.35f, 0.7f, 1.0f, 1}}};
        // The guns are under the body, not on the wings: they end at z = 1.25 and the muzzles are
        // at 1.26. Each engine point needs its own entry here, left and right, since nothing
        // mirrors the layout.
        t[1] = {{ship_scale, kestrel::hull, kestrel::glass, kestrel::glow},
                {0.45f, 0.3f, 0.1f, 1},
                {.name = "Kestrel",
                 .length = 0.98f,
                 .wingspan = 0.7f,
                 .collider_radius = 0.4f,
                 .nose_muzzle = world({0, 0, 2.6f}),
                 .left_muzzle = world({-0.25f, -0.14f, 1.26f}),
                 .right_muzzle = world({0.25f, -0.14f, 1.26f}),
                 .heavy_muzzles = {},
                 .engines = {world({-0.5f, 0, -1.33f}), world({0.5f, 0, -1.33f})},
                 .engine_radius = 0.037f,
                 .glow = {1.0f, 0.55f, 0.15f, 1}}};
        // The engine radius is the glow disc's radius in world units, 0.1 * 0.25 = 0.025. The
        // wingspan comes the same way from the wing's outer points at x = 2.05: 4.1 * 0.25 is
        // about 1.03.
        t[2] = {{ship_scale, manta::hull, manta::glass, manta::glow},
                {0.1f, 0.4f, 0.35f, 1},
                {.name = "Manta",
                 .length = 0.87f,
                 .wingspan = 1.03f,
                 .collider_radius = 0.45f,
                 .nose_muzzle = world({0, 0, 2.1f}),
                 .left_muzzle = world({-0.75f, -0.06f, 0.83f}),
                 .right_muzzle = world({0.75f, -0.06f, 0.83f}),
                 .heavy_muzzles = {},
                 .engines = {world({-0.32f, 0.02f, -1.5f}), world({0, 0.02f, -1.5f}),
                             world({0.32f, 0.02f, -1.5f})},
                 .engine_radius = 0.025f,
                 .glow = {0.3f, 1.0f, 0.75f, 1}}};
        // The wing muzzles are the upper cannons' tips worked out by hand: 1.75 * cos 12 degrees
        // is about 1.71 and 0.06 + 1.75 * sin 12 degrees about 0.42. A change to roll, lift or tip
        // moves the cannons but not these points.
        t[3] = {{ship_scale, valkyrie::hull, valkyrie::glass, valkyrie::glow},
                {0.35f, 0.12f, 0.25f, 1},
                {.name = "Valkyrie",
                 .length = 0.96f,
                 .wingspan = 0.86f,
                 .collider_radius = 0.42f,
                 .nose_muzzle = world({0, 0, 2.4f}),
                 .left_muzzle = world({-1.71f, 0.42f, 0.62f}),
                 .right_muzzle = world({1.71f, 0.42f, 0.62f}),
                 .heavy_muzzles = {},
                 .engines = {world({-0.3f, 0.2f, -1.53f}), world({0.3f, 0.2f, -1.53f}),
                             world({-0.3f, -0.2f, -1.53f}), world({0.3f, -0.2f, -1.53f})},
                 .engine_radius = 0.03f,
                 .glow = {1.0f, 0.32f, 0.72f, 1}}};
        // The only ship with its own heavy muzzles, one for each of its six barrels, listed left
        // then right, so the filling-in below passes it by. The last pair is also the left and
        // right muzzle. The length is from nose to engine glow: (2.6 + 2.08) * 0.25 = 1.17.
        t[4] = {{ship_scale, leviathan::hull, leviathan::glass, leviathan::glow},
                {0.3f, 0.2f, 0.45f, 1},
                {.name = "Leviathan",
                 .length = 1.17f,
                 .wingspan = 1.03f,
                 .collider_radius = 0.55f,
                 .nose_muzzle = world({0, 0, 2.6f}),
                 .left_muzzle = world({-0.98f, 0.03f, 1.8f}),
                 .right_muzzle = world({0.98f, 0.03f, 1.8f}),
                 .heavy_muzzles = {world({-0.9f, -0.12f, 1.8f}), world({0.9f, -0.12f, 1.8f}),
                                   world({-1.06f, -0.12f, 1.8f}), world({1.06f, -0.12f, 1.8f}),
                                   world({-0.98f, 0.03f, 1.8f}), world({0.98f, 0.03f, 1.8f})},
                 .engines = {world({-0.3f, 0, -2.08f}), world({0.3f, 0, -2.08f}),
                             world({-0.98f, -0.05f, -1.58f}), world({0.98f, -0.05f, -1.58f})},
                 .engine_radius = 0.045f,
                 .glow = {0.62f, 0.42f, 1.0f, 1}}};
        // Ships without a battery of their own fire the heavy weapon from their wing guns
        // and nose in turn.
        for (auto& e : t)
            if (e.layout.heavy_muzzles.empty())
                e.layout.heavy_muzzles = {e.layout.left_muzzle, e.layout.right_muzzle, e.layout.nose_muzzle};
        // From here on every ship has at least three heavy muzzles, so code that steps through
        // them need not handle an empty list.
        return t;
    }();
    return table;
}

}  // namespace

// The index goes through the same wrap_index as in add_player_ship_model(), so one number gives
// the model and the layout of the same ship. The reference is into the constant table and stays
// good for the whole run.
const ship_layout& player_ship_layout(int ship_index) {
    return ships()[static_cast<std::size_t>(wrap_index(ship_index, player_ship_count))].layout;
}

// The name is made from the wrapped index and not from the caller's number, so two numbers that
// mean the same ship also give the same name, and different ships never share one.
model add_player_ship_model(engine::scene_object& parent, int ship_index) {
    const int i = wrap_index(ship_index, player_ship_count);
    const ship_entry& e = ships()[static_cast<std::size_t>(i)];
    return detail::add_vehicle(parent, "ship_model", "art/player_ship/" + std::to_string(i), e.model,
                               detail::hull_material(0.25f, 0.5f), e.glass, e.layout.glow, 3.5f);
}

// The exhaust at each nozzle, per unit of the nozzle's radius, in the engine's glow colour;
// each nozzle seeds its own.
constexpr emitter_preset engine_exhaust{.loop = true,
                                        .rate = 70,
                                        .burst_count = 0,
                                        .max_particles = 60,
                                        .lifetime = 0.16f,
                                        .lifetime_variation = 0.4f,
                                        .speed = 40.0f,
                                        .speed_variation = 0.4f,
                                        .spread = 5,
                                        .start_size = 2.6f,
                                        .end_size = 0.4f,
                                        .tint = tinting::pale_then_fade,
                                        .paleness = 0.75f,
                                        .intensity = 2.5f,
                                        .stretch = 0.08f,
                                        .world_space = false};
// Speed lines, waiting for the boost.
constexpr emitter_preset boost_streaks{.play_on_start = false,
                                       .loop = true,
                                       .rate = 180,
                                       .burst_count = 0,
                                       .max_particles = 200,
                                       .emitter_radius = 2.2f,
                                       .seed = 77,
                                       .lifetime = 0.22f,
                                       .speed = 40,
                                       .speed_variation = 0.3f,
                                       .spread = 2,
                                       .start_size = 0.03f,
                                       .end_size = 0.015f,
                                       .start_color = {0.8f, 0.9f, 1.0f, 1.0f},
                                       .end_color = {0.5f, 0.7f, 1.0f, 0.2f},
                                       .intensity = 2.5f,
                                       .stretch = 0.05f,
                                       .world_space = false};
// The same lines for a player who asked for less motion: fewer, slower, dimmer and shorter,
// a hint of speed rather than a rush.
constexpr emitter_preset gentle_boost_streaks{.play_on_start = false,
                                              .loop = true,
                                              .rate = 45,
                                              .burst_count = 0,
                                              .max_particles = 60,
                                              .emitter_radius = 2.6f,
                                              .seed = 77,
                                              .lifetime = 0.3f,
                                              .speed = 14,
                                              .speed_variation = 0.2f,
                                              .spread = 2,
                                              .start_size = 0.02f,
                                              .end_size = 0.01f,
                                              .start_color = {0.8f, 0.9f, 1.0f, 0.5f},
                                              .end_color = {0.5f, 0.7f, 1.0f, 0.0f},
                                              .intensity = 1.0f,
                                              .stretch = 0.015f,
                                              .world_space = false};

// Adds one nozzle object per engine point, and returns the emitters in the order of
// layout.engines. The pointers do not own anything: the emitters belong to the nozzle objects
// under parent and must not be used once those are gone.
std::vector<engine::particle_emitter*> add_engine_flames(engine::scene_object& parent, int ship_index) {
    const ship_layout& layout = player_ship_layout(ship_index);
    const float r = layout.engine_radius;
    const color c = layout.glow;
    // One cone of radius 1 and height 1 serves every nozzle of every ship; size comes from each
    // object's scale and colour from its material. Nothing that depends on the ship may go into
    // this mesh, as its name is the same for all.
    const engine::mesh_handle flame =
        shared_mesh("art/engine_flame", [] { return detail::make(cone(1.0f, 1.0f, 12)); });
    std::vector<engine::particle_emitter*> emitters;
    for (std::size_t k = 0; k < layout.engines.size(); ++k) {
        // The emitter's forward points backwards out of the nozzle.
        auto& nozzle = add_child(parent, "engine_flame_" + std::to_string(k), layout.engines[k], {0, 180, 0});
        // A cone of light with its tip trailing behind the nozzle.
        auto& cone_object = add_child(nozzle, "flame_cone", {0, 0, r * 2.2f}, {90, 0, 0});
        // The cone is turned from Y to Z, so the scale's y is its length and x and z its radius.
        // For the Sparrow, r = 0.05 gives 0.08 wide by radius and 0.225 long; moved back by 0.11,
        // its base sits almost exactly at the nozzle.
        cone_object.transform().local_scale = {r * 1.6f, r * 4.5f, r * 1.6f};
        add_renderer(cone_object, flame, additive_material(c, 2.5f, 0.5f));
        auto& core_object = add_child(nozzle, "flame_core", {0, 0, r * 1.2f}, {90, 0, 0});
        // Shorter and thinner than the outer cone, so it stays inside it: 2.4 r long and moved
        // back by half of that, it starts right at the nozzle and ends about halfway down the
        // flame.
        core_object.transform().local_scale = {r * 0.9f, r * 2.4f, r * 0.9f};
        add_renderer(core_object, flame, additive_material({1, 1, 1, 1}, 2.5f, 0.8f));

        // The emitter goes on the nozzle object and not on a cone, whose uneven scale and quarter
        // turn it would otherwise take on.
        auto& e = nozzle.add_component<engine::particle_emitter>();
        apply(e, engine_exhaust, r, c);
        // Set after apply(), so that the preset's own seed can't replace it. Neighbouring nozzles
        // get 101, 102 and so on, which keeps their exhausts from flickering in step.
        e.seed = 101 + k;
        emitters.push_back(&e);
    }
    return emitters;
}

// Both presets have play_on_start off, so nothing shows until the caller starts the returned
// emitter. The emitter belongs to the new child of parent and goes with it.
engine::particle_emitter& add_boost_streaks(engine::scene_object& parent) {
    // Ahead of the ship and all around it; the lines fly backwards past the camera.
    auto& holder = add_child(parent, "boost_streaks", {0, 0.1f, 4.0f}, {0, 180, 0});
    // The holder is 4 units ahead and turned round, so the lines run back along -Z. At speed 40
    // for 0.22 seconds a line covers about 8.8 units and ends well behind the ship; the gentle
    // one, 14 for 0.3 seconds, covers 4.2 and fades out about level with it.
    auto& e = holder.add_component<engine::particle_emitter>();
    // The option as it stands when the match is built; the settings screen is outside it.
    apply(e, current_options(parent.world()).reduce_motion ? gentle_boost_streaks : boost_streaks);
    // The preset is chosen once, so this emitter keeps its style until it is built again.
    return e;
}

}  // namespace game::art
