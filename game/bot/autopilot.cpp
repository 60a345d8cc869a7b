#include "game/bot/autopilot.h"
#include "game/game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/camera.h"
#include "engine/core/portable_math.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/widgets/controls.h"
#include "engine/widgets/widgets.h"
#include "game/core/static_astroid_name.h"
#include "game/hud/lockon_enemies.h"
#include "game/match/herd_manager.h"
#include "game/match/in_game_settings.h"
#include "game/ship/bullet_self.h"
#include "game/ship/firing.h"
#include "game/ship/ship_controller.h"

namespace game {

namespace {

// The ship turns by the scaled stick value in degrees per physics step: deflection / 0.7,
// halved below 0.3 after scaling.
constexpr float axis_scale = 0.7f;
constexpr float soft_band = 0.3f;
constexpr float shot_lifetime = 5.0f;
// How often the pilot looks round for a better target; it follows the chosen one every frame.
constexpr double target_search_interval = 0.25;
// A boost press is a tap; the pilot does not tap again within this time.
constexpr double boost_tap_interval = 0.1;
// A new target must be this much cheaper than the current one to take over.
constexpr float switch_margin = 0.7f;

float degrees_of(float radians) {
    return radians * 180.0f / 3.14159265f;
}

bool in_play(const engine::scene_object* o) {
    return o && !o->destroyed() && o->active_in_hierarchy();
}

// The stick value that makes the ship turn by `rate` degrees per step, within the stick's range.
float stick_for_rate(float rate, float limit) {
    const float magnitude = std::abs(rate);
    // Below the soft band the ship halves the input, so twice the deflection is needed.
    float scaled = magnitude < soft_band * 0.5f ? magnitude * 2.0f : std::max(magnitude, soft_band);
    float d = std::min(scaled * axis_scale, limit);
    return rate < 0 ? -d : d;
}

// The size of an object's collider in world units, 0 without one.
float collider_size(const engine::scene_object& o) {
    const auto* c = o.get_component<engine::collider>();
    if (!c || !c->enabled) return 0.0f;
    const engine::vec3 s = o.transform().lossy_scale();
    const float scale = std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    float r = c->radius;
    if (c->shape == engine::collider_shape::box) r = 0.5f * std::max({c->size.x, c->size.y, c->size.z});
    if (c->shape == engine::collider_shape::capsule) r = std::max(c->radius, 0.5f * c->height);
    return r * scale;
}

bool is_hazard(const engine::scene_object& o) {
    // Pirates, rocks, drones and satellites hurt on contact; so do weapon pickups.
    if (o.tag == "enemy_ship" || o.tag.starts_with("bullet_type")) return true;
    return o.name.starts_with("Asteroid") || o.name.starts_with("droid") || o.name.starts_with("sattelite");
}

}  // namespace

void autopilot::engage(bool on) {
    if (engaged_ == on) return;
    engaged_ = on;
    if (!on) release_controls();
}

bool autopilot::boosting() const {
    const ship_controller* ship = ship_.get();
    return ship && ship->boost_on();
}

void autopilot::on_frame() {
    if (!engaged_) return;
    if (!ship_) {
        // A new match (the last ship went with its scene), or a menu with nothing to fly.
        ship_ = world().find_component<ship_controller>();
        if (!ship_) return;
        attach_to_match();
    }
    if (world().time_scale() <= 0.0f) return;  // paused
    in_game_settings* match = match_.get();
    if (match && (match->won() || match->loss_reports() > 0)) {
        end_of_match();
        return;
    }
    fly();
}

void autopilot::attach_to_match() {
    gun_ = ship_->object().get_component<firing>();
    if (!gun_) gun_ = world().find_component<firing>();
    match_ = world().find_component<in_game_settings>();
    lock_ = world().find_component<lockon_enemies>();
    hull_ = world().find("ship_child");
    herd_.reset();
    hazards_.clear();
    observed_shot_speed_ = 0;
    extend_until_ = 0;
    target_.reset();
    target_seen_ = false;
    next_target_search_ = 0;
    last_boost_press_ = -100;
    fire_held_ = false;
    roll_held_ = 0;
    panel_pressed_ = false;
    reported_end_ = false;
}

void autopilot::fly() {
    ship_controller& ship = *ship_;
    // The ship answers the stick only after its start-up step, which picks the layout's joystick.
    if (ship.joystick_input && !ship.chosen_joystick()) return;
    if (!gun_) gun_ = ship.object().get_component<firing>();

    if (world().game_time() >= next_target_search_ || !in_play(target_.get())) {
        choose_target();
        find_hazards();
        watch_shots();
        next_target_search_ = world().game_time() + target_search_interval;
    }
    track_hazards();
    engine::scene_object* t = target_.get();
    if (!in_play(t)) {
        // Nothing in sight: fly straight and level, and let the pirates come.
        set_stick(0, 0);
        hold_fire(false);
        if (boosting()) press_boost();
        decide_roll(true);
        return;
    }
    aim a = aim_at(aim_point(*t));
    // Distances are to the target itself; only the direction leads it.
    a.distance = engine::distance(t->transform().position(), ship.transform().position());
    aim course = a;
    if (kind_ == target_kind::pirate) {
        const double now = world().game_time();
        const engine::vec3 here = ship.transform().position();
        const engine::vec3 there = t->transform().position();
        const float size = collider_size(*t);
        if (now < extend_until_ && a.distance < extend_distance + size) {
            // Breaking away: tail to the pirate until there is room to turn back onto it.
            course = aim_at(here + (here - there));
        } else {
            extend_until_ = 0;
            if (a.distance < break_distance + size && a.off_nose > break_degrees)
                extend_until_ = now + extend_seconds;
            else if (a.distance < crosshair_range)
                crosshair_aim(there, course);
        }
    }
    if (extend_until_ == 0) weave(course);
    dodge(course);
    steer(course);
    decide_fire(a);
    decide_boost(a, course);
    decide_roll(kind_ == target_kind::way_point);
}

void autopilot::choose_target() {
    engine::scene_object* best = nullptr;
    target_kind kind = target_kind::pirate;
    const engine::vec3 here = ship_->transform().position();
    if (ship_->health < pickup_health) {
        engine::scene_object* pickup = nearest_pickup();
        if (pickup && engine::distance(pickup->transform().position(), here) < pickup_distance) {
            best = pickup;
            kind = target_kind::pickup;
        }
    }
    if (!best) {
        engine::scene_object* p = nearest_pirate();
        if (p && engine::distance(p->transform().position(), here) < engage_distance) {
            best = p;
            kind = target_kind::pirate;
        }
    }
    if (!best) {
        best = current_way_point();
        kind = target_kind::way_point;
    }
    if (!best) {
        // No way point left to reach: chase whatever pirate remains, however far.
        best = nearest_pirate();
        kind = target_kind::pirate;
    }
    if (best != target_.get()) {
        target_ = best;
        kind_ = kind;
        target_seen_ = false;
        target_velocity_ = engine::vec3(0.0f);
    }
}

engine::scene_object* autopilot::nearest_pirate() const {
    const engine::transform& me = ship_->transform();
    const engine::vec3 here = me.position();
    const engine::vec3 nose = me.forward();
    engine::scene_object* best = nullptr;
    float best_cost = std::numeric_limits<float>::max();
    float current_cost = std::numeric_limits<float>::max();
    for (engine::scene_object* p : world().find_all_with_tag("enemy_ship")) {
        const engine::vec3 to = p->transform().position() - here;
        // Pirates ahead are cheaper: turning round costs time.
        const float cost = engine::magnitude(to) * (1.0f + engine::angle(nose, to) / 90.0f);
        if (p == target_.get()) current_cost = cost;
        if (cost < best_cost) {
            best_cost = cost;
            best = p;
        }
    }
    // Keep the pirate being fought unless another is clearly easier.
    if (current_cost < std::numeric_limits<float>::max() && best_cost > current_cost * switch_margin)
        return target_.get();
    return best;
}

engine::scene_object* autopilot::current_way_point() {
    herd_manager* herd = herd_.get();
    if (!herd || !herd->active_and_enabled()) {
        herd = world().find_component<herd_manager>();
        herd_ = herd;
    }
    if (!herd) return nullptr;
    const int i = herd->current_way_point();
    if (i < 0 || static_cast<std::size_t>(i) >= herd->all_way_points.size()) return nullptr;
    engine::scene_object* wp = herd->all_way_points[static_cast<std::size_t>(i)].get();
    // The last way point is hidden once reached; then there is none to fly to.
    return in_play(wp) ? wp : nullptr;
}

engine::scene_object* autopilot::nearest_pickup() const {
    const engine::vec3 here = ship_->transform().position();
    engine::scene_object* best = nullptr;
    float best_distance = std::numeric_limits<float>::max();
    for (engine::scene_object* p : world().find_all_with_tag("healthobject")) {
        const float d = engine::distance(p->transform().position(), here);
        if (d < best_distance) {
            best_distance = d;
            best = p;
        }
    }
    return best;
}

engine::vec3 autopilot::aim_point(engine::scene_object& t) {
    const engine::vec3 p = t.transform().position();
    const float dt = world().delta_time();
    if (target_seen_ && dt > 0.0f) {
        const engine::vec3 v = (p - target_last_) / dt;
        target_velocity_ = engine::lerp(target_velocity_, v, 0.3f);
    }
    target_last_ = p;
    target_seen_ = true;
    if (kind_ != target_kind::pirate) return p;
    // Lead a moving pirate by the time a shot needs to reach it.
    const float speed = observed_shot_speed_;
    if (speed <= 0.0f) return p;
    const engine::transform& me = ship_->transform();
    // Leading only makes sense for a pirate ahead.
    if (engine::angle(me.forward(), p - me.position()) > 60.0f) return p;
    const float time = engine::distance(p, me.position()) / speed;
    return p + target_velocity_ * std::min(time, shot_lifetime);
}

autopilot::aim autopilot::aim_at(const engine::vec3& point) const {
    const engine::transform& me = ship_->transform();
    const engine::vec3 to = point - me.position();
    const engine::vec3 local = me.inverse_transform_direction(to);
    aim a;
    a.distance = engine::magnitude(to);
    a.yaw = degrees_of(engine::portable::atan2(local.x, local.z));
    a.pitch = degrees_of(engine::portable::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)));
    a.off_nose = engine::angle(me.forward(), to);
    return a;
}

void autopilot::weave(aim& a) const {
    if (kind_ != target_kind::pirate || boosting()) return;
    const float reach = observed_shot_speed_ > 0.0f ? observed_shot_speed_ * shot_lifetime : shot_reach;
    // Full corkscrew from well outside the guns' reach, none once in it.
    // Beyond the boost distance the nose must settle on the line for the boost to come.
    if (a.distance > pirate_boost_on) return;
    const float share = std::clamp((a.distance - reach) / reach, 0.0f, 1.0f);
    if (share <= 0.0f) return;
    const float phase = static_cast<float>(world().game_time()) * 6.2831853f / weave_period;
    a.yaw += weave_degrees * share * engine::portable::sin(phase);
    a.pitch += weave_degrees * share * 0.7f * engine::portable::cos(phase);
}

void autopilot::find_hazards() {
    const engine::vec3 here = ship_->transform().position();
    const float speed = ship_controller::speed * world().fixed_delta_time();
    const float range =
        std::max(hazard_range, speed * (avoid_horizon + static_cast<float>(target_search_interval)));
    std::vector<hazard> found;
    for (const auto& o : world().objects()) {
        if (!in_play(o.get()) || !is_hazard(*o)) continue;
        const engine::vec3 p = o->transform().position();
        if (engine::distance(p, here) > range) continue;
        const float r = collider_size(*o);
        if (r <= 0.0f) continue;
        hazard h{o.get(), p, engine::vec3(0.0f), r};
        // Keep what was learnt of its motion.
        for (const hazard& old : hazards_)
            if (old.object == o.get()) h.velocity = old.velocity;
        found.push_back(h);
    }
    hazards_ = std::move(found);
}

void autopilot::track_hazards() {
    const float dt = world().delta_time();
    if (dt <= 0.0f) return;
    for (hazard& h : hazards_) {
        const engine::scene_object* o = h.object.get();
        if (!in_play(o)) continue;
        const engine::vec3 p = o->transform().position();
        h.velocity = engine::lerp(h.velocity, (p - h.last) / dt, 0.3f);
        h.last = p;
    }
}

bool autopilot::dodge(aim& course) {
    const engine::transform& me = ship_->transform();
    const engine::vec3 here = me.position();
    const engine::vec3 velocity = me.forward() * ship_controller::speed * world().fixed_delta_time();
    const auto* body = ship_->object().get_component<engine::collider>();
    const engine::scene_object* hull = hull_.get();
    const float own =
        std::max(hull ? collider_size(*hull) : 0.0f, body ? collider_size(ship_->object()) : 0.0f);
    float soonest = avoid_horizon;
    engine::vec3 away(0.0f);
    for (const hazard& h : hazards_) {
        if (!in_play(h.object.get())) continue;
        const engine::vec3 r = h.last - here;
        const engine::vec3 v = h.velocity - velocity;
        const float vv = glm::dot(v, v);
        const float t = vv > 1e-6f ? std::clamp(-glm::dot(r, v) / vv, 0.0f, avoid_horizon) : 0.0f;
        const engine::vec3 miss = r + v * t;
        if (engine::magnitude(miss) >= h.radius + own + clearance || t >= soonest) continue;
        soonest = t;
        // Away from where it will be closest; dead ahead, over the top.
        away = engine::magnitude(miss) > 0.05f ? -engine::normalized(miss) : me.up();
    }
    if (away == engine::vec3(0.0f)) return false;
    // Turn hard across the line of the collision, keeping some of the heading.
    const engine::vec3 escape = engine::normalized(me.forward() + away * 2.0f);
    const aim a = aim_at(here + escape * 50.0f);
    course.yaw = a.yaw;
    course.pitch = a.pitch;
    return true;
}

bool autopilot::crosshair_aim(const engine::vec3& point, aim& a) const {
    const engine::camera* cam = world().main_camera();
    const lockon_enemies* lock = lock_.get();
    const engine::scene_object* holder = lock ? lock->transform().parent() : nullptr;
    const auto* rest = holder ? holder->get_component<engine::rect_transform>() : nullptr;
    if (!cam || !rest) return false;
    // Where the crosshair rests on the screen, in degrees from the middle; the view is taken
    // as the camera would see it once it has caught up with the ship, so that neither the
    // camera's lag nor the crosshair's trail feed back into the steering.
    const float pixels_per_degree = world().screen_size().y / cam->field_of_view;
    const engine::vec2 rest_offset =
        (rest->screen_rect().center() - world().screen_size() * 0.5f) / pixels_per_degree;
    const engine::transform& me = ship_->transform();
    const engine::vec3 seen = me.inverse_transform_direction(point - cam->transform().position());
    if (seen.z <= 0.0f) return false;  // behind: the plain aim turns the ship round
    a.yaw = degrees_of(engine::portable::atan2(seen.x, seen.z)) - rest_offset.x;
    a.pitch = degrees_of(engine::portable::atan2(seen.y, seen.z)) - rest_offset.y;
    return true;
}

void autopilot::steer(const aim& a) {
    // Behind the ship the yaw error says which way round is shorter; turn at full rate.
    const float max_rate = max_deflection / axis_scale;
    const float yaw_rate = std::clamp(a.yaw * steer_gain, -max_rate, max_rate);
    const float pitch_rate = std::clamp(a.pitch * steer_gain, -max_rate, max_rate);
    set_stick(stick_for_rate(yaw_rate, max_deflection), stick_for_rate(pitch_rate, max_deflection));
}

void autopilot::set_stick(float h, float v) {
    ship_controller& ship = *ship_;
    if (ship.joystick_input) {
        if (engine::joystick* stick = ship.chosen_joystick()) stick->set_deflection({h, v});
    } else {
        // A ship flown by the keyboard axes takes the stick as a gamepad's.
        world().input().set_raw_axis("Horizontal", h);
        world().input().set_raw_axis("Vertical", v);
    }
}

void autopilot::decide_fire(const aim& a) {
    if (boosting() || kind_ != target_kind::pirate) {
        hold_fire(false);
        return;
    }
    const float reach = observed_shot_speed_ > 0.0f ? observed_shot_speed_ * shot_lifetime : shot_reach;
    bool fire = a.off_nose < fire_cone_degrees && a.distance < reach;
    // Any pirate in or near the crosshair: within the cone widened by its size.
    const engine::transform& me = ship_->transform();
    for (const hazard& h : hazards_) {
        const engine::scene_object* o = h.object.get();
        if (fire) break;
        if (!in_play(o) || o->tag != "enemy_ship") continue;
        const engine::vec3 to = o->transform().position() - me.position();
        const float d = engine::magnitude(to);
        if (d >= reach || d <= 0.0f) continue;
        fire = engine::angle(me.forward(), to) <
               fire_cone_degrees + degrees_of(engine::portable::atan(h.radius / d));
    }
    // A red crosshair: the shots home on the last pirate it locked.
    const auto& locked = static_astroid_name::current_locked_ship_list;
    if (!fire && !locked.empty()) {
        if (engine::scene_object* l = world().find(locked.back()))
            fire = engine::distance(l->transform().position(), me.position()) < reach;
    }
    hold_fire(fire);
}

void autopilot::decide_boost(const aim& a, const aim& course) {
    ship_controller& ship = *ship_;
    const bool on = ship.boost_on();
    if (extend_until_ > 0) {
        // Breaking away: a burst once the tail is turned to the pirate.
        const bool want =
            std::abs(course.yaw) < boost_cone_degrees && std::abs(course.pitch) < boost_cone_degrees;
        if (want != on && ship.boost_accepted() &&
            world().game_time() - last_boost_press_ >= boost_tap_interval)
            press_boost();
        return;
    }
    float on_distance = pirate_boost_on, off_distance = pirate_boost_off;
    if (kind_ == target_kind::way_point) {
        // A way point only needs reaching within its release distance.
        on_distance = way_point_reach + pirate_boost_on;
        off_distance = way_point_reach - pirate_boost_off;
    } else if (kind_ == target_kind::pirate && a.distance < pirate_boost_on) {
        const engine::scene_object* t = target_.get();
        const engine::vec3 to_target =
            engine::normalized(t->transform().position() - ship.transform().position());
        const engine::vec3 own_velocity =
            ship.transform().forward() * ship.unboosted_speed() * world().fixed_delta_time();
        // One that comes at the ship needs no chasing; one that keeps its distance is
        // caught up with in bursts.
        if (glm::dot(own_velocity - target_velocity_, to_target) <
            slow_closing * engine::magnitude(own_velocity)) {
            on_distance = burst_on;
            off_distance = burst_off;
        }
    }
    bool want = on;
    if (!on && a.distance > on_distance && a.off_nose < boost_cone_degrees) want = true;
    if (on && (a.distance < off_distance || a.off_nose > boost_break_degrees)) want = false;
    if (want != on && ship.boost_accepted() && world().game_time() - last_boost_press_ >= boost_tap_interval)
        press_boost();
}

void autopilot::decide_roll(bool cruising) {
    const engine::transform& me = ship_->transform();
    const engine::vec3 right = me.right();
    const engine::vec3 up = me.up();
    // Near straight up or down there is no level to return to.
    if (!cruising || std::abs(me.forward().y) > 0.8f) {
        hold_roll(0);
        return;
    }
    const float bank = degrees_of(engine::portable::atan2(right.y, up.y));  // right wing up is positive
    const float limit = roll_held_ != 0 ? 4.0f : level_bank_degrees;
    if (bank > limit)
        hold_roll(-1);
    else if (bank < -limit)
        hold_roll(1);
    else
        hold_roll(0);
}

void autopilot::hold_fire(bool on) {
    if (on == fire_held_) return;
    firing* gun = gun_.get();
    if (!gun) {
        fire_held_ = false;
        return;
    }
    gun->call(on ? "fire_from_ui_down" : "fire_from_ui_up");
    fire_held_ = on;
}

void autopilot::hold_roll(int direction) {
    if (direction == roll_held_) return;
    ship_controller& ship = *ship_;
    if (roll_held_ > 0) ship.call("left_rotate_up");
    if (roll_held_ < 0) ship.call("right_rotate_up");
    if (direction > 0) ship.call("left_rotate_down");
    if (direction < 0) ship.call("right_rotate_down");
    roll_held_ = direction;
}

void autopilot::press_boost() {
    // The fire buttons go away while boosting: let go of fire first, as a thumb would.
    hold_fire(false);
    ship_->call("speed_up_from_ui");
    last_boost_press_ = world().game_time();
}

void autopilot::end_of_match() {
    in_game_settings& match = *match_;
    const bool won = match.won();
    if (!reported_end_) {
        reported_end_ = true;
        release_controls();
        if (won)
            ++wins_;
        else
            ++losses_;
        char line[96];
        std::snprintf(line, sizeof line, "autopilot: match %s at %.2f s", won ? "won" : "lost",
                      world().game_time());
        world().log().write(line);
    }
    if (panel_pressed_) return;
    if (won)
        panel_pressed_ = press_panel_button(match.game_win_button_groups.get(), win_buttons);
    else if (retry_after_loss)
        panel_pressed_ = press_panel_button(match.game_over_button_groups.get(), loss_buttons);
}

bool autopilot::press_panel_button(engine::scene_object* panel, const std::vector<std::string>& preferred) {
    if (!panel || !panel->active_in_hierarchy()) return false;  // the panel is not up yet
    std::vector<engine::button*> buttons;
    for (engine::button* b : panel->get_components_in_children<engine::button>())
        if (b->interactable && b->enabled) buttons.push_back(b);
    if (buttons.empty()) return false;
    engine::button* chosen = buttons.front();
    for (const std::string& word : preferred) {
        auto it = std::find_if(buttons.begin(), buttons.end(), [&](engine::button* b) {
            return b->object().name.find(word) != std::string::npos;
        });
        if (it != buttons.end()) {
            chosen = *it;
            break;
        }
    }
    // A tap: down, up over the button, click.
    const auto down = chosen->on_down, up = chosen->on_up, click = chosen->on_click;
    for (const auto& action : down) action();
    for (const auto& action : up) action();
    for (const auto& action : click) action();
    return true;
}

void autopilot::release_controls() {
    if (!ship_) return;
    set_stick(0, 0);
    hold_fire(false);
    hold_roll(0);
}

void autopilot::watch_shots() {
    // Shots fly at the ship's speed plus their own, so a boost would overstate their reach.
    if (boosting()) return;
    // A shot that has not flown a step yet does not know its speed (it reads slower than
    // the ship); only those that have flown count.
    float fastest = 0.0f;
    for (const bullet_self* shot : world().find_components<bullet_self>())
        if (shot->current_speed() > ship_controller::speed)
            fastest = std::max(fastest, shot->current_speed());
    if (fastest > 0.0f) observed_shot_speed_ = fastest * world().fixed_delta_time();
}

bool switch_autopilot(engine::world& w, bool on) {
    autopilot* pilot = w.find_component<autopilot>();
    if (!pilot) {
        if (!w.find_component<ship_controller>()) return false;
        if (!on) return true;
        auto& o = w.create_object("autopilot");
        o.dont_destroy_on_load();
        pilot = &o.add_component<autopilot>();
    }
    pilot->engage(on);
    return true;
}

bool set_autopilot(engine::world& w, bool on) {
    return switch_autopilot(w, on);
}

}  // namespace game
