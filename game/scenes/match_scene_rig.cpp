// The player's ship and camera rig of the match scene: the ship with its controller,
// weapons (one shot template per weapon of data/weapons.json), muzzles, trigger volume and
// the five ship models of the hangar; the points the pirates aim at and roam to; and the
// camera that follows, leans and shakes.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "game/core/camera_shake.h"
#include "game/core/saved_progress.h"
#include "game/core/static_astroid_name.h"
#include "game/environment/rotation_reset.h"
#include "game/match/jump_gate_manager.h"
#include "game/match/waypoint_navigator.h"
#include "game/menus/pick_loadouts.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_motion.h"
#include "game/scenes/match_scene.h"
#include "game/scenes/match_scene_parts.h"
#include "game/ship/bullet_self.h"
#include "game/ship/camera_rig.h"
#include "game/ship/firing.h"
#include "game/ship/ship_controller.h"

namespace game::match_build {

namespace {

using engine::vec3;

constexpr float shot_radius = 0.35f;
// Where the pirates aim and what they measure their distance to: a point just ahead of
// the ship, so that they lead it a little.
constexpr vec3 cross_hair_offset{0.0f, 0.0f, 20.0f};
// The aim of the shots that do not home: just over the canopy, so that they streak past
// close by; only the homing ones are a real threat.
constexpr vec3 enemy_aim_offset{0.0f, 2.6f, 6.0f};
// The two spots, ahead and to either side, where the ship drops chase points.
constexpr vec3 chase_drops[] = {{-300.0f, 60.0f, 250.0f}, {300.0f, -60.0f, 250.0f}};
// Points ahead of the ship that hunting bosses steer at: their runs cross the player's
// view, where the player can answer them.
constexpr vec3 boss_targets[] = {
    {-45.0f, 20.0f, 120.0f}, {45.0f, -20.0f, 120.0f}, {0.0f, 35.0f, 170.0f}, {0.0f, -30.0f, 90.0f}};
// The camera sits behind and above the ship; the lean moves it from there.
constexpr vec3 camera_mount{0.0f, 0.85f, -3.4f};

engine::scene_object& child(engine::scene_object& parent, std::string_view name, vec3 position = vec3(0.0f)) {
    auto& o = parent.world().create_object(name, &parent);
    o.transform().local_position = position;
    return o;
}

int saved_ship(engine::world& w) {
    const int i = w.store().read_int(keys::ship_index);
    // Like the ship-model picker: a saved index outside the models flies ship 0.
    return i >= 0 && i < art::player_ship_count ? i : 0;
}

engine::object_template player_shot(const weapon_info& weapon, int index) {
    const engine::color colour = art::player_weapon_look(weapon.look).glow;
    // Shared: each shot holds these without copying them.
    const engine::shared_template hit = make_template(
        "shot_hit", [colour](engine::scene_object& root) { art::add_hit_sparks(root, colour, 0.6f); });
    const engine::shared_template rock_blast =
        make_template("rock_blast", [](engine::scene_object& root) { art::add_explosion(root, 0.25f); });
    const engine::shared_template rock_debris =
        make_template("rock_debris", [](engine::scene_object& root) { art::add_rock_debris(root, 0.5f); });
    const float speed = weapon.initial_speed;
    const int look = weapon.look;
    art::make_player_shot_meshes(look);  // here, as the match is built, and not at the first shot
    // Every copy of one weapon's shot bears the same name: copies that touch fly on.
    return make_template("shot_" + std::to_string(index), [=](engine::scene_object& root) {
        root.tag = "bullet";
        auto& rb = root.add_component<engine::rigid_body>();
        auto& col = root.add_component<engine::collider>();
        col.radius = shot_radius;
        col.layer = layer::player_shot;
        col.enabled = false;  // the shot switches it on 0.05 s out of the muzzle
        auto& shot = root.add_component<bullet_self>();
        shot.initial_speed = speed;
        shot.explosion = hit;
        shot.rb = &rb;
        shot.left_collider = &col;
        shot.normal_particle = rock_blast;
        shot.astroid_particle = rock_debris;
        art::add_player_shot_model(root, look);
        art::add_muzzle_flash(root, colour, 0.5f);
    });
}

// The first shot leaves inside a physics step, and so does the first hit on a rock: what
// they would make there the first time is made now, with room for the most shots the
// quickest weapon has in flight at once.
void make_shots_ahead(engine::world& w, const game_data& data, const firing& gun) {
    float quickest = gun.shot_lifetime();
    for (const weapon_info& weapon : data.weapons)
        if (weapon.fire_rate > 0.0f) quickest = std::min(quickest, weapon.fire_rate);
    const auto in_flight = static_cast<std::size_t>(std::ceil(gun.shot_lifetime() / quickest)) + 1;
    w.make_component_type_ahead<bullet_self>(in_flight);
    w.reserve_tag("bullet", in_flight);
    // The name of the rock hit last: the longest is "Asteroid_boost_" and a counter.
    static_astroid_name::name_of_astroid.reserve(32);
}

}  // namespace

rig_parts build_player_rig(engine::world& w, const game_data& data, const mission_info& mission) {
    rig_parts rig;
    const int ship_index = saved_ship(w);
    const art::ship_layout& layout = art::player_ship_layout(ship_index);

    // The rig starts where the level setup will put it, so nothing jumps at 0.4 s.
    rig.root = &w.create_object("ship_and_camera");
    rig.root->transform().local_position = mission.start;
    rig.root->transform().look_at(mission.way_points.front().position);

    engine::scene_object& ship = child(*rig.root, "ship");
    rig.ship = &ship;
    auto& rb = ship.add_component<engine::rigid_body>();
    rig.controller = &ship.add_component<ship_controller>();
    rig.gun = &ship.add_component<firing>();
    ship.add_component<jump_gate_manager>();
    // "g" levels the ship again, "h" takes it back to where the mission started.
    ship.add_component<rotation_reset>();

    // The visible body and the trigger volume that takes hits and pickups.
    engine::scene_object& body = child(ship, "ship_child");
    rig.ship_child = &body;
    auto& hull = body.add_component<engine::collider>();
    hull.is_trigger = true;
    hull.radius = layout.collider_radius;
    hull.layer = layer::ship;
    engine::scene_object& models = child(body, "ship_models");
    auto& picker = models.add_component<pick_loadouts>();
    for (int i = 0; i < art::player_ship_count; ++i) {
        engine::scene_object& m = child(models, "ship_model_" + std::to_string(i));
        art::add_player_ship_model(m, i);
        art::add_engine_flames(m, i);
        m.set_active(false);  // the picker shows the one the hangar equipped
        picker.ships.emplace_back(m);
    }

    // Muzzles of the equipped ship model.
    engine::scene_object& nose = child(ship, "fire_pos", layout.nose_muzzle);
    engine::scene_object& left = child(ship, "muzzle_left", layout.left_muzzle);
    engine::scene_object& right = child(ship, "muzzle_right", layout.right_muzzle);
    engine::scene_object& battery = child(ship, "heavy_muzzles");
    firing& gun = *rig.gun;
    gun.firing_pos = nose;
    gun.left_right_alternate_pos = {left.self(), right.self()};
    gun.multiple_firepos_holder = battery;
    for (std::size_t k = 0; k < layout.heavy_muzzles.size(); ++k)
        gun.firing_pos_multiples.emplace_back(
            child(battery, "heavy_muzzle_" + std::to_string(k), layout.heavy_muzzles[k]));
    for (std::size_t i = 0; i < data.weapons.size(); ++i) {
        gun.bullet.push_back(player_shot(data.weapons[i], static_cast<int>(i)));
        gun.fire_rates_array.push_back(data.weapons[i].fire_rate);
        gun.fire_damage_array.push_back(data.weapons[i].damage);
    }
    make_shots_ahead(w, data, gun);

    // What the pirates see of the player.
    rig.cross_hair = &child(ship, "cross_hair", cross_hair_offset);
    child(ship, "enemy_fire_at_this_point", enemy_aim_offset);
    for (std::size_t k = 0; k < std::size(boss_targets); ++k)
        rig.boss_targets.push_back(&child(ship, "boss_target_" + std::to_string(k), boss_targets[k]));

    ship_controller& sc = *rig.controller;
    sc.actual_initial_speed = cruise_speed_factor;
    sc.firing_script = rig.gun;
    sc.joystick_input = true;
    sc.rb = &rb;
    sc.fire_pos = nose;
    for (std::size_t k = 0; k < std::size(chase_drops); ++k)
        sc.instantate_chase_points.emplace_back(
            child(ship, "chase_drop_" + std::to_string(k), chase_drops[k]));
    sc.explosion =
        make_template("ship_hit", [](engine::scene_object& root) { art::add_explosion(root, 0.35f); });
    sc.power_up_glow_again = make_template("pickup_glow", [](engine::scene_object& root) {
        art::add_hit_sparks(root, {0.3f, 1.0f, 0.45f, 1.0f}, 1.2f);
        art::add_point_flare(root, 0.8f);
    });
    engine::scene_object& wreck = child(ship, "self_explosion_gameover");
    art::add_explosion(wreck, 2.2f);
    wreck.set_active(false);
    sc.self_explosion_gameover = wreck;
    // The lightning crackles off to the right, where the camera sees it beside the ship.
    sc.electric_bolt_point = child(ship, "electric_bolt_point", {5.0f, 1.5f, 9.0f});
    sc.electric_bolt =
        make_template("electric_bolt", [](engine::scene_object& root) { art::add_lightning(root, 6.0f); });
    engine::particle_emitter& streaks = art::add_boost_streaks(ship);

    // The camera: a holder that follows the ship and turns after it, the mount behind the
    // ship, and the camera itself, which leans (local position) and shakes (local rotation).
    engine::scene_object& holder = child(*rig.root, "camera_rig");
    auto& follow = holder.add_component<FollowTargetCamera>();
    follow.Target = ship;
    rig.camera_animator = &holder.add_component<engine::animator>();
    rig.camera_animator->add_parameter("speed_active");
    engine::scene_object& mount = child(holder, "camera_mount", camera_mount);
    engine::scene_object& cam_object = child(mount, "Main Camera");
    cam_object.tag = "MainCamera";
    rig.camera_object = &cam_object;
    rig.camera = &cam_object.add_component<engine::camera>();
    rig.camera->field_of_view = 62.0f;
    rig.camera->near_plane = 0.1f;
    rig.camera->far_plane = 20000.0f;
    rig.lean = &cam_object.add_component<animate_camera_on_input>();
    cam_object.add_component<CameraShake>();
    auto& view = holder.add_component<boost_view>();
    view.animator = rig.camera_animator;
    view.camera = rig.camera;
    view.streaks = &streaks;
    sc.camera_animator = rig.camera_animator;

    // The way-point arrow floats above the ship; it goes with its navigator.
    engine::scene_object& arrow = child(mount, "waypoint_arrow", {0.0f, 0.62f, 3.0f});
    rig.arrow = &arrow;
    engine::scene_object& arrow_model = child(arrow, "waypoint_arrow_model");
    art::add_waypoint_arrow_model(arrow_model);
    arrow_model.transform().local_scale = vec3(1.1f);
    arrow_model.set_active(false);  // shown from the moment it has a target
    auto& nav = arrow.add_component<waypoint_navigator>();
    nav.arrowObject = arrow_model;
    nav.ship = ship;
    return rig;
}

}  // namespace game::match_build
