/*
 * Turns a camera's transform and lens values into screen points and matrices, and keeps an
 * animator's named booleans with the callbacks that follow them. Both projections take the
 * vertical field of view and widen it by the aspect ratio. In the animator, a value is stored
 * before its callbacks run, so a callback that reads it back sees the new one.
 */
#include "engine/core/camera.h"

#include <cmath>

#include "engine/core/world.h"

namespace engine {

vec3 camera::world_to_screen(const vec3& world_point) const {
    const vec2 size = world().screen_size();
    const vec3 local = transform().inverse_transform_point(world_point);
    const float depth = local.z;
    // At 60 degrees this is about 0.577, so a point 10 ahead and 5.77 up gets ny = 1 and lands on
    // the top edge.
    const float tan_half = portable::tan(field_of_view * 0.5f * 3.14159265f / 180.0f);
    const float aspect = size.y > 0 ? size.x / size.y : 1.0f;
    // The divisions below need a depth, so a point in the camera's own plane goes to the screen
    // centre.
    if (std::abs(depth) < 1e-6f) return {size.x * 0.5f, size.y * 0.5f, depth};
    // Points behind the camera project mirrored, as a real projection would give them.
    const float nx = local.x / (depth * tan_half * aspect);
    const float ny = local.y / (depth * tan_half);
    return {(nx * 0.5f + 0.5f) * size.x, (ny * 0.5f + 0.5f) * size.y, depth};
}

mat4 camera::view_matrix() const {
    return transform().world_to_local();
}

mat4 camera::projection_matrix(vec2 size) const {
    // Left-handed: the camera looks along +Z; clip space as OpenGL wants it.
    const float aspect = size.y > 0 ? size.x / size.y : 1.0f;
    const float f = 1.0f / portable::tan(field_of_view * 0.5f * 3.14159265f / 180.0f);
    mat4 m(0.0f);
    m[0][0] = f / aspect;
    m[1][1] = f;
    m[2][2] = (far_plane + near_plane) / (far_plane - near_plane);
    // Copies view z into clip w, so that dividing by w gives perspective: depth comes out as -1 at
    // near_plane and +1 at far_plane.
    m[2][3] = 1.0f;
    m[3][2] = -2.0f * far_plane * near_plane / (far_plane - near_plane);
    return m;
}

void animator::set_bool(std::string_view name, bool value) {
    auto it = params_.find(name);
    if (it == params_.end()) it = params_.emplace(std::string(name), parameter{}).first;
    parameter& p = it->second;
    const bool changed = !p.set || p.value != value;
    p.value = value;
    p.set = true;
    if (!changed) return;
    auto [b, e] = bindings_.equal_range(name);
    for (; b != e; ++b) b->second(value);
}

bool animator::get_bool(std::string_view name) const {
    const auto it = params_.find(name);
    return it != params_.end() && it->second.set && it->second.value;
}

void animator::add_parameter(std::string_view name) {
    if (params_.find(name) == params_.end()) params_.emplace(std::string(name), parameter{});
}

// Bindings of one name run in the order they were added. One added after the parameter was set is
// not called until the next change.
void animator::bind(std::string name, std::function<void(bool)> binding) {
    bindings_.emplace(std::move(name), std::move(binding));
}

}  // namespace engine
