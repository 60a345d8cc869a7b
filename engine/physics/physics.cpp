/*
 * Moves rigid bodies by their velocities, finds which colliders and 2D areas overlap, and tells
 * the objects involved when an overlap begins or ends. Components register on creation and receive
 * a slot and a rising serial. A physics step integrates the bodies, places the collider shapes in
 * the collision space, and compares the sorted new pair list with the previous one to get the
 * events. The late frame does the same for screen areas with its own overlap test. Ray and sphere
 * queries leave the pair lists aside and build shapes from the current transforms.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/core/camera.h"
#include "engine/core/portable_math.h"
#include "engine/physics/collision_space.h"

namespace engine {

namespace {

// Contacts have a beginning but no end kind, so a solid pair that separates is dropped without an
// event.
enum class event_kind : std::uint8_t { contact_begin, trigger_enter, trigger_exit, enter_2d, exit_2d };

// One event and the objects it goes to, held by reference so that a handler that destroys
// anything cannot leave the rest of the list pointing at freed objects.
struct event {
    // The body references below stay null for 2D areas and for colliders without a body;
    // deliver_to returns at once for a null receiver.
    event_kind kind;
    object_ref a, a_body;  // the older collider's object, and its body's object
    object_ref b, b_body;
};

bool receives(const scene_object* o) {
    return o && !o->destroyed() && o->active_in_hierarchy();
}

void call(component& c, event_kind kind, scene_object& other) {
    switch (kind) {
        case event_kind::contact_begin:
            c.on_contact_begin(other);
            break;
        case event_kind::trigger_enter:
            c.on_trigger_enter(other);
            break;
        case event_kind::trigger_exit:
            c.on_trigger_exit(other);
            break;
        case event_kind::enter_2d:
            c.on_trigger_enter_2d(other);
            break;
        case event_kind::exit_2d:
            c.on_trigger_exit_2d(other);
            break;
    }
}

// Handlers may do anything, up to loading a scene at once, which frees the receiver or the
// other object in the middle of the list: every pointer is taken afresh from its reference
// before each call, and the component list is indexed afresh (handlers may add components).
void deliver_to(const object_ref& receiver, const object_ref& other, event_kind kind) {
    scene_object* first = receiver.get();
    if (!receives(first)) return;
    // Taken once, so a component that a handler appends to the receiver does not get this event.
    // The check against the current size in the loop covers a list that shrank.
    const std::size_t n = first->components().size();
    for (std::size_t i = 0; i < n; ++i) {
        scene_object* r = receiver.get();
        scene_object* o = other.get();
        // Destroyed or deactivated by an earlier handler: no further events.
        if (!o || !receives(r) || i >= r->components().size()) return;
        component* c = r->components()[i].get();
        // The flag is read just before the call, so a handler can disable a later component of the
        // same object and that one is skipped.
        if (c->enabled) call(*c, kind, *o);
    }
}

// Tells up to four receivers in a fixed order. If a collider sits on a child of the object with
// the body, both the child and the body's object are told; the other side is named by its
// collider's object, not its body's. When collider and body share one object the references match
// and the second delivery is skipped, so it is not told twice.
void deliver(const event& e) {
    deliver_to(e.a, e.b, e.kind);
    if (e.a_body.get() != e.a.get()) deliver_to(e.a_body, e.b, e.kind);
    deliver_to(e.b, e.a, e.kind);
    if (e.b_body.get() != e.b.get()) deliver_to(e.b_body, e.a, e.kind);
}

// World pose of an object as the collision shapes need it: the full affine map (for the
// collider's centre), and the rotation and lossy scale the transform itself reports.
struct object_pose {
    glm::mat3 linear{1.0f};
    vec3 origin{0.0f};
    quat rotation = identity_rotation;
    vec3 scale{1.0f};
    std::uint64_t chain_hash = 0;  // identifies the parent chain, for the body cache
};

// Longest parent chain that pose_of composes itself, from an array on the stack.
constexpr int max_fast_depth = 64;

// Scales the columns of the rotation, so a point multiplied by the result is scaled first and
// rotated after.
glm::mat3 rotate_scale(const transform& t) {
    glm::mat3 m = glm::mat3_cast(t.local_rotation);
    m[0] *= t.local_scale.x;
    m[1] *= t.local_scale.y;
    m[2] *= t.local_scale.z;
    return m;
}

// Walks from the object up to its root, then composes back down: chain[0] is the object and
// chain[depth - 1] the root. With three levels the root seeds the pose and the loop runs for k =
// 1, then 0.
object_pose pose_of(const scene_object& o) {
    object_pose p;
    const scene_object* chain[max_fast_depth];
    int depth = 0;
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const scene_object* s = &o; s; s = s->transform().parent()) {
        // The addresses are mixed in order, so a changed parent anywhere above the object gives
        // another hash, and find_body searches again. This goes on past max_fast_depth, so deep
        // chains are hashed in full.
        h = (h ^ std::uint64_t(reinterpret_cast<std::uintptr_t>(s))) * 0x100000001b3ull;
        if (depth < max_fast_depth) chain[depth] = s;
        ++depth;
    }
    p.chain_hash = h;
    const transform& t = o.transform();
    // The upper levels did not fit into the array, so the transform's own functions have to supply
    // the pose.
    if (depth > max_fast_depth) {
        const mat4 m = t.local_to_world();
        p.linear = glm::mat3(m);
        p.origin = vec3(m[3]);
        p.rotation = t.rotation();
        p.scale = t.lossy_scale();
        return p;
    }
    // Composed from the root down, the same products the transform uses.
    const transform& root = chain[depth - 1]->transform();
    p.linear = rotate_scale(root);
    p.origin = root.local_position;
    p.rotation = root.local_rotation;
    p.scale = root.local_scale;
    for (int k = depth - 2; k >= 0; --k) {
        const transform& level = chain[k]->transform();
        // Must come before the update of linear: local_position is given in the parent's frame,
        // and linear holds the parent's map only up to this line.
        p.origin = p.linear * level.local_position + p.origin;
        p.linear = p.linear * rotate_scale(level);
        p.rotation = glm::normalize(p.rotation * level.local_rotation);
        // Multiplied axis by axis without regard to rotations between levels, so shear from an
        // unevenly scaled parent is lost here. It survives in linear, which only the collider's
        // centre uses.
        p.scale = p.scale * level.local_scale;
    }
    return p;
}

bool finite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The collider's shape in the world, or a description of what is wrong with it.
const char* world_shape_of(const collider& c, const object_pose& p, world_shape& out) {
    // A returned text ends up in log_once; null means that out has been filled.
    if (c.layer < 0 || c.layer >= physics_system::layer_count) return "its layer is outside 0 ... 31";
    const vec3 center = p.linear * c.center + p.origin;
    const vec3 s = glm::abs(p.scale);
    switch (c.shape) {
        case collider_shape::sphere:
            // A sphere stays a sphere under uneven scale by following the largest axis: radius 0.5
            // with scale (1, 2, 3) gives 1.5.
            out = make_sphere(center, std::abs(c.radius) * std::max(s.x, std::max(s.y, s.z)));
            break;
        case collider_shape::box:
            // The absolute value keeps the half extents from going negative on mirrored objects:
            // size (2, 2, 2) with scale (1, -3, 1) gives (1, 3, 1).
            out = make_box(center, p.rotation, glm::abs(c.size * p.scale) * 0.5f);
            break;
        case collider_shape::capsule: {
            if (c.direction < 0 || c.direction > 2) return "its capsule direction is not 0, 1 or 2";
            const int d = c.direction;
            // The two axes across the capsule set its thickness, the axis d its length. The height
            // includes the round caps, so r is taken off half of it. With height 2, radius 0.5 and
            // direction 1, scale (1, 1, 1) gives r 0.5 and half length 0.5; scale (2, 1, 1) gives
            // r 1 and half length 0, which is a sphere.
            const float r = std::abs(c.radius) * std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
            const float half_length = std::max(0.0f, std::abs(c.height) * s[d] * 0.5f - r);
            vec3 axis(0.0f);
            axis[d] = 1.0f;
            out = world_shape{};
            out.kind = collider_shape::capsule;
            out.center = center;
            out.radius = r;
            out.half_segment = (p.rotation * axis) * half_length;
            break;
        }
        default:
            return "its shape is unknown";
    }
    // Tested on the finished shape, so a NaN or infinity is caught whether it came from the
    // transform, from the component's fields or from an overflow in the products above.
    if (!finite(out.center) || !std::isfinite(out.radius) || !finite(out.half_size) ||
        !finite(out.half_segment) || !finite(out.axes[0]) || !finite(out.axes[1]) || !finite(out.axes[2]))
        return "its pose or size is not a finite number";
    return nullptr;
}

// An area in screen coordinates. The radius counts when circle is true, otherwise half does, as
// the half extents of a rectangle aligned with the screen axes.
struct area_geometry {
    bool circle = true;
    vec2 center{0.0f};
    float radius = 0.0f;
    vec2 half{0.0f};
};

// Areas that just touch count as overlapping in all three cases, since the comparisons include
// equality.
bool areas_overlap(const area_geometry& a, const area_geometry& b) {
    if (a.circle && b.circle) {
        const vec2 d = a.center - b.center;
        const float r = a.radius + b.radius;
        return glm::dot(d, d) <= r * r;
    }
    if (!a.circle && !b.circle)
        return std::abs(a.center.x - b.center.x) <= a.half.x + b.half.x &&
               std::abs(a.center.y - b.center.y) <= a.half.y + b.half.y;
    const area_geometry& circle = a.circle ? a : b;
    const area_geometry& rect = a.circle ? b : a;
    const vec2 q = circle.center - rect.center;
    // Clamping gives the rectangle's point nearest to the circle's centre. For q = (5, 0), half =
    // (3, 1) and radius 2 that point is (3, 0), d is (2, 0), and 4 <= 4 is an overlap.
    const vec2 d = q - glm::clamp(q, -rect.half, rect.half);
    return glm::dot(d, d) <= circle.radius * circle.radius;
}

}  // namespace

// --- state -----------------------------------------------------------------------------

struct physics_system::impl {
    physics_system* owner = nullptr;
    // Set by the first attach; log_once stays silent until then.
    world* w = nullptr;
    bool scanned = false;
    collision_space space;
    // Shared by colliders and areas and not reused, unlike slots, so ordering by serial gives the
    // order of registration even after a slot has changed hands.
    std::uint64_t next_serial = 1;
    // Moves on whenever a rigid body comes or goes, so cached collider-to-body links are
    // looked up again.
    std::uint64_t body_epoch = 1;

    struct collider_record {
        ref<collider> comp;
        // Held apart from comp, so that an exit event can still name the object when only the
        // component is gone.
        object_ref object;
        ref<rigid_body> body;
        std::uint64_t serial = 0;
        // Together with epoch this is the key of the cached body link. A new record has epoch 0
        // while body_epoch starts at 1, so its first lookup does search.
        std::uint64_t chain_hash = 0;
        std::uint64_t epoch = 0;
        // Number of entries in pairs that name this collider. It must follow every change to
        // pairs, because end_collider_pairs skips its scan when this is zero.
        std::uint32_t pair_count = 0;
        bool used = false;
        bool dead = false;  // the component vanished without telling us; freed after the diff
        bool trigger = false;
        bool reported = false;  // a bad value has been logged, until it is fixed
    };
    struct body_record {
        ref<rigid_body> comp;
        vec3 motion{0.0f};  // this step's translation
        bool used = false;
        bool reported = false;
    };
    struct area_record {
        ref<trigger_area_2d> comp;
        object_ref object;
        std::uint64_t serial = 0;
        area_geometry geometry;
        std::uint32_t pair_count = 0;
        bool used = false;
        bool dead = false;
        bool has_area = false;
        // Tells the two sides apart: late_frame pairs widget areas with the others and neither
        // kind with itself.
        bool widget = false;
    };
    // Sorted by (serial_a, serial_b): the state the events are the difference of.
    struct pair_state {
        std::uint64_t serial_a, serial_b;
        // Slots of the two records. A later component can take over a slot, so lists are matched
        // by serial and these serve only to reach the records.
        std::uint32_t a, b;
        bool trigger;
        bool same(const pair_state& o) const { return serial_a == o.serial_a && serial_b == o.serial_b; }
        bool before(const pair_state& o) const {
            return serial_a != o.serial_a ? serial_a < o.serial_a : serial_b < o.serial_b;
        }
    };

    std::vector<collider_record> colliders;  // by proxy id
    std::vector<body_record> bodies;
    std::vector<std::uint32_t> free_bodies;
    std::vector<area_record> areas;
    std::vector<std::uint32_t> free_areas;
    // The two lists trade places after each comparison, so both buffers keep their capacity from
    // step to step.
    std::vector<pair_state> pairs, next_pairs;
    std::size_t peak_pairs = 0;
    std::vector<pair_state> area_pairs, next_area_pairs;

    // Event lists by nesting depth: a handler can cause a delivery inside a delivery (a scene
    // loaded at once from a handler removes objects, which ends their overlaps).
    std::array<std::vector<event>, 4> event_pool;
    int delivery_depth = 0;

    // --- registration ------------------------------------------------------------------

    void attach(world& wd) {
        if (!w) w = &wd;
        // Whichever comes first, a component's creation, a step, a late frame or an object's
        // destruction, does the scan; later calls end here.
        if (scanned) return;
        scanned = true;
        // Components that were created before the system was added.
        for (const auto& o : wd.objects())
            for (const auto& c : o->components()) {
                if (auto* col = dynamic_cast<collider*>(c.get()))
                    add(*col);
                else if (auto* rb = dynamic_cast<rigid_body*>(c.get()))
                    add(*rb);
                else if (auto* area = dynamic_cast<trigger_area_2d*>(c.get()))
                    add(*area);
            }
    }

    void add(collider& c) {
        // on_create runs attach first, whose scan may already have found the new component. The
        // second add then does nothing.
        if (c.system_) return;
        const std::uint64_t serial = next_serial++;
        // The collision space hands out the slots and this array mirrors them, which is why
        // colliders have no free list here as bodies and areas do.
        const auto id = space.create(serial);
        if (id >= colliders.size()) colliders.resize(id + 1);
        collider_record& r = colliders[id];
        r = collider_record{};
        r.comp = &c;
        r.object = &c.object();
        r.serial = serial;
        r.used = true;
        c.system_ = owner;
        c.index_ = id;
    }

    void add(rigid_body& rb) {
        if (rb.system_) return;
        std::uint32_t id;
        if (!free_bodies.empty()) {
            id = free_bodies.back();
            free_bodies.pop_back();
        } else {
            id = std::uint32_t(bodies.size());
            bodies.emplace_back();
        }
        bodies[id] = body_record{};
        bodies[id].comp = &rb;
        bodies[id].used = true;
        rb.system_ = owner;
        rb.index_ = id;
        // The new body may be nearer to a collider than the one it is linked to, or the first in
        // its parent chain.
        ++body_epoch;
    }

    void add(trigger_area_2d& a) {
        if (a.system_) return;
        std::uint32_t id;
        if (!free_areas.empty()) {
            id = free_areas.back();
            free_areas.pop_back();
        } else {
            id = std::uint32_t(areas.size());
            areas.emplace_back();
        }
        areas[id] = area_record{};
        areas[id].comp = &a;
        areas[id].object = &a.object();
        areas[id].serial = next_serial++;
        areas[id].used = true;
        a.system_ = owner;
        a.index_ = id;
    }

    void remove(collider& c) {
        const std::uint32_t id = c.index_;
        // Cleared before handlers run, so that on_destroy reached again from one of them does not
        // remove the slot twice. The slot itself is given back after the handlers; otherwise a
        // collider created by one could take it and be wiped by the reset below.
        c.system_ = nullptr;
        end_collider_pairs(id);
        space.destroy(id);
        colliders[id] = collider_record{};
    }

    void remove(rigid_body& rb) {
        bodies[rb.index_] = body_record{};
        free_bodies.push_back(rb.index_);
        rb.system_ = nullptr;
        ++body_epoch;
    }

    void remove(trigger_area_2d& a) {
        const std::uint32_t id = a.index_;
        a.system_ = nullptr;
        end_area_pairs(id);
        areas[id] = area_record{};
        // Freed after the exit handlers have run, so an area created by one of them gets a
        // different slot.
        free_areas.push_back(id);
    }

    void log_once(bool& reported, const scene_object& o, const char* what, const char* problem) {
        // The flag lives in the caller's record and is cleared once the values are good again, so
        // a lasting problem is logged once rather than in every step, and a returning one is
        // logged anew.
        if (reported) return;
        reported = true;
        if (w)
            w->log().write(std::string(what) + " on \"" + o.name + "\": " + problem + "; it takes no part");
    }

    // --- events ------------------------------------------------------------------------

    template <class Fill>
    void with_events(Fill&& fill) {
        std::vector<event> deeper;  // only past the pool's depth; empty vectors cost nothing
        // The pool is a fixed array and a nested delivery uses the next entry, so the list being
        // walked is neither moved nor cleared by handlers.
        std::vector<event>& list =
            delivery_depth < int(event_pool.size()) ? event_pool[delivery_depth] : deeper;
        list.clear();
        // Besides listing events, fill must bring the pair state up to date, because handlers run
        // right after it. It must not deliver anything itself: the depth has not moved on yet, so
        // a nested call would clear this same list.
        fill(list);
        ++delivery_depth;
        for (std::size_t i = 0; i < list.size(); ++i) deliver(list[i]);
        --delivery_depth;
        list.clear();
    }

    event collider_event(event_kind kind, std::uint32_t a, std::uint32_t b) const {
        const collider_record& ra = colliders[a];
        const collider_record& rb = colliders[b];
        event e{kind, ra.object, nullptr, rb.object, nullptr};
        // Uses the link cached by find_body. A disabled body still counts here, so its object is
        // told even though sync places the collider without a body.
        if (rigid_body* body = ra.body.get()) e.a_body = &body->object();
        if (rigid_body* body = rb.body.get()) e.b_body = &body->object();
        return e;
    }

    // In a pair from late_frame, a is the widget's area and b the other one, whichever was
    // registered first.
    event area_event(event_kind kind, std::uint32_t a, std::uint32_t b) const {
        return event{kind, areas[a].object, nullptr, areas[b].object, nullptr};
    }

    // Events from the old and new sorted pair lists: exits first, then beginnings.
    template <class Counts, class Make>
    static void difference(const std::vector<pair_state>& old_pairs, const std::vector<pair_state>& new_pairs,
                           std::vector<event>& out, event_kind begin_contact, event_kind begin_trigger,
                           event_kind exit_trigger, Counts&& count, Make&& make) {
        // Each pass is a merge and needs both lists sorted by serials. With old (1,2), (1,3) and
        // new (1,3), (2,4), the first pass finds (1,2) ended and (1,3) kept; the second skips
        // (1,2), matches (1,3) and finds (2,4) begun. Separate passes put the exits ahead of the
        // beginnings.
        std::size_t i = 0, j = 0;
        while (i < old_pairs.size()) {
            const pair_state& o = old_pairs[i];
            if (j < new_pairs.size() && new_pairs[j].before(o)) {
                ++j;
                continue;
            }
            const bool kept = j < new_pairs.size() && new_pairs[j].same(o);
            // A pair whose trigger flag changed counts as ended and begun again. Trigger to solid
            // gives an exit and a contact beginning; solid to trigger gives just an enter. The
            // pair count goes down here and up again in the second pass.
            if (!kept || o.trigger != new_pairs[j].trigger) {
                if (o.trigger) out.push_back(make(exit_trigger, o.a, o.b));
                count(o, -1);
            }
            ++i;
            if (kept) ++j;
        }
        i = j = 0;
        while (j < new_pairs.size()) {
            const pair_state& n = new_pairs[j];
            if (i < old_pairs.size() && old_pairs[i].before(n)) {
                ++i;
                continue;
            }
            const bool kept = i < old_pairs.size() && old_pairs[i].same(n);
            if (!kept || old_pairs[i].trigger != n.trigger) {
                out.push_back(make(n.trigger ? begin_trigger : begin_contact, n.a, n.b));
                count(n, +1);
            }
            ++j;
            if (kept) ++i;
        }
    }

    void end_collider_pairs(std::uint32_t id) {
        // With a zero count a repeated call does nothing. That is the usual course when an object
        // is destroyed: on_object_destroyed ends the pairs, and remove calls this again later.
        if (id >= colliders.size() || colliders[id].pair_count == 0) return;
        with_events([&](std::vector<event>& out) {
            // The predicate also does the bookkeeping, which works because std::erase_if tests
            // each element exactly once. The remaining pairs keep their order, so the list stays
            // sorted for the next comparison.
            std::erase_if(pairs, [&](const pair_state& p) {
                if (p.a != id && p.b != id) return false;
                if (p.trigger) out.push_back(collider_event(event_kind::trigger_exit, p.a, p.b));
                --colliders[p.a == id ? p.b : p.a].pair_count;
                return true;
            });
            colliders[id].pair_count = 0;
        });
    }

    void end_area_pairs(std::uint32_t id) {
        if (id >= areas.size() || areas[id].pair_count == 0) return;
        with_events([&](std::vector<event>& out) {
            std::erase_if(area_pairs, [&](const pair_state& p) {
                if (p.a != id && p.b != id) return false;
                // No flag to test here: area pairs are all created as trigger pairs, so each one
                // removed gives an exit.
                out.push_back(area_event(event_kind::exit_2d, p.a, p.b));
                --areas[p.a == id ? p.b : p.a].pair_count;
                return true;
            });
            areas[id].pair_count = 0;
        });
    }

    // --- the physics step --------------------------------------------------------------

    void integrate(float dt) {
        for (std::uint32_t id = 0; id < bodies.size(); ++id) {
            body_record& br = bodies[id];
            if (!br.used) continue;
            // Reset ahead of the early exits, so a body that stops, is disabled or has a bad
            // velocity does not sweep its spheres with the motion of an earlier step.
            br.motion = vec3(0.0f);
            rigid_body* rb = br.comp.get();
            if (!rb) {  // gone without being created; nothing refers to it but the cache
                br = body_record{};
                free_bodies.push_back(id);
                ++body_epoch;
                continue;
            }
            scene_object& o = rb->object();
            if (!rb->enabled || o.destroyed() || !o.active_in_hierarchy()) continue;
            if (!finite(rb->velocity) || !finite(rb->angular_velocity)) {
                log_once(br.reported, o, "rigid_body", "its velocity is not a finite number");
                continue;
            }
            br.reported = false;
            transform& t = o.transform();
            if (rb->velocity != vec3(0.0f)) {
                // Velocity is per second: (0, 0, 30) over a step of 0.02 moves the body 0.6 along
                // z. The motion is kept for sync, which hands it on as the sweep of spheres.
                br.motion = rb->velocity * dt;
                t.set_position(t.position() + br.motion);
            }
            if (rb->angular_velocity != vec3(0.0f)) {
                // The vector's direction is the axis and its length the speed in degrees per
                // second: (0, 90, 0) over 0.02 turns 1.8 degrees about y. The turn is multiplied
                // on the left, so the axis does not rotate with the body. The zero test above also
                // keeps the division below valid.
                const float degrees = magnitude(rb->angular_velocity) * dt;
                const vec3 axis = rb->angular_velocity / magnitude(rb->angular_velocity);
                t.set_rotation(portable::angle_axis(glm::radians(degrees), axis) * t.rotation());
            }
        }
    }

    void find_body(collider_record& r, const scene_object& o, std::uint64_t chain_hash) {
        if (r.chain_hash == chain_hash && r.epoch == body_epoch) return;
        r.chain_hash = chain_hash;
        r.epoch = body_epoch;
        r.body = nullptr;
        // The nearest body wins, starting with the object's own. The search stops there even if
        // that body is not registered, rather than linking to one further up.
        for (const scene_object* s = &o; s; s = s->transform().parent())
            if (rigid_body* rb = s->get_component<rigid_body>()) {
                // Not registered yet (created in this step): found again once it registers.
                if (rb->system_ == owner) r.body = rb;
                return;
            }
    }

    void sync() {
        for (std::uint32_t id = 0; id < colliders.size(); ++id) {
            collider_record& r = colliders[id];
            if (!r.used || r.dead) continue;
            collider* c = r.comp.get();
            if (!c) {
                // The record has to last until the comparison in step: out of the space it is
                // missing from the new pairs, and its slot and object reference are still needed
                // to report the old ones as ended.
                r.dead = true;
                space.remove(id);
                continue;
            }
            scene_object& o = c->object();
            if (!c->enabled || o.destroyed() || !o.active_in_hierarchy()) {
                // Only the placement goes; slot and serial stay, and a later sync places the
                // collider again once it is active.
                space.remove(id);
                continue;
            }
            const object_pose pose = pose_of(o);
            find_body(r, o, pose.chain_hash);
            world_shape shape;
            if (const char* problem = world_shape_of(*c, pose, shape)) {
                log_once(r.reported, o, "collider", problem);
                space.remove(id);
                continue;
            }
            r.reported = false;
            r.trigger = c->is_trigger;
            std::uint32_t body = collision_space::no_body;
            vec3 sweep(0.0f);
            // Only an enabled body lends its index and motion. Boxes and capsules are placed with
            // a zero sweep even when their body moves.
            if (rigid_body* rb = r.body.get(); rb && rb->enabled) {
                body = rb->index_;
                if (shape.kind == collider_shape::sphere) sweep = bodies[rb->index_].motion;
            }
            space.place(id, shape, sweep, c->layer, body);
        }
    }

    void step(float dt) {
        // Bodies move first, because sync reads the poses that result and the motion stored for
        // each body.
        integrate(dt);
        sync();
        const auto& found = space.find_pairs();
        // The list is not sorted here: difference relies on find_pairs giving the pairs in serial
        // order. One trigger among the two colliders makes it a trigger pair.
        next_pairs.clear();
        for (const auto& p : found)
            next_pairs.push_back({colliders[p.a].serial, colliders[p.b].serial, p.a, p.b,
                                  colliders[p.a].trigger || colliders[p.b].trigger});
        with_events([&](std::vector<event>& out) {
            difference(
                pairs, next_pairs, out, event_kind::contact_begin, event_kind::trigger_enter,
                event_kind::trigger_exit,
                [&](const pair_state& p, int d) {
                    colliders[p.a].pair_count += d;
                    colliders[p.b].pair_count += d;
                },
                [&](event_kind k, std::uint32_t a, std::uint32_t b) { return collider_event(k, a, b); });
            // Done before any handler runs, so a handler that destroys an object takes its pairs
            // out of the new list. Swapped later, those pairs would come back with the new list.
            std::swap(pairs, next_pairs);
            // Records whose component vanished are out of every pair now.
            for (std::uint32_t id = 0; id < colliders.size(); ++id)
                if (colliders[id].dead) {
                    space.destroy(id);
                    colliders[id] = collider_record{};
                }
        });
    }

    // --- 2D areas ----------------------------------------------------------------------

    bool locate(const trigger_area_2d& a, const scene_object& o, const camera* cam, area_geometry& g) const {
        if (a.source == trigger_area_2d::area_source::widget) {
            if (!owner->locator_) return false;
            vec2 lo, hi;
            if (!owner->locator_(o, lo, hi)) return false;
            g.center = (lo + hi) * 0.5f + a.offset;
            // With use_widget_rect the component's own shape, radius and size are ignored. Corners
            // (100, 100) and (300, 160) without an offset give centre (200, 130) and half extents
            // (100, 30). Otherwise the widget supplies just the centre.
            if (a.use_widget_rect) {
                g.circle = false;
                g.half = glm::abs(hi - lo) * 0.5f;
                return true;
            }
        } else {
            if (!cam) return false;
            const vec3 s = cam->world_to_screen(o.transform().position());
            if (!(s.z > 0.0f)) return false;  // behind the camera (or in its plane): no area
            g.center = vec2(s.x, s.y) + a.offset;
        }
        g.circle = a.shape == trigger_area_2d::area_shape::circle;
        g.radius = std::abs(a.radius);
        g.half = glm::abs(a.size) * 0.5f;
        return std::isfinite(g.center.x) && std::isfinite(g.center.y);
    }

    void late_frame(world& wd) {
        const camera* cam = wd.main_camera();
        // By index, and written back afterwards: the locator is outside code.
        for (std::size_t i = 0; i < areas.size(); ++i) {
            if (!areas[i].used || areas[i].dead) continue;
            // Cleared first, so each early exit below leaves the area out of this frame's pairs,
            // and overlaps it was part of end with an exit event.
            areas[i].has_area = false;
            const trigger_area_2d* a = areas[i].comp.get();
            if (!a) {
                areas[i].dead = true;
                continue;
            }
            const scene_object& o = a->object();
            if (!a->enabled || o.destroyed() || !o.active_in_hierarchy()) continue;
            area_geometry g;
            const bool has_area = locate(*a, o, cam, g);
            // The locator may have removed this area or let another take its slot. The pointer a
            // must not be followed until this test has passed.
            if (i >= areas.size() || areas[i].comp.get() != a) continue;
            areas[i].widget = a->source == trigger_area_2d::area_source::widget;
            areas[i].geometry = g;
            areas[i].has_area = has_area;
        }
        next_area_pairs.clear();
        for (std::uint32_t i = 0; i < areas.size(); ++i) {
            const area_record& wa = areas[i];
            if (!wa.used || !wa.has_area || !wa.widget) continue;
            for (std::uint32_t j = 0; j < areas.size(); ++j) {
                const area_record& oa = areas[j];
                if (!oa.used || !oa.has_area || oa.widget) continue;
                if (areas_overlap(wa.geometry, oa.geometry))
                    next_area_pairs.push_back({wa.serial, oa.serial, i, j, true});
            }
        }
        // Slots are reused, so walking them in order does not give the serial order that
        // difference needs.
        std::sort(next_area_pairs.begin(), next_area_pairs.end(),
                  [](const pair_state& x, const pair_state& y) { return x.before(y); });
        with_events([&](std::vector<event>& out) {
            // Both beginning kinds are enter_2d, as there is no solid contact between areas.
            difference(
                area_pairs, next_area_pairs, out, event_kind::enter_2d, event_kind::enter_2d,
                event_kind::exit_2d,
                [&](const pair_state& p, int d) {
                    areas[p.a].pair_count += d;
                    areas[p.b].pair_count += d;
                },
                [&](event_kind k, std::uint32_t a, std::uint32_t b) { return area_event(k, a, b); });
            std::swap(area_pairs, next_area_pairs);
            for (std::uint32_t id = 0; id < areas.size(); ++id)
                if (areas[id].dead) {
                    areas[id] = area_record{};
                    free_areas.push_back(id);
                }
        });
    }

    // Between frames' steps: room for twice the colliders, bodies and pairs seen so far, so
    // that the steps of a fight growing to a new peak allocate nothing.
    void keep_headroom() {
        const auto grow = [](auto& v, std::size_t want) {
            if (v.capacity() < want) v.reserve(want);
        };
        space.keep_headroom();
        // 10 colliders get the minimum of 64, 40 get room for 80. Memory is reserved only when the
        // capacity falls short, so most calls change nothing.
        grow(colliders, std::max<std::size_t>(64, 2 * colliders.size()));
        grow(bodies, std::max<std::size_t>(32, 2 * bodies.size()));
        // Each body slot can be in the free list at most once, so the capacity of bodies is
        // enough.
        grow(free_bodies, bodies.capacity());
        // After the swap next_pairs holds the list of the step before, so both count. The peak
        // does not go down again.
        peak_pairs = std::max({peak_pairs, pairs.size(), next_pairs.size()});
        const std::size_t pair_room = std::max<std::size_t>(64, 2 * peak_pairs);
        grow(pairs, pair_room);
        grow(next_pairs, pair_room);
        // A step's events are its changed pairs; deliveries one level down end a destroyed
        // object's pairs.
        grow(event_pool[0], pair_room);
        grow(event_pool[1], pair_room);
    }

    // --- queries -----------------------------------------------------------------------

    // Calls fn(record, collider, shape) for every collider a query may see.
    template <class Fn>
    void for_each_queryable(std::uint32_t layer_mask, bool include_triggers, Fn&& fn) const {
        // Reads the live components instead of the collision space, so a query sees moves and
        // switches made since the last step. Records come in slot order, not by age, and a
        // collider with an unusable shape is passed over without a log entry.
        for (const collider_record& r : colliders) {
            if (!r.used) continue;
            collider* c = r.comp.get();
            if (!c || !c->enabled) continue;
            const scene_object& o = c->object();
            if (o.destroyed() || !o.active_in_hierarchy()) continue;
            if (c->is_trigger && !include_triggers) continue;
            // The range is tested before the shift, since shifting by a negative count or by 32
            // and more is undefined. A mask of 5 lets layers 0 and 2 through.
            if (c->layer < 0 || c->layer >= layer_count || !((layer_mask >> c->layer) & 1u)) continue;
            world_shape shape;
            if (world_shape_of(*c, pose_of(o), shape)) continue;
            fn(r, *c, shape);
        }
    }
};

// --- components --------------------------------------------------------------------------

void rigid_body::on_create() {
    // Without a physics system the component stays unregistered; if one is added later, the scan
    // in attach picks it up.
    if (auto* s = world().system<physics_system>()) {
        s->impl_->attach(world());
        s->impl_->add(*this);
    }
}

void rigid_body::on_destroy() {
    if (system_) system_->impl_->remove(*this);
}

void collider::on_create() {
    if (auto* s = world().system<physics_system>()) {
        s->impl_->attach(world());
        s->impl_->add(*this);
    }
}

void collider::on_destroy() {
    if (system_) system_->impl_->remove(*this);
}

void trigger_area_2d::on_create() {
    if (auto* s = world().system<physics_system>()) {
        s->impl_->attach(world());
        s->impl_->add(*this);
    }
}

void trigger_area_2d::on_destroy() {
    if (system_) system_->impl_->remove(*this);
}

// --- physics_system ----------------------------------------------------------------------

physics_system::physics_system() : impl_(std::make_unique<impl>()) {
    impl_->owner = this;
}

physics_system::~physics_system() {
    // Components may outlive the system. With system_ cleared, their on_destroy no longer reaches
    // into the freed impl.
    for (auto& r : impl_->colliders)
        if (collider* c = r.comp.get()) c->system_ = nullptr;
    for (auto& r : impl_->bodies)
        if (rigid_body* b = r.comp.get()) b->system_ = nullptr;
    for (auto& r : impl_->areas)
        if (trigger_area_2d* a = r.comp.get()) a->system_ = nullptr;
}

void physics_system::set_layers_interact(int a, int b, bool interact) {
    if (a < 0 || b < 0 || a >= layer_count || b >= layer_count)
        throw std::out_of_range("set_layers_interact: layers " + std::to_string(a) + " and " +
                                std::to_string(b) + " must both be in 0 ... 31");
    impl_->space.set_layers_interact(a, b, interact);
}

bool physics_system::layers_interact(int a, int b) const {
    return impl_->space.layers_interact(a, b);
}

void physics_system::on_physics_step(world& w, float fixed_delta) {
    impl_->attach(w);
    impl_->step(fixed_delta);
}

void physics_system::on_late_frame(world& w) {
    impl_->attach(w);
    impl_->late_frame(w);
    // Comes last, when the loops over the areas and the event lists of late_frame are finished,
    // because reserving can move the arrays.
    impl_->keep_headroom();
}

void physics_system::on_object_destroyed(world& w, scene_object& o) {
    impl_->attach(w);
    const auto& list = o.components();
    // Indexed, with the size read each time, because exit handlers called from this loop may add
    // components to the object.
    for (std::size_t i = 0; i < list.size(); ++i) {
        component* c = list[i].get();
        if (auto* col = dynamic_cast<collider*>(c)) {
            if (col->system_ != this) continue;
            // Overlaps end now, but the component stays registered; its slot is given back when
            // its on_destroy calls remove.
            impl_->end_collider_pairs(col->index_);
            impl_->space.remove(col->index_);
        } else if (auto* area = dynamic_cast<trigger_area_2d*>(c)) {
            if (area->system_ != this) continue;
            impl_->end_area_pairs(area->index_);
            // A locator may destroy an object whose area was already measured in this frame;
            // clearing the flag keeps that area out of the pairs built next.
            impl_->areas[area->index_].has_area = false;
        } else if (dynamic_cast<rigid_body*>(c)) {
            ++impl_->body_epoch;
        }
    }
}

std::optional<raycast_hit> physics_system::raycast(const vec3& origin, const vec3& direction,
                                                   float max_distance, std::uint32_t layer_mask,
                                                   bool include_triggers) const {
    const float len = magnitude(direction);
    // Written as !(len > 0.0f) so that a NaN length is refused along with a zero one. An infinite
    // max_distance is accepted.
    if (!finite(origin) || !(len > 0.0f) || !std::isfinite(len) || std::isnan(max_distance) ||
        max_distance < 0.0f)
        return std::nullopt;
    const vec3 dir = direction / len;
    std::optional<raycast_hit> best;
    std::uint64_t best_serial = 0;
    impl_->for_each_queryable(
        layer_mask, include_triggers,
        [&](const impl::collider_record& r, collider& c, const world_shape& shape) {
            const auto hit = raycast_shape(shape, origin, dir, max_distance);
            if (!hit) return;
            // At equal distance the collider registered first wins, so the result does not depend
            // on which slots were reused.
            if (best && (hit->distance > best->distance ||
                         (hit->distance == best->distance && r.serial > best_serial)))
                return;
            best = raycast_hit{&c.object(), &c, origin + dir * hit->distance, hit->normal, hit->distance};
            best_serial = r.serial;
        });
    return best;
}

std::vector<scene_object*> physics_system::overlap_sphere(const vec3& center, float radius,
                                                          std::uint32_t layer_mask,
                                                          bool include_triggers) const {
    std::vector<scene_object*> out;
    if (!finite(center) || !std::isfinite(radius) || radius < 0.0f) return out;
    const world_shape probe = make_sphere(center, radius);
    std::vector<std::pair<std::uint64_t, scene_object*>> hits;
    impl_->for_each_queryable(layer_mask, include_triggers,
                              [&](const impl::collider_record& r, collider& c, const world_shape& shape) {
                                  if (shapes_overlap(probe, shape)) hits.emplace_back(r.serial, &c.object());
                              });
    // Serials are unique, so the pointers never decide the order. An object hit through several
    // colliders is listed once, at the place of its oldest one.
    std::sort(hits.begin(), hits.end());
    for (const auto& [serial, object] : hits)
        if (std::find(out.begin(), out.end(), object) == out.end()) out.push_back(object);
    return out;
}

std::size_t physics_system::overlapping_pairs() const {
    // Solid and trigger pairs together, as of the last step, less those ended since by a removal
    // or destruction.
    return impl_->pairs.size();
}
std::size_t physics_system::overlapping_areas() const {
    return impl_->area_pairs.size();
}

}  // namespace engine
