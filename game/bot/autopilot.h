// The autopilot ("--bot", "bot on" in scripts): a stand-in player for the match. It works
// the same controls a player does — the chosen layout's joystick, the fire, boost and roll
// buttons' operations, and the buttons of the end panels — and reads only what the screen
// shows: where the pirates, way points and pickups are, the lock-on crosshair, the health
// bar. It never touches positions, health or the shared counters.
//
// Once switched on in a match it stays on for the rest of the run (its object survives
// scene loads), flies every match that follows, and idles in the menus.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class button;
class joystick;
class world;
}  // namespace engine

namespace game {

class firing;
class herd_manager;
class in_game_settings;
class lockon_enemies;
class ship_controller;

class autopilot final : public engine::component {
public:
    // Steering: joystick deflection per degree of aim error, and the largest deflection used.
    float steer_gain = 0.12f;
    float max_deflection = 1.0f;
    // Fire while a pirate lies within this cone of the nose (after leading it) and within
    // reach of a shot, or while the crosshair holds a lock on a pirate within reach.
    float fire_cone_degrees = 10.0f;
    // Closer than this a pirate is flown into the crosshair on the screen (where the
    // lock-on sees it) rather than onto the nose.
    float crosshair_range = 150.0f;
    float shot_reach = 80.0f;  // world units, until the first shots in flight show their speed
    // Out of reach of its own guns the ship corkscrews round the line to its target, so
    // that the pirates' shots, aimed a little ahead of it, miss.
    float weave_degrees = 22.0f;
    float weave_period = 2.6f;  // seconds per turn of the corkscrew
    // Boost towards pirates farther than pirate_boost_on that lie within boost_cone_degrees
    // of the nose, and end it within pirate_boost_off or off the cone.
    float pirate_boost_on = 140.0f;
    float pirate_boost_off = 70.0f;
    // A pirate that the ship closes on slower than slow_closing is caught up with in short
    // boosts from burst_on down to burst_off, so that the shots reach it in their lifetime.
    float burst_on = 45.0f;
    float burst_off = 18.0f;
    float slow_closing = 0.5f;  // share of the ship's own speed
    float boost_cone_degrees = 10.0f;
    float boost_break_degrees = 40.0f;
    // Way points release their herd within this distance (the herd manager's rule); the
    // boost runs until just inside it.
    float way_point_reach = 1000.0f;
    // Pirates closer than this are fought before any way point.
    float engage_distance = 3000.0f;
    // Below this health, fly to a health pickup within pickup_distance.
    float pickup_health = 0.6f;
    float pickup_distance = 400.0f;
    // A pirate that gets this close (plus its size) off the nose is broken away from:
    // the ship turns its back on it, boosts clear to extend_distance and comes round for
    // another run, rather than circling it without a shot.
    float break_distance = 15.0f;
    float break_degrees = 35.0f;
    float extend_distance = 80.0f;
    float extend_seconds = 6.0f;
    // Collision avoidance: anything that would pass closer than its size plus this
    // clearance within avoid_horizon seconds is dodged, looked for within hazard_range (and
    // farther when boosting: as far as the ship gets within the horizon).
    float clearance = 3.5f;
    float avoid_horizon = 1.5f;
    float hazard_range = 160.0f;
    // Level the wings on the way to a way point past this bank angle (degrees).
    float level_bank_degrees = 30.0f;
    // Win and loss panels: the first button whose object name contains one of these words
    // is pressed, else the first button of the panel.
    std::vector<std::string> win_buttons{"level_select", "select", "next", "mission"};
    std::vector<std::string> loss_buttons{"restart", "retry", "again"};
    bool retry_after_loss = true;

    // Switched on and off by set_autopilot; switching off lets go of every control.
    void engage(bool on);
    bool engaged() const { return engaged_; }

    // What the pilot is doing, for tests.
    engine::scene_object* target() const { return target_.get(); }
    bool holding_fire() const { return fire_held_; }
    bool boosting() const;
    int matches_won() const { return wins_; }
    int matches_lost() const { return losses_; }

private:
    void on_frame() override;

    struct aim {
        float yaw = 0;    // degrees, right positive
        float pitch = 0;  // degrees, up positive
        float off_nose = 0;
        float distance = 0;
    };

    // A new match scene: forget everything about the last one.
    void attach_to_match();
    void fly();
    void choose_target();
    engine::scene_object* nearest_pirate() const;
    engine::scene_object* current_way_point();
    engine::scene_object* nearest_pickup() const;
    engine::vec3 aim_point(engine::scene_object& t);
    aim aim_at(const engine::vec3& point) const;
    // The aim error as the screen shows it: from the crosshair to the point, in degrees.
    bool crosshair_aim(const engine::vec3& point, aim& a) const;
    void steer(const aim& a);
    void set_stick(float h, float v);
    void decide_fire(const aim& a);
    void decide_boost(const aim& a, const aim& course);
    void weave(aim& a) const;
    void find_hazards();
    void track_hazards();
    // The way out of the most urgent collision course, if there is one.
    bool dodge(aim& course);
    void decide_roll(bool cruising);
    void hold_fire(bool on);
    void hold_roll(int direction);  // -1 right, 1 left, 0 none
    void press_boost();
    void end_of_match();
    bool press_panel_button(engine::scene_object* panel, const std::vector<std::string>& preferred);
    void release_controls();
    void watch_shots();  // learns the shots' speed from those in flight

    bool engaged_ = false;
    engine::ref<ship_controller> ship_;
    engine::ref<firing> gun_;
    engine::ref<in_game_settings> match_;
    engine::ref<herd_manager> herd_;
    engine::ref<lockon_enemies> lock_;  // the crosshair
    engine::object_ref hull_;           // the ship's body, "ship_child"
    struct hazard {
        engine::object_ref object;
        engine::vec3 last{0.0f};
        engine::vec3 velocity{0.0f};
        float radius = 0;
    };
    std::vector<hazard> hazards_;
    engine::object_ref target_;
    enum class target_kind { pirate, way_point, pickup };
    target_kind kind_ = target_kind::way_point;
    engine::vec3 target_last_{0.0f};
    engine::vec3 target_velocity_{0.0f};
    bool target_seen_ = false;
    double next_target_search_ = 0;
    double last_boost_press_ = -100;
    double extend_until_ = 0;
    float observed_shot_speed_ = 0;
    bool fire_held_ = false;
    int roll_held_ = 0;
    bool panel_pressed_ = false;
    bool reported_end_ = false;
    int wins_ = 0;
    int losses_ = 0;
};

// Switches the match's autopilot on or off, creating it the first time; false outside a
// match when there is none yet.
bool switch_autopilot(engine::world& w, bool on);

}  // namespace game
