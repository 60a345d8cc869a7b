// Rigid bodies, colliders and the collision system: 3D contact and trigger events, and
// 2D trigger areas on the screen. Bodies are kinematic: the engine moves them by their
// velocity each physics step; contacts are reported as events, never resolved.
//
// Each physics step (after the components' physics-step calls) the system
//  1. moves every enabled rigid body on an active object: position += velocity * step, and
//     turns it by angular_velocity;
//  2. places every enabled collider of an active, not destroyed object at its object's pose.
//     A collider belongs to the rigid body on its own object or else on its nearest
//     ancestor (a disabled body counts as none);
//  3. finds the overlapping pairs and reports what changed since the last step.
// Pair rules: the two layers interact, at least one collider belongs to a rigid body, and
// not both to the same one. Two non-trigger colliders make a contact (it begins, it never
// reports an end); a trigger and any collider make a trigger overlap (enter, then exit once
// they part, or when either leaves the world: object deactivated or destroyed, collider
// disabled or destroyed, body disabled, layers set apart). A change is seen at the next step.
//
// Delivery: within a step, all exits first, then all beginnings; each group in the creation
// order of the colliders (older collider first, then the other's age), so the same scene
// gives the same events. An event goes to the components of the collider's object and of its
// rigid body's object when that is another object, then to the other side's; `other` is
// always the other collider's object. Only enabled components of active, not destroyed
// objects get events, checked before every call: once a handler destroys or deactivates an
// object, that object gets no further events. Exits for a destroyed object go to the
// surviving side only (at the next step, or when the object is removed at the end of the
// frame, whichever comes first). Handlers may create, destroy and deactivate objects freely.
//
// Fast movers: a sphere collider of a body is tested along the straight path the body moved
// it in the step (a sphere cast), so a shot of radius 0.5 at 53 units/s (1.06 units per 0.02 s
// step) cannot pass through a 1-unit target. Limits: only spheres are swept; boxes and
// capsules are taken where the step ends, so one that moves more than its own thickness plus
// the target's per step can pass through it. A sphere's path is tested against the other
// collider at its end pose (two swept spheres: against each other's motion, at the same
// moment); rotation during the step is ignored, and motion not made by velocity (a component
// setting the position) is a jump, not a path.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/shapes.h"

namespace engine {

class physics_system;

// Moved by the engine after the every-physics-step calls: position += velocity * step.
class rigid_body final : public component {
public:
    vec3 velocity{0.0f};          // world units per second
    vec3 angular_velocity{0.0f};  // degrees per second about the world axes

private:
    friend class physics_system;
    void on_create() override;
    void on_destroy() override;
    physics_system* system_ = nullptr;
    std::uint32_t index_ = 0;
};

// A collision shape on a scene object, scaled by the object's world scale. Switching the
// component off (enabled = false) or deactivating its object takes it out of the world.
// Scale: a sphere's radius takes the largest scale axis, a capsule's radius the larger of
// the two across its axis and its height the one along it, a box each axis its own; the
// shape turns with the object (boxes are oriented boxes).
class collider final : public component {
public:
    collider_shape shape = collider_shape::sphere;
    vec3 center{0.0f};    // local to the object
    float radius = 0.5f;  // sphere and capsule
    vec3 size{1.0f};      // box: full edge lengths
    float height = 2.0f;  // capsule: full length along its axis, caps included
    int direction = 1;    // capsule axis: 0 = x, 1 = y, 2 = z
    bool is_trigger = false;
    int layer = 0;  // 0 … 31; a collider outside that range takes no part (logged once)

private:
    friend class physics_system;
    void on_create() override;
    void on_destroy() override;
    physics_system* system_ = nullptr;
    std::uint32_t index_ = 0;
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
// Areas are checked once per frame, after the every-frame calls, so they follow the camera
// where it moved in that frame. A widget area and an object area that overlap begin
// (on_trigger_enter_2d) and later end (on_trigger_exit_2d), delivered like the 3D events to
// the enabled components of both objects. Areas are not clipped to the screen.
class trigger_area_2d final : public component {
public:
    enum class area_shape { circle, rectangle };
    enum class area_source { widget, world_object };
    area_shape shape = area_shape::circle;
    area_source source = area_source::widget;
    float radius = 40.0f;     // circle, pixels
    vec2 size{80.0f, 80.0f};  // rectangle, pixels
    vec2 offset{0.0f};        // added to the centre, pixels
    // widget source only: take the widget's own rectangle as the area.
    bool use_widget_rect = false;

private:
    friend class physics_system;
    void on_create() override;
    void on_destroy() override;
    physics_system* system_ = nullptr;
    std::uint32_t index_ = 0;
};

// Added once per world: world.add_system<physics_system>(). Colliders, bodies and areas
// register themselves when they are created; those made before the system was added are
// picked up the first time the system runs or one of them registers.
class physics_system final : public world_system {
public:
    static constexpr int layer_count = 32;
    physics_system();

    // Which layers interact; all pairs do until told otherwise. A layer outside 0 … 31 is a
    // programming error (std::out_of_range).
    void set_layers_interact(int a, int b, bool interact);
    bool layers_interact(int a, int b) const;

    // The screen rectangle (min, max) of a widget object, from the widget layer.
    using widget_locator = std::function<bool(const scene_object&, vec2& min, vec2& max)>;
    void set_widget_locator(widget_locator locator) { locator_ = std::move(locator); }

    // Queries see every collider that would take part in a step, at its object's pose at
    // the moment of the call; rays that start inside a collider do not hit it. A zero or
    // non-finite direction hits nothing.
    // Nearest collider hit along a ray, triggers included only when asked.
    std::optional<raycast_hit> raycast(const vec3& origin, const vec3& direction, float max_distance,
                                       std::uint32_t layer_mask = 0xffffffffu,
                                       bool include_triggers = false) const;
    // Objects whose colliders overlap a sphere, in a deterministic order (creation order of
    // their first overlapping collider); each object once.
    std::vector<scene_object*> overlap_sphere(const vec3& center, float radius,
                                              std::uint32_t layer_mask = 0xffffffffu,
                                              bool include_triggers = true) const;

    // world_system
    void on_physics_step(world& w, float fixed_delta) override;
    void on_late_frame(world& w) override;
    void on_object_destroyed(world& w, scene_object& o) override;

    // Counters for tests and benchmarks: pairs overlapping after the last step (contacts
    // and trigger overlaps) and screen area pairs after the last frame.
    std::size_t overlapping_pairs() const;
    std::size_t overlapping_areas() const;
    ~physics_system() override;

private:
    friend class rigid_body;
    friend class collider;
    friend class trigger_area_2d;
    struct impl;
    std::unique_ptr<impl> impl_;
    widget_locator locator_;
};

}  // namespace engine
