// A HUD label that follows one scene object (a planet, a station) across the screen: kept
// inside the screen edges, thrown to the other side when the object is behind the camera,
// optionally with the object's distance from the player ship under its caption, and for
// planets a blinking gravity warning in the middle of the screen when the ship comes close.
#pragma once
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/object.h"
#include "engine/widgets/widgets.h"

namespace game {

class label_tracker final : public engine::component {
public:
    label_tracker();

    // Set by the scene.
    engine::object_ref Objects;                    // the tracked object
    engine::ref<engine::text_label> label_texts;   // its text and colour at start: caption and colour
    engine::ref<engine::image> planet_images;      // icon, enabled while the label is well inside the screen
    bool check_list_if_calculate_warning = false;  // write the distance (and maybe the warning)
    float factor_distance = 1.0f;                  // world units to the distance shown
    bool show_planet_warning = false;
    engine::ref<engine::animator> warning_animator;  // boolean parameter "blink"

    // For a HUD control: blanks the label, or shows it again.
    void enable_disable_data();

    bool shown() const { return display_data; }

private:
    void on_start() override;
    void on_frame() override;
    void render_text_label();
    void un_render_text_label();

    int label_pos_offset = 70;
    std::vector<engine::color> list_colors;
    std::vector<std::string> string_list;
    engine::object_ref ship;
    bool display_data = true;
};

// The distance as the label writes it: truncated to whole units above 3, two decimals
// at 3 or less.
std::string format_label_distance(float d);

}  // namespace game
