// Screen geometry shared by the match HUD's markers and labels: where a world point's
// marker goes (on the screen, or on its edge with an arrow pointing the way), and how a
// label's rectangle is pushed out of the controls and of the texts already placed, so
// that nothing the HUD draws ever covers a thumb's button or another text.
#pragma once
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/widgets/widgets.h"

namespace engine {
class scene_object;
class world;
}  // namespace engine

namespace game {

// True when the two rectangles share some area; rectangles that only touch do not.
bool rects_overlap(const engine::rect& a, const engine::rect& b);

// The rectangle moved as little as it takes to cover none of `zones` and to stay inside
// `screen` (when it fits there). Where no such place exists within a few moves, the place
// found that covers the least zone area. Zones are tried in their order, so equal cases
// always resolve the same way.
engine::rect push_out_of(const engine::rect& label, std::span<const engine::rect> zones,
                         const engine::rect& screen);

// Where the marker of a projected world point goes (x, y in screen pixels, z the distance
// in front of the camera, negative behind it).
struct marker_placement {
    engine::vec2 position{0.0f};
    float angle = 0;  // degrees, anticlockwise from +x: the way to the point
    bool on_screen = false;
};
// On the screen (in front of the camera and inside the screen) the marker stands at the
// point. Otherwise it stands on the screen's edge, `margin` pixels in, on the line from
// the screen's centre towards the point (mirrored when the point is behind the camera),
// and its angle points that way.
marker_placement place_marker(const engine::vec3& projected, engine::vec2 screen, float margin);

// A widget's rectangle in screen pixels: its rect_transform's, else an empty rectangle at
// its position.
engine::rect widget_rect(const engine::scene_object& widget);
// Moves a widget so that its rectangle's lower-left corner lands at `min`.
void move_widget_rect(engine::scene_object& widget, const engine::rect& from, engine::vec2 min);
// The rectangles of the active widgets of a list (absent and hidden ones skipped).
std::vector<engine::rect> active_rects(std::span<const engine::object_ref> widgets);
// The same into a buffer the caller keeps between frames.
void active_rects(std::span<const engine::object_ref> widgets, std::vector<engine::rect>& out);
// Turns a screen-space widget to `degrees` about the screen's normal.
void set_screen_angle(engine::scene_object& widget, float degrees);

// Seconds of game time since the current scene was loaded (since the world began when no
// scene was ever loaded). Scene content that times itself counts from here, not from the
// game's start-up: a scene loaded again (a restarted match) starts its timers over.
double seconds_since_scene_load(const engine::world& w);

}  // namespace game
