// The aiming crosshair of the match HUD. It trails the knob of the player's joystick and
// locks on the pirates whose screen areas it overlaps: their names go on the shared lock
// list (the player's shots home on the last one) and the crosshair turns red; a pirate
// leaving the crosshair is taken off the list and the crosshair turns green.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/widgets/widgets.h"
#include "game/core/player_options.h"

namespace game {

class lockon_enemies final : public engine::component {
public:
    lockon_enemies();

    // Set by the scene.
    engine::ref<engine::image> image;  // the crosshair image; its colour shows the lock state
    // The moving knob of each control layout's joystick; entry i for "button_type" i.
    std::vector<engine::object_ref> all_joy_child_handle;

    bool tracking() const { return enable_update; }

private:
    void on_start() override;
    void on_physics_step() override;
    void on_frame() override;
    void on_trigger_enter_2d(engine::scene_object& other) override;
    void on_trigger_exit_2d(engine::scene_object& other) override;

    engine::routine LateStart(float wait_time);
    void keep_checking_if_list_is_zero();  // delayed call "keep_checking_if_list_is_zero"
    // The pirate body object belonging to a pirate's screen area: the first child named
    // with the prefix of the area's fourth ancestor; nullptr if there is none.
    engine::scene_object* locked_body(engine::scene_object& area) const;
    static engine::scene_object* GetChildWithName(engine::scene_object& obj, const std::string& prefix);
    void set_color(bool locked);

    std::string first_half_child_object_name = "pirate_drone_";
    engine::color temp_color;
    bool has_colour = false;  // a lock state has been shown
    bool shows_locked = false;
    colour_blind_mode shown_palette = colour_blind_mode::none;
    engine::object_ref joy_child_handle;
    bool enable_update = false;
};

}  // namespace game
