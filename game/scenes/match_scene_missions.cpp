// The content of one mission, from its entry in data/missions.json: the start point, the
// enemy group (inactive until the level setup shows it) with its herd manager, way points,
// markers and herds of pirates and bosses, the drones, satellites, planets, the jump gate
// and the moving scenery, and the group of chase points the pirates roam between.
#include <cmath>
#include <string>

#include "engine/core/portable_math.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/enemies/bullet_enemy.h"
#include "game/enemies/enemy_chase.h"
#include "game/enemies/enemy_one.h"
#include "game/enemies/enemy_ship_paths.h"
#include "game/enemies/stop_dancing.h"
#include "game/environment/collider_disabler.h"
#include "game/environment/moving_space_graphics.h"
#include "game/environment/multiple_self_rotator.h"
#include "game/environment/object_spinner.h"
#include "game/environment/planet_rotator.h"
#include "game/environment/rotate_around_script.h"
#include "game/match/herd_manager.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_motion.h"
#include "game/scenes/art/art_parts.h"
#include "game/scenes/match_scene.h"
#include "game/scenes/match_scene_parts.h"

namespace game::match_build {

namespace {

using engine::color;
using engine::vec3;

// The scales here go on the holder in build_pirate and build_props, so the model, muzzles and
// smoke below it grow with it.
constexpr float pirate_scale = 2.6f;
constexpr float boss_scale = 2.2f;
constexpr float drone_scale = 1.6f;
constexpr float satellite_scale = 2.0f;
constexpr float pickup_radius = 3.0f;
constexpr float lock_area_radius = 70.0f;  // screen pixels around a pirate that the crosshair locks
constexpr float prop_collider_range = 700.0f;
// 120 units a second assumes 50 physics steps a second (2.4 * 50); another step rate changes the
// real speed of the shots. A boss's shot takes 0.8 of it, 1.92 a step or 96 units a second.
constexpr float enemy_shot_step = 2.4f;  // units per physics step: 120 units/s

// The position is in world space, not relative to the parent: build_props passes g.position +
// offset for a child of an object that already stands at g.position.
engine::scene_object& child(engine::scene_object& parent, std::string_view name, vec3 position = vec3(0.0f)) {
    auto& o = parent.world().create_object(name, &parent);
    o.transform().set_position(position);
    return o;
}

// Pads to at least two digits: 7 gives "07", 12 gives "12" and 100 stays "100". Expects a number
// that is not negative.
std::string two_digits(int n) {
    std::string digits = std::to_string(n);
    if (n < 10) digits.insert(digits.begin(), '0');
    return digits;
}

// A direction from a to b, or +Z when they coincide.
vec3 direction(const vec3& from, const vec3& to) {
    // Callers pass the result on to across() and look_rotation(), which need an axis with a
    // length, so a zero vector must not leave this function.
    const vec3 d = engine::normalized(to - from);
    return d == vec3(0.0f) ? vec3(0, 0, 1) : d;
}

// Two unit vectors across `axis`.
void across(const vec3& axis, vec3& a, vec3& b) {
    // The helper must not be parallel to the axis, or the cross product would vanish; an axis
    // close to vertical therefore takes X instead of Y. For the axis (0, 0, 1) the helper is Y, a
    // becomes (1, 0, 0) and b becomes (0, 1, 0). b needs no normalizing because the axis and a are
    // unit vectors at right angles, so the axis passed in must have length one.
    const vec3 helper = std::abs(axis.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0);
    a = engine::normalized(glm::cross(helper, axis));
    b = glm::cross(axis, a);
}

// Points spread over a sphere (a golden-angle spiral), `radius` from the centre, with a
// little variation from `seed` so that groups do not look alike.
vec3 spread_point(int i, int count, float radius, unsigned seed) {
    const float golden = 2.39996323f;
    // The half step keeps the points off the poles and evenly spaced in height: four points get y
    // = 0.75, 0.25, -0.25 and -0.75. A single point lies on the equator.
    const float y =
        count > 1 ? 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(count) : 0.0f;
    // The max keeps rounding from handing sqrt a negative number.
    const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
    // The seed only turns the whole spiral about the vertical axis here; the same index, count,
    // radius and seed give the same point each time.
    const float a = golden * static_cast<float>(i) + static_cast<float>(seed % 97u) * 0.37f;
    // Runs from 0.5 to 1.0, so a point lies at most `radius` from the centre, and the variation
    // only pulls points inwards.
    const float wobble =
        0.75f + 0.25f * engine::portable::sin(static_cast<float>(seed + 31u * static_cast<unsigned>(i)));
    // Flattened: the pirates' haunts lie mostly around the route, not far above or below it.
    return vec3(r * engine::portable::cos(a), 0.45f * y, r * engine::portable::sin(a)) * radius * wobble;
}

// A look of 2 means a boss's shot and makes it bigger, slower and violet; ordinary pirates pass 0
// or 1. `counted` changes nothing but the template's name. The recipe captures its arguments by
// value because it runs for shots made long after this call has returned.
engine::object_template enemy_shot(int look, int accuracy, bool counted) {
    // A boss's plasma ball is the counted shot "bullet_sphere" in the late missions.
    return make_template(counted ? "bullet_sphere" : "enemy_shot", [=](engine::scene_object& root) {
        root.tag = "bullet_enemy";
        root.add_component<engine::rigid_body>();  // moved by its component; the body lets it touch rocks
        auto& col = root.add_component<engine::collider>();
        col.radius = look == 2 ? 0.9f : 0.4f;
        col.layer = layer::enemy_shot;
        art::model m = art::add_enemy_shot_model(root, look);
        auto& shot = root.add_component<bullet_enemy>();
        shot.speed_of_bullet = look == 2 ? enemy_shot_step * 0.8f : enemy_shot_step;
        shot.hit_probability = accuracy;
        shot.self_destruct = true;
        shot.self_destruct_time = 5.0f;
        shot.rotate_child = true;
        shot.child_object = m.root;
        art::add_muzzle_flash(root, look == 2 ? color{0.7f, 0.3f, 1.0f, 1} : color{1.0f, 0.4f, 0.15f, 1},
                              look == 2 ? 1.6f : 0.7f);
    });
}

constexpr std::size_t power_ups_at_a_time = 16;

// `kind` is either "health" or a string whose weapon number starts at its eighth character, after
// a seven-character prefix. Anything else makes substr or stoi throw while the match is being
// built.
engine::object_template power_up(const std::string& kind) {
    art::make_powerup_meshes();  // here, as the match is built, and not at the first drop
    if (kind == "health")
        return make_template("health_pickup", [](engine::scene_object& root) {
            root.tag = "healthobject";
            auto& col = root.add_component<engine::collider>();
            col.is_trigger = true;
            col.radius = pickup_radius;
            col.layer = layer::pickup;
            art::add_health_powerup_model(root);
            root.transform().local_scale = vec3(2.0f);
        });
    // A kind with "4" from index 7 on gives weapon 4 and the tag "bullet_type4". build_pirate
    // derives the same tag again to reserve it, so the two expressions have to change together.
    const int weapon = std::stoi(kind.substr(7));
    // Made once here, not at every drop inside a step.
    const std::string tag = "bullet_type" + std::to_string(weapon);
    return make_template("weapon_pickup", [weapon, tag](engine::scene_object& root) {
        root.tag = tag;
        auto& col = root.add_component<engine::collider>();
        col.is_trigger = true;
        col.radius = pickup_radius;
        col.layer = layer::pickup;
        art::add_weapon_powerup_model(root, weapon);
        root.transform().local_scale = vec3(2.0f);
    });
}

// One set is made per mission and shared by all its pirates; build_pirate picks the blast and
// flare by whether the squad is a boss, while the sparks are the same for both.
struct enemy_effects {
    engine::object_template pirate_blast, boss_blast, flare, boss_flare, sparks;
};

enemy_effects make_effects() {
    enemy_effects e;
    e.pirate_blast =
        make_template("pirate_explosion", [](engine::scene_object& r) { art::add_explosion(r, 1.6f); });
    e.boss_blast =
        make_template("boss_explosion", [](engine::scene_object& r) { art::add_explosion(r, 6.0f); });
    e.flare = make_template("pirate_flare", [](engine::scene_object& r) { art::add_point_flare(r, 1.5f); });
    e.boss_flare =
        make_template("boss_flare", [](engine::scene_object& r) { art::add_point_flare(r, 5.0f); });
    e.sparks = make_template("pirate_hit", [](engine::scene_object& r) {
        art::add_hit_sparks(r, {1.0f, 0.7f, 0.3f, 1.0f}, 1.2f);
    });
    return e;
}

// One pirate or boss: a holder (what the death removes) with the flying body under it,
// and under the body, three levels down, the screen area the crosshair locks.
engine::scene_object& build_pirate(engine::scene_object& herd, const squad_info& q,
                                   const std::string& body_name, vec3 position, vec3 facing,
                                   const rig_parts& rig, const enemy_effects& fx,
                                   const engine::object_template& shot) {
    engine::world& w = herd.world();
    // Cuts off the 13 characters of "pirate_drone_", so the body "pirate_drone_05_03" gets the
    // holder "pirate_05_03". A body name with another prefix would be cut in the wrong place.
    engine::scene_object& holder = w.create_object("pirate_" + body_name.substr(13), &herd);
    // The holder takes only the scale. The position and heading go to the body below, which is the
    // part that flies.
    holder.transform().local_scale = vec3(q.boss ? boss_scale : pirate_scale);
    art::model m = q.boss ? art::add_boss_model(holder, q.look, body_name)
                          : art::add_pirate_ship_model(holder, q.look, body_name);
    const art::enemy_layout& layout = q.boss ? art::boss_layout(q.look) : art::pirate_layout(q.look);
    engine::scene_object& body = *m.root;
    body.tag = "enemy_ship";
    body.transform().set_position(position);
    // `facing` runs from the way point back towards the previous stop, so the pirates wait with
    // their noses towards the arriving player.
    body.transform().set_rotation(engine::look_rotation(facing));
    auto& col = body.add_component<engine::collider>();
    col.radius = layout.collider_radius;
    col.layer = layer::pirate;
    if (q.boss)
        body.add_component<stop_dancing>();
    else
        body.add_component<enemy_chase>();

    engine::scene_object& mount = w.create_object("lock_mount", &body);
    engine::scene_object& sensor = w.create_object("lock_sensor", &mount);
    engine::scene_object& area_object = w.create_object("lock_area", &sensor);
    auto& area = area_object.add_component<engine::trigger_area_2d>();
    area.source = engine::trigger_area_2d::area_source::world_object;
    // 126 pixels for a boss against 70 for a pirate.
    area.radius = q.boss ? lock_area_radius * 1.8f : lock_area_radius;

    auto& p = body.add_component<enemy_ship_paths>();
    p.speed = q.speed;
    p.boss_type = q.boss;
    if (q.hunter)
        for (engine::scene_object* t : rig.boss_targets) p.boss_chase_points.emplace_back(t);
    // A hunter without any boss targets in the rig falls back to the ordinary behaviour, since
    // there would be nothing to run to.
    p.always_run_to_ship = q.hunter && !p.boss_chase_points.empty();
    p.should_fire = true;
    p.type_of_bullet = shot;
    p.explosion = q.boss ? fx.boss_blast : fx.pirate_blast;
    p.point_flare = q.boss ? fx.boss_flare : fx.flare;
    p.extra_particle = fx.sparks;
    p.fire_rate = q.fire_rate;
    for (std::size_t k = 0; k < layout.muzzles.size(); ++k)
        p.multiple_fire_points.emplace_back(w.create_object("muzzle_" + std::to_string(k), &body));
    // Pairs muzzle k with its place in the layout. The indices match only because the list was
    // empty before the loop above filled it.
    for (std::size_t k = 0; k < layout.muzzles.size(); ++k)
        p.multiple_fire_points[k]->transform().local_position = layout.muzzles[k];
    p.chang_look_at = true;
    // A squad that slides does not steer by rotation, so the two settings are opposites.
    p.rotational_movement = !q.slide;
    p.rotational_force = q.turn;
    p.health_count = q.health;
    p.enable_power_ups = !q.power_ups.empty();
    for (const std::string& kind : q.power_ups) {
        p.all_power_ups.push_back(power_up(kind));
        // The drops' tags are indexed now, not when the first one falls inside a step.
        w.reserve_tag(kind == "health" ? std::string("healthobject")
                                       : "bullet_type" + std::to_string(std::stoi(kind.substr(7))),
                      power_ups_at_a_time);
    }
    // Bosses use sound 3; the others share 0 to 2 by look, so look 4 plays sound 1.
    p.bullet_sound_index = q.boss ? 3 : q.look % 3;
    p.angle_to_fire = q.fire_cone;

    engine::scene_object& smoke = w.create_object("smoke", &body);
    smoke.transform().local_position = layout.smoke_point;
    // The emitter is set to play on start but its object is switched off just below, so no smoke
    // appears until the object is activated.
    art::add_damage_smoke(smoke, q.boss ? 3.0f : 1.0f).play_on_start = true;
    smoke.set_active(false);
    p.self_smoke = smoke;

    if (q.boss) {
        // A health bar over the boss that shrinks with every hit.
        engine::scene_object& bar = w.create_object("boss_health", &body);
        bar.transform().local_position = {0.0f, art::boss_ship_length * 0.45f, 0.0f};
        auto& canvas = bar.add_component<engine::canvas>();
        canvas.render_mode = engine::canvas::mode::world;
        canvas.world_size = {8.0f, 0.7f};
        bar.add_component<face_camera>();
        engine::scene_object& back = w.create_object("boss_health_back", &bar);
        back.add_component<engine::rect_transform>().stretch();
        auto& back_image = back.add_component<engine::image>();
        back_image.color = {0.05f, 0.02f, 0.02f, 0.75f};
        engine::scene_object& fill = w.create_object("boss_health_fill", &bar);
        auto& fill_rect = fill.add_component<engine::rect_transform>();
        // The bar is 7.9 wide on a canvas of 8, leaving a margin of 0.05 at each end. Its pivot is
        // the middle of its left edge, placed at -3.95 from the centre, so shrinking it empties
        // the bar from the right while the left edge stays put.
        fill_rect.place({0.5f, 0.5f}, {-3.95f, 0.0f}, {7.9f, 0.55f}, {0.0f, 0.5f});
        auto& fill_image = fill.add_component<engine::image>();
        fill_image.color = {1.0f, 0.3f, 0.12f, 0.95f};
        p.enable_health_system = true;
        p.scale_health_bar = &fill_rect;
    }
    // The body and not the holder, because the caller hangs the boss's label on it and the label
    // has to follow the part that moves.
    return body;
}

// Drones or satellites: a holder that moves (and that a break removes), the breakable
// collider under it named "droid…" or "sattelite…", and the model beside the collider.
void build_props(engine::scene_object& group, const prop_group_info& g, bool drones, int mission,
                 std::vector<engine::object_ref>& colliders, std::vector<engine::object_ref>& references,
                 unsigned seed) {
    // Each pass of the loop appends one entry to `colliders` and one to `references`, so the same
    // index in both means the same prop. The collider_disabler filled by build_mission needs them
    // in step.
    engine::world& w = group.world();
    engine::scene_object& centre = child(group, drones ? "drone_field" : "satellite_orbit", g.position);
    for (int k = 0; k < g.count; ++k) {
        const std::string id = two_digits(mission) + "_" + std::to_string(k);
        // Both the index and the seed advance with k, so the same mission lays its props out
        // identically each time.
        const vec3 offset = spread_point(k, g.count, g.spread, seed + static_cast<unsigned>(k));
        engine::scene_object& holder =
            child(centre, (drones ? "drone_" : "satellite_") + id, g.position + offset);
        holder.transform().local_scale = vec3(drones ? drone_scale : satellite_scale);
        engine::scene_object& hit = w.create_object((drones ? "droid_" : "sattelite_") + id, &holder);
        auto& col = hit.add_component<engine::collider>();
        col.radius = drones ? art::drone_size * 0.6f : art::satellite_span * 0.3f;
        col.layer = layer::rock;
        if (drones) {
            // Adding k gives neighbouring props in a group consecutive looks.
            art::add_drone_model(holder, g.look + k);
            holder.add_component<enemy_one>().speed = g.speed;
        } else {
            art::add_satellite_model(holder, g.look + k);
            holder.add_component<object_spinner>();
            auto& orbit = holder.add_component<rotate_around_script>();
            orbit.around = centre;
            orbit.axis_of_rot = vec3(0, 1, 0);
            // Speeds of 3, 4 and 5 in turn, so that neighbouring satellites drift apart instead of
            // circling as one rigid ring.
            orbit.rot_speed = 3.0f + static_cast<float>(k % 3);
            orbit.self_rotate_speed = vec3(0.0f, 0.15f, 0.05f);
        }
        colliders.emplace_back(hit);
        references.emplace_back(holder);
    }
}

// A comet that crosses the far sky on a loop, always facing the player.
void build_comet(engine::scene_object& group, const mission_info& mission, const rig_parts& rig) {
    engine::world& w = group.world();
    engine::scene_object& loop = child(group, "comet_path", mission.start);
    auto& mover = loop.add_component<moving_space_graphics>();
    // Halfway between the start and the last way point, so the loop surrounds the whole route. The
    // mission must have at least one way point.
    const vec3 centre = (mission.start + mission.way_points.back().position) * 0.5f;
    const float r = 5200.0f;
    for (int k = 0; k < 4; ++k) {
        // The four points are a quarter turn apart, and the mission number turns the whole loop.
        // In mission 2 the angles are about 0.8, 2.37, 3.94 and 5.51. Doubling the angle in the
        // height flips its sign from one point to the next, so there the points alternate between
        // about 1400 and 400 above the centre.
        const float a = 1.5707963f * static_cast<float>(k) + 0.4f * static_cast<float>(mission.number);
        mover.positions.emplace_back(child(
            loop, "comet_point_" + std::to_string(k),
            centre + vec3(engine::portable::cos(a) * r, 900.0f + 500.0f * engine::portable::sin(a * 2.0f),
                          engine::portable::sin(a) * r)));
    }
    engine::scene_object& comet = child(loop, "comet", centre);
    const art::mission_look& look = art::mission_art(mission.look);
    art::detail::add_glow_sprite(comet, "comet_head", vec3(0.0f), look.nebula_b, 90.0f, 3.0f);
    auto& tail = comet.add_component<engine::particle_emitter>();
    tail.loop = true;
    tail.burst_count = 0;
    tail.rate = 30;
    // 30 particles a second living 6 seconds make about 180 at once, so the limit is not reached.
    // Raising the rate or the lifetime needs a higher limit too, or the tail will have gaps.
    tail.max_particles = 200;
    tail.lifetime = 6.0f;
    tail.speed = 4.0f;
    tail.start_size = 60.0f;
    tail.end_size = 5.0f;
    tail.start_color = look.nebula_a;
    tail.start_color.a = 0.5f;
    tail.end_color = look.nebula_b;
    tail.end_color.a = 0.0f;
    tail.intensity = 1.6f;
    mover.game_objects_to_move = comet;
    mover.ship_to_look_at = rig.ship;
    (void)w;
}

}  // namespace

// The planets of the route come first, in mission order, and the backdrop is last. build_mission
// relies on this when it takes the backdrop's rings from back().
std::vector<planet_look> planet_looks(const mission_info& mission) {
    std::vector<planet_look> out;
    for (const planet_info& pl : mission.planets) out.push_back({pl.style, pl.rings});
    // The gas giants show their rings in the backdrop.
    out.push_back({mission.backdrop_style, mission.backdrop_style == 1 || mission.backdrop_style == 5});
    return out;
}

// Builds the mission into the world and returns pointers to the pieces that the caller shows,
// labels or measures against. The mission needs at least one way point, as the first and last are
// read without a check. The enemy group and the chase points are switched off at the end; the
// start point belongs to neither and stays active.
mission_parts build_mission(engine::world& w, const mission_info& mission, const rig_parts& rig) {
    mission_parts out;
    const int n = mission.number;
    const std::string id = two_digits(n);
    // Depends on the mission number alone, so a mission looks the same in each match. The parts
    // add offsets of their own (13 per way point, 101 for drones, 211 for satellites) to avoid
    // repeating one pattern.
    const unsigned seed = 7919u * static_cast<unsigned>(n);
    const bool late = n >= 13;
    const enemy_effects fx = make_effects();

    out.start = &w.create_object("start_" + id);
    out.start->transform().set_position(mission.start);

    // --- The chase points: around each herd's waiting place. ---------------------------
    out.chase_points = &w.create_object("chase_points_" + id);
    out.chase_points->transform().set_position(mission.way_points.front().position);

    // --- The enemy group. ----------------------------------------------------------------
    out.enemies = &w.create_object("enemies_" + id);
    engine::scene_object& group = *out.enemies;
    auto& herds = child(group, "herd_manager").add_component<herd_manager>();
    herds.total_win_ship_count = mission.required;

    vec3 previous = mission.start;
    // Counts on across all herds, which keeps the body names unique within the mission.
    int pirate_number = 0;
    for (std::size_t k = 0; k < mission.way_points.size(); ++k) {
        const way_point_info& wp = mission.way_points[k];
        const std::string wk = std::to_string(k);
        // Every way point is called "waypoint": the arrow takes the first one shown.
        engine::scene_object& point = child(group, "waypoint", wp.position);
        art::add_waypoint_marker(point);
        point.set_active(false);
        // Way points, trackers and herds each gain one entry per pass, so one index selects the
        // three that belong together. Skipping one of them for some way point would shift all that
        // follow.
        herds.all_way_points.emplace_back(point);
        engine::scene_object& tracker = child(group, "waypoint_tracker_" + wk, wp.position);
        art::add_waypoint_tracker(tracker);
        tracker.set_active(false);
        herds.tracker_objects.emplace_back(tracker);
        out.labels.push_back(
            {&point, "WAY POINT " + std::to_string(k + 1), {0.45f, 0.9f, 1.0f, 1.0f}, false});

        // The herd waits on a ring between the way point and where the player comes from.
        const vec3 approach = direction(wp.position, previous);
        // With the way point at (0, 0, 1000), the previous stop at the origin and a herd distance
        // of 200, approach is (0, 0, -1) and the centre (0, 0, 800): the player meets the herd
        // before the way point. The 120 units taken off for a boss put its ring around z = 920.
        const vec3 centre = wp.position + approach * wp.herd_distance;
        vec3 a, b;
        across(approach, a, b);
        engine::scene_object& herd = child(group, "herd_" + wk, centre);
        int in_herd = 0;
        // The ring is divided by the size of the whole herd, and `slot` runs on from squad to
        // squad. Squads of three and one thus stand at 0, 90, 180 and 270 degrees; counting per
        // squad would put ships on top of each other.
        for (const squad_info& q : wp.herd) in_herd += q.count;
        int slot = 0;
        for (const squad_info& q : wp.herd) {
            const bool counted = late && q.boss;
            // One template serves the whole squad, so its ships share look and accuracy.
            const engine::object_template shot = enemy_shot(q.boss ? 2 : q.look % 2, q.accuracy, counted);
            for (int c = 0; c < q.count; ++c) {
                const float angle =
                    6.2831853f * static_cast<float>(slot) / static_cast<float>(std::max(1, in_herd));
                // Bosses wait a little further back, behind their pack.
                const vec3 place =
                    centre +
                    (a * engine::portable::cos(angle) + b * engine::portable::sin(angle)) * wp.herd_spread -
                    approach * (q.boss ? 120.0f : 0.0f);
                const std::string body_name = "pirate_drone_" + id + "_" + two_digits(pirate_number++);
                engine::scene_object& body = build_pirate(herd, q, body_name, place, approach, rig, fx, shot);
                if (q.boss) out.labels.push_back({&body, "WARLORD", {1.0f, 0.55f, 0.2f, 1.0f}, false});
                ++slot;
            }
        }
        // Each herd is switched off by itself as well as through the group, so showing the group
        // does not yet bring out any pirates.
        herd.set_active(false);
        herds.all_herds.emplace_back(herd);

        // mission.chase_points is a number per way point: 6 of them on a route of 3 way points
        // make 18 in all. They surround the herd's centre, not the way point.
        for (int c = 0; c < mission.chase_points; ++c) {
            engine::scene_object& cp =
                child(*out.chase_points, "roam_point_" + wk + "_" + std::to_string(c),
                      centre + spread_point(c, mission.chase_points, mission.chase_radius,
                                            seed + 13u * static_cast<unsigned>(k)));
            cp.tag = "roam_around_point";
            // Fixed multipliers give the points scattered but repeatable headings: point 2 of way
            // point 1 gets a pitch of 106 and a yaw of 234 degrees.
            cp.transform().set_rotation(
                engine::euler(static_cast<float>((c * 53) % 360),
                              static_cast<float>((c * 97 + static_cast<int>(k) * 40) % 360), 0.0f));
            art::add_chase_point_marker(cp);
        }
        // The next herd then faces this way point, where the player will be coming from.
        previous = wp.position;
    }
    // Where the jump gates lead.
    child(group, "reach_point_1", mission.way_points.front().position);

    // --- Drones and satellites, with their colliders switched off while far away. -------
    auto& disabler = child(group, "prop_colliders").add_component<collider_disabler>();
    disabler.ship_child = rig.ship_child;
    std::vector<engine::object_ref> references;
    for (const prop_group_info& g : mission.drones)
        build_props(group, g, true, n, disabler.collider_objects, references, seed + 101u);
    for (const prop_group_info& g : mission.satellites)
        build_props(group, g, false, n, disabler.collider_objects, references, seed + 211u);
    disabler.respective_references = references;
    // One distance per collider, so this has to follow the last build_props call; props added
    // later would have no distance.
    disabler.respective_distances.assign(disabler.collider_objects.size(),
                                         static_cast<int>(prop_collider_range));

    // --- Planets: those of the route stay and can be approached; the backdrop follows. --
    auto& planets = child(group, "planets").add_component<planet_rotator>();
    planets.ship = rig.ship;
    auto& spin = planets.object().add_component<multiple_self_rotator>();
    for (std::size_t k = 0; k < mission.planets.size(); ++k) {
        const planet_info& pl = mission.planets[k];
        engine::scene_object& planet =
            child(planets.object(), "planet_" + id + "_" + std::to_string(k), pl.position);
        art::model m = art::add_planet_model(planet, pl.style, pl.radius, pl.rings, false);
        // These three lists of the planet_rotator run in parallel, and the backdrop adds its own
        // entry to each further down.
        planets.planets.emplace_back(planet);
        planets.offset.push_back(vec3(0.0f));
        planets.if_stay_at_same_place.push_back(true);
        // The spin turns the model's root below the planet object, while planet_rotator is given
        // the object itself, so the two do not write to the same transform.
        spin.self_transform.emplace_back(m.root);
        spin.self_rotate_speed.push_back(vec3(0.0f, 0.0f, 0.03f));
        out.labels.push_back({&planet, pl.name, {0.7f, 0.85f, 1.0f, 1.0f}, true});
        // Only the planets of the route go into this list and its radii; the backdrop is left out
        // and gets no label either.
        out.planets.push_back(&planet);
        out.planet_radii.push_back(pl.radius);
    }
    engine::scene_object& backdrop =
        child(planets.object(), "backdrop_planet_" + id, mission.start + mission.backdrop_offset);
    art::add_planet_model(backdrop, mission.backdrop_style, mission.backdrop_radius,
                          planet_looks(mission).back().rings, false);
    planets.planets.emplace_back(backdrop);
    // The offset matches the placing above, so the backdrop keeps the same distance from the ship
    // that it has at the start.
    planets.offset.push_back(mission.backdrop_offset);
    planets.if_stay_at_same_place.push_back(false);

    // --- A jump gate beside the first leg. -----------------------------------------------
    if (mission.gate) {
        const vec3 first = mission.way_points.front().position;
        const vec3 along = direction(mission.start, first);
        vec3 a, b;
        across(along, a, b);
        // 35 percent of the way along the first leg and 60 units to its side. With the start at
        // the origin and the first way point at (0, 0, 1000), the gate stands at (60, 0, 350).
        const vec3 at = mission.start + (first - mission.start) * 0.35f + a * 60.0f;
        engine::scene_object& gate = child(group, "jump_gate_" + id, at);
        gate.transform().set_rotation(engine::look_rotation(along));
        gate.transform().local_scale = vec3(3.0f);
        art::model ring = art::add_jump_gate_model(gate);
        // The ring shares the spinner of the planets, so its root and speed must be appended as a
        // pair.
        spin.self_transform.emplace_back(ring.root);
        spin.self_rotate_speed.push_back(vec3(0.0f, 0.0f, 0.2f));
        engine::scene_object& trigger = child(gate, "trigger_point_1", at);
        // Tagged like the player's own shots, which the ship's hit handler passes over.
        trigger.tag = "bullet";
        auto& col = trigger.add_component<engine::collider>();
        // A trigger reports the contact without blocking, so the ship can fly through the ring.
        col.is_trigger = true;
        col.radius = art::jump_gate_radius;
        col.layer = layer::gate;
    }

    build_comet(group, mission, rig);

    // Last, once everything below the group has been created and wired up.
    group.set_active(false);
    out.chase_points->set_active(false);
    return out;
}

}  // namespace game::match_build
