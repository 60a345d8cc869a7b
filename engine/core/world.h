// The world: the loaded scene and everything the game's components run on — object
// creation and search, the frame loop with its fixed physics step, time and time scale,
// delayed calls and routines, scene loading, and the services (randomness, log, input,
// audio, settings store, camera, sky). One world per running game.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"

namespace engine {

class input_state;
class audio_system;
class key_value_store;
class camera;

// Something the world drives besides components: physics, the widget system, renderers.
class world_system {
public:
    virtual ~world_system() = default;
    // Input phase, after the input state of the frame is set (widgets route pointers here).
    virtual void on_input(world&) {}
    // At the start of each physics step, before any component's physics-step call.
    virtual void on_physics_step_begin(world&) {}
    // Inside each physics step, after the components' every-physics-step calls.
    virtual void on_physics_step(world&, float /*fixed_delta*/) {}
    // After the every-frame calls (2D overlaps that follow the camera are checked here).
    virtual void on_late_frame(world&) {}
    // An object is about to be destroyed (its components still exist).
    virtual void on_object_destroyed(world&, scene_object&) {}
    // The scene is about to be replaced.
    virtual void on_scene_unload(world&) {}
};

// The sky material of the scene: named float and colour properties ("_Exposure", "_Tint").
class sky_material {
public:
    float get_float(std::string_view name) const;
    void set_float(std::string_view name, float value) { floats_[std::string(name)] = value; }
    color get_color(std::string_view name) const;
    void set_color(std::string_view name, color value) { colors_[std::string(name)] = value; }
    bool has(std::string_view name) const;
    void clear() { floats_.clear(), colors_.clear(); }

private:
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, color, std::less<>> colors_;
};

struct world_config {
    std::uint64_t seed = 1;
    float fixed_delta = 0.02f;
    // A frame longer than this counts as this long, so a hitch cannot stall the game.
    float max_frame_time = 0.25f;
    // At most this many physics steps catch up in one frame; the rest of the backlog is dropped.
    int max_physics_steps = 10;
    vec2 screen_size{1280.0f, 720.0f};
};

using scene_builder = std::function<void(world&)>;

// Programming errors (a delayed call or a button wired to an operation its target's type
// does not have) stop loudly when strict: they are logged and thrown as std::logic_error.
// Otherwise each distinct one is logged once and the faulty call is skipped, so a player's
// game goes on. Strict by default in debug builds; every test executable turns it on.
void set_strict_programming_errors(bool strict);
bool strict_programming_errors();

// Scene builders by name, shared by every world of the process.
class scene_registry {
public:
    static void add(std::string name, scene_builder builder);
    static const scene_builder* find(std::string_view name);
    static std::vector<std::string> names();
};

class world {
public:
    explicit world(world_config config = {});
    ~world();
    world(const world&) = delete;
    world& operator=(const world&) = delete;

    // --- Objects -------------------------------------------------------------------
    scene_object& create_object(std::string_view name, scene_object* parent = nullptr);
    // A copy of the template at its own stored pose, or at the given world pose.
    scene_object& instantiate(const object_template& tpl, scene_object* parent = nullptr);
    scene_object& instantiate(const object_template& tpl, const vec3& position, const quat& rotation,
                              scene_object* parent = nullptr);
    // Deferred to the end of the frame; with a delay, after that many seconds of scaled time.
    void destroy(scene_object& object, float delay = 0.0f);
    void destroy(component& c);

    // First active object of that name / tag, in creation order.
    scene_object* find(std::string_view name) const;
    // Tags are indexed: these cost the number of objects with that tag, not a scan.
    scene_object* find_with_tag(std::string_view tag) const;
    std::vector<scene_object*> find_all_with_tag(std::string_view tag) const;
    // The same into a buffer the caller keeps (cleared first), so a steady caller allocates nothing.
    void find_all_with_tag(std::string_view tag, std::vector<scene_object*>& out) const;
    // Makes the index of a tag that copies made later will carry (room for `objects` of
    // them), so that tagging the first ones inside a physics step allocates nothing.
    void reserve_tag(std::string_view tag, std::size_t objects);
    // First component of that type on an active object (and enabled), or all of them, in
    // attach order. Components are indexed by type: these cost the number of components
    // of the matching types, not a scan of every component.
    template <class T>
    T* find_component() const;
    template <class T>
    std::vector<T*> find_components() const;
    template <class T>
    void find_components(std::vector<T*>& out) const;
    // Makes ahead, as a scene is built, what the first component of type T would otherwise
    // make when it is added inside a physics step (a shot's): the type's table of bound
    // operations (filled by the constructor of a throwaway instance, so T's default
    // constructor must do no more than bind its calls), a spare block of T's size, and
    // the type's index with room for `copies`. Nothing is added to the scene.
    template <class T>
    void make_component_type_ahead(std::size_t copies);
    // The same by class name ("ship_controller"), for input scripts.
    component* find_component_by_type_name(std::string_view type_name) const;
    // Every object, in creation order (includes inactive ones).
    const std::vector<std::unique_ptr<scene_object>>& objects() const { return objects_; }

    // --- Frame loop ----------------------------------------------------------------
    // Advances one frame of `unscaled_delta` seconds (input → physics steps → every-frame
    // calls → delayed calls and routines → end of frame).
    void advance(float unscaled_delta);
    // Runs pending creation and start calls now (tests use it after building a scene).
    void flush_pending();

    // --- Time ----------------------------------------------------------------------
    double game_time() const { return game_time_; }
    double unscaled_time() const { return unscaled_time_; }
    // Scaled frame delta; inside a physics step, the fixed step length.
    float delta_time() const { return in_physics_step_ ? fixed_delta_ : delta_; }
    float unscaled_delta_time() const { return unscaled_delta_; }
    float fixed_delta_time() const { return fixed_delta_; }
    float time_scale() const { return time_scale_; }
    void set_time_scale(float scale) { time_scale_ = scale < 0 ? 0 : scale; }
    int target_frame_rate() const { return target_frame_rate_; }
    void set_target_frame_rate(int fps) { target_frame_rate_ = fps; }
    std::uint64_t frame_count() const { return frame_; }
    std::uint64_t physics_step_count() const { return physics_steps_; }
    bool in_physics_step() const { return in_physics_step_; }

    // --- Delayed calls and routines ------------------------------------------------
    void schedule(component& c, std::string_view name, float seconds);
    void cancel_scheduled(const component& c, std::optional<std::string_view> name);
    bool is_scheduled(const component& c, std::string_view name) const;
    void start_routine(component& c, routine r);
    void stop_routines(const component& c);
    std::size_t pending_delayed_calls() const { return delayed_.size() + step_delayed_.size(); }
    std::size_t running_routines() const { return routines_.size(); }

    // --- Scenes --------------------------------------------------------------------
    // Replaces the scene at the end of this frame; false (and a log line) for unknown names.
    bool load_scene(std::string_view name);
    // Replaces the scene now (start-up and tests). Throws std::invalid_argument for unknown names.
    void load_scene_now(std::string_view name);
    const std::string& scene_name() const { return scene_name_; }
    // For a builder: a piece of the scene that runs after the builder and after every piece
    // added before it. Built at once, the pieces run straight after the builder; with
    // spread builds on, a load at the end of a frame runs only the builder and the pieces
    // wait for build_next_piece(). Either way the scene comes out the same, and its
    // components' creation calls run once the last piece is in. Throws std::logic_error
    // outside a scene's build.
    void add_build_piece(std::function<void(world&)> piece);
    // A game in a window spreads a long build over several animation frames (drawing none
    // of them), so that no frame stalls. Off by default: headless runs build at once.
    void set_spread_builds(bool on) { spread_builds_ = on; }
    // True while pieces of the scene wait. Nothing else may run meanwhile: advance() and
    // load_scene_now() finish the build first.
    bool building() const { return next_piece_ < build_pieces_.size(); }
    // Runs the next waiting piece; the last one finishes the build.
    void build_next_piece();
    void finish_build();
    struct scene_load {
        std::string name;
        double time;
    };
    const std::vector<scene_load>& scene_loads() const { return scene_loads_; }

    // --- Services ------------------------------------------------------------------
    random_generator& random() { return random_; }
    debug_log& log() { return log_; }
    input_state& input() { return *input_; }
    audio_system& audio() { return *audio_; }
    key_value_store& store() { return *store_; }
    // The world does not own a store set here; it must outlive the world.
    void set_store(key_value_store* store);
    sky_material& sky() { return sky_; }
    // The active camera tagged "MainCamera", else the first active camera; nullptr if none.
    camera* main_camera() const;
    vec2 screen_size() const { return screen_size_; }
    void set_screen_size(vec2 size) { screen_size_ = size; }

    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    template <class T, class... Args>
    T& add_system(Args&&... args);
    template <class T>
    T* system() const;

    // --- Internal, used by scene_object and component ------------------------------
    void component_attached(component& c);
    void object_activity_changed(scene_object& o);
    void object_tag_changed(scene_object& o, const std::string& old_tag);
    // Throws std::logic_error when strict_programming_errors(); else logs it once.
    void report_programming_error(const std::string& message);

private:
    // Every component of one dynamic type, in attach order.
    struct type_bucket {
        std::vector<component*> members;
        component* sample = nullptr;  // a live member (nullptr when empty), to test what it derives from
        bool dirty = false;           // holds destroyed members until the end of the frame
    };
    // The buckets whose type derives from a queried type.
    struct type_query {
        std::vector<std::size_t> buckets;
        std::vector<std::size_t> unknown;  // empty when the query met them: tested once filled
        std::size_t buckets_seen = 0;
        bool (*matches)(component*) = nullptr;
    };
    struct string_hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <class T>
    const type_query& query_for() const;
    static bool eligible(const component* c);
    void index_tag(scene_object& o);
    void reserve_type_bucket(std::type_index type, std::size_t copies);
    void unindex_tag(scene_object& o, std::string_view tag);

    struct delayed_call {
        double due;
        std::uint64_t seq;
        ref<component> target;
        const bound_operation* op;  // nullptr: destroy the target object
        object_ref object;          // for delayed destruction
        bool in_step = false;       // scheduled inside a physics step
    };
    // Calls and delayed destructions scheduled inside a physics step count from that
    // step's time and live in their own heap, so the steps can run them.
    struct running_routine {
        ref<component> owner;
        routine::handle_type handle;
        bool stop = false;  // stopped while it was running; destroyed once it suspends
    };

    void run_creates();
    void run_starts();
    void run_delayed_calls();
    void run_due_calls(double now, bool frame_calls_too);
    void push_delayed(delayed_call call);
    // The time a delay counts from: the step's inside a physics step, else the frame's.
    double schedule_base() const { return in_physics_step_ ? step_time_ : game_time_; }
    void resume_routines();
    void end_of_frame();
    // Before a frame's steps: the component and tag lists get room for twice their size, so that
    // objects made inside the steps (shots, debris) find it there.
    void keep_headroom();
    void destroy_now(scene_object& o);
    void mark_destroy(scene_object& o);
    void clear_scene();
    void build_scene(std::string_view name, const scene_builder& builder);
    void resume_at(std::size_t index);
    void destroy_all_objects();
    void run_every_frame();
    void run_physics_step();

    world_config config_;
    std::vector<std::unique_ptr<scene_object>> objects_;
    std::vector<std::unique_ptr<scene_object>> spare_objects_;  // destroyed, to be handed out again
    std::vector<component*> components_;
    std::vector<type_bucket> type_buckets_;
    std::unordered_map<std::type_index, std::size_t> bucket_of_type_;  // looked up, never walked
    mutable std::unordered_map<std::type_index, type_query> type_queries_;
    // Objects by tag (not the empty one), in creation order; looked up, never walked.
    std::unordered_map<std::string, std::vector<scene_object*>, string_hash, std::equal_to<>> tagged_;
    std::vector<ref<component>> pending_create_;
    std::vector<ref<component>> pending_start_;
    std::vector<scene_object*> destroy_queue_;
    std::vector<component*> component_destroy_queue_;
    // The batches being worked through, swapped with the queues above so that neither
    // loses its capacity; creation may nest (a creation call that copies a template).
    std::vector<std::vector<ref<component>>> spare_batches_;
    std::vector<scene_object*> doomed_;
    std::vector<component*> lone_doomed_;
    std::vector<delayed_call> delayed_;       // min-heap on (due, seq), scheduled outside steps
    std::vector<delayed_call> step_delayed_;  // min-heap on (due, seq), scheduled inside steps
    std::vector<delayed_call> held_back_;     // scheduled while due calls run: a later turn
    std::vector<running_routine> routines_;
    std::vector<std::unique_ptr<world_system>> systems_;
    int build_depth_ = 0;
    // The pieces of the scene being built, and the next one to run.
    std::vector<std::function<void(world&)>> build_pieces_;
    std::size_t next_piece_ = 0;
    bool spread_builds_ = false;
    routine::handle_type current_routine_{};
    bool components_removed_ = false;
    std::uint64_t next_seq_ = 0;
    std::uint64_t next_serial_ = 0;

    double game_time_ = 0;
    double step_time_ = 0;  // game time at the end of the running physics step
    double unscaled_time_ = 0;
    float delta_ = 0;
    float unscaled_delta_ = 0;
    float fixed_delta_;
    float accumulator_ = 0;
    float time_scale_ = 1;
    int target_frame_rate_ = 60;
    std::uint64_t frame_ = 0;
    std::uint64_t physics_steps_ = 0;
    bool in_physics_step_ = false;
    bool quit_requested_ = false;

    std::vector<camera*> cameras_;  // in attach order
    mutable camera* main_camera_ = nullptr;
    mutable bool main_camera_dirty_ = true;
    mutable std::uint64_t main_camera_frame_ = 0;
    std::vector<std::string> reported_errors_;

    std::string scene_name_;
    std::optional<std::string> scene_request_;
    std::vector<scene_load> scene_loads_;

    random_generator random_;
    debug_log log_;
    std::unique_ptr<input_state> input_;
    std::unique_ptr<audio_system> audio_;
    std::unique_ptr<key_value_store> own_store_;
    key_value_store* store_ = nullptr;
    sky_material sky_;
    vec2 screen_size_;
};

// ---------------------------------------------------------------------------------------

inline bool world::eligible(const component* c) {
    return !c->destroy_pending_ && c->active_and_enabled();
}

template <class T>
const world::type_query& world::query_for() const {
    auto [it, fresh] = type_queries_.try_emplace(std::type_index(typeid(T)));
    type_query& q = it->second;
    if (fresh) q.matches = [](component* c) { return dynamic_cast<T*>(c) != nullptr; };
    for (; q.buckets_seen < type_buckets_.size(); ++q.buckets_seen) q.unknown.push_back(q.buckets_seen);
    if (!q.unknown.empty())
        std::erase_if(q.unknown, [&](std::size_t b) {
            component* sample = type_buckets_[b].sample;
            if (!sample) return false;
            if (q.matches(sample)) q.buckets.push_back(b);
            return true;
        });
    return q;
}

template <class T>
T* world::find_component() const {
    const type_query& q = query_for<T>();
    component* best = nullptr;
    for (std::size_t b : q.buckets)
        for (component* c : type_buckets_[b].members)
            if (eligible(c)) {
                if (!best || c->attach_serial_ < best->attach_serial_) best = c;
                break;
            }
    return best ? object_detail::component_cast<T>(best) : nullptr;
}

template <class T>
void world::find_components(std::vector<T*>& out) const {
    out.clear();
    const type_query& q = query_for<T>();
    for (std::size_t b : q.buckets)
        for (component* c : type_buckets_[b].members)
            if (eligible(c)) out.push_back(object_detail::component_cast<T>(c));
    if (q.buckets.size() > 1)
        std::sort(out.begin(), out.end(), [](const T* a, const T* b) {
            return static_cast<const component*>(a)->attach_serial_ <
                   static_cast<const component*>(b)->attach_serial_;
        });
}

template <class T>
std::vector<T*> world::find_components() const {
    std::vector<T*> out;
    find_components(out);
    return out;
}

template <class T>
void world::make_component_type_ahead(std::size_t copies) {
    static_assert(std::is_base_of_v<component, T>, "components derive from engine::component");
    // Its block goes back to the spare blocks of its size as it is deleted.
    { const auto throwaway = std::make_unique<T>(); }
    reserve_type_bucket(std::type_index(typeid(T)), copies);
}

template <class T, class... Args>
T& world::add_system(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T& result = *s;
    systems_.push_back(std::move(s));
    return result;
}

template <class T>
T* world::system() const {
    for (const auto& s : systems_)
        if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
}

}  // namespace engine
