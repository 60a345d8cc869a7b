// The busiest mission headless, with the autopilot flying: CPU time per frame (every
// component, physics steps, widgets; no rendering), peak resident memory, and the heap
// allocations made inside physics steps.
// The counting operator new below hands out malloc'd memory and its operator delete frees
// it; GCC 12 cannot see that they pair up once they are inlined into static set-up code.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/saved_progress.h"
#include "game/scenes/scenes.h"

namespace {

std::atomic<long long> allocations{0};

// Counts the allocations made between the start and the end of each physics step.
class step_allocation_counter final : public engine::world_system {
public:
    void on_physics_step_begin(engine::world&) override { at_begin_ = allocations.load(); }
    // Runs last among the systems: it is added after the game's.
    void on_physics_step(engine::world&, float) override {
        total_ += allocations.load() - at_begin_;
        ++steps_;
    }
    void reset() { total_ = steps_ = 0; }
    double per_step() const { return steps_ ? double(total_) / double(steps_) : 0.0; }

private:
    long long at_begin_ = 0, total_ = 0, steps_ = 0;
};

void BM_busiest_mission_frame(benchmark::State& state) {
    game::register_scenes();
    engine::world w;
    game::install_game(w);
    auto& counter = w.add_system<step_allocation_counter>();
    game::seed_first_launch(w.store());
    w.store().write_int("level_no", 18);
    w.load_scene_now("one_way");
    game::set_autopilot(w, true);
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 60 * 15; ++i) w.advance(dt);  // past the start-up and into the fight
    counter.reset();

    std::vector<double> frame_ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        w.advance(dt);
        frame_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(frame_ms.begin(), frame_ms.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["median_ms"] = frame_ms[frame_ms.size() / 2];
    state.counters["p99_ms"] = frame_ms[std::min(frame_ms.size() - 1, frame_ms.size() * 99 / 100)];
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["allocs_per_step"] = counter.per_step();
    state.counters["objects"] = double(w.objects().size());
}
BENCHMARK(BM_busiest_mission_frame)->Iterations(60 * 60)->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

BENCHMARK_MAIN();
