// The game's look, built in code: every ship, rock, planet, shot and effect is made here
// from procedural meshes and particles and hung under a scene object that the scene
// builders supply. Each model function adds child objects and returns what the game may
// want to drive (a renderer to tint on a hit, an emitter to play and stop).
//
// Sizes are world units. The player ship cruises at 3 units/s and boosts to 60 units/s, so
// the models are small: the player ship is about 1 unit long. Scale the parent to resize
// a model; particle effects follow the parent's scale.
//
// Meshes are registered once under "art/..." keys, so every copy of a model shares one
// mesh and one material and is drawn in the same instanced call. Index arguments (ship,
// look, variant, style, weapon, mission) accept any int and wrap into their tables.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/scene_lighting.h"

namespace engine {
class world;
}

namespace game::art {

// What a model function added: `root` is the child object it created under the parent;
// `body` draws the lit hull (tint it for a hit flash); `glow` draws the emissive parts
// (engines, lights, eyes) and may be null.
struct model {
    engine::scene_object* root = nullptr;
    engine::mesh_renderer* body = nullptr;
    engine::mesh_renderer* glow = nullptr;
};

// ---------------------------------------------------------------------------------------
// Sizes, for placing things consistently (world units).
inline constexpr float player_ship_length = 1.0f;  // 0.95 to 1.3 by ship
inline constexpr float pirate_ship_length = 1.4f;
inline constexpr float boss_ship_length = 8.0f;
inline constexpr float drone_size = 0.9f;  // across
// However far away, a pirate's hull height is drawn over at least this share of the view's
// height (21 px on a 720-line frame), a boss's over more.
inline constexpr float pirate_min_screen_height = 21.0f / 720.0f;
inline constexpr float boss_min_screen_height = 60.0f / 720.0f;
inline constexpr float satellite_span = 3.2f;    // across the solar panels
inline constexpr float jump_gate_radius = 6.0f;  // inner radius of the ring
inline constexpr float waypoint_marker_radius = 20.0f;
inline constexpr float waypoint_tracker_height = 400.0f;
inline constexpr float powerup_size = 0.6f;
// Suggested ranges for the size arguments.
inline constexpr float asteroid_radius_min = 0.4f;
inline constexpr float asteroid_radius_max = 6.0f;
inline constexpr float planet_radius_min = 25.0f;
inline constexpr float planet_radius_max = 45.0f;  // the gravity warning starts 60 units from the centre

// ---------------------------------------------------------------------------------------
// Player ships.
inline constexpr int player_ship_count = 5;

// Where things sit on a player ship, in the ship's own frame (+Z nose, +Y up), for
// muzzles, flames and colliders.
struct ship_layout {
    std::string_view name;  // the model's name, for logs and tests
    float length = 1;
    float wingspan = 1;
    float collider_radius = 0.4f;
    engine::vec3 nose_muzzle{0.0f};
    engine::vec3 left_muzzle{0.0f};
    engine::vec3 right_muzzle{0.0f};
    std::vector<engine::vec3> heavy_muzzles;  // the battery of the heavy multi-muzzle weapon
    std::vector<engine::vec3> engines;        // nozzle exits; flames point along -Z
    float engine_radius = 0.05f;
    engine::color glow{1, 1, 1, 1};
};
const ship_layout& player_ship_layout(int ship_index);

// The hull, wings, canopy and glowing engine nozzles of ship `ship_index` (0..4): a child
// named "ship_model".
model add_player_ship_model(engine::scene_object& parent, int ship_index);
// A flame cone and a looping exhaust emitter at each engine of that ship; the emitters
// are returned in engine order.
std::vector<engine::particle_emitter*> add_engine_flames(engine::scene_object& parent, int ship_index);
// Speed lines that rush past the ship while boosting. Not playing at start: play() when
// the boost starts and stop() when it ends. With the "reduce_motion" option on they are
// fewer, slower and fainter.
engine::particle_emitter& add_boost_streaks(engine::scene_object& parent);

// ---------------------------------------------------------------------------------------
// Pirates, bosses, drones, satellites.
inline constexpr std::string_view pirate_body_prefix = "pirate_drone_";
inline constexpr int pirate_look_count = 4;
inline constexpr int boss_look_count = 3;
inline constexpr int drone_look_count = 2;
inline constexpr int satellite_look_count = 2;

struct enemy_layout {
    std::string_view name;
    float length = 1;
    float collider_radius = 0.5f;
    std::vector<engine::vec3> muzzles;  // in the model's frame; shots leave along +Z
    engine::vec3 smoke_point{0.0f};     // where damage smoke comes out
};
const enemy_layout& pirate_layout(int look);
const enemy_layout& boss_layout(int look);

// A pirate ship of look 0..3. Its body is a child called `body_name`, which must begin
// with "pirate_drone_" (the lock-on finds pirates by that prefix); throws
// std::invalid_argument otherwise.
model add_pirate_ship_model(engine::scene_object& parent, int look, const std::string& body_name);
// A boss of look 0..2: the same contract as a pirate, about six times the size.
model add_boss_model(engine::scene_object& parent, int look, const std::string& body_name);
// Breakable props: a child named "drone_model" / "satellite_model".
model add_drone_model(engine::scene_object& parent, int look);
model add_satellite_model(engine::scene_object& parent, int look);

// ---------------------------------------------------------------------------------------
// Rocks, planets, backdrops.
inline constexpr int asteroid_variant_count = 6;
inline constexpr int planet_style_count = 6;

// A faceted rock of variant 0..5 (grey and brown ones) with the given mean radius: a
// child named "asteroid_model". Shade single copies through body->tint.
model add_asteroid_model(engine::scene_object& parent, int variant, float radius);
// A planet: 0 green-blue world, 1 banded gas giant, 2 ice world, 3 lava world, 4 desert,
// 5 violet gas giant. With rings, a flat ring system around its equator. Its meshes are
// made now, or with `meshes_now` false when it is first drawn (unless make_planet_meshes
// made them before): for scenes that set up more planets than they draw.
model add_planet_model(engine::scene_object& parent, int style, float radius, bool rings,
                       bool meshes_now = true);
// Makes the meshes of a planet of `style` (with its rings) now, ahead of its first draw.
void make_planet_meshes(int style, bool rings);
// Faint, huge nebula clouds and a few distant glows around the parent, at about `distance`
// units, in the mission's colours. Billboards, so they face the camera from every side.
void add_nebula_backdrop(engine::scene_object& parent, int mission, float distance = 6000.0f);

// ---------------------------------------------------------------------------------------
// Markers and navigation.
// A small faint glow where pirates roam to.
engine::particle_emitter& add_chase_point_marker(engine::scene_object& parent);
// The way-point beacon: a large slowly turning ring with a bright core, seen from afar.
model add_waypoint_marker(engine::scene_object& parent);
// A tall pulsing column of light over the current way point.
model add_waypoint_tracker(engine::scene_object& parent);
// The arrow that points along its +Z at the next way point.
model add_waypoint_arrow_model(engine::scene_object& parent);
// A jump gate: a segmented ring with glowing lights and a shimmering field inside.
model add_jump_gate_model(engine::scene_object& parent);

// ---------------------------------------------------------------------------------------
// Power-ups.
// Builds the power-up meshes now (a match does it when it is built, not at the first drop).
void make_powerup_meshes();
// A green cross in a faint shell, turning.
model add_health_powerup_model(engine::scene_object& parent);
// A crystal in the colour of weapon `weapon_index`, turning.
model add_weapon_powerup_model(engine::scene_object& parent, int weapon_index);

// ---------------------------------------------------------------------------------------
// Shots and effects.
inline constexpr int weapon_look_count = 11;  // index 10 is the heavy multi-muzzle weapon

struct weapon_look {
    std::string_view name;
    engine::color core{1, 1, 1, 1};
    engine::color glow{1, 1, 1, 1};
    float length = 0.3f;
    float width = 0.04f;
};
const weapon_look& player_weapon_look(int weapon_index);
// However far a player's shot has flown, its halo is drawn at least this wide against the
// view's height (11 px on a 720-line frame, more with its bloom) and its core at least 3 px.
inline constexpr float shot_halo_min_screen_width = 11.0f / 720.0f;
inline constexpr float shot_core_min_screen_width = 3.0f / 720.0f;

// The bolt of weapon `weapon_index` along +Z: a child named "shot_model".
model add_player_shot_model(engine::scene_object& parent, int weapon_index);
// Builds that bolt's meshes now (a match does it when it is built, not at the first shot).
void make_player_shot_meshes(int weapon_index);
// A pirate shot: 0 red, 1 orange, 2 a boss's large plasma ball.
model add_enemy_shot_model(engine::scene_object& parent, int look);
// A flash and a spray of sparks along +Z, once, when the object starts. Put it on a shot
// (world-space sparks stay at the muzzle) or on an effect copy at the muzzle.
engine::particle_emitter& add_muzzle_flash(engine::scene_object& parent, engine::color colour,
                                           float size = 1.0f);

// An explosion made of a flash, a fire burst, flying debris and lingering smoke; `size`
// 1 suits a pirate, 0.5 a drone, 6 a boss. Plays once when the object starts.
struct explosion_effect {
    engine::particle_emitter* fire = nullptr;
    engine::particle_emitter* debris = nullptr;
    engine::particle_emitter* smoke = nullptr;
    engine::particle_emitter* flash = nullptr;
};
explosion_effect add_explosion(engine::scene_object& parent, float size);
// Sparks where a shot strikes; `colour` is the shot's.
engine::particle_emitter& add_hit_sparks(engine::scene_object& parent, engine::color colour,
                                         float size = 1.0f);
// Rock chunks and dust thrown out when an asteroid breaks; `size` 1 suits a rock of
// radius 1.
engine::particle_emitter& add_rock_debris(engine::scene_object& parent, float size = 1.0f);
// Dark smoke trailing from a damaged ship, looping from the moment its object is first
// active: keep the object inactive until the ship starts to smoke.
engine::particle_emitter& add_damage_smoke(engine::scene_object& parent, float size = 1.0f);
// The bright star flare left where a pirate dies.
engine::particle_emitter& add_point_flare(engine::scene_object& parent, float size = 1.0f);
// The decorative lightning: crackling blue-white bolts about `length` long across the
// parent's X axis, with sparks.
model add_lightning(engine::scene_object& parent, float length = 3.0f);

// ---------------------------------------------------------------------------------------
// Light and sky per mission (1..18; other numbers wrap) and for the menus.
inline constexpr int mission_count = 18;

struct mission_look {
    engine::light_settings light;
    // The sky's tint swings between these two (the sky's colorStart / colorEnd).
    engine::color sky_tint_start{0.5f, 0.5f, 0.5f, 1};
    engine::color sky_tint_end{0.5f, 0.5f, 0.5f, 1};
    float sky_exposure = 2.1f;
    engine::color nebula_a{0.4f, 0.3f, 0.8f, 1};
    engine::color nebula_b{0.2f, 0.5f, 0.9f, 1};
    int planet_style = 0;  // a planet style that suits the mission
};
const mission_look& mission_art(int mission);
const mission_look& menu_art();

// Adds the light of the look to `holder` and sets the sky's "_Exposure" and "_Tint" (the
// start tint) on the world.
engine::scene_lighting& apply_look(engine::scene_object& holder, const mission_look& look);

}  // namespace game::art
