// The small scene-dressing components of the match scene ("one_way"). They connect the
// match's components to the desktop (keys drive the on-screen stick), keep the HUD honest
// (labels of objects that are gone or not yet there are hidden, the pirates still to
// destroy are counted down) and give the named animation parameters their look (the sky's
// exposure dip, the boost's wider view, the gravity warning's blink). None of them
// changes a rule of the game.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/object.h"
#include "engine/render/particle_emitter.h"
#include "engine/widgets/controls.h"
#include "engine/widgets/widgets.h"

namespace game {

class ship_controller;
class in_game_settings;
class skybox_runtime_modify;

// Keyboard and gamepad on the desktop: while the "Horizontal" or "Vertical" axis is
// deflected, the on-screen stick of the shown layout takes that deflection (the ship and
// the crosshair follow the stick, as they do for a thumb), and lets go once the axes
// rest. "left shift" toggles the boost and "escape" pauses or resumes the match.
class desktop_controls final : public engine::component {
public:
    std::vector<engine::ref<engine::joystick>> sticks;  // one per control layout
    engine::ref<ship_controller> ship;
    engine::ref<in_game_settings> match;
    engine::object_ref pause_button;  // pausing is offered while it shows
    engine::object_ref pause_panel;

private:
    void on_frame() override;
    engine::ref<engine::joystick> driven_;
};

// Shows each label only while the object it tracks is in play: a way point's label while
// it is the current one, a boss's label from the moment its herd is released until it is
// destroyed.
class label_visibility final : public engine::component {
public:
    struct entry {
        engine::object_ref label;
        engine::object_ref tracked;
    };
    std::vector<entry> entries;

private:
    void on_frame() override;
};

// The pirates still to destroy, counted down on the HUD from the shared win counter.
class pirates_left_label final : public engine::component {
public:
    engine::ref<engine::text_label> label;

private:
    void on_frame() override;
    int shown_ = -1;  // the count the text shows; the text is rebuilt only when it changes
};

// The sky's exposure dip behind the animation parameter "lower": while it is on the
// exposure sinks to `low`, then it climbs back to `normal` and lets the sky be.
class sky_exposure_dip final : public engine::component {
public:
    engine::ref<engine::animator> animator;
    engine::ref<skybox_runtime_modify> sky;
    float low = 1.15f;
    float normal = 2.1f;
    float fall_per_second = 6.0f;
    float rise_per_second = 0.8f;

private:
    void on_physics_step() override;
};

// The boost's look behind "speed_active": a wider field of view and speed streaks.
class boost_view final : public engine::component {
public:
    engine::ref<engine::animator> animator;
    engine::ref<engine::camera> camera;
    engine::ref<engine::particle_emitter> streaks;
    float normal_fov = 62.0f;
    float boosted_fov = 80.0f;

private:
    void on_frame() override;
    bool was_on_ = false;
};

// The gravity warning's blink behind "blink": the warning label swells and the red screen
// edge shows while it is on.
class warning_blink final : public engine::component {
public:
    std::vector<engine::ref<engine::animator>> animators;  // one per planet label
    std::vector<engine::object_ref> labels;                // parallel to animators
    engine::object_ref edge;                               // the red frame around the screen
    float normal_font = 30.0f;
    float warning_font = 54.0f;

private:
    void on_frame() override;
};

// Red brackets around the pirates on the screen, so that a small ship far off can be
// found: one marker per pirate ahead of the camera and within `range`, bosses' larger.
class pirate_markers final : public engine::component {
public:
    std::vector<engine::object_ref> markers;  // hidden while unused
    float range = 1600.0f;
    float boss_scale = 1.7f;

private:
    void on_frame() override;
    std::vector<engine::scene_object*> pirates_;  // kept between frames: no list built per frame
};

// Hides its object once its scene has run `seconds` (the mission's briefing): a match
// started from the menus or restarted counts from its own load.
class hide_after final : public engine::component {
public:
    float seconds = 9.0f;

private:
    void on_frame() override;
};

// The match is played in landscape. While the screen stands upright (taller than wide)
// a "turn your device" screen covers everything and the match pauses as its pause button
// would; turned back, the screen goes and the pause panel waits for the player's resume.
class turn_device_screen final : public engine::component {
public:
    engine::ref<in_game_settings> match;
    engine::object_ref screen;        // the covering panel
    engine::object_ref pause_button;  // the match pauses only where the player could pause it
    engine::object_ref pause_panel;

private:
    void on_frame() override;
};

// The controls overlay of a player's first match: labels over the stick, FIRE, BOOST,
// the roll buttons and pause, shown while "controls_help_shown" reads 0 and stored as 1 once
// it has shown. It never pauses or takes a press: it goes after `seconds` of the match or at
// the first touch or click after its captions appear. The settings screen writes 0 to the key to show it
// again.
inline constexpr std::string_view controls_help_key = "controls_help_shown";
class controls_overlay final : public engine::component {
public:
    engine::object_ref panel;
    // Each layout's captions and that layout's root: the captions show with their layout.
    std::vector<std::pair<engine::object_ref, engine::object_ref>> sides;
    float seconds = 9.0f;  // the chosen layout shows 3.1 s in

private:
    void on_start() override;
    void on_frame() override;
    bool showing_ = false;
};

// Turns its object to face the main camera every frame (health bars over bosses).
class face_camera final : public engine::component {
private:
    void on_frame() override;
};

}  // namespace game
