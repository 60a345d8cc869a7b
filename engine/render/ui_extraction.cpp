// Widgets of the widget system into the renderer's draw list.
#include <algorithm>
#include <cmath>

#include "engine/render/render_frame.h"
#include "engine/render/texture.h"
#include "engine/widgets/widget_system.h"

namespace engine {

namespace {

// The nine alignments are read as a 3 by 3 grid, row by row from the top: 5 gives row 1 and column
// 2, middle right. The enum's order has to match both tables, and a value outside 0 to 8 would
// index past them.
void align_text(text_label::alignment a, ui_item& item) {
    const int i = static_cast<int>(a);
    constexpr text_valign rows[] = {text_valign::top, text_valign::middle, text_valign::bottom};
    constexpr text_align columns[] = {text_align::left, text_align::center, text_align::right};
    item.valign = rows[i / 3];
    item.align = columns[i % 3];
}

// The screen rectangle covered by a world canvas's local rectangle, and the pixels per
// local unit there; false when it is not entirely in front of the camera.
bool project(const rect& local, const mat4& model, const view_state& view, screen_rect& out,
             float& pixels_per_unit) {
    const vec2 corners[4] = {local.min, {local.max.x, local.min.y}, local.max, {local.min.x, local.max.y}};
    vec2 lo(1e30f), hi(-1e30f);
    for (const vec2& c : corners) {
        const vec4 clip = view.view_projection * (model * vec4(c, 0.0f, 1.0f));
        // A corner level with or behind the camera has no usable projection, so a single one
        // rejects the whole rectangle before the division by w.
        if (clip.w <= 1e-4f) return false;
        const vec2 ndc = vec2(clip) / clip.w;
        // Maps -1..1 to pixels: x = 0.5 on a viewport 800 wide gives 0.75 * 800 = 600.
        const vec2 px = (ndc * 0.5f + 0.5f) * view.viewport;
        lo = glm::min(lo, px);
        hi = glm::max(hi, px);
    }
    out = {lo, hi};
    const vec2 size = local.size();
    // Height decides the scale, width only when the height is zero: 2 units covering 100 pixels
    // give 50. On a rotated canvas this measures the bounding box.
    pixels_per_unit = size.y > 0 ? (hi.y - lo.y) / size.y : size.x > 0 ? (hi.x - lo.x) / size.x : 0.0f;
    return true;
}

}  // namespace

void collect_widgets(world& w, const view_state& view, ui_draw_list& out) {
    out.clear();
    auto* widgets = w.system<widget_system>();
    if (!widgets) return;
    for (const widget_draw_item& d : widgets->draw_list(w)) {
        ui_item item;
        item.colour = d.color;
        item.clipped = d.clipped;
        item.clip = {d.clip.min, d.clip.max};
        // Used as it stands for screen items; project() overwrites it for world-space ones.
        float scale = std::min(d.scale.x, d.scale.y);
        rect area = d.what == widget_draw_item::kind::image ? d.visible.area : d.area;
        if (d.world_space) {
            if (!view.has_camera) continue;
            screen_rect projected;
            if (!project(area, d.model, view, projected, scale)) continue;
            item.rect = projected;
        } else {
            item.rect = {area.min, area.max};
        }
        if (d.what == widget_draw_item::kind::image) {
            if (!d.img) continue;
            item.type = ui_item::kind::rect;
            item.corner_radius = d.img->corner_radius * scale;
            // An image that names no texture keeps id 0 and is drawn in its solid colour.
            if (!d.img->texture.empty()) item.texture = texture_library::find(d.img->texture);
            item.uv = {d.visible.uv_min, d.visible.uv_max};
        } else {
            if (!d.label || d.label->text.empty()) continue;
            item.type = ui_item::kind::text;
            item.text = d.label->text;
            item.font_size = d.label->font_size * (d.world_space ? scale : std::abs(d.scale.y));
            item.line_spacing = d.label->line_spacing;
            align_text(d.label->align, item);
        }
        // Fully transparent items are dropped; the rest keep the widget system's order, which
        // decides what covers what.
        if (item.colour.a <= 0) continue;
        out.items.push_back(std::move(item));
    }
}

}  // namespace engine
