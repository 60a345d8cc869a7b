// Scene objects, their transforms and their components: the things a scene is made of.
// Components are the game's behaviours; the world calls them at fixed points of the frame.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

class world;
class scene_object;
class component;
struct routine;

using object_ref = ref<scene_object>;

// Position, rotation and scale of a scene object, local to its parent, with the parent
// chain and the ordered children. World values are computed from the chain.
class transform {
public:
    vec3 local_position{0.0f};
    quat local_rotation = identity_rotation;
    vec3 local_scale{1.0f};

    vec3 position() const;
    void set_position(const vec3& world_position);
    quat rotation() const;
    void set_rotation(const quat& world_rotation);
    // World scale, ignoring any rotation shear.
    vec3 lossy_scale() const;
    vec3 local_euler_angles() const { return to_euler(local_rotation); }
    vec3 euler_angles() const { return to_euler(rotation()); }
    void set_euler_angles(const vec3& degrees) { set_rotation(euler(degrees)); }
    void set_local_euler_angles(const vec3& degrees) { local_rotation = euler(degrees); }

    vec3 forward() const { return rotation() * vec3(0, 0, 1); }
    vec3 up() const { return rotation() * vec3(0, 1, 0); }
    vec3 right() const { return rotation() * vec3(1, 0, 0); }

    enum class space { self, world };
    // Rotates by Euler angles in degrees, about the object's own axes (self) or the world's.
    void rotate(const vec3& euler_degrees, space relative_to = space::self);
    void rotate(const quat& q, space relative_to = space::self);
    void rotate_around(const vec3& point, const vec3& axis, float degrees);
    void translate(const vec3& delta, space relative_to = space::self);
    // Turns the forward axis towards a world point, keeping up close to world_up.
    void look_at(const vec3& world_point, const vec3& world_up = vec3(0, 1, 0));

    mat4 local_to_world() const;
    mat4 world_to_local() const;
    vec3 transform_point(const vec3& local_point) const;
    vec3 inverse_transform_point(const vec3& world_point) const;
    vec3 transform_direction(const vec3& local_direction) const;
    vec3 inverse_transform_direction(const vec3& world_direction) const;

    scene_object* parent() const { return parent_; }
    // Re-parents the object. With keep_world the world pose stays where it is.
    void set_parent(scene_object* new_parent, bool keep_world = true);
    const std::vector<scene_object*>& children() const { return children_; }
    std::size_t child_count() const { return children_.size(); }
    scene_object* child(std::size_t index) const {
        return index < children_.size() ? children_[index] : nullptr;
    }
    // The direct child of that name, active or not; nullptr if none.
    scene_object* find_child(std::string_view name) const;
    scene_object& owner() const { return *owner_; }

private:
    friend class scene_object;
    friend class world;
    scene_object* owner_ = nullptr;
    scene_object* parent_ = nullptr;
    std::vector<scene_object*> children_;
};

// The tag of a scene object: reads like a string; assigning one tells the world, which
// keeps its tag index (and the main camera) up to date.
class object_tag {
public:
    object_tag(const object_tag&) = delete;
    object_tag& operator=(const object_tag& other) {
        if (this == &other) return *this;
        return assign(other.value_);
    }
    object_tag& operator=(const std::string& value) { return assign(value); }
    object_tag& operator=(const char* value) { return assign(std::string_view(value)); }
    object_tag& operator=(std::string_view value) { return assign(value); }

    operator const std::string&() const { return value_; }
    operator std::string_view() const { return value_; }
    const std::string& str() const { return value_; }
    bool empty() const { return value_.empty(); }
    bool starts_with(std::string_view prefix) const { return value_.starts_with(prefix); }
    bool operator==(std::string_view other) const { return value_ == other; }
    bool operator==(const object_tag& other) const { return value_ == other.value_; }
    friend std::ostream& operator<<(std::ostream& out, const object_tag& t);

private:
    friend class scene_object;
    explicit object_tag(scene_object& owner) : owner_(&owner) {}
    // Into the tag's own buffer (a recycled object keeps it), without a temporary string.
    object_tag& assign(std::string_view value);
    scene_object* owner_;
    std::string value_;
};

class scene_object final : public trackable {
public:
    std::string name;
    object_tag tag{*this};

    scene_object(engine::world& w, std::string object_name);
    ~scene_object() override;

    engine::transform& transform() { return transform_; }
    const engine::transform& transform() const { return transform_; }
    engine::world& world() const { return *world_; }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);
    bool destroyed() const { return destroy_pending_; }

    // Keeps this root object (and its tree) alive across scene loads.
    void dont_destroy_on_load();
    bool survives_loads() const { return survives_loads_; }

    template <class T, class... Args>
    T& add_component(Args&&... args);
    // First component of that type (or derived), enabled or not; nullptr if none.
    template <class T>
    T* get_component() const;
    template <class T>
    std::vector<T*> get_components() const;
    // The same into a buffer the caller keeps (cleared first), so a steady caller allocates nothing.
    template <class T>
    void get_components(std::vector<T*>& out) const;
    // First component of that type on this object or any descendant (active ones only,
    // unless include_inactive).
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const;
    template <class T>
    std::vector<T*> get_components_in_children(bool include_inactive = false) const;
    template <class T>
    T* get_component_in_parent() const;

    const std::vector<std::unique_ptr<component>>& components() const { return components_; }
    object_ref self() { return object_ref(this); }

private:
    friend class world;
    friend class transform;
    friend class object_tag;
    void refresh_active(bool parent_active);
    // Makes a destroyed object as good as new for the world to hand out again; its
    // buffers keep their capacity, references to its former life stay absent.
    void recycle(std::string_view object_name);
    component& attach(std::unique_ptr<component> c);

    engine::world* world_;
    engine::transform transform_;
    std::vector<std::unique_ptr<component>> components_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool destroy_pending_ = false;
    bool survives_loads_ = false;
    std::uint64_t serial_ = 0;
};

// One operation a component type binds by name.
struct bound_operation {
    std::string name;
    std::function<void(component&)> fn;
};

// The operations of one component type, built by the constructor of its first instance and
// shared by every later one. A derived type's table falls back on its base type's.
class operation_table {
public:
    // Own operations first, then the base type's; nullptr if neither has `name`.
    const bound_operation* find(std::string_view name) const;
    std::vector<std::string_view> names() const;

private:
    friend class component;
    std::deque<bound_operation> entries_;  // a deque: entries never move once bound
    const operation_table* base_ = nullptr;
    std::uint64_t builder_ = 0;  // the instance whose construction fills the table
    bool claimed_ = false;
};

// Base of every behaviour. Override the call points you need; the world calls them.
class component : public trackable {
public:
    component();
    // Components come from recycled blocks of their size: a copy of a template that was
    // copied before takes the memory of one destroyed since.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
    // Tops up the spare blocks of every component size in use (see block_recycler).
    static void keep_spare_blocks();
    ~component() override = default;

    scene_object& object() const { return *object_; }
    engine::transform& transform() const { return object_->transform(); }
    engine::world& world() const { return object_->world(); }
    // A disabled component gets no frame, physics-step or event calls.
    bool enabled = true;
    bool active_and_enabled() const { return enabled && object_->active_in_hierarchy(); }
    bool started() const { return started_; }

    // Runs the operation registered under `name` once, `seconds` of scaled game time from
    // now. An unknown name is a programming error, reported at once.
    void schedule(std::string_view name, float seconds);
    // Cancels every pending delayed call of this component (or only those of one name).
    void cancel_scheduled();
    void cancel_scheduled(std::string_view name);
    bool is_scheduled(std::string_view name) const;

    // Starts a timed routine owned by this component; its first step runs at once.
    void start_routine(routine r);
    void stop_routines();

    // Runs the operation registered under `name` now (buttons, input scripts); false if
    // the type has none of that name.
    bool call(std::string_view name);
    bool has_operation(std::string_view name) const { return find_operation(name) != nullptr; }
    const bound_operation* find_operation(std::string_view name) const;
    // The table of operations of this component's type (shared by every instance); nullptr
    // if the type binds none.
    const operation_table* operations() const { return operations_; }
    // The class name, without namespaces ("ship_controller").
    std::string_view type_name() const;

    // The engine's call points.
    virtual void on_create() {}
    virtual void on_start() {}
    virtual void on_frame() {}
    virtual void on_physics_step() {}
    virtual void on_contact_begin(scene_object& /*other*/) {}
    virtual void on_trigger_enter(scene_object& /*other*/) {}
    virtual void on_trigger_exit(scene_object& /*other*/) {}
    virtual void on_trigger_enter_2d(scene_object& /*other*/) {}
    virtual void on_trigger_exit_2d(scene_object& /*other*/) {}
    // Just before the component goes away (its object destroyed or it alone).
    virtual void on_destroy() {}

protected:
    // Registers an own operation under its exact name, for schedule() and call(). Called in
    // constructors: the first instance of a type fills the type's table, every later one
    // only points at it.
    template <class T>
    void bind_call(std::string_view name, void (T::*operation)());

private:
    friend class world;
    friend class scene_object;
    // Points this instance at `table`; true while this instance is the one that fills it.
    bool claim_binding(operation_table& table);
    void add_binding(operation_table& table, std::string_view name, std::function<void(component&)> fn);

    scene_object* object_ = nullptr;
    const operation_table* operations_ = nullptr;
    std::uint64_t construction_serial_;
    std::uint64_t attach_serial_ = 0;
    std::size_t type_bucket_ = 0;
    bool created_ = false;
    bool started_ = false;
    bool queued_create_ = false;
    bool queued_start_ = false;
    bool destroy_pending_ = false;
};

// ---------------------------------------------------------------------------------------

template <class T>
void component::bind_call(std::string_view name, void (T::*operation)()) {
    static operation_table table;  // one per type
    if (!claim_binding(table)) return;
    add_binding(table, name, [operation](component& c) { (static_cast<T&>(c).*operation)(); });
}

template <class T, class... Args>
T& scene_object::add_component(Args&&... args) {
    static_assert(std::is_base_of_v<component, T>, "components derive from engine::component");
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& result = *c;
    attach(std::move(c));
    return result;
}

namespace object_detail {
// dynamic_cast to a final class answers the same as comparing the exact type, which costs
// far less (dynamic_cast searches the class hierarchy; in the browser build that was a
// visible share of every frame, the widgets ask for their canvas and rect_transform a lot).
template <class T>
T* component_cast(component* c) {
    if constexpr (std::is_final_v<T> && std::is_base_of_v<component, T>)
        return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}
}  // namespace object_detail

template <class T>
T* scene_object::get_component() const {
    for (const auto& c : components_)
        if (!c->destroy_pending_)
            if (auto* t = object_detail::component_cast<T>(c.get())) return t;
    return nullptr;
}

template <class T>
void scene_object::get_components(std::vector<T*>& out) const {
    out.clear();
    for (const auto& c : components_)
        if (!c->destroy_pending_)
            if (auto* t = object_detail::component_cast<T>(c.get())) out.push_back(t);
}

template <class T>
std::vector<T*> scene_object::get_components() const {
    std::vector<T*> out;
    get_components(out);
    return out;
}

template <class T>
T* scene_object::get_component_in_children(bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (auto* t = get_component<T>()) return t;
    for (auto* child : transform_.children_)
        if (auto* t = child->get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> scene_object::get_components_in_children(bool include_inactive) const {
    std::vector<T*> out;
    if (!include_inactive && !active_in_hierarchy_) return out;
    for (auto* t : get_components<T>()) out.push_back(t);
    for (auto* child : transform_.children_)
        for (auto* t : child->get_components_in_children<T>(include_inactive)) out.push_back(t);
    return out;
}

template <class T>
T* scene_object::get_component_in_parent() const {
    for (const scene_object* o = this; o; o = o->transform_.parent_)
        if (auto* t = o->get_component<T>()) return t;
    return nullptr;
}

}  // namespace engine
