// The building blocks the four menu scenes share: one look for panels, labels, buttons and
// sliders (laid out on a 1920x1080 reference canvas that scales with the shorter screen
// side, so a 16:9 and a 19.5:9 phone show the same sizes and the wider one more room at
// the sides), the sound manager and the menu music of every menu scene, and the small
// scene-dressing components that make the screens move: ships flying past, the loading
// screen, the hangar's launch of a bought ship, labels that follow the saved progress.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/object.h"
#include "engine/widgets/controls.h"
#include "engine/widgets/focus.h"
#include "engine/widgets/widgets.h"
#include "game/core/audio_manager.h"

namespace engine {
class world;
}

namespace game::menu_kit {

using engine::color;
using engine::vec2;
using engine::vec3;

// The menus' colours.
namespace colours {
inline constexpr color panel{0.03f, 0.06f, 0.13f, 0.82f};
inline constexpr color panel_light{0.07f, 0.12f, 0.24f, 0.9f};
inline constexpr color edge{0.25f, 0.7f, 1.0f, 1.0f};
inline constexpr color text{0.94f, 0.97f, 1.0f, 1.0f};
inline constexpr color muted{0.6f, 0.68f, 0.8f, 1.0f};
inline constexpr color gold{1.0f, 0.8f, 0.32f, 1.0f};
inline constexpr color primary{0.09f, 0.42f, 0.78f, 0.96f};
inline constexpr color secondary{0.12f, 0.17f, 0.3f, 0.94f};
inline constexpr color danger{0.72f, 0.14f, 0.1f, 0.96f};
inline constexpr color success{0.12f, 0.6f, 0.32f, 0.96f};
inline constexpr color locked{0.1f, 0.1f, 0.13f, 0.9f};
inline constexpr color shade{0.0f, 0.0f, 0.02f, 0.72f};
}  // namespace colours

// Sizes on the reference canvas. Buttons are tall enough for a thumb on a phone.
inline constexpr float button_height = 120.0f;
inline constexpr float button_font = 50.0f;
inline constexpr float body_font = 40.0f;
inline constexpr float title_font = 84.0f;

// Where a widget sits in its parent: a fixed size at an anchor point (see
// engine::rect_transform::place).
struct placement {
    vec2 anchor{0.5f};
    vec2 position{0.0f};
    vec2 size{100.0f};
    vec2 pivot{0.5f};
};

// A screen canvas at the root of a widget tree.
engine::scene_object& add_canvas(engine::world& w, std::string_view name, int sort_order = 0);
// An empty widget rectangle (a group of widgets to show and hide together).
engine::scene_object& add_group(engine::scene_object& parent, std::string_view name, const placement& p);
// An empty rectangle stretched over its parent, inset by `inset` on every side.
engine::scene_object& add_fill_group(engine::scene_object& parent, std::string_view name, float inset = 0.0f);
// A filled rounded rectangle.
engine::image& add_panel(engine::scene_object& parent, std::string_view name, const placement& p, color fill,
                         float corner_radius = 18.0f);
// A horizontal scroll view on `viewport` over `content`, with a scroll bar named `bar_name`
// placed under `bar_parent`, and the snapping of its cards (mission list, weapon list).
void add_snapping_scroll(engine::scene_object& viewport, engine::scene_object& content,
                         engine::scene_object& bar_parent, const std::string& bar_name, const placement& bar,
                         float corner_radius);
// A full-size rectangle over its parent (a frame, a shade, a highlight).
engine::image& add_fill_panel(engine::scene_object& parent, std::string_view name, color fill,
                              float inset = 0.0f, float corner_radius = 18.0f);
engine::text_label& add_label(
    engine::scene_object& parent, std::string_view name, std::string text, const placement& p,
    float font_size = body_font, color colour = colours::text,
    engine::text_label::alignment align = engine::text_label::alignment::middle_center);
// A label stretched over its parent, with side margins.
engine::text_label& add_fill_label(
    engine::scene_object& parent, std::string_view name, std::string text, float font_size = body_font,
    color colour = colours::text,
    engine::text_label::alignment align = engine::text_label::alignment::middle_center, float margin = 12.0f);

struct button_style {
    color fill = colours::primary;
    color text = colours::text;
    float font_size = button_font;
    float corner_radius = 22.0f;
};
inline button_style secondary_button() {
    return {colours::secondary, colours::text, button_font, 22.0f};
}
inline button_style danger_button() {
    return {colours::danger, colours::text, button_font, 22.0f};
}

struct button_widget {
    engine::scene_object* object = nullptr;  // named as asked; scripts press it by this name
    engine::button* control = nullptr;
    engine::image* background = nullptr;
    engine::text_label* caption = nullptr;  // on a child named "<name>_text"
};
// A labelled button whose click runs `action`.
button_widget add_button(engine::scene_object& parent, const std::string& name, std::string caption,
                         const placement& p, engine::widget_action action, const button_style& style = {});

struct slider_widget {
    engine::scene_object* object = nullptr;
    engine::scroll_bar* bar = nullptr;
    engine::image* fill = nullptr;  // the filled part left of the handle
};
// A horizontal slider (a scroll bar with a round handle) showing `value` in [0, 1].
slider_widget add_slider(engine::scene_object& parent, std::string_view name, const placement& p,
                         float value);

// Keyboard and gamepad play of a screen or panel: a focus scope on `root` over the controls
// beneath it, with its highlight (a gold frame) added as the root's last child so that it
// draws on top. Call it after the root's controls are built. `first` has the focus when
// the scope opens (nullptr: the first in screen order); Escape / B runs `back`.
engine::focus_scope& add_focus_scope(engine::scene_object& root, engine::scene_object* first,
                                     engine::widget_action back, int priority = 0);
// While `o` is active, a notch of the mouse wheel up runs `back`, down runs `forward` (the
// platform taps "mouse wheel up" / "mouse wheel down" as keys).
void add_wheel_steps(engine::scene_object& o, engine::widget_action back, engine::widget_action forward);
// Gives a slider its step for left/right while it has the focus.
void set_focus_step(engine::scene_object& control, float step);

// The top bar of a screen: a back button named "back_button" on the left and the title.
// Returns the bar, for more widgets on its right.
engine::scene_object& add_top_bar(engine::scene_object& canvas, std::string title,
                                  engine::widget_action back);

// --- World set-up shared by the menus -------------------------------------------------

engine::camera& add_menu_camera(engine::world& w, vec3 position, vec3 look_at, float field_of_view = 55.0f);
// The menus' sound manager from data/menu_sounds.json, its volumes scaled by the saved
// effects volume.
audio_manager& add_menu_sound_manager(engine::world& w);
// The menu music object ("intro_music", named and tagged so): the first one keeps playing
// across the menu scenes; the copy a re-loaded menu brings along removes itself.
void add_menu_music(engine::world& w);
// The light and sky of the menus and a far nebula around `centre`.
void add_menu_space(engine::world& w, int nebula_look, vec3 centre = vec3(0.0f), float distance = 6000.0f);

// --- Scene dressing -------------------------------------------------------------------

// Flies its object along a straight line from `from` to `to` at `speed` units per second,
// nose first, banking gently, then waits `pause` seconds and starts over. `delay` offsets
// the first pass.
class flyby final : public engine::component {
public:
    vec3 from{0.0f};
    vec3 to{0.0f, 0.0f, 10.0f};
    float speed = 5.0f;
    float pause = 2.0f;
    float delay = 0.0f;
    float bank_degrees = 12.0f;
    float bank_period = 4.0f;

private:
    void on_start() override;
    void on_frame() override;
    void place(float travelled);
    float clock_ = 0;
};

// The mission select's loading screen: fills its bar over `seconds` of real time from
// the moment it is shown and pulses its caption.
class loading_animation final : public engine::component {
public:
    engine::ref<engine::image> bar;
    engine::ref<engine::text_label> caption;
    float seconds = 0.3f;

private:
    void on_start() override;
    void on_frame() override;
    float clock_ = 0;
};

// The hangar's launch of a bought or equipped ship: while the animator's "move_now" is on,
// turns the shown ship nose away and lifts the holder up and away, faster and faster.
// The hangar itself puts the holder back when "move_now" goes off.
class launch_animation final : public engine::component {
public:
    engine::ref<engine::animator> animator;
    engine::object_ref holder;
    std::vector<engine::object_ref> ships;
    engine::object_ref banner;  // shown while the ship launches

private:
    void on_frame() override;
    float clock_ = 0;
};

// Runs a small piece of scene logic every frame: labels and bars that follow the saved
// progress or a component's state.
class frame_hook final : public engine::component {
public:
    std::function<void(engine::world&)> run;

private:
    void on_frame() override;
};

// Colours tab headers after the tab contents: a header is lit while its content is active.
class tab_lights final : public engine::component {
public:
    struct tab {
        engine::ref<engine::image> header;
        engine::object_ref content;
    };
    std::vector<tab> tabs;
    color lit = colours::primary;
    color unlit = colours::secondary;

private:
    void on_frame() override;
};

// The settings screen's volume sliders: writes each slider's value to the store when it
// changes and applies it at once, to the menu music or to every sound of the manager.
class volume_sliders final : public engine::component {
public:
    engine::ref<engine::scroll_bar> music;
    engine::ref<engine::scroll_bar> effects;
    engine::ref<engine::text_label> music_value;
    engine::ref<engine::text_label> effects_value;
    engine::ref<engine::image> music_fill;
    engine::ref<engine::image> effects_fill;
    // The designer volumes, before scaling.
    std::vector<Sound> effect_sounds;
    float music_base = 1.0f;

    void music_changed();
    void effects_changed();

private:
    void on_start() override;
    void on_frame() override;
};

}  // namespace game::menu_kit
