#include "game/menus/slerp_camera_level_select.h"

#include <algorithm>
#include <cmath>

#include "engine/core/portable_math.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/saved_progress.h"

namespace game {

namespace {

constexpr float glide_factor = 0.02f;

}  // namespace

engine::vec3 slerp_positions(const engine::vec3& from, const engine::vec3& to, float t) {
    t = engine::clamp01(t);
    const float from_length = engine::magnitude(from);
    const float to_length = engine::magnitude(to);
    // Without a direction at one end there is no arc to follow.
    if (from_length == 0.0f || to_length == 0.0f) return engine::lerp(from, to, t);
    const engine::vec3 a = from / from_length;
    const engine::vec3 b = to / to_length;
    const float cos_angle = std::clamp(glm::dot(a, b), -1.0f, 1.0f);
    const float angle = engine::portable::acos(cos_angle);
    engine::vec3 direction;
    if (angle < 1e-5f) {
        direction = engine::normalized(engine::lerp(a, b, t));
    } else if (angle > 3.14159f) {
        // Opposite directions: any great circle will do; take one through a fixed axis.
        engine::vec3 axis = glm::cross(a, engine::vec3(0, 1, 0));
        if (engine::magnitude(axis) < 1e-5f) axis = glm::cross(a, engine::vec3(1, 0, 0));
        direction = engine::portable::angle_axis(angle * t, engine::normalized(axis)) * a;
    } else {
        const float s = engine::portable::sin(angle);
        direction =
            a * (engine::portable::sin((1.0f - t) * angle) / s) + b * (engine::portable::sin(t * angle) / s);
    }
    return direction * engine::lerp(from_length, to_length, t);
}

void slerp_camera_level_select::on_frame() {
    scroll_index = world().store().read_int(keys::weapon_index);
}

void slerp_camera_level_select::on_physics_step() {
    // An index outside the stations (the hangar's weapon list may have left one) keeps the
    // camera where it is.
    if (scroll_index < 0 || static_cast<std::size_t>(scroll_index) >= traversePoints.size()) return;
    const engine::object_ref& station = traversePoints[static_cast<std::size_t>(scroll_index)];
    if (!station) return;
    transform().set_position(
        slerp_positions(transform().position(), station->transform().position(), glide_factor));
}

}  // namespace game
