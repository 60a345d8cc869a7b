// Snapping for a horizontal scroll list (the mission cards, the hangar's weapons). Sits on
// the scroll view's content, whose children are the entries. When nothing touches the
// screen the scroll bar glides to the entry nearest to where the finger left it; the
// entry under the snap grows, the others shrink, and its index goes to the debug log and
// to the settings store under "weapon_index", which both screens read. Without a pointer,
// next_entry / previous_entry move the snap one entry along.
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace game {

class scrol_view_snappig final : public engine::component {
public:
    // Set by the scene: carries the engine::scroll_bar whose value (0 to 1) positions the view.
    engine::object_ref scrollbar;

    // Keyboard and gamepad: the list glides to the entry after / before the one under the
    // snap, as if the finger had left it there (bound to left/right of the focused list).
    void next_entry();
    void previous_entry();

private:
    void step_entry(int delta);

    void on_frame() override;

    float scroll_pos = 0;    // scroll-bar value at the last frame the screen was touched
    std::vector<float> pos;  // snap position of each entry, rebuilt every frame
};

}  // namespace game
