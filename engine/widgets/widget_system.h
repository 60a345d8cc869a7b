// Runs the overlay: lays the widgets out on the current screen, routes the pointers of the
// input state to the controls (topmost widget first, each pointer held by the control it
// went down on, so a thumb on the joystick and a finger on the fire button work at once),
// tells the physics system where widgets are for 2D trigger areas, and lists what the
// renderer draws. Scripted input (input scripts, tests) goes through here too.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/widgets/controls.h"
#include "engine/widgets/widgets.h"

namespace engine {

// One thing to draw, in back-to-front order.
struct widget_draw_item {
    enum class kind { image, text };
    kind what = kind::image;
    const scene_object* object = nullptr;
    const image* img = nullptr;         // kind::image: texture, corner radius
    const text_label* label = nullptr;  // kind::text: text, font size, alignment, spacing
    // Screen canvases: pixels. World canvases: the object's local units (place with `model`).
    rect area;
    image::visible_part visible;  // kind::image: the part left by the fill
    engine::color color;          // final colour (a held or disabled button's tint included)
    // Screen pixels per reference pixel along x and y (font size and corner radius scale by it).
    vec2 scale{1.0f};
    bool clipped = false;
    rect clip;  // when clipped: draw only inside this (screen pixels)
    bool world_space = false;
    mat4 model{1.0f};  // world canvases: local units to world
    int canvas_order = 0;
};

class widget_system final : public world_system {
public:
    // A press becomes a drag (and leaves a button for a scroll view) past this many pixels.
    float drag_threshold = 10.0f;

    void on_input(world& w) override;
    void on_scene_unload(world& w) override;

    // Positions every canvas and widget on the current screen (on_input does it every frame).
    void update_layout(world& w);
    // The screen rectangle of a widget object (rect_transform or canvas); none otherwise.
    static std::optional<rect> find_widget_rect(const scene_object& object);
    // The topmost widget that takes pointers at a screen point, masks respected; nullptr
    // for none. It blocks everything below it, whether or not a control handles the press.
    scene_object* hit_test(world& w, vec2 point);
    // The control a pointer is held by, if any.
    control* held_by(int pointer_id) const;
    // Everything to draw, back to front: canvases by sort order, then tree order (parents
    // below children, later siblings on top), an object's image below its text.
    std::vector<widget_draw_item> draw_list(world& w);

    // --- Scripted input --------------------------------------------------------------
    // Each returns false with a reason. Presses feed pointers into the input state, so a
    // recording holds them as raw events.
    // "down", "up" or "click" with a pointer at the centre of the widget of that name.
    bool press_widget(world& w, std::string_view object_name, std::string_view action, std::string& problem);
    // Drags the scroll bar on the object of that name to a value over three frames (press on
    // the handle, move, lift); feed_scripted_input moves it on.
    bool scroll_widget(world& w, std::string_view object_name, float value, std::string& problem);
    // Sets the deflection of the first active joystick; (0, 0) releases it.
    bool set_joystick(world& w, float h, float v, std::string& problem);
    // Call before each frame, after that frame's scripted actions: advances scripted drags.
    void feed_scripted_input(world& w);
    // Pointer ids of scripted presses start here, clear of the mouse (0) and of fingers.
    static constexpr int scripted_pointer_base = 1 << 24;

private:
    struct hold {
        int pointer = 0;
        object_ref hit;       // the widget the pointer went down on
        ref<control> target;  // the control handling it (none: blocked)
        vec2 press_position{0.0f};
        vec2 last_position{0.0f};
        bool handed_over = false;  // a scroll view took the drag from a button
    };
    struct scripted_drag {
        int pointer = 0;
        ref<scroll_bar> bar;
        vec2 target{0.0f};
        std::uint64_t fed_frame = 0;
        int step = 0;  // 0: pressed, 1: moved
    };
    struct ordered_widget {
        scene_object* object;
        int canvas_order;
        bool world_space;
    };

    void install_locator(world& w);
    // Valid until the next call.
    const std::vector<ordered_widget>& widget_order(world& w);
    control* handler_for(scene_object* hit) const;
    void press(world& w, int pointer, vec2 position);
    void move(hold& h, vec2 position);
    void lift(world& w, hold& h, vec2 position);
    int scripted_pointer(std::string_view name);
    void update_hover(world& w);

    std::vector<hold> holds_;
    std::vector<scripted_drag> drags_;
    // Buffers kept between frames.
    std::vector<canvas*> canvases_;
    std::vector<canvas*> roots_;
    std::vector<scene_object*> collected_;
    std::vector<ordered_widget> order_;
    std::vector<control*> controls_;
    std::vector<pointer> pointers_;
    std::map<std::string, int, std::less<>> scripted_ids_;
    std::vector<std::pair<int, ref<control>>> forced_targets_;
    int next_scripted_id_ = scripted_pointer_base;
    const void* locator_installed_on_ = nullptr;
    ref<button> hovered_;
};

}  // namespace engine
