// Puts the player's HUD and touch-control options on the match overlay: the HUD scale on
// the HUD's groups, the colour-blind palette on the health bar and the friend and foe
// labels, the size and opacity of the touch controls, and an edited touch layout (each
// control where the player dragged it, for whichever preset is shown). Changes show from
// the next frame; with every option at its default nothing is touched.
#pragma once
#include <vector>

#include "engine/core/object.h"
#include "engine/widgets/widgets.h"
#include "game/core/player_options.h"

namespace game {

class UIBarScript;

class hud_options final : public engine::component {
public:
    // One preset layout's controls (the pause button may be shared by both).
    struct control_set {
        engine::object_ref joystick, fire, boost, roll_left, roll_right, pause;
    };

    // Set by the scene.
    std::vector<engine::object_ref> scaled_by_hud_scale;  // HUD groups, scaled about their pivots
    engine::ref<UIBarScript> health_bar;
    std::vector<engine::ref<engine::text_label>> friendly_labels;  // way points
    std::vector<engine::ref<engine::image>> friendly_icons;
    std::vector<engine::ref<engine::text_label>> hostile_labels;  // pirates (bosses)
    std::vector<engine::ref<engine::image>> hostile_icons;
    std::vector<control_set> layouts;

private:
    struct widget_base {
        engine::object_ref object;
        engine::vec3 scale{1.0f};
        engine::vec2 anchored{0.0f};
    };
    struct image_base {
        engine::ref<engine::image> img;
        float alpha = 1.0f;
    };

    void on_start() override;
    void on_frame() override;
    void apply_palette(const player_options& o);
    void apply_controls(const player_options& o);
    void place_edited_layout(const touch_layout& l);
    static std::vector<engine::scene_object*> controls_of(const control_set& s);

    std::vector<widget_base> hud_groups_;
    std::vector<widget_base> controls_;
    std::vector<image_base> control_images_;
    float health_alpha_ = 1.0f;
    player_options applied_;  // the options as last put on the overlay (the defaults at first)
    engine::vec2 applied_screen_{0.0f};
};

}  // namespace game
