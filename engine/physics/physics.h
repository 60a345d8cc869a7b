// Rigid bodies, colliders and the collision system: 3D contact and trigger events, and
// 2D trigger areas on the screen. Bodies are kinematic: the engine moves them by their
// velocity each physics step; contacts are reported as events, never resolved.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/world.h"

namespace engine {

// Moved by the engine after the every-physics-step calls: position += velocity * step.
class rigid_body final : public component {
public:
    vec3 velocity{0.0f};          // world units per second
    vec3 angular_velocity{0.0f};  // degrees per second about the world axes
};

enum class collider_shape { sphere, box, capsule };

// A collision shape on a scene object, scaled by the object's world scale. Switching the
// component off (enabled = false) or deactivating its object takes it out of the world.
class collider final : public component {
public:
    collider_shape shape = collider_shape::sphere;
    vec3 center{0.0f};  // local to the object
    float radius = 0.5f;  // sphere and capsule
    vec3 size{1.0f};      // box: full edge lengths
    float height = 2.0f;  // capsule: full length along its axis, caps included
    int direction = 1;    // capsule axis: 0 = x, 1 = y, 2 = z
    bool is_trigger = false;
    int layer = 0;  // 0 … 31
};

struct raycast_hit {
    scene_object* object = nullptr;
    collider* hit_collider = nullptr;
    vec3 point{0.0f};
    vec3 normal{0.0f};
    float distance = 0.0f;
};

// A screen-space trigger area: a circle or rectangle in pixels (origin bottom left).
// It sits on a widget (the widget layer tells where its rectangle is) or follows a world
// object's projection through the main camera (no area while the object is behind it).
class trigger_area_2d final : public component {
public:
    enum class area_shape { circle, rectangle };
    enum class area_source { widget, world_object };
    area_shape shape = area_shape::circle;
    area_source source = area_source::widget;
    float radius = 40.0f;      // circle, pixels
    vec2 size{80.0f, 80.0f};   // rectangle, pixels
    vec2 offset{0.0f};         // added to the centre, pixels
    // widget source only: take the widget's own rectangle as the area.
    bool use_widget_rect = false;
};

class physics_system final : public world_system {
public:
    static constexpr int layer_count = 32;
    physics_system();

    // Which layers interact; all pairs do until told otherwise.
    void set_layers_interact(int a, int b, bool interact);
    bool layers_interact(int a, int b) const;

    // The screen rectangle (min, max) of a widget object, from the widget layer.
    using widget_locator = std::function<bool(const scene_object&, vec2& min, vec2& max)>;
    void set_widget_locator(widget_locator locator) { locator_ = std::move(locator); }

    // Nearest collider hit along a ray, triggers included only when asked.
    std::optional<raycast_hit> raycast(const vec3& origin, const vec3& direction, float max_distance,
                                       std::uint32_t layer_mask = 0xffffffffu, bool include_triggers = false) const;
    // Objects whose colliders overlap a sphere, in a deterministic order.
    std::vector<scene_object*> overlap_sphere(const vec3& center, float radius,
                                              std::uint32_t layer_mask = 0xffffffffu,
                                              bool include_triggers = true) const;

    // world_system
    void on_physics_step(world& w, float fixed_delta) override;
    void on_late_frame(world& w) override;
    void on_object_destroyed(world& w, scene_object& o) override;
    void on_scene_unload(world& w) override;

    // Counters for tests and benchmarks.
    std::size_t overlapping_pairs() const;
    ~physics_system() override;

private:
    struct impl;
    std::unique_ptr<impl> impl_;
    widget_locator locator_;
    std::uint32_t layer_matrix_[layer_count];
};

}  // namespace engine
