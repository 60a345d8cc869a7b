// Heap allocations of the main thread, headless: per physics step and per frame outside the
// steps. malloc, calloc and realloc are interposed (operator new goes through malloc), and
// only the thread that runs the world counts, so the sound worker's rendering does not.
//
//   alloc_bench [--mission N] [--weapon W] [--skip S] [--seconds S] [--sites N]
//   alloc_bench --menus [--seconds S] [--sites N]
//
// A mission (18 by default, the busiest) is flown by the autopilot, with weapon W equipped
// (0 by default, the first launch's; 10 is the heavy battery), from its first frame to
// the frame that leaves the match after the end panel (or for --seconds, 600 at most),
// after skipping --skip seconds (0: the whole run counts). The frame that loads the next
// scene is left out: a scene load is allowed to allocate. --menus idles --seconds (10) in
// each menu scene after it is built. The logs are capped as a window's run caps them.
// --sites N also prints the N call sites (by return-address chain) that allocate most
// inside physics steps and outside them.
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/saved_progress.h"
#include "game/scenes/scenes.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}

namespace {

thread_local bool counted_thread = false;  // set on the main thread only
thread_local bool inside_hook = false;
long long allocations = 0;

// Call sites, recorded only when asked for.
constexpr int site_depth = 8;
struct site {
    void* frames[site_depth];
    int depth;
};
bool record_sites = false;
bool in_step = false;
std::vector<site>* step_sites = nullptr;
std::vector<site>* frame_sites = nullptr;

void note_allocation() {
    if (!counted_thread || inside_hook) return;
    ++allocations;
    if (!record_sites) return;
    inside_hook = true;
    site s{};
    void* raw[site_depth + 2];
    const int n = backtrace(raw, site_depth + 2);
    s.depth = std::max(0, n - 2);
    std::memcpy(s.frames, raw + 2, sizeof(void*) * std::size_t(s.depth));
    (in_step ? step_sites : frame_sites)->push_back(s);
    inside_hook = false;
}

class step_counter final : public engine::world_system {
public:
    // Called by step_opener, which is added before the game's systems.
    void open() {
        at_begin_ = allocations;
        in_step = true;
    }
    // Added after the game's systems, so it runs last in each step.
    void on_physics_step(engine::world&, float) override {
        in_step_total_ += allocations - at_begin_;
        ++steps_;
        in_step = false;
    }
    long long in_steps() const { return in_step_total_; }
    long long steps() const { return steps_; }
    void reset() { in_step_total_ = steps_ = 0; }

private:
    long long at_begin_ = 0, in_step_total_ = 0, steps_ = 0;
};

// Opens the count of a step before the game's systems begin theirs.
class step_opener final : public engine::world_system {
public:
    explicit step_opener(step_counter*& counter) : counter_(counter) {}
    void on_physics_step_begin(engine::world&) override {
        if (counter_) counter_->open();
    }

private:
    step_counter*& counter_;
};

void print_sites(const char* title, const char* unit, std::vector<site>& sites, int count, double per) {
    std::map<std::vector<void*>, long long> by_chain;
    for (const auto& s : sites) by_chain[std::vector<void*>(s.frames, s.frames + s.depth)]++;
    std::vector<std::pair<long long, std::vector<void*>>> ranked;
    for (auto& [chain, n] : by_chain) ranked.emplace_back(n, chain);
    std::sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::printf("%s\n", title);
    for (int i = 0; i < count && i < int(ranked.size()); ++i) {
        std::printf("  %.3f per %s (%lld in all):\n", double(ranked[std::size_t(i)].first) / per, unit,
                    ranked[std::size_t(i)].first);
        auto& chain = ranked[std::size_t(i)].second;
        char** names = backtrace_symbols(chain.data(), int(chain.size()));
        for (std::size_t k = 0; k < chain.size(); ++k) std::printf("      %s\n", names[k]);
        std::free(names);
    }
}

}  // namespace

extern "C" void* malloc(std::size_t n) {
    note_allocation();
    return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t size) {
    note_allocation();
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, std::size_t n) {
    note_allocation();
    return __libc_realloc(p, n);
}

namespace {

struct tally {
    long long in_steps = 0, outside = 0, steps = 0, frames = 0;
};

// Runs one frame and adds it to `t`, unless it replaced the scene.
bool counted_frame(engine::world& w, step_counter& counter, tally& t) {
    static std::string scene;  // kept: its buffer is not a new allocation each frame
    scene.assign(w.scene_name());
    const long long before = allocations;
    const std::size_t step_mark = step_sites->size(), frame_mark = frame_sites->size();
    counter.reset();
    w.advance(1.0f / 60.0f);
    if (w.scene_name() != scene) {
        step_sites->resize(step_mark);
        frame_sites->resize(frame_mark);
        return false;
    }
    t.in_steps += counter.in_steps();
    t.outside += allocations - before - counter.in_steps();
    t.steps += counter.steps();
    ++t.frames;
    return true;
}

void print_tally(const char* what, const tally& t) {
    std::printf("%s: %lld frames of 1/60 s, %lld physics steps\n", what, t.frames, t.steps);
    std::printf("  main-thread allocations per physics step:        %.3f (%lld in all; target 0)\n",
                t.steps ? double(t.in_steps) / double(t.steps) : 0.0, t.in_steps);
    std::printf("  main-thread allocations per frame outside steps: %.3f (target <= 2)\n",
                t.frames ? double(t.outside) / double(t.frames) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = -1, skip = 0;
    int sites = 0, mission = 18, weapon = 0;
    bool menus = false;
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--menus") == 0)
            menus = true;
        else if (has_value && std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[++i]);
        else if (has_value && std::strcmp(argv[i], "--skip") == 0)
            skip = std::atof(argv[++i]);
        else if (has_value && std::strcmp(argv[i], "--sites") == 0)
            sites = std::atoi(argv[++i]);
        else if (has_value && std::strcmp(argv[i], "--mission") == 0)
            mission = std::atoi(argv[++i]);
        else if (has_value && std::strcmp(argv[i], "--weapon") == 0)
            weapon = std::atoi(argv[++i]);
        else {
            std::fprintf(
                stderr,
                "usage: alloc_bench [--mission N] [--weapon W] [--skip S] [--seconds S] [--sites N]\n"
                "       alloc_bench --menus [--seconds S] [--sites N]\n");
            return 2;
        }
    }
    if (mission < 1 || mission > 18 || weapon < 0 || skip < 0) {
        std::fprintf(stderr, "alloc_bench: --mission is 1 to 18, and --weapon and --skip are not negative\n");
        return 2;
    }
    std::vector<site> step_list, frame_list;
    step_sites = &step_list;
    frame_sites = &frame_list;
    step_list.reserve(1 << 20);
    frame_list.reserve(1 << 20);

    game::register_scenes();
    engine::world w;
    w.log().set_echo(false);
    // What a game in a window keeps (app/session.cpp).
    w.log().set_capacity(2000);
    w.audio().set_sound_log_capacity(2000);
    step_counter* opened = nullptr;
    w.add_system<step_opener>(opened);
    game::install_game(w);
    auto& counter = w.add_system<step_counter>();
    opened = &counter;
    game::seed_first_launch(w.store());
    tally t;
    if (menus) {
        const int frames = int((seconds < 0 ? 10.0 : seconds) * 60);
        for (const char* scene : {"main_menu", "level_select", "load_out", "setting"}) {
            w.load_scene_now(scene);
            counted_thread = true;
            record_sites = sites > 0;
            tally one;
            for (int i = 0; i < frames; ++i) counted_frame(w, counter, one);
            record_sites = false;
            counted_thread = false;
            print_tally(scene, one);
            t.in_steps += one.in_steps;
            t.outside += one.outside;
            t.steps += one.steps;
            t.frames += one.frames;
        }
        print_tally("all menus", t);
    } else {
        w.store().write_int("level_no", mission);
        w.store().write_int("current_bullet_index", weapon);
        w.load_scene_now("one_way");
        game::set_autopilot(w, true);
        counted_thread = true;
        tally skipped;
        for (int i = 0; i < int(skip * 60); ++i) counted_frame(w, counter, skipped);
        record_sites = sites > 0;
        const int frames = int((seconds < 0 ? 600.0 : seconds) * 60);
        for (int i = 0; i < frames; ++i)
            if (!counted_frame(w, counter, t)) break;
        record_sites = false;
        counted_thread = false;
        char what[160];
        std::snprintf(what, sizeof what, "mission %d, weapon %d, autopilot, from %.0f s%s", mission, weapon,
                      skip, w.scene_name() == "one_way" ? "" : " to the end of the match");
        print_tally(what, t);
    }
    if (sites > 0) {
        print_sites("top sites inside physics steps", "step", step_list, sites,
                    double(std::max(1LL, t.steps)));
        print_sites("top sites outside physics steps", "frame", frame_list, sites,
                    double(std::max(1LL, t.frames)));
    }
    return 0;
}
