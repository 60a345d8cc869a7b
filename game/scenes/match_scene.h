// The match scene "one_way", assembled from the designer data: the player's ship and
// camera rig, the HUD with both control layouts and the end panels, the match controller,
// the streamed asteroid field, and the content of all 18 missions (start points, enemy
// groups with their herd managers, way points and herds, chase points, drones, satellites
// and planets), of which the level setup keeps the one stored under "level_no".
//
// The pieces are built in match_scene.cpp (services, sky, asteroid field, level setup),
// match_scene_rig.cpp (ship, weapons, camera), match_scene_hud.cpp (the overlay) and
// match_scene_missions.cpp (the missions); the declarations below are what they share.
#pragma once
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/widgets/controls.h"
#include "engine/widgets/widgets.h"
#include "game/scenes/game_data.h"

namespace engine {
class world;
}

namespace game {

class animate_camera_on_input;
class firing;
class in_game_settings;
class ship_controller;
class UIBarScript;

// Registers "one_way" with engine::scene_registry.
void register_match_scene();
void build_match_scene(engine::world& w);

namespace match_build {

// Physics layers: which objects can touch which (set up in build_match_scene).
namespace layer {
inline constexpr int ship = 1;         // the player ship's trigger volume
inline constexpr int player_shot = 2;  // the player's projectiles
inline constexpr int pirate = 3;       // pirate and boss bodies
inline constexpr int enemy_shot = 4;   // the pirates' projectiles
inline constexpr int rock = 5;         // asteroids, drones, satellites
inline constexpr int pickup = 6;       // health and weapon power-ups
inline constexpr int gate = 7;         // jump-gate trigger points
}  // namespace layer

// World scale. The ship cruises at its speed factor × the 0.02 s step units per second.
inline constexpr float cruise_speed_factor = 750.0f;  // 15 units/s; the boost makes it 300
inline constexpr float cruise_units_per_second = cruise_speed_factor * 0.02f;

// The mission the scene is built for, from "level_no" (1 … 18; others play mission 1, as
// the level setup does).
int chosen_mission(engine::world& w);
// A template whose build runs `fill` on the new root.
engine::object_template make_template(std::string name, std::function<void(engine::scene_object&)> fill);

struct rig_parts {
    engine::scene_object* root = nullptr;  // "ship_and_camera", placed by the level setup
    engine::scene_object* ship = nullptr;  // "ship": controller, weapons, rigid body
    engine::scene_object* ship_child = nullptr;
    ship_controller* controller = nullptr;
    firing* gun = nullptr;
    engine::scene_object* camera_object = nullptr;
    engine::camera* camera = nullptr;
    engine::animator* camera_animator = nullptr;  // "speed_active"
    animate_camera_on_input* lean = nullptr;
    engine::scene_object* cross_hair = nullptr;
    std::vector<engine::scene_object*> boss_targets;  // where hunting bosses steer
    engine::scene_object* arrow = nullptr;            // the way-point arrow's holder
};
rig_parts build_player_rig(engine::world& w, const game_data& data, const mission_info& mission);

struct control_layout {
    engine::scene_object* root = nullptr;  // "controls_<i>", one entry of button_types
    engine::joystick* stick = nullptr;
    engine::scene_object* knob = nullptr;
    engine::scene_object* fire = nullptr;
    engine::scene_object* boost = nullptr;
    engine::scene_object* boost_lit = nullptr;  // lit over the button while the ship boosts
    engine::scene_object* roll_left = nullptr;
    engine::scene_object* roll_right = nullptr;
};

struct hud_parts {
    engine::scene_object* canvas = nullptr;
    engine::scene_object* play_root = nullptr;  // everything hidden when the match ends
    std::vector<control_layout> layouts;
    UIBarScript* health = nullptr;
    engine::scene_object* crosshair = nullptr;
    engine::scene_object* labels = nullptr;  // parent of the distance labels
    engine::scene_object* warning_edge = nullptr;
    engine::scene_object* pause_button = nullptr;
    engine::scene_object* pause_panel = nullptr;
    engine::toggle* fps_toggle = nullptr;
    engine::scene_object* fps_overlay = nullptr;
    engine::scene_object* win_panel = nullptr;
    engine::scene_object* loss_panel = nullptr;
    engine::scene_object* score_panel = nullptr;
    engine::scene_object* win_buttons = nullptr;
    engine::scene_object* loss_buttons = nullptr;
    engine::text_label* pirate_score_board = nullptr;
    engine::text_label* level_bouns_score = nullptr;
    engine::text_label* final_score = nullptr;
    // What the keep-out keeps apart: the controls of both layouts and the pause button, the
    // texts that stay put, and the labels it may move (the distance labels, added later).
    std::vector<engine::object_ref> control_zones;
    std::vector<engine::object_ref> fixed_texts;
    std::vector<engine::object_ref> moved_labels;
    std::vector<engine::object_ref> markers;  // hidden where they would cover a control or a text
    // The distance labels by side, for the colour-blind palette (planets keep their colour).
    std::vector<engine::ref<engine::text_label>> friendly_labels, hostile_labels;
    std::vector<engine::ref<engine::image>> friendly_icons, hostile_icons;
};
hud_parts build_hud(engine::world& w, const mission_info& mission, rig_parts& rig, in_game_settings& match);

// A distance label on the HUD that follows `tracked`; shown while it is in play.
struct label_request {
    engine::scene_object* tracked = nullptr;
    std::string caption;
    engine::color colour{1, 1, 1, 1};
    bool planet = false;  // warns of the gravity pull near it
};

struct mission_parts {
    engine::scene_object* start = nullptr;
    engine::scene_object* enemies = nullptr;       // inactive until the level setup shows it
    engine::scene_object* chase_points = nullptr;  // inactive likewise
    std::vector<label_request> labels;
    std::vector<engine::scene_object*> planets;  // staying planets, for turn-around zones
    std::vector<float> planet_radii;
};
// Every mission's planets are set up, and their meshes made when first drawn (the chosen
// mission's are made ahead, in build pieces of their own).
mission_parts build_mission(engine::world& w, const mission_info& mission, const rig_parts& rig);
// The planets a mission draws, by style and rings: those of its route, then its backdrop.
struct planet_look {
    int style = 0;
    bool rings = false;
};
std::vector<planet_look> planet_looks(const mission_info& mission);

// Adds the distance labels of every mission to the HUD.
void add_distance_labels(engine::world& w, hud_parts& hud, const std::vector<label_request>& labels);
// The guidance over the fight (edge arrows to the pirates off the screen, the objective's
// marker, hit markers, the locked pirate's health, the boost state) and the player's HUD
// options; then, created last so that it runs after everything that places a label, the
// keep-out that holds the HUD's texts off the controls and off each other.
void add_guidance(engine::world& w, hud_parts& hud, const rig_parts& rig);

}  // namespace match_build
}  // namespace game
