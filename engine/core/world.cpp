/*
 * Runs the game's objects, components, timed calls, routines and scenes from frame to frame.
 * advance() sets the clocks, runs pending creations and starts, catches up on fixed physics steps,
 * calls on_frame, then runs due calls, routines and audio, and closes with end_of_frame().
 * Destruction is deferred: destroying something marks and queues it, and end_of_frame() unlinks
 * it, so loops over the component list can go by index during the frame. Creation calls are held
 * back in a similar way while a copy or a scene is being built, so that on_create finds the whole
 * tree in place. A scene asked for with load_scene() is swapped in at the end of a frame, after
 * the destructions.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/audio/audio.h"
#include "engine/core/camera.h"
#include "engine/input/input.h"
#include "engine/store/store.h"

namespace engine {

// --- sky material, scene registry --------------------------------------------------

float sky_material::get_float(std::string_view name) const {
    // A name that is not stored reads as zero; has() tells that apart from a stored zero.
    const auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

color sky_material::get_color(std::string_view name) const {
    const auto it = colors_.find(name);
    return it == colors_.end() ? color{} : it->second;
}

bool sky_material::has(std::string_view name) const {
    return floats_.contains(name) || colors_.contains(name);
}

namespace {
// A local static is built on first use, so a scene can be registered during static initialisation
// whatever order the source files are initialised in. std::less<> allows a lookup by string_view
// without building a string.
std::map<std::string, scene_builder, std::less<>>& scenes() {
    static std::map<std::string, scene_builder, std::less<>> registry;
    return registry;
}

// The standard heap functions keep the largest element in front, so "later" has to count as larger
// for the earliest call to come out first. Equal times go by seq: of two calls due at 2.0 with seq
// 5 and 7, number 5 runs first, which keeps the order of scheduling.
bool heap_later(const auto& a, const auto& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}

// Frame lengths are floats added up in double: a wait of 0.1 s at 0.02 s frames falls due
// in the fifth frame, not one frame late because of rounding.
constexpr double due_tolerance = 1e-6;
// Destroyed objects kept for reuse, at most.
constexpr std::size_t max_spare_objects = 4096;
}  // namespace

void scene_registry::add(std::string name, scene_builder builder) {
    scenes()[std::move(name)] = std::move(builder);
}

// The pointer stays good while other scenes are added, because map nodes do not move. Adding the
// same name again replaces the builder behind it.
const scene_builder* scene_registry::find(std::string_view name) {
    const auto it = scenes().find(name);
    return it == scenes().end() ? nullptr : &it->second;
}

std::vector<std::string> scene_registry::names() {
    std::vector<std::string> out;
    for (const auto& [name, builder] : scenes()) out.push_back(name);
    return out;
}

// --- routine awaiters ----------------------------------------------------------------

void wait_seconds::await_suspend(routine::handle_type h) const noexcept {
    // start_routine sets owner_world before the body first runs, so it is there at the first
    // co_await. resume_at is an absolute time: 1.5 s awaited at game time 10 falls due at 11.5.
    // Even a wait of zero lasts until the next frame, because resume_routines passes over a
    // routine suspended in the current one.
    auto& p = h.promise();
    p.kind = routine::promise_type::wait_kind::seconds;
    p.resume_at = p.owner_world->game_time() + double(seconds);
    p.suspended_frame = p.owner_world->frame_count();
}

void next_frame::await_suspend(routine::handle_type h) const noexcept {
    auto& p = h.promise();
    p.kind = routine::promise_type::wait_kind::frame;
    p.suspended_frame = p.owner_world->frame_count();
}

// --- world ---------------------------------------------------------------------------

world::world(world_config config)
    : config_(config),
      fixed_delta_(config.fixed_delta),
      random_(config.seed),
      input_(std::make_unique<input_state>()),
      audio_(std::make_unique<audio_system>()),
      own_store_(std::make_unique<memory_store>()),
      store_(own_store_.get()),
      screen_size_(config.screen_size) {
    // The calls a busy scene has pending at once: scheduling one inside a step then never grows them.
    delayed_.reserve(256);
    step_delayed_.reserve(256);
}

world::~world() {
    build_pieces_.clear();
    next_piece_ = 0;
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    delayed_.clear();
    step_delayed_.clear();
    destroy_all_objects();
    // Last, because taking the objects down still calls on_object_destroyed on each system.
    systems_.clear();
}

void world::destroy_all_objects() {
    for (auto& o : objects_) mark_destroy(*o);
    end_of_frame();
}

// The world keeps just the pointer, so the store must outlive its use here; end_of_frame commits
// to it. Null puts the world's own memory store back.
void world::set_store(key_value_store* store) {
    store_ = store ? store : own_store_.get();
}

namespace {
#ifdef NDEBUG
bool strict_errors = false;
#else
bool strict_errors = true;
#endif
}  // namespace

void set_strict_programming_errors(bool strict) {
    strict_errors = strict;
}
bool strict_programming_errors() {
    return strict_errors;
}

// In strict mode this throws, so nothing after the call runs. Otherwise it returns and the caller
// has to carry on sensibly, as schedule does by returning. A message already reported is not
// logged again, which keeps an error repeated each frame from filling the log; the match is on the
// full text.
void world::report_programming_error(const std::string& message) {
    if (strict_errors) {
        log_.write("error: " + message);
        throw std::logic_error(message);
    }
    if (std::find(reported_errors_.begin(), reported_errors_.end(), message) != reported_errors_.end())
        return;
    reported_errors_.push_back(message);
    log_.write("error: " + message);
}

// --- objects -------------------------------------------------------------------------

scene_object& world::create_object(std::string_view name, scene_object* parent) {
    if (spare_objects_.empty()) {
        objects_.push_back(std::make_unique<scene_object>(*this, std::string(name)));
    } else {
        objects_.push_back(std::move(spare_objects_.back()));
        spare_objects_.pop_back();
        objects_.back()->recycle(name);
    }
    scene_object& o = *objects_.back();
    // A reused object gets a new serial as well, so lists sorted by serial, such as those in
    // tagged_, treat it as newly created.
    o.serial_ = next_serial_++;
    if (parent) {
        o.transform_.set_parent(parent, false);
    }
    return o;
}

scene_object& world::instantiate(const object_template& tpl, scene_object* parent) {
    scene_object& root = create_object(tpl.name, parent);
    root.transform_.local_position = tpl.position;
    root.transform_.local_rotation = tpl.rotation;
    root.transform_.local_scale = tpl.scale;
    // Builders may call instantiate themselves. Depth then goes 1, 2, 1, 0, and only the outermost
    // call runs the creations, so on_create of an inner copy also sees the finished outer tree.
    ++build_depth_;
    if (tpl.build) tpl.build(root);
    --build_depth_;
    if (build_depth_ == 0) run_creates();
    return root;
}

scene_object& world::instantiate(const object_template& tpl, const vec3& position, const quat& rotation,
                                 scene_object* parent) {
    // The given position and rotation replace the template's stored ones; its scale still applies.
    scene_object& root = create_object(tpl.name, parent);
    root.transform_.local_scale = tpl.scale;
    root.transform_.set_position(position);
    root.transform_.set_rotation(rotation);
    ++build_depth_;
    if (tpl.build) tpl.build(root);
    --build_depth_;
    if (build_depth_ == 0) run_creates();
    return root;
}

void world::reserve_type_bucket(std::type_index type, std::size_t copies) {
    auto found = bucket_of_type_.find(type);
    if (found == bucket_of_type_.end()) {
        // Empty, as a bucket whose members are all gone: queries test it once it has one.
        found = bucket_of_type_.emplace(type, type_buckets_.size()).first;
        type_buckets_.push_back({{}, nullptr, false});
    }
    type_buckets_[found->second].members.reserve(copies);
}

void world::component_attached(component& c) {
    components_.push_back(&c);
    c.attach_serial_ = next_serial_++;
    // typeid on a reference gives the most derived type, so the component must be fully
    // constructed by now. During a base constructor it would be filed under the base class.
    const std::type_index type(typeid(c));
    auto found = bucket_of_type_.find(type);
    if (found == bucket_of_type_.end()) {
        found = bucket_of_type_.emplace(type, type_buckets_.size()).first;
        type_buckets_.push_back({{}, &c, false});
    }
    // An index and not a pointer, since type_buckets_ may reallocate as new types appear. It stays
    // right because an emptied bucket keeps its place in the list.
    c.type_bucket_ = found->second;
    type_buckets_[found->second].members.push_back(&c);
    type_buckets_[found->second].sample = &c;
    if (auto* cam = dynamic_cast<camera*>(&c)) {
        cameras_.push_back(cam);
        main_camera_dirty_ = true;
    }
    // On an inactive object nothing is queued yet; object_activity_changed does it when the object
    // is switched on.
    if (c.object_->active_in_hierarchy_) {
        c.queued_create_ = c.queued_start_ = true;
        pending_create_.emplace_back(&c);
        pending_start_.emplace_back(&c);
    }
}

void world::object_activity_changed(scene_object& o) {
    main_camera_dirty_ = true;
    // Switching off queues nothing. Switching on queues just the components that have not had
    // their on_create or on_start and are not already waiting, so turning an object off and on
    // again repeats neither call.
    if (!o.active_in_hierarchy_) return;
    for (auto& c : o.components_) {
        if (!c->created_ && !c->queued_create_) {
            c->queued_create_ = true;
            pending_create_.emplace_back(c.get());
        }
        if (!c->started_ && !c->queued_start_) {
            c->queued_start_ = true;
            pending_start_.emplace_back(c.get());
        }
    }
    // Activated at run time: its components are created at once, as when copied in.
    if (build_depth_ == 0) run_creates();
}

void world::destroy(scene_object& object, float delay) {
    if (delay > 0.0f) {
        // An entry without an operation stands for a destruction. run_due_calls marks the object
        // when the time comes, and does nothing if the object has gone by then. cancel_scheduled
        // leaves such entries alone.
        push_delayed({schedule_base() + double(delay), next_seq_++, nullptr, nullptr, object_ref(&object),
                      in_physics_step_});
        return;
    }
    mark_destroy(object);
}

// The flag takes effect at once, since lookups skip a marked object, while its memory stays until
// end_of_frame. It also makes a second call harmless and ends the recursion at children that were
// marked earlier. A parent is queued ahead of the children marked along with it.
void world::mark_destroy(scene_object& o) {
    if (o.destroy_pending_) return;
    o.destroy_pending_ = true;
    main_camera_dirty_ = true;
    destroy_queue_.push_back(&o);
    for (auto* child : o.transform_.children_) mark_destroy(*child);
}

void world::destroy(component& c) {
    if (c.destroy_pending_) return;
    c.destroy_pending_ = true;
    main_camera_dirty_ = true;
    component_destroy_queue_.push_back(&c);
}

// The oldest match wins: objects_ is in creation order, and end_of_frame keeps that order when it
// closes gaps. Inactive objects and those marked for destruction are not found.
scene_object* world::find(std::string_view name) const {
    for (const auto& o : objects_)
        if (!o->destroy_pending_ && o->active_in_hierarchy_ && o->name == name) return o.get();
    return nullptr;
}

scene_object* world::find_with_tag(std::string_view tag) const {
    // Untagged objects are not in tagged_, so this case has to scan all objects.
    if (tag.empty()) {
        for (const auto& o : objects_)
            if (!o->destroy_pending_ && o->active_in_hierarchy_ && o->tag.empty()) return o.get();
        return nullptr;
    }
    const auto it = tagged_.find(tag);
    if (it == tagged_.end()) return nullptr;
    for (scene_object* o : it->second)
        if (!o->destroy_pending_ && o->active_in_hierarchy_) return o;
    return nullptr;
}

std::vector<scene_object*> world::find_all_with_tag(std::string_view tag) const {
    std::vector<scene_object*> out;
    find_all_with_tag(tag, out);
    return out;
}

// Clearing keeps the vector's capacity, so a caller that passes the same one each time stops
// allocating once it is large enough.
void world::find_all_with_tag(std::string_view tag, std::vector<scene_object*>& out) const {
    out.clear();
    if (tag.empty()) {
        for (const auto& o : objects_)
            if (!o->destroy_pending_ && o->active_in_hierarchy_ && o->tag.empty()) out.push_back(o.get());
        return;
    }
    const auto it = tagged_.find(tag);
    if (it == tagged_.end()) return;
    for (scene_object* o : it->second)
        if (!o->destroy_pending_ && o->active_in_hierarchy_) out.push_back(o);
}

component* world::find_component_by_type_name(std::string_view type_name) const {
    for (component* c : components_)
        if (!c->destroy_pending_ && c->active_and_enabled() && c->type_name() == type_name) return c;
    return nullptr;
}

// Must be called after o.tag has its new value: index_tag reads the tag from the object, and the
// old one is known only from the argument.
void world::object_tag_changed(scene_object& o, const std::string& old_tag) {
    if (!old_tag.empty()) unindex_tag(o, old_tag);
    index_tag(o);
    if (o.get_component<camera>()) main_camera_dirty_ = true;
}

void world::index_tag(scene_object& o) {
    if (o.tag.empty() || o.destroy_pending_) return;
    auto it = tagged_.find(std::string_view(o.tag));
    if (it == tagged_.end()) it = tagged_.emplace(o.tag.str(), std::vector<scene_object*>{}).first;
    auto& list = it->second;
    // Creation order; a new object's tag goes at the end.
    const auto at =
        std::upper_bound(list.begin(), list.end(), o.serial_,
                         [](std::uint64_t serial, const scene_object* x) { return serial < x->serial_; });
    // Sorting by serial makes find_with_tag return the oldest object even after a late change of
    // tag: with serials 3, 8 and 12 in the list, an object with serial 5 goes between 3 and 8.
    list.insert(at, &o);
}

void world::reserve_tag(std::string_view tag, std::size_t objects) {
    if (tag.empty()) return;
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) it = tagged_.emplace(std::string(tag), std::vector<scene_object*>{}).first;
    it->second.reserve(objects);
}

// The list stays in the map when it becomes empty, so its buffer serves the next object with that
// tag.
void world::unindex_tag(scene_object& o, std::string_view tag) {
    const auto it = tagged_.find(tag);
    if (it != tagged_.end()) std::erase(it->second, &o);
}

camera* world::main_camera() const {
    // Kept between calls. Adding, removing, (de)activating and tagging change it at once;
    // a camera's `enabled` flag, which the world does not see change, counts from the next
    // frame on (or at once if the kept camera itself is switched off).
    const auto usable = [](const camera* cam) {
        return !cam->destroy_pending_ && !cam->object_->destroy_pending_ && cam->active_and_enabled();
    };
    // A null result is kept too, so a scene without a usable camera is searched once a frame and
    // not on each call.
    if (!main_camera_dirty_ && main_camera_frame_ == frame_ && (!main_camera_ || usable(main_camera_)))
        return main_camera_;
    camera* first = nullptr;
    camera* tagged = nullptr;
    for (camera* cam : cameras_) {
        if (!usable(cam)) continue;
        // The first usable camera with this tag wins, in the order they were attached. An untagged
        // one is just the fallback, so the search has to go on past it.
        if (cam->object().tag == "MainCamera") {
            tagged = cam;
            break;
        }
        if (!first) first = cam;
    }
    main_camera_ = tagged ? tagged : first;
    main_camera_dirty_ = false;
    main_camera_frame_ = frame_;
    return main_camera_;
}

// --- frame loop ----------------------------------------------------------------------

void world::run_creates() {
    while (!pending_create_.empty()) {
        std::vector<ref<component>> batch;
        if (!spare_batches_.empty()) {
            batch = std::move(spare_batches_.back());
            spare_batches_.pop_back();
        }
        // on_create may attach components or instantiate copies, which adds to pending_create_ and
        // can enter this function again. Swapping the list out keeps the loop's vector still, and
        // each nested call takes a batch of its own; the outer loop then picks up what was added.
        batch.swap(pending_create_);
        for (auto& r : batch) {
            component* c = r.get();
            if (!c) continue;
            c->queued_create_ = false;
            // A component whose object is inactive is dropped here, with queued_create_ already
            // cleared, so that object_activity_changed can queue it again.
            if (c->created_ || c->destroy_pending_ || !c->object_->active_in_hierarchy_) continue;
            // Set before the call, so that a nested run_creates cannot create the component a
            // second time.
            c->created_ = true;
            c->on_create();
        }
        batch.clear();
        spare_batches_.push_back(std::move(batch));
    }
}

void world::run_starts() {
    run_creates();
    if (pending_start_.empty()) return;
    const auto take_batch = [this] {
        std::vector<ref<component>> b;
        if (!spare_batches_.empty()) {
            b = std::move(spare_batches_.back());
            spare_batches_.pop_back();
        }
        return b;
    };
    std::vector<ref<component>> waiting = take_batch();  // disabled: they start once enabled
    // An on_start that keeps adding components could go on for ever, so the rounds are capped at
    // 64. What is left stays in pending_start_ for the next call.
    for (int guard = 0; !pending_start_.empty() && guard < 64; ++guard) {
        std::vector<ref<component>> batch = take_batch();
        batch.swap(pending_start_);
        for (auto& r : batch) {
            component* c = r.get();
            if (!c || c->started_ || c->destroy_pending_) continue;
            if (!c->object_->active_in_hierarchy_) {
                c->queued_start_ = false;  // queued again when the object is activated
                continue;
            }
            // queued_start_ stays true here, because the component goes back into the queue below;
            // otherwise activating its object would queue it twice.
            if (!c->enabled || !c->created_) {
                waiting.push_back(r);
                continue;
            }
            c->queued_start_ = false;
            c->started_ = true;
            c->on_start();
        }
        batch.clear();
        spare_batches_.push_back(std::move(batch));
        // Components attached by an on_start need their on_create before the next round may start
        // them.
        run_creates();
    }
    // Put back only after the loop. Inside it, a disabled component would keep the queue from
    // emptying and use up all the rounds.
    for (auto& r : waiting) pending_start_.push_back(std::move(r));
    waiting.clear();
    spare_batches_.push_back(std::move(waiting));
}

void world::flush_pending() {
    run_creates();
    run_starts();
}

void world::run_physics_step() {
    // While this is set, schedule and the delayed destroy file their calls among the step's own,
    // which later steps check as well as the end of the frame.
    in_physics_step_ = true;
    for (auto& s : systems_) s->on_physics_step_begin(*this);
    // What earlier steps scheduled and has fallen due by this step's time runs first, so a
    // step sees the effect of every call that fell due before it ended.
    run_due_calls(step_time_, false);
    // The count is taken first, so a component attached during the step waits for the next one.
    // Going by index and not by iterator matters, because attaching may reallocate components_.
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        component* c = components_[i];
        if (c->started_ && !c->destroy_pending_ && !c->object_->destroy_pending_ && c->active_and_enabled())
            c->on_physics_step();
    }
    for (auto& s : systems_) s->on_physics_step(*this, fixed_delta_);
    ++physics_steps_;
    in_physics_step_ = false;
}

void world::run_every_frame() {
    // As in the physics step, components attached during the loop are left for the next frame.
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        component* c = components_[i];
        if (c->started_ && !c->destroy_pending_ && !c->object_->destroy_pending_ && c->active_and_enabled())
            c->on_frame();
    }
}

void world::keep_headroom() {
    const auto grow = [](auto& v, std::size_t least) {
        // Room for twice the current size: 300 components ask for a capacity of 600, while 100 ask
        // for the minimum of 256. It is called just before the physics steps, so that the growth
        // happens here and seldom in the middle of a step.
        const std::size_t want = std::max(least, 2 * v.size());
        if (v.capacity() < want) v.reserve(want);
    };
    grow(components_, 256);
    for (auto& b : type_buckets_) grow(b.members, 4);
    // Only the tags in use: a list that never had an object stays without a buffer.
    for (auto& entry : tagged_) grow(entry.second, 0);
    grow(pending_create_, 64);
    grow(pending_start_, 64);
    // The destroy queues swap with their batch buffers at each end of frame: each gets the
    // room of the larger, so that a step's destructions fit whichever buffer is the queue.
    grow(destroy_queue_, std::max<std::size_t>(64, doomed_.capacity()));
    grow(component_destroy_queue_, std::max<std::size_t>(16, lone_doomed_.capacity()));
    component::keep_spare_blocks();
}

void world::advance(float unscaled_delta) {
    // A build spread over frames that is still open is completed first, so the frame never runs on
    // half a scene.
    finish_build();
    ++frame_;
    // A negative length counts as zero, and a long stall as max_frame_time. Both clocks advance by
    // the clamped value, so they can fall behind real time.
    unscaled_delta_ = std::clamp(unscaled_delta, 0.0f, config_.max_frame_time);
    // At a time scale of 0 the game clock and the accumulator stand still: no physics step falls
    // due and waits in seconds hold, while on_frame, input, audio and next_frame waits go on.
    delta_ = unscaled_delta_ * time_scale_;
    unscaled_time_ += unscaled_delta_;
    game_time_ += delta_;

    input_->begin_frame(unscaled_delta_);
    for (auto& s : systems_) s->on_input(*this);
    run_starts();

    keep_headroom();
    accumulator_ += delta_;
    int steps = 0;
    while (accumulator_ >= fixed_delta_ && steps < config_.max_physics_steps) {
        accumulator_ -= fixed_delta_;
        // The game time at which this step ends. With steps of 0.02, a frame of 0.05 that brings
        // the game time to 1.05 and an empty accumulator before it, the steps end at 1.02 and
        // 1.04, and 0.01 is carried over to the next frame.
        step_time_ = game_time_ - double(accumulator_);
        run_physics_step();
        run_starts();
        ++steps;
    }
    if (accumulator_ >= fixed_delta_) accumulator_ = 0;  // drop the backlog of a long hitch

    run_every_frame();
    for (auto& s : systems_) s->on_late_frame(*this);
    run_delayed_calls();
    resume_routines();
    audio_->update(unscaled_delta_);  // ages the voices, runs the frame's sound work
    end_of_frame();
}

// --- delayed calls -------------------------------------------------------------------

void world::push_delayed(delayed_call call) {
    // Two heaps, because calls made in a physics step are checked at each step and again in the
    // frame, the others once a frame.
    auto& heap = call.in_step ? step_delayed_ : delayed_;
    heap.push_back(std::move(call));
    std::push_heap(heap.begin(), heap.end(), [](auto& a, auto& b) { return heap_later(a, b); });
}

void world::schedule(component& c, std::string_view name, float seconds) {
    const bound_operation* op = c.find_operation(name);
    if (!op) {
        report_programming_error("schedule: " + std::string(c.type_name()) + " has no operation \"" +
                                 std::string(name) + "\"");
        return;
    }
    // A negative delay counts as zero. The entry holds a plain pointer to the operation, so it may
    // be read only once the target is known to be alive, as cancel_scheduled, is_scheduled and
    // run_due_calls do.
    push_delayed({schedule_base() + double(std::max(seconds, 0.0f)),
                  next_seq_++,
                  ref<component>(&c),
                  op,
                  {},
                  in_physics_step_});
}

void world::cancel_scheduled(const component& c, std::optional<std::string_view> name) {
    for (auto* heap : {&delayed_, &step_delayed_}) {
        const auto before = heap->size();
        std::erase_if(*heap, [&](const delayed_call& d) {
            return d.op && d.target.get() == &c && (!name || d.op->name == *name);
        });
        // Erasing from the middle breaks the heap order that push_heap and pop_heap rely on, so it
        // is rebuilt, but only if something was removed.
        if (heap->size() != before)
            std::make_heap(heap->begin(), heap->end(), [](auto& a, auto& b) { return heap_later(a, b); });
    }
}

bool world::is_scheduled(const component& c, std::string_view name) const {
    const auto match = [&](const delayed_call& d) {
        return d.op && d.target.get() == &c && d.op->name == name;
    };
    return std::any_of(delayed_.begin(), delayed_.end(), match) ||
           std::any_of(step_delayed_.begin(), step_delayed_.end(), match);
}

void world::run_delayed_calls() {
    run_due_calls(game_time_, true);
}

void world::run_due_calls(double now, bool frame_calls_too) {
    // Calls scheduled while this runs wait for a later step or frame, even with a zero delay.
    const std::uint64_t limit = next_seq_;
    const auto later = [](auto& a, auto& b) { return heap_later(a, b); };
    const auto due = [&](const std::vector<delayed_call>& heap) {
        return !heap.empty() && heap.front().due <= now + due_tolerance;
    };
    held_back_.clear();
    for (;;) {
        // Both heaps in one due order.
        std::vector<delayed_call>* heap = due(step_delayed_) ? &step_delayed_ : nullptr;
        // The frame's call goes first only if the step's front call is later by the same rule, due
        // time and then seq, so the two heaps run as if they were one.
        if (frame_calls_too && due(delayed_) && (!heap || later(step_delayed_.front(), delayed_.front())))
            heap = &delayed_;
        if (!heap) break;
        std::pop_heap(heap->begin(), heap->end(), later);
        // Taken out of the heap before it runs, since the operation may schedule more calls and so
        // move the heap's storage.
        delayed_call call = std::move(heap->back());
        heap->pop_back();
        // With limit at 40, a call scheduled during this run has seq 40 or more. It is set aside
        // and pushed back after the loop; left in the heap, an operation that reschedules itself
        // with no delay would keep the loop going for ever.
        if (call.seq >= limit) {
            held_back_.push_back(std::move(call));
            continue;
        }
        if (!call.op) {
            if (scene_object* o = call.object.get()) mark_destroy(*o);
            continue;
        }
        // The call runs while its component exists, active or not, like a timer it set.
        component* target = call.target.get();
        if (target && !target->destroy_pending_) call.op->fn(*target);
    }
    for (auto& call : held_back_) push_delayed(std::move(call));
    held_back_.clear();
}

// --- routines ------------------------------------------------------------------------

void world::start_routine(component& c, routine r) {
    auto handle = r.release();
    if (!handle) return;
    // The body has not run yet, because a routine suspends at its very start. That leaves room to
    // set the world, which the first co_await already needs.
    handle.promise().owner_world = this;
    routines_.push_back({ref<component>(&c), handle});
    resume_at(routines_.size() - 1);
}

void world::stop_routines(const component& c) {
    for (auto& r : routines_) {
        if (!r.handle || r.owner.get() != &c) continue;
        // A coroutine must not be destroyed while it runs. When a routine stops its own
        // component's routines, it is only flagged, and resume_at destroys it once it hands
        // control back. The others go now and leave an empty slot behind.
        if (r.handle == current_routine_) {
            r.stop = true;
        } else {
            r.handle.destroy();
            r.handle = {};
        }
    }
}

void world::resume_at(std::size_t index) {
    auto handle = routines_[index].handle;
    // Saved because a routine may start another one, which comes through here again before the
    // first has suspended.
    const auto outer = current_routine_;
    current_routine_ = handle;
    handle.resume();
    current_routine_ = outer;
    auto& r = routines_[index];  // the vector may have grown meanwhile
    const bool failed = static_cast<bool>(handle.promise().error);
    if (handle.done() || r.stop || failed) {
        // The exception lives in the promise, which goes with the coroutine's frame, so it is
        // copied out before destroy(). It then reaches the caller of start_routine or of
        // resume_routines.
        auto error = handle.promise().error;
        handle.destroy();
        r.handle = {};
        if (error) std::rethrow_exception(error);
    }
}

void world::resume_routines() {
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto& r = routines_[i];
        if (!r.handle) continue;
        component* owner = r.owner.get();
        // A routine ends with its component, and when its object is switched off.
        if (!owner || owner->destroy_pending_ || !owner->object_->active_in_hierarchy_) {
            r.handle.destroy();
            r.handle = {};
            continue;
        }
        const auto& p = r.handle.promise();
        // A routine that waits for the next frame in frame 12 is passed over at the end of frame
        // 12 and goes on in frame 13. This also holds back routines started earlier in the same
        // frame.
        if (p.suspended_frame >= frame_) continue;
        if (p.kind == routine::promise_type::wait_kind::seconds && p.resume_at > game_time_ + due_tolerance)
            continue;
        resume_at(i);
    }
    // Empty slots are removed here and not where a routine ends, because resume_at and the loop
    // above rely on indices that do not shift.
    std::erase_if(routines_, [](const running_routine& r) { return !r.handle; });
}

// --- end of frame --------------------------------------------------------------------

void world::end_of_frame() {
    // Lone components first, then whole objects (with their children). The queues swap
    // with the batch buffers, so neither gives up its capacity.
    while (!component_destroy_queue_.empty() || !destroy_queue_.empty()) {
        lone_doomed_.swap(component_destroy_queue_);
        for (component* c : lone_doomed_) {
            if (c->object_->destroy_pending_) continue;  // goes with its object below
            // on_destroy answers on_create: a component that was never created gets neither.
            if (c->created_) c->on_destroy();
            c->invalidate_references();
            auto& list = c->object_->components_;
            std::erase(components_, c);
            std::erase(cameras_, c);
            auto& bucket = type_buckets_[c->type_bucket_];
            std::erase(bucket.members, c);
            bucket.sample = bucket.members.empty() ? nullptr : bucket.members.front();
            std::erase_if(list, [c](const std::unique_ptr<component>& p) { return p.get() == c; });
        }
        lone_doomed_.clear();
        doomed_.swap(destroy_queue_);
        if (doomed_.empty()) continue;
        // Two passes: first the calls to systems and components, while references to the doomed
        // objects still resolve, then the unlinking. In a single pass, a later on_destroy would
        // find references to earlier objects already cleared.
        for (scene_object* o : doomed_) {
            for (auto& s : systems_) s->on_object_destroyed(*this, *o);
            for (auto& c : o->components_) {
                c->destroy_pending_ = true;
                if (c->created_) c->on_destroy();
            }
        }
        for (scene_object* o : doomed_) {
            for (auto& c : o->components_) {
                c->invalidate_references();
                type_buckets_[c->type_bucket_].dirty = true;
            }
            if (!o->tag.empty()) unindex_tag(*o, o->tag);
            o->invalidate_references();
            // Only a parent that stays needs its child list corrected; one that is going too loses
            // the list anyway.
            if (scene_object* p = o->transform_.parent_; p && !p->destroy_pending_)
                std::erase(p->transform_.children_, o);
        }
        doomed_.clear();
        std::erase_if(components_, [](component* c) { return c->object_->destroy_pending_; });
        std::erase_if(cameras_, [](camera* c) { return c->object_->destroy_pending_; });
        for (auto& bucket : type_buckets_) {
            // Only buckets that lost a member are searched, and each of them once, however many of
            // its components went.
            if (!bucket.dirty) continue;
            bucket.dirty = false;
            std::erase_if(bucket.members, [](component* c) { return c->object_->destroy_pending_; });
            bucket.sample = bucket.members.empty() ? nullptr : bucket.members.front();
        }
        main_camera_dirty_ = true;
        // The destroyed objects go back to the spares, in order; their components go now.
        std::size_t kept = 0;
        // Closes the gaps without changing the order: of A, B and C with B marked, C moves into
        // slot 1 and the list is cut to two.
        for (auto& o : objects_) {
            if (!o->destroy_pending_) {
                if (&objects_[kept] != &o) objects_[kept] = std::move(o);
                ++kept;
                continue;
            }
            o->components_.clear();
            if (spare_objects_.size() < max_spare_objects)
                spare_objects_.push_back(std::move(o));
            else
                o.reset();
        }
        objects_.resize(kept);
    }
    // After the on_destroy calls, so that what they saved is part of this commit.
    store_->commit();
    if (scene_request_) {
        // Taken and cleared before the old scene goes. Otherwise clear_scene would put the request
        // back and the same scene would load again a frame later.
        std::string name = std::move(*scene_request_);
        scene_request_.reset();
        if (const scene_builder* builder = scene_registry::find(name)) {
            clear_scene();
            build_scene(name, *builder);
        }
    }
}

// --- scenes --------------------------------------------------------------------------

bool world::load_scene(std::string_view name) {
    if (!scene_registry::find(name)) {
        log_.write("load_scene: no scene named \"" + std::string(name) + "\"");
        return false;
    }
    // Only noted here, so the current frame finishes in the old scene. A later request in the same
    // frame replaces this one.
    scene_request_ = std::string(name);
    return true;
}

// Swaps scenes on the spot and completes the build even when builds are spread over frames. It
// destroys objects at once, so it must not be called from a component's own calls, where the world
// is still looping over its components.
void world::load_scene_now(std::string_view name) {
    const scene_builder* builder = scene_registry::find(name);
    if (!builder) throw std::invalid_argument("no scene named \"" + std::string(name) + "\"");
    finish_build();
    clear_scene();
    build_scene(name, *builder);
    finish_build();
}

void world::clear_scene() {
    for (auto& s : systems_) s->on_scene_unload(*this);
    // Marking a root takes its children along, so only roots are looked at, and what hangs below a
    // surviving root survives with it.
    for (auto& o : objects_)
        if (!o->transform_.parent_ && !o->survives_loads_) mark_destroy(*o);
    // end_of_frame acts on a pending request, which would build a scene in the middle of the
    // clearing, so the request is put aside meanwhile.
    const auto saved_request = std::move(scene_request_);
    scene_request_.reset();
    end_of_frame();
    scene_request_ = saved_request;
    sky_.clear();
}

void world::build_scene(std::string_view name, const scene_builder& builder) {
    scene_name_ = std::string(name);
    scene_loads_.push_back({scene_name_, game_time_});
    build_pieces_.clear();
    next_piece_ = 0;
    // The build counts as one until its last piece is in: creation calls wait for it.
    build_pieces_.emplace_back(builder);
    // The builder itself is the first piece and runs now. Pieces it adds follow at once, or one by
    // one through build_next_piece when builds are spread.
    build_next_piece();
    if (!spread_builds_) finish_build();
}

void world::add_build_piece(std::function<void(world&)> piece) {
    // The list is emptied when the last piece is done, so an empty list means that no build is
    // open.
    if (build_pieces_.empty()) throw std::logic_error("add_build_piece: no scene is being built");
    build_pieces_.push_back(std::move(piece));
}

void world::build_next_piece() {
    if (!building()) return;
    // Moved out first: a piece may add pieces, which may move the list.
    std::function<void(world&)> piece = std::move(build_pieces_[next_piece_]);
    ++next_piece_;
    // Keeps copies made by the piece from running their creations early; they run together after
    // the last piece.
    ++build_depth_;
    piece(*this);
    --build_depth_;
    if (building()) return;
    build_pieces_.clear();
    next_piece_ = 0;
    run_creates();
}

// Pieces added by other pieces are run too, since the condition is tested afresh each time.
// Without an open build this does nothing.
void world::finish_build() {
    while (building()) build_next_piece();
}

}  // namespace engine
