// The settings screen's controls for the player's options: a slider bound to a numeric
// option (sensitivity, dead zone, control size and opacity, HUD scale, master volume), a
// switch bound to an on/off option (inverted pitch, reduce motion, frame-rate overlay) and
// a choice that steps through the values of an option (the HUD palette). Each writes its
// option when the player changes it, so it is in force at once, and follows the store when
// the option is changed elsewhere.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/widgets/controls.h"
#include "engine/widgets/widgets.h"
#include "game/core/player_options.h"

namespace game {

// The value an option has in a set of options (for the controls and tests).
float option_value(const player_options& o, std::string_view key);

class option_slider final : public engine::component {
public:
    // Set by the scene.
    std::string key;                             // a numeric option key
    engine::ref<engine::scroll_bar> bar;         // its value 0..1 spans the option's range
    engine::ref<engine::text_label> value_text;  // optional: "1.25", or "120 %" for percent keys
    float step = 0.0f;                           // the values lie on this grid from the minimum; 0: any

    // The option's value the bar stands for now.
    float value() const;
    void bar_changed();  // bound to the bar's on_value_changed by on_start

private:
    void on_start() override;
    void on_frame() override;
    void show(float v);

    float shown_ = -1.0f;
};

class option_switch final : public engine::component {
public:
    std::string key;  // an on/off option key
    engine::ref<engine::toggle> toggle;

    void toggle_changed();  // bound to the toggle's on_value_changed by on_start

private:
    void on_start() override;
    void on_frame() override;
};

class option_choice final : public engine::component {
public:
    std::string key;                 // an integer option with few values ("hud_palette")
    std::vector<std::string> names;  // caption of each value from the minimum up
    engine::ref<engine::text_label> caption;

    // Bound to the arrows beside the caption (and to left/right of the focused choice).
    void next_choice();
    void previous_choice();

private:
    void on_start() override;
    void on_frame() override;
    void step(int delta);
    void show();
};

// The master volume applies to everything the listener hears; menus call this as they
// open and the sound tab's slider whenever it moves.
void apply_master_volume(engine::world& w);

}  // namespace game
