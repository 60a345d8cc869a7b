// The screen overlay's building blocks: canvases (the roots of widget trees), rectangle
// layout with anchors, images, text labels, clipping masks, colour gradients and the
// frame-rate overlay. The game writes colours, texts and positions; the renderer reads
// them through widget_system::draw_list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

// An axis-aligned rectangle: screen pixels (origin bottom left, y up) or local units.
struct rect {
    vec2 min{0.0f};
    vec2 max{0.0f};

    vec2 size() const { return max - min; }
    vec2 center() const { return (min + max) * 0.5f; }
    // Edges included.
    bool contains(vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    // The common part; empty (min == max) when they do not overlap.
    rect intersect(const rect& other) const;
    bool operator==(const rect&) const = default;
};

// The root of a widget tree. A screen canvas covers the screen and scales its content
// with the shorter screen side against a reference resolution, so a layout made for
// 1920x1080 keeps its proportions on 19.5:9 and 16:9 screens alike; its children are laid
// out in reference pixels. A world canvas sits in the 3D scene (a health bar over a ship):
// its transform places it and it takes no pointers.
class canvas final : public component {
public:
    enum class mode { screen, world };
    enum class scaling { shorter_side, constant };

    mode render_mode = mode::screen;
    scaling scale_mode = scaling::shorter_side;
    vec2 reference_resolution{1920.0f, 1080.0f};
    float constant_scale = 1.0f;      // pixels per reference pixel with scaling::constant
    vec2 world_size{100.0f, 100.0f};  // world canvas: its rectangle in local units
    // Canvases draw and take pointers in this order, higher on top; equal orders keep
    // creation order. Only canvases at the root of their tree count.
    int sort_order = 0;

    // Screen pixels per reference pixel (1 for a world canvas).
    float scale_factor() const;
    // The canvas rectangle in its own units, around its centre.
    vec2 size() const;
    // True unless another canvas is above this one in the tree.
    bool is_root() const;
    // Puts a screen canvas at the centre of the screen with its scale factor.
    void sync() const;
};

// Where a widget sits inside its parent's rectangle. The anchors are fractions of the
// parent rectangle (0,0 bottom left, 1,1 top right); with both anchors at one point the
// widget keeps its size, with the anchors apart it stretches with the parent. The pivot
// (fractions of the widget's own rectangle) is the point that the anchored position puts
// at the anchors' reference point and that the transform's position stands for, so a
// widget's world position is its pivot in screen pixels. Lengths are in reference pixels.
//
// The transform's local position stays the truth: game code may move a widget through its
// transform (world position in pixels, local position in the parent's units) or through
// the anchored position, and a change of the parent's size keeps the anchored position.
// Before the first layout the local position reads as the anchored position; after a
// change of parent the transform's pose stands and the anchored position follows from it.
class rect_transform final : public component {
public:
    vec2 anchor_min{0.5f};
    vec2 anchor_max{0.5f};
    vec2 pivot{0.5f};
    // Size beyond the span of the anchors; with both anchors at one point, the size itself.
    vec2 size_delta{100.0f, 100.0f};

    vec2 anchored_position() const;
    void set_anchored_position(vec2 position);
    // Width and height in own units.
    vec2 size() const;
    void set_size(vec2 size);
    // The rectangle in own units, relative to the pivot.
    rect local_rect() const;
    // The rectangle in screen pixels, scale of the whole parent chain included.
    rect screen_rect() const;
    // The same without bringing the chain above up to date first: for a pass that follows
    // widget_system::update_layout with no change between.
    rect laid_out_screen_rect() const;

    // Layout shorthands: fixed size at one anchor point, or stretched between two anchors
    // with insets (left/bottom in min, right/top in max, positive inwards).
    void place(vec2 anchor, vec2 position, vec2 size, vec2 new_pivot = vec2(0.5f));
    void stretch(vec2 new_anchor_min = vec2(0.0f), vec2 new_anchor_max = vec2(1.0f),
                 vec2 inset_min = vec2(0.0f), vec2 inset_max = vec2(0.0f));

    // Follows a change of the anchors or of the parent's size (the widget system calls
    // this for every widget each frame; reads above call it themselves).
    void sync() const;

private:
    struct frame {
        vec2 size{0.0f};
        vec2 pivot{0.5f};
    };
    frame parent_frame() const;
    vec2 anchor_reference() const;
    // Brings the canvas and every rect_transform above this one up to date, then this one.
    void sync_chain() const;

    mutable vec2 applied_reference_{0.0f};
    mutable bool laid_out_ = false;
    mutable object_ref laid_out_parent_;
};

// Clips the drawing and the pointers of everything below it to its own rectangle (a
// scroll view's viewport, a bar's mask).
class rect_mask final : public component {};

// A filled rectangle: solid colour, optionally textured, with rounded corners, and a fill
// amount for bars that show only part of themselves.
class image final : public component {
public:
    enum class fill { none, horizontal, vertical };

    engine::color color{1, 1, 1, 1};
    std::string texture;      // empty: a solid colour
    float corner_radius = 0;  // reference pixels; half the shorter side makes a circle or pill
    fill fill_method = fill::none;
    bool fill_from_end = false;  // fill from the right or the top instead of the left or bottom
    float fill_amount = 1.0f;    // [0, 1]
    // Takes pointers (and blocks them from what lies below).
    bool raycast_target = true;

    // The shown part of a full rectangle with its texture coordinates.
    struct visible_part {
        rect area;
        vec2 uv_min{0.0f};
        vec2 uv_max{1.0f};
    };
    visible_part visible(const rect& full) const;
};

// A text on the overlay. Lines are separated by "\n".
class text_label final : public component {
public:
    enum class alignment {
        upper_left,
        upper_center,
        upper_right,
        middle_left,
        middle_center,
        middle_right,
        lower_left,
        lower_center,
        lower_right
    };

    std::string text;
    engine::color color{1, 1, 1, 1};
    float font_size = 32.0f;  // reference pixels
    alignment align = alignment::middle_center;
    float line_spacing = 1.0f;
    bool raycast_target = false;
};

// A colour as a function of a parameter in [0, 1]: colour keys and alpha keys, each
// interpolated on its own between the two nearest keys (blend) or held from one key to the
// next (fixed: a segment takes the colour of the key that ends it). Outside the first and
// last key the nearest key holds. No colour keys read white, no alpha keys read opaque.
class gradient {
public:
    struct color_key {
        color value;  // red, green and blue count; alpha comes from the alpha keys
        float time = 0;
    };
    struct alpha_key {
        float alpha = 1;
        float time = 0;
    };
    enum class blend_mode { blend, fixed };

    std::vector<color_key> color_keys;
    std::vector<alpha_key> alpha_keys;
    blend_mode mode = blend_mode::blend;

    gradient() = default;
    gradient(std::vector<color_key> colors, std::vector<alpha_key> alphas, blend_mode m = blend_mode::blend)
        : color_keys(std::move(colors)), alpha_keys(std::move(alphas)), mode(m) {}

    // t is clamped to [0, 1]; keys need not be sorted.
    color evaluate(float t) const;
};

// The frame-rate overlay: counts real (unscaled) frames and writes "NN FPS" to its label
// twice a second, with an optional second line (a renderer's draw-call count). Showing and
// hiding the overlay is the active flag of its object; counting restarts when it returns.
class frame_rate_counter final : public component {
public:
    ref<text_label> label;  // unset: the first text label on this object or below it
    float update_interval = 0.5f;
    std::string extra_text;  // shown on a second line when not empty

    float frames_per_second() const { return fps_; }

private:
    void on_frame() override;

    float fps_ = 0;
    float elapsed_ = 0;
    int frames_ = 0;
    std::uint64_t last_frame_ = 0;
};

}  // namespace engine
