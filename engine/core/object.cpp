/*
 * Runs the scene tree and the machinery of the components in it. A transform keeps its pose as
 * local values and works out world values on each call by walking up its parents, so a moved
 * ancestor needs no update below it. Activity goes the other way: it is pushed down the tree and
 * cached per object, and the world is told of each change. Components and routine frames take
 * their memory from recyclers by size. Components of one type share an operation table, filled by
 * the first one constructed, through which calls by name are resolved.
 */
#include "engine/core/object.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "engine/core/world.h"

namespace engine {

// --- transform -----------------------------------------------------------------------

vec3 transform::position() const {
    return parent_ ? parent_->transform_.transform_point(local_position) : local_position;
}

void transform::set_position(const vec3& world_position) {
    local_position = parent_ ? parent_->transform_.inverse_transform_point(world_position) : world_position;
}

quat transform::rotation() const {
    return parent_ ? glm::normalize(parent_->transform_.rotation() * local_rotation) : local_rotation;
}

void transform::set_rotation(const quat& world_rotation) {
    // World rotation is parent times local, so the parent's inverse goes on the left. Normalizing
    // keeps rounding from building up over repeated turns.
    local_rotation = parent_ ? glm::normalize(glm::inverse(parent_->transform_.rotation()) * world_rotation)
                             : glm::normalize(world_rotation);
}

vec3 transform::lossy_scale() const {
    // Multiplies the scales axis by axis and ignores rotations between the levels, so under a
    // rotated child of an unevenly scaled parent the result is an approximation.
    return parent_ ? parent_->transform_.lossy_scale() * local_scale : local_scale;
}

void transform::rotate(const vec3& euler_degrees, space relative_to) {
    rotate(euler(euler_degrees), relative_to);
}

void transform::rotate(const quat& q, space relative_to) {
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (relative_to == space::self)
        local_rotation = glm::normalize(local_rotation * q);
    else
        set_rotation(q * rotation());
}

void transform::rotate_around(const vec3& point, const vec3& axis, float degrees) {
    const vec3 a = normalized(axis);
    // A zero axis names no rotation, so the object stays as it is.
    if (magnitude(a) == 0.0f) return;
    const quat q = portable::angle_axis(glm::radians(degrees), a);
    set_position(point + q * (position() - point));
    set_rotation(q * rotation());
}

void transform::translate(const vec3& delta, space relative_to) {
    // The delta is rotated but not scaled: moving by 1 along the object's own Z covers one world
    // unit whatever its scale.
    if (relative_to == space::self)
        set_position(position() + rotation() * delta);
    else
        set_position(position() + delta);
}

void transform::look_at(const vec3& world_point, const vec3& world_up) {
    const vec3 dir = world_point - position();
    if (magnitude(dir) == 0.0f) return;
    set_rotation(look_rotation(dir, world_up));
}

mat4 transform::local_to_world() const {
    // Read from right to left: a point is scaled, then rotated, then moved, and after that goes
    // through the parent's matrix.
    mat4 local = glm::translate(mat4(1.0f), local_position) * glm::mat4_cast(local_rotation) *
                 glm::scale(mat4(1.0f), local_scale);
    return parent_ ? parent_->transform_.local_to_world() * local : local;
}

mat4 transform::world_to_local() const {
    return glm::inverse(local_to_world());
}

vec3 transform::transform_point(const vec3& p) const {
    return vec3(local_to_world() * vec4(p, 1.0f));
}

vec3 transform::inverse_transform_point(const vec3& p) const {
    // Undo each level in turn; cheaper and better conditioned than inverting the matrix.
    const vec3 in_parent = parent_ ? parent_->transform_.inverse_transform_point(p) : p;
    const vec3 unrotated = glm::inverse(local_rotation) * (in_parent - local_position);
    // An axis scaled to zero has lost its coordinate, so 0 is given for it instead of an infinity.
    auto safe_div = [](float v, float s) { return s != 0.0f ? v / s : 0.0f; };
    return {safe_div(unrotated.x, local_scale.x), safe_div(unrotated.y, local_scale.y),
            safe_div(unrotated.z, local_scale.z)};
}

vec3 transform::transform_direction(const vec3& d) const {
    return rotation() * d;
}

vec3 transform::inverse_transform_direction(const vec3& d) const {
    return glm::inverse(rotation()) * d;
}

void transform::set_parent(scene_object* new_parent, bool keep_world) {
    if (new_parent == parent_) return;
    // The walk starts at the new parent itself, so an object cannot become its own parent either.
    for (scene_object* p = new_parent; p; p = p->transform_.parent_)
        if (p == owner_) return;  // would make a cycle
    // These walk up through parent_, so the world pose must be read before the link changes.
    const vec3 pos = position();
    const quat rot = rotation();
    const vec3 scale = lossy_scale();
    if (parent_) {
        auto& siblings = parent_->transform_.children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), owner_), siblings.end());
    }
    parent_ = new_parent;
    if (parent_) parent_->transform_.children_.push_back(owner_);
    if (keep_world) {
        set_position(pos);
        set_rotation(rot);
        const vec3 ps = parent_ ? parent_->transform_.lossy_scale() : vec3(1.0f);
        // A world scale of 6 under a parent scaled by 3 becomes a local 2. Where the parent's
        // scale is zero no local value can restore the world one, and the world number is stored
        // as it is.
        auto safe_div = [](float v, float s) { return s != 0.0f ? v / s : v; };
        local_scale = {safe_div(scale.x, ps.x), safe_div(scale.y, ps.y), safe_div(scale.z, ps.z)};
    }
    // The object may have moved between an active and an inactive branch, so its activity is
    // worked out again whether or not the pose was kept.
    owner_->refresh_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

scene_object* transform::find_child(std::string_view name) const {
    for (auto* c : children_)
        if (c->name == name) return c;
    return nullptr;
}

// --- scene_object --------------------------------------------------------------------

scene_object::scene_object(engine::world& w, std::string object_name)
    : name(std::move(object_name)), world_(&w) {
    // Must be set before any change to the tree, as set_parent puts this pointer into the parent's
    // list of children.
    transform_.owner_ = this;
    // Room for a typical object's name and parts; a recycled object keeps what it grew
    // to, so a copy made inside a physics step fits in the object it is handed.
    name.reserve(31);
    components_.reserve(4);
    transform_.children_.reserve(4);
}

scene_object::~scene_object() = default;

// Resets the object in place, keeping its buffers. The fields are written directly, without
// telling the world, the old parent or the children, so the object has to be out of the tree and
// the world's records by now.
void scene_object::recycle(std::string_view object_name) {
    renew_token();
    name.assign(object_name);
    tag.value_.clear();
    transform_.local_position = vec3(0.0f);
    transform_.local_rotation = identity_rotation;
    transform_.local_scale = vec3(1.0f);
    transform_.parent_ = nullptr;
    transform_.children_.clear();
    components_.clear();
    active_self_ = active_in_hierarchy_ = true;
    destroy_pending_ = survives_loads_ = false;
}

void scene_object::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    // Only the object's own flag has changed; the parent's effective state is passed in so that
    // both can be combined.
    refresh_active(transform_.parent_ ? transform_.parent_->active_in_hierarchy_ : true);
}

void scene_object::refresh_active(bool parent_active) {
    const bool now = parent_active && active_self_;
    // Children depend on this object through its effective state alone, so when that stays the
    // same the whole branch can be skipped. A child switched off by itself thus stays off when its
    // parent comes back on.
    if (now == active_in_hierarchy_) return;
    active_in_hierarchy_ = now;
    for (auto* c : transform_.children_) c->refresh_active(now);
    // Called after the children have been refreshed, so the world hears of the deepest objects
    // first and of this one last.
    world_->object_activity_changed(*this);
}

object_tag& object_tag::assign(std::string_view value) {
    if (value == value_) return *this;
    // The old tag, for the world's index, goes to a buffer kept from call to call.
    thread_local std::string previous;
    // The old value is saved before it is overwritten, and the world is told last, when the object
    // already reads with its new tag.
    previous.assign(value_);
    value_.assign(value);
    owner_->world_->object_tag_changed(*owner_, previous);
    return *this;
}

std::ostream& operator<<(std::ostream& out, const object_tag& t) {
    return out << t.value_;
}

void scene_object::dont_destroy_on_load() {
    if (transform_.parent_) {
        world_->log().write("dont_destroy_on_load: only root objects can survive a scene load (" + name +
                            ")");
        return;
    }
    survives_loads_ = true;
}

component& scene_object::attach(std::unique_ptr<component> c) {
    c->object_ = this;
    // Taken before the move below, which leaves c empty. The world is told once the component
    // knows its object and is in the list.
    component& ref = *c;
    components_.push_back(std::move(c));
    world_->component_attached(ref);
    return ref;
}

// --- component -----------------------------------------------------------------------

namespace {
// Gives each component a number of its own, by which claim_binding recognises the instance that
// fills a table.
std::uint64_t next_construction_serial = 1;
}  // namespace

component::component() : construction_serial_(next_construction_serial++) {}

namespace {
constexpr std::size_t block_step = 16;
constexpr std::size_t largest_recycled = 4096;

using recyclers = std::vector<block_recycler*>;

// Sizes are rounded up to a multiple of 16: 40 bytes use entry 3, whose blocks are 48 bytes. The
// largest recycled size, 4096, uses entry 256, hence the one extra entry in the tables. Larger
// sizes give nullptr, and the callers turn to the heap.
block_recycler* blocks_of(recyclers& by_size, std::size_t size) {
    if (size > largest_recycled) return nullptr;
    auto& r = by_size[(size + block_step - 1) / block_step];
    if (!r) r = new block_recycler((size + block_step - 1) / block_step * block_step);
    return r;
}

recyclers& component_recyclers() {
    // Live to the very end: components of static worlds may go after other statics.
    static auto* by_size = new recyclers(largest_recycled / block_step + 1, nullptr);
    return *by_size;
}

block_recycler* component_blocks(std::size_t size) {
    return blocks_of(component_recyclers(), size);
}

// Routine frames keep blocks of their own, so that frames made ahead stay for routines.
block_recycler* routine_blocks(std::size_t size) {
    static auto* by_size = new recyclers(largest_recycled / block_step + 1, nullptr);
    return blocks_of(*by_size, size);
}
}  // namespace

void* component::operator new(std::size_t size) {
    if (block_recycler* r = component_blocks(size)) return r->take();
    return ::operator new(size);
}

void component::keep_spare_blocks() {
    // Covers just the sizes that components have asked for so far; the other entries are still
    // null.
    for (block_recycler* r : component_recyclers())
        if (r) r->keep_spare();
}

// The size must be the one given to operator new, since it alone decides whether the block goes
// back to a recycler, and to which.
void component::operator delete(void* p, std::size_t size) {
    if (block_recycler* r = component_blocks(size)) return r->give_back(p);
    ::operator delete(p);
}

// The size here is that of the whole coroutine frame, not just of the promise, so it differs from
// routine to routine.
void* routine::promise_type::operator new(std::size_t size) {
    if (block_recycler* r = routine_blocks(size)) return r->take();
    return ::operator new(size);
}

void routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    if (block_recycler* r = routine_blocks(size)) return r->give_back(frame);
    ::operator delete(frame);
}

// Searches the most derived type's table first and then its bases, so an operation bound again in
// a derived type hides the base's.
const bound_operation* operation_table::find(std::string_view name) const {
    for (const operation_table* t = this; t; t = t->base_)
        for (const auto& op : t->entries_)
            if (op.name == name) return &op;
    return nullptr;
}

std::vector<std::string_view> operation_table::names() const {
    std::vector<std::string_view> out;
    for (const operation_table* t = this; t; t = t->base_)
        for (const auto& op : t->entries_)
            if (std::find(out.begin(), out.end(), op.name) == out.end()) out.push_back(op.name);
    return out;
}

// Called as constructors run from base to derived. The first instance to reach a table claims it
// and links it to the table its base constructor left in operations_. Later instances just point
// at the table and get false, so they need not bind again. The builder gets true on repeated calls
// too, as its serial still matches.
bool component::claim_binding(operation_table& table) {
    if (operations_ != &table) {
        if (!table.claimed_) {
            table.claimed_ = true;
            table.builder_ = construction_serial_;
            table.base_ = operations_;  // the base type's table, bound by its constructor
        }
        operations_ = &table;
    }
    return table.builder_ == construction_serial_;
}

void component::add_binding(operation_table& table, std::string_view name,
                            std::function<void(component&)> fn) {
    // Binding a name twice in one table replaces the function. A base type's entry is left
    // untouched, as other types may share that table.
    for (auto& op : table.entries_)
        if (op.name == name) {
            op.fn = std::move(fn);
            return;
        }
    table.entries_.push_back({std::string(name), std::move(fn)});
}

const bound_operation* component::find_operation(std::string_view name) const {
    return operations_ ? operations_->find(name) : nullptr;
}

void component::schedule(std::string_view name, float seconds) {
    world().schedule(*this, name, seconds);
}
void component::cancel_scheduled() {
    world().cancel_scheduled(*this, std::nullopt);
}
void component::cancel_scheduled(std::string_view name) {
    world().cancel_scheduled(*this, name);
}
bool component::is_scheduled(std::string_view name) const {
    return world().is_scheduled(*this, name);
}
void component::start_routine(routine r) {
    world().start_routine(*this, std::move(r));
}
void component::stop_routines() {
    world().stop_routines(*this);
}

bool component::call(std::string_view name) {
    const auto* op = find_operation(name);
    if (!op) return false;
    // The table is shared by all instances of the type, so the function is handed the instance to
    // act on.
    op->fn(*this);
    return true;
}

// The name is worked out once per dynamic type and then kept. Map entries do not move when others
// are added, so views returned earlier stay valid.
std::string_view component::type_name() const {
    static std::map<std::type_index, std::string> names;
    const std::type_index type(typeid(*this));
    auto it = names.find(type);
    if (it == names.end()) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
        std::string full = status == 0 && demangled ? demangled : typeid(*this).name();
        // The demangler allocates its result with malloc, so it is freed here after being copied;
        // on failure the pointer is null, which free accepts.
        std::free(demangled);
        // Drops the qualification: engine::camera becomes camera.
        if (const auto colon = full.rfind("::"); colon != std::string::npos) full = full.substr(colon + 2);
        it = names.emplace(type, std::move(full)).first;
    }
    return it->second;
}

}  // namespace engine
