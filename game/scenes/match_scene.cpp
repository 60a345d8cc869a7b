// Assembles the match scene "one_way": services (sound manager, object pool), the sky and
// light of the mission, the player rig and the HUD, the match controller, the streamed
// asteroid field, the content of every mission and the level setup that keeps one.
#include "game/scenes/match_scene.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/portable_math.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "game/core/audio_manager.h"
#include "game/core/object_pooler.h"
#include "game/core/saved_progress.h"
#include "game/environment/astroid_temp.h"
#include "game/environment/instantiate_and_destroy.h"
#include "game/environment/skybox_runtime_modify.h"
#include "game/hud/ui_bar_script.h"
#include "game/match/in_game_settings.h"
#include "game/match/selected_level_handler_in_game.h"
#include "game/scenes/art/art.h"
#include "game/scenes/match_scene_parts.h"
#include "game/scenes/menu_scenes.h"
#include "game/ship/camera_rig.h"
#include "game/ship/firing.h"
#include "game/ship/ship_controller.h"

namespace game {

namespace match_build {

namespace {

using engine::vec3;

// The streamed field: normal batches around a point ahead of the ship, one batch per
// this much travel; boosted batches further ahead, where the boost carries the ship.
constexpr float field_ahead = 110.0f;
constexpr float field_inner = 28.0f;
constexpr float field_outer = 100.0f;
constexpr float boost_field_ahead = 240.0f;
constexpr float boost_field_inner = 22.0f;
constexpr float boost_field_outer = 55.0f;
constexpr int boost_points = 6;  // spawn points 0 to 5 serve the boost
constexpr int chase_point_pool = 8;
constexpr int boosted_pool = 30;
constexpr float planet_zone_margin = 12.0f;

void set_up_layers(engine::world& w) {
    auto* physics = w.system<engine::physics_system>();
    if (!physics) return;
    // Only the pairs below take part; everything else of the match passes through.
    for (int a = layer::ship; a <= layer::gate; ++a)
        for (int b = 0; b < engine::physics_system::layer_count; ++b)
            physics->set_layers_interact(a, b, false);
    const std::pair<int, int> pairs[] = {
        {layer::ship, layer::pirate},      {layer::ship, layer::enemy_shot},
        {layer::ship, layer::rock},        {layer::ship, layer::pickup},
        {layer::ship, layer::gate},        {layer::player_shot, layer::pirate},
        {layer::player_shot, layer::rock}, {layer::player_shot, layer::enemy_shot},
        {layer::enemy_shot, layer::rock},
    };
    for (const auto& [a, b] : pairs) physics->set_layers_interact(a, b, true);
}

void add_sound_manager(engine::world& w, const game_data& data) {
    auto& o = w.create_object("sound_manager");
    auto& manager = o.add_component<audio_manager>();
    const float music = saved_volume(w.store(), volume_keys::music_volume);
    const float effects = saved_volume(w.store(), volume_keys::effects_volume);
    for (const sound_entry& s : data.match_sounds)
        manager.sounds.push_back(
            {s.name, s.clip, s.volume * (s.music ? music : effects), s.pitch, nullptr, s.loop});
}

void add_sky(engine::world& w, const mission_info& mission, const rig_parts& rig) {
    const art::mission_look& look = art::mission_art(mission.look);
    auto& sky = w.create_object("sky");
    art::apply_look(sky, look);
    auto& tint = sky.add_component<skybox_runtime_modify>();
    tint.colorStart = look.sky_tint_start;
    tint.colorEnd = look.sky_tint_end;
    tint.duration = 8.0f;
    auto& anim = sky.add_component<engine::animator>();
    anim.add_parameter("lower");  // first set inside a physics step, when a pirate goes
    tint.exposure_animator = &anim;
    auto& dip = sky.add_component<sky_exposure_dip>();
    dip.animator = &anim;
    dip.sky = &tint;
    dip.normal = look.sky_exposure;
    // The far nebula travels with the ship, so it never comes nearer.
    auto& far = w.create_object("nebula");
    art::add_nebula_backdrop(far, mission.look);
    auto& follow = far.add_component<camera_script>();
    follow.car = rig.ship;
}

vec3 shell_point(int i, int count, float inner, float outer, unsigned seed) {
    // Fibonacci sphere directions at radii between inner and outer.
    const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const float a = 2.39996323f * static_cast<float>(i) + static_cast<float>(seed % 101u);
    const float t =
        0.5f + 0.5f * engine::portable::sin(static_cast<float>(seed) * 0.013f + 1.7f * static_cast<float>(i));
    return vec3(r * engine::portable::cos(a), y, r * engine::portable::sin(a)) *
           (inner + (outer - inner) * t);
}

engine::object_template asteroid_template(const mission_info& mission, bool boosted) {
    const float size = mission.asteroid_size;
    // Each copy gets its own name and shape: a rock breaks after several hits on it alone.
    auto counter = std::make_shared<int>(0);
    return make_template(boosted ? "Asteroid_boost" : "Asteroid", [=](engine::scene_object& root) {
        const int k = (*counter)++;
        root.name = (boosted ? "Asteroid_boost_" : "Asteroid_") + std::to_string(k);
        auto& col = root.add_component<engine::collider>();
        col.radius = size * 0.85f;
        col.layer = layer::rock;
        art::model m = art::add_asteroid_model(root, k, size);
        // A little variety in the shade of the rocks.
        if (m.body)
            m.body->tint = engine::color{0.85f + 0.05f * static_cast<float>(k % 4),
                                         0.85f + 0.04f * static_cast<float>(k % 3), 0.85f, 1.0f};
        if (boosted) root.add_component<astroid_temp>();
    });
}

void add_pools_and_field(engine::world& w, const mission_info& mission, const rig_parts& rig) {
    auto& pool_object = w.create_object("object_pooler");
    auto& pooler = pool_object.add_component<ObjectPooler>();
    pooler.pools.push_back({"chase_points",
                            make_template("chase_point",
                                          [](engine::scene_object& root) {
                                              root.tag = "roam_around_point";
                                              art::add_chase_point_marker(root);
                                          }),
                            chase_point_pool});
    const int per_batch = std::max(mission.asteroids, 2);
    pooler.pools.push_back({"astroids", asteroid_template(mission, false), per_batch * 3 + 2});
    pooler.pools.push_back({"astroids_temp", asteroid_template(mission, true), boosted_pool});
    if (mission.asteroids <= 0) return;  // a mission without rocks keeps the pools idle

    // The streamer rides with the ship; so do both spawn groups, ahead of it.
    auto& streamer_object = w.create_object("asteroid_streamer", rig.ship);
    auto& streamer = streamer_object.add_component<instantiate_and_destroy>();
    auto& field = w.create_object("asteroid_spawn_group", rig.ship);
    field.transform().local_position = {0.0f, 0.0f, field_ahead};
    auto& boosted = w.create_object("asteroid_boost_group", rig.ship);
    boosted.transform().local_position = {0.0f, 0.0f, boost_field_ahead};
    streamer.parent_transform = field;
    streamer.boosted_groups = boosted;
    const unsigned seed = 104729u * static_cast<unsigned>(mission.number);
    for (int i = 0; i < boost_points; ++i) {
        auto& p = w.create_object("boost_spawn_" + std::to_string(i), &boosted);
        p.transform().local_position =
            shell_point(i, boost_points, boost_field_inner, boost_field_outer, seed);
        streamer.astroid_instantiate_points.emplace_back(p);
    }
    // Normal points, then the marker at the group's centre as the last point.
    for (int i = 0; i < mission.asteroids; ++i) {
        auto& p = w.create_object("field_spawn_" + std::to_string(i), &field);
        p.transform().local_position = shell_point(i, mission.asteroids, field_inner, field_outer, seed + 7u);
        streamer.astroid_instantiate_points.emplace_back(p);
    }
    streamer.astroid_instantiate_points.emplace_back(w.create_object("field_marker", &field));
    // With fewer than 8 points the streamer places nothing; pad with rocks at the edge.
    while (streamer.astroid_instantiate_points.size() < 8) {
        auto& p = w.create_object("field_spawn_extra", &field);
        p.transform().local_position = {field_outer, 0.0f, 0.0f};
        streamer.astroid_instantiate_points.insert(streamer.astroid_instantiate_points.end() - 1, p.self());
    }
}

void add_match_controller_fields(in_game_settings& match, const hud_parts& hud, const rig_parts& rig) {
    for (const control_layout& l : hud.layouts) match.button_types.emplace_back(l.root);
    match.tg = hud.fps_toggle;
    match.frame_rate_calculator = hud.fps_overlay;
    match.pause_panel_obj = hud.pause_panel;
    match.disable_object_at_over = {hud.play_root->self(), hud.pause_panel->self()};
    match.enable_object_at_win = {hud.win_panel->self(), hud.score_panel->self()};
    match.enable_object_at_over = {hud.loss_panel->self(), hud.score_panel->self()};
    match.game_over_button_groups = hud.loss_buttons;
    match.game_win_button_groups = hud.win_buttons;
    match.cameraAnimator = rig.camera_animator;
    match.pirate_score_board = hud.pirate_score_board;
    match.level_bouns_score = hud.level_bouns_score;
    match.final_score = hud.final_score;
}

}  // namespace

int chosen_mission(engine::world& w) {
    const int n = w.store().read_int(keys::level_no);
    return n >= 1 && n <= mission_count ? n : 1;
}

engine::object_template make_template(std::string name, std::function<void(engine::scene_object&)> fill) {
    engine::object_template t;
    t.name = std::move(name);
    t.build = std::move(fill);
    return t;
}

}  // namespace match_build

namespace {

// What the pieces of the match's build hand on to each other.
struct match_build_state {
    const game_data* data = nullptr;
    const mission_info* mission = nullptr;
    match_build::rig_parts rig;
    match_build::hud_parts hud;
    in_game_settings* match = nullptr;
    std::vector<engine::ref<engine::joystick>> sticks;
    selected_level_handler_in_game* handler = nullptr;
    std::vector<match_build::label_request> labels;
};

}  // namespace

void build_match_scene(engine::world& w) {
    using namespace match_build;
    // Built in pieces (the ship, the HUD, each mission, the guidance), which a window may
    // spread over a few frames; the scene is the same either way.
    auto s = std::make_shared<match_build_state>();
    s->data = &shipped_data();
    s->mission = &s->data->missions.at(static_cast<std::size_t>(chosen_mission(w) - 1));

    set_up_layers(w);
    add_sound_manager(w, *s->data);
    w.add_build_piece([s](engine::world& w) {
        s->rig = build_player_rig(w, *s->data, *s->mission);
        add_sky(w, *s->mission, s->rig);
    });
    w.add_build_piece([s](engine::world& w) {
        rig_parts& rig = s->rig;
        s->match = &w.create_object("match_controller").add_component<in_game_settings>();
        s->hud = build_hud(w, *s->mission, rig, *s->match);
        add_match_controller_fields(*s->match, s->hud, rig);

        ship_controller& ship = *rig.controller;
        for (const control_layout& l : s->hud.layouts) {
            s->sticks.emplace_back(l.stick);
            ship.disable_shoot_buttons.emplace_back(l.fire);
        }
        ship.all_joystick = s->sticks;
        ship.HPS = s->hud.health;
        rig.lean->both_joystick = s->sticks;

        add_pools_and_field(w, *s->mission, rig);

        // Every mission's content; the level setup keeps the stored one.
        s->handler = &w.create_object("level_handler").add_component<selected_level_handler_in_game>();
        s->handler->ship_and_camera = rig.root;
    });
    for (const mission_info& m : s->data->missions)
        w.add_build_piece([s, &m](engine::world& w) {
            mission_parts parts = build_mission(w, m, s->rig);
            s->handler->start_game_points.emplace_back(parts.start);
            s->handler->all_enemies_disabled.emplace_back(parts.enemies);
            s->handler->enemy_roam_around_points.emplace_back(parts.chase_points);
            if (m.number != s->mission->number) return;
            // Its planets' meshes, one planet a piece; the other missions' planets are
            // never drawn, so theirs are never made.
            for (const planet_look& look : planet_looks(m))
                w.add_build_piece(
                    [look](engine::world&) { art::make_planet_meshes(look.style, look.rings); });
            s->labels = std::move(parts.labels);
            // The ship is turned away from the planets of its route.
            ship_controller& ship = *s->rig.controller;
            for (std::size_t k = 0; k < parts.planets.size(); ++k) {
                ship.turn_around_points.emplace_back(parts.planets[k]);
                ship.turn_around_distance.push_back(parts.planet_radii[k] + planet_zone_margin);
            }
        });
    w.add_build_piece([s](engine::world& w) {
        add_distance_labels(w, s->hud, s->labels);
        add_guidance(w, s->hud, s->rig);

        auto& helpers = w.create_object("desktop_controls").add_component<desktop_controls>();
        helpers.sticks = s->sticks;
        helpers.ship = s->rig.controller;
        helpers.match = s->match;
        helpers.pause_button = s->hud.pause_button;
        helpers.pause_panel = s->hud.pause_panel;
    });
}

void register_match_scene() {
    engine::scene_registry::add("one_way", build_match_scene);
}

}  // namespace game
