/*
 * Works out places for the HUD's markers and labels in screen pixels, y pointing up. push_out_of
 * searches outwards from a label's own place, sliding it clear of one zone at a time, and
 * place_marker stretches a direction from the screen's centre to its border. The widget helpers
 * link this to live widgets: a caller reads a rectangle, computes a new place and applies the
 * difference with move_widget_rect.
 */
#include "game/hud/hud_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/object.h"
#include "engine/core/portable_math.h"
#include "engine/core/world.h"

namespace game {

namespace {

// Three moves reach every corner that two neighbouring zones leave free; more only find
// places farther away than a player would look for the label.
constexpr int max_moves = 3;

// The test on both sides keeps an inverted rectangle from yielding a positive area out of two
// negative lengths.
float area(const engine::rect& r) {
    const engine::vec2 s = r.size();
    return s.x > 0 && s.y > 0 ? s.x * s.y : 0.0f;
}

engine::rect shifted(const engine::rect& r, engine::vec2 by) {
    return {r.min + by, r.max + by};
}

// Inside the screen where it fits; a label wider or taller than the screen keeps its
// lower or left edge on the screen's.
engine::rect clamped(const engine::rect& r, const engine::rect& screen) {
    engine::vec2 by{0.0f};
    for (int axis = 0; axis < 2; ++axis) {
        if (r.max[axis] > screen.max[axis]) by[axis] = screen.max[axis] - r.max[axis];
        // Tested after the first shift, so this edge wins when the label does not fit. On a screen
        // from 0 to 100, a label from 10 to 130 first gets -30, which would put its lower edge at
        // -20; the shift becomes -10 and the label spans 0 to 120.
        if (r.min[axis] + by[axis] < screen.min[axis]) by[axis] = screen.min[axis] - r.min[axis];
    }
    return shifted(r, by);
}

}  // namespace

bool rects_overlap(const engine::rect& a, const engine::rect& b) {
    // The comparisons are strict so that a label slid flush against a zone counts as clear of it.
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

engine::rect push_out_of(const engine::rect& label, std::span<const engine::rect> zones,
                         const engine::rect& screen) {
    struct candidate {
        engine::rect r;
        int moves;
    };
    // The HUD places dozens of rectangles a frame on the game's one thread: the search
    // keeps its buffer instead of asking for memory each time.
    static thread_local std::vector<candidate> open;
    open.clear();
    open.push_back({clamped(label, screen), 0});
    engine::rect best_clean{};
    float best_clean_distance = std::numeric_limits<float>::infinity();
    engine::rect best_fallback = open.front().r;
    float best_fallback_overlap = std::numeric_limits<float>::infinity();
    float best_fallback_distance = std::numeric_limits<float>::infinity();

    // The list grows while it is walked and so acts as a queue: places one move away are examined
    // before those two away. Each blocked place adds four more, at most 1 + 4 + 16 + 64 = 85 in
    // all.
    for (std::size_t i = 0; i < open.size(); ++i) {
        // A copy, because the push_back below may reallocate the buffer and leave a reference
        // dangling.
        const candidate c = open[i];
        // Measured from the label as passed in, so the shift made by clamping counts too. The
        // squared distance is enough for comparing.
        const engine::vec2 d = c.r.min - label.min;
        const float distance = d.x * d.x + d.y * d.y;
        const engine::rect* blocking = nullptr;
        float overlap = 0;
        for (const engine::rect& z : zones)
            if (rects_overlap(c.r, z)) {
                // The first zone hit, in list order, decides the next moves; the others only add
                // to the overlap.
                if (!blocking) blocking = &z;
                overlap += area(c.r.intersect(z));
            }
        if (!blocking) {
            // A clear place is not expanded further, but the search goes on, since a place later
            // in the queue may lie nearer.
            if (distance < best_clean_distance) best_clean = c.r, best_clean_distance = distance;
            continue;
        }
        if (overlap < best_fallback_overlap ||
            (overlap == best_fallback_overlap && distance < best_fallback_distance)) {
            best_fallback = c.r, best_fallback_overlap = overlap, best_fallback_distance = distance;
        }
        if (c.moves == max_moves) continue;
        const engine::rect& z = *blocking;
        // Right, left, up and down, each just far enough to leave the blocking zone. For a label
        // from x 40 to 60 and a zone from 50 to 100, right is 100 - 40 = 60 and left is 50 - 60 =
        // -10.
        const engine::vec2 moves[] = {{z.max.x - c.r.min.x, 0.0f},
                                      {z.min.x - c.r.max.x, 0.0f},
                                      {0.0f, z.max.y - c.r.min.y},
                                      {0.0f, z.min.y - c.r.max.y}};
        for (const engine::vec2 m : moves) open.push_back({clamped(shifted(c.r, m), screen), c.moves + 1});
    }
    return best_clean_distance < std::numeric_limits<float>::infinity() ? best_clean : best_fallback;
}

marker_placement place_marker(const engine::vec3& projected, engine::vec2 screen, float margin) {
    marker_placement p;
    const engine::vec2 centre = screen * 0.5f;
    const engine::vec2 at{projected.x, projected.y};
    if (projected.z > 0 && at.x >= 0 && at.y >= 0 && at.x <= screen.x && at.y <= screen.y) {
        p.position = at;
        p.on_screen = true;
        const engine::vec2 d = at - centre;
        // The exact centre has no direction, so the angle there is fixed at 90, straight up.
        p.angle = d.x == 0 && d.y == 0 ? 90.0f : glm::degrees(engine::portable::atan2(d.y, d.x));
        return p;
    }
    engine::vec2 d = at - centre;
    // Behind the camera the projection comes out mirrored through the centre.
    if (projected.z <= 0) d = -d;
    // Straight behind: the way round is down, as good as any and the same every time.
    if (std::abs(d.x) < 1e-3f && std::abs(d.y) < 1e-3f) d = {0.0f, -1.0f};
    // A margin beyond half the screen gives 0 instead of a negative extent, which would flip the
    // marker to the opposite side.
    const engine::vec2 half = glm::max(centre - engine::vec2(margin), engine::vec2(0.0f));
    const float tx = d.x != 0 ? half.x / std::abs(d.x) : std::numeric_limits<float>::infinity();
    const float ty = d.y != 0 ? half.y / std::abs(d.y) : std::numeric_limits<float>::infinity();
    // The smaller factor reaches a border first. On an 800 by 600 screen with margin 50, half is
    // (350, 250); for d = (700, 100) tx is 0.5 and ty 2.5, so the marker stands 350 right of the
    // centre and 50 above it.
    p.position = centre + d * std::min(tx, ty);
    p.angle = glm::degrees(engine::portable::atan2(d.y, d.x));
    return p;
}

engine::rect widget_rect(const engine::scene_object& widget) {
    if (const auto* rt = widget.get_component<engine::rect_transform>()) return rt->screen_rect();
    const engine::vec3 p = widget.transform().position();
    return {{p.x, p.y}, {p.x, p.y}};
}

// Only the difference is applied, so the widget's pivot does not matter. `from` must be current,
// but may take in more than the widget itself, such as its child images.
void move_widget_rect(engine::scene_object& widget, const engine::rect& from, engine::vec2 min) {
    const engine::vec2 by = min - from.min;
    if (by.x == 0 && by.y == 0) return;
    auto& t = widget.transform();
    t.set_position(t.position() + engine::vec3(by.x, by.y, 0.0f));
}

void active_rects(std::span<const engine::object_ref> widgets, std::vector<engine::rect>& out) {
    out.clear();
    for (const engine::object_ref& w : widgets)
        if (const engine::scene_object* o = w.get(); o && !o->destroyed() && o->active_in_hierarchy())
            out.push_back(widget_rect(*o));
}

std::vector<engine::rect> active_rects(std::span<const engine::object_ref> widgets) {
    std::vector<engine::rect> out;
    active_rects(widgets, out);
    return out;
}

void set_screen_angle(engine::scene_object& widget, float degrees) {
    widget.transform().set_rotation(engine::euler(0.0f, 0.0f, degrees));
}

double seconds_since_scene_load(const engine::world& w) {
    const auto& loads = w.scene_loads();
    return loads.empty() ? w.game_time() : w.game_time() - loads.back().time;
}

}  // namespace game
