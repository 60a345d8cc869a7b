// The controls tab's layout editor: previews of the joystick and the fire, boost, roll
// and pause buttons that the player drags to where the thumbs want them. A control let go
// near a screen edge snaps onto it; "save" stores the edit as the player's own layout
// (the match uses it), "reset" brings back the preset, and the two presets stay choosable.
#pragma once
#include <array>

#include "engine/core/object.h"
#include "game/core/player_options.h"

namespace game {

class touch_layout_editor final : public engine::component {
public:
    touch_layout_editor();

    // Set by the scene: the preview widgets in touch_control order, and where each preset
    // puts the controls (fractions of the screen, as the match's layouts 0 and 1 do).
    std::array<engine::object_ref, touch_control_count> previews;
    std::array<touch_layout, 2> presets{};
    float snap = 0.03f;  // fraction of the screen within which a control snaps to an edge

    // Bound to the editor's buttons.
    void save_layout();
    void reset_layout();  // back to the preset "button_type" names
    void use_preset_0();
    void use_preset_1();

    const touch_layout& layout() const { return layout_; }
    bool dragging() const { return drag_pointer_ >= 0; }

private:
    void on_start() override;
    void on_frame() override;
    void show();
    void use_preset(int preset);
    engine::vec2 half_size(std::size_t control) const;

    touch_layout layout_{};
    int drag_pointer_ = -1;
    std::size_t dragged_ = 0;
    engine::vec2 grab_offset_{0.0f};  // pointer minus control centre, fractions of the screen
};

}  // namespace game
