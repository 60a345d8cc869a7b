// Widgets as the GPU backend draws them: rectangles (solid, rounded, textured, partly
// filled) and text runs in screen pixels, origin at the bottom left, in draw order
// (later items cover earlier ones). Text is laid out by the backend, which owns the font.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct screen_rect {
    vec2 min{0.0f};
    vec2 max{0.0f};
    vec2 size() const { return max - min; }
    bool operator==(const screen_rect&) const = default;
};

enum class text_align : std::uint8_t { left, center, right };
enum class text_valign : std::uint8_t { top, middle, bottom };

struct ui_item {
    enum class kind : std::uint8_t { rect, text };
    kind type = kind::rect;
    screen_rect rect;  // the rectangle, or the box the text is placed in
    color colour{};
    // Rectangles.
    float corner_radius = 0;    // pixels; 0 gives square corners
    std::uint32_t texture = 0;  // 0: solid colour; otherwise an id from texture_library
    screen_rect uv{{0, 0}, {1, 1}};
    // Text.
    std::string text;
    float font_size = 16;    // pixels
    float line_spacing = 1;  // times the font's line height
    text_align align = text_align::left;
    text_valign valign = text_valign::middle;
    // Clipping (scroll views): pixels outside this rectangle are not drawn.
    bool clipped = false;
    screen_rect clip;
};

struct ui_draw_list {
    std::vector<ui_item> items;
    void clear() { items.clear(); }
};

}  // namespace engine
