// A camera on a scene object. The main camera projects world points to the screen for
// labels, the lock-on and the renderer.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/core/object.h"

namespace engine {

class camera final : public component {
public:
    float field_of_view = 60.0f;  // vertical, degrees
    float near_plane = 0.3f;
    float far_plane = 20000.0f;
    color clear_color{0, 0, 0, 1};

    // Screen pixels (origin bottom left, y up) and, in z, the distance in front of the
    // camera along its forward axis (negative behind it).
    vec3 world_to_screen(const vec3& world_point) const;
    // View matrix (world to camera, camera looks along +Z) and projection for a screen size.
    mat4 view_matrix() const;
    mat4 projection_matrix(vec2 screen_size) const;
};

// Named boolean parameters of an animation; bindings drive properties when one changes.
// A parameter never set reads false, and its first set counts as a change whatever the value.
class animator final : public component {
public:
    void set_bool(std::string_view name, bool value);
    bool get_bool(std::string_view name) const;
    // Makes room for a parameter that is set later (inside a physics step, say), so that its
    // first set allocates nothing. It stays unset: it reads false and its first set is a change.
    void add_parameter(std::string_view name);
    // Calls `binding` with the new value whenever the parameter changes.
    void bind(std::string name, std::function<void(bool)> binding);

private:
    struct parameter {
        bool value = false;
        bool set = false;
    };
    std::map<std::string, parameter, std::less<>> params_;
    std::multimap<std::string, std::function<void(bool)>, std::less<>> bindings_;
};

}  // namespace engine
