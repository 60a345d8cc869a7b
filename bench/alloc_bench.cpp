// Heap allocations of the main thread in the busiest mission, headless, with the autopilot
// flying: per physics step and per frame outside the steps. malloc, calloc and realloc are
// interposed (operator new goes through malloc), and only the thread that runs the world
// counts, so the sound worker's rendering does not.
//
//   alloc_bench [--seconds S] [--sites N]
//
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
constexpr int site_depth = 5;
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
    void on_physics_step_begin(engine::world&) override {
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

void print_sites(const char* title, const char* unit, std::vector<site>& sites, int count, double per) {
    std::map<std::vector<void*>, long long> by_chain;
    for (const auto& s : sites) by_chain[std::vector<void*>(s.frames, s.frames + s.depth)]++;
    std::vector<std::pair<long long, std::vector<void*>>> ranked;
    for (auto& [chain, n] : by_chain) ranked.emplace_back(n, chain);
    std::sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::printf("%s\n", title);
    for (int i = 0; i < count && i < int(ranked.size()); ++i) {
        std::printf("  %.3f per %s:\n", double(ranked[std::size_t(i)].first) / per, unit);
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

int main(int argc, char** argv) {
    double seconds = 60;
    int sites = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--sites") == 0)
            sites = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: alloc_bench [--seconds S] [--sites N]\n");
            return 2;
        }
    }
    std::vector<site> step_list, frame_list;
    step_sites = &step_list;
    frame_sites = &frame_list;
    step_list.reserve(1 << 20);
    frame_list.reserve(1 << 20);

    game::register_scenes();
    engine::world w;
    w.log().set_echo(false);
    w.log().set_capacity(2000);
    game::install_game(w);
    auto& counter = w.add_system<step_counter>();
    game::seed_first_launch(w.store());
    w.store().write_int("level_no", 18);
    w.load_scene_now("one_way");
    game::set_autopilot(w, true);
    const float dt = 1.0f / 60.0f;
    counted_thread = true;
    for (int i = 0; i < 60 * 15; ++i) w.advance(dt);  // past the start-up and into the fight
    counter.reset();
    record_sites = sites > 0;

    const long long before = allocations;
    const int frames = int(seconds * 60);
    for (int i = 0; i < frames; ++i) w.advance(dt);
    const long long total = allocations - before;
    record_sites = false;
    counted_thread = false;

    const double per_step = counter.steps() ? double(counter.in_steps()) / double(counter.steps()) : 0.0;
    const double outside = double(total - counter.in_steps()) / double(frames);
    std::printf("mission 18, autopilot, %d frames of 1/60 s, %lld physics steps, %zu objects at the end\n",
                frames, counter.steps(), w.objects().size());
    std::printf("main-thread allocations per physics step:        %.3f (target 0)\n", per_step);
    std::printf("main-thread allocations per frame outside steps: %.3f (target <= 2)\n", outside);
    if (sites > 0) {
        print_sites("top sites inside physics steps", "step", step_list, sites, double(counter.steps()));
        print_sites("top sites outside physics steps", "frame", frame_list, sites, double(frames));
    }
    return 0;
}
