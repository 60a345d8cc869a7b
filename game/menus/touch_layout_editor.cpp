/*
 * Keeps a working copy of the control layout, lets one pointer at a time drag a control in it, and
 * places the previews from it. Centres are fractions of the screen, turned into pixels only in
 * show(), so a layout does not depend on the resolution. Dragging changes the working copy alone
 * until save_layout() writes it, whereas choosing a preset goes to the store at once and replaces
 * unsaved edits.
 */
#include "game/menus/touch_layout_editor.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/store/store.h"
#include "engine/widgets/widget_system.h"
#include "game/core/audio_manager.h"
#include "game/core/saved_progress.h"

namespace game {

touch_layout_editor::touch_layout_editor() {
    bind_call<touch_layout_editor>("save_layout", &touch_layout_editor::save_layout);
    bind_call<touch_layout_editor>("reset_layout", &touch_layout_editor::reset_layout);
    bind_call<touch_layout_editor>("use_preset_0", &touch_layout_editor::use_preset_0);
    bind_call<touch_layout_editor>("use_preset_1", &touch_layout_editor::use_preset_1);
}

void touch_layout_editor::on_start() {
    const player_options& o = current_options(world());
    // Any stored value other than 1 counts as preset 0, which keeps the index inside the
    // two-element array: a stored 7 gives 0.
    const int preset = world().store().read_int(keys::button_type) == 1 ? 1 : 0;
    // The player's own layout, when there is one, wins over the preset.
    layout_ = o.edited_layout ? *o.edited_layout : presets[static_cast<std::size_t>(preset)];
    show();
}

void touch_layout_editor::save_layout() {
    write_touch_layout(world().store(), layout_);
    play_sound(world(), "simple_click");
}

void touch_layout_editor::reset_layout() {
    const int preset = world().store().read_int(keys::button_type) == 1 ? 1 : 0;
    use_preset(preset);
}

void touch_layout_editor::use_preset_0() {
    use_preset(0);
}

void touch_layout_editor::use_preset_1() {
    use_preset(1);
}

// The preset must be 0 or 1, since it indexes the array unchecked; the callers pass nothing else.
void touch_layout_editor::use_preset(int preset) {
    use_preset_layout(world().store(), preset);
    layout_ = presets[static_cast<std::size_t>(preset)];
    // Ends a drag in progress; otherwise the next frame would move the held control of the new
    // preset back under the finger.
    drag_pointer_ = -1;
    show();
    play_sound(world(), "simple_click");
}

// Half the preview's width and height in the unit of the centres: 200 pixels wide on a 1000-pixel
// screen gives 0.1. Without a preview, a rectangle or a screen size the result is zero.
engine::vec2 touch_layout_editor::half_size(std::size_t control) const {
    const engine::scene_object* o = previews[control].get();
    const auto r = o ? engine::widget_system::find_widget_rect(*o) : std::nullopt;
    const engine::vec2 screen = world().screen_size();
    if (!r || screen.x <= 0.0f || screen.y <= 0.0f) return engine::vec2(0.0f);
    return r->size() * 0.5f / screen;
}

// A centre of (0.5, 0.25) on a 1280 by 720 screen lands at (640, 180). The depth is kept as it
// was.
void touch_layout_editor::show() {
    const engine::vec2 screen = world().screen_size();
    for (std::size_t c = 0; c < touch_control_count; ++c)
        if (engine::scene_object* o = previews[c].get())
            o->transform().set_position(
                engine::vec3(layout_.centres[c] * screen, o->transform().position().z));
}

void touch_layout_editor::on_frame() {
    const engine::input_state& in = world().input();
    const engine::vec2 screen = world().screen_size();
    // The code below divides by the screen size, so nothing happens until there is one.
    if (screen.x <= 0.0f || screen.y <= 0.0f) return;
    if (drag_pointer_ < 0) {
        // A finger (or the mouse) that goes down on a preview takes it; the topmost, the
        // last in the list, wins where two overlap.
        for (const engine::pointer& p : in.pointers()) {
            if (!p.pressed) continue;
            // The test comes before the decrement, so the unsigned index runs from the last
            // control down to 0 and stops without wrapping.
            for (std::size_t c = touch_control_count; c-- > 0;) {
                const engine::scene_object* o = previews[c].get();
                const auto r = o && o->active_in_hierarchy() ? engine::widget_system::find_widget_rect(*o)
                                                             : std::nullopt;
                if (!r || !r->contains(p.position)) continue;
                drag_pointer_ = p.id;
                dragged_ = c;
                // Remembering where the control was grabbed stops it jumping to the finger.
                // Grabbed at 0.52 with its centre at 0.50, the offset is 0.02, and a finger at
                // 0.62 puts the centre at 0.60.
                grab_offset_ = p.position / screen - layout_.centres[c];
                break;
            }
            // The first pointer that hits a preview keeps it; a second one pressed in the same
            // frame must not replace it.
            if (drag_pointer_ >= 0) break;
        }
        // Placed every frame: the canvas may have been laid out anew (a first frame, a
        // turned phone) since the last placement.
        show();
        return;
    }
    const engine::pointer* p = in.find_pointer(drag_pointer_);
    // The pointer is gone without a release being seen: the control stays at its last dragged
    // position, without the edge snap.
    if (!p) {
        drag_pointer_ = -1;
        show();
        return;
    }
    engine::vec2& centre = layout_.centres[dragged_];
    centre = p->position / screen - grab_offset_;
    if (p->released || !p->down) {
        centre = snap_to_edges(centre, half_size(dragged_), snap);
        drag_pointer_ = -1;
    } else {
        // While dragging the control stays on the screen; the snap comes with the lift.
        centre = snap_to_edges(centre, half_size(dragged_), 0.0f);
    }
    show();
}

}  // namespace game
