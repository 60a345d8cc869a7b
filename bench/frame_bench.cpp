// Cost of one frame of the scene runtime: N objects, each with an every-frame and an
// every-physics-step component, and 1,000 delayed calls falling due per second.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"

namespace {

struct spinner : engine::component {
    void on_frame() override { transform().local_rotation = transform().local_rotation * step; }
    engine::quat step = engine::euler(0, 1.0f, 0);
};

struct drifter : engine::component {
    void on_physics_step() override { transform().local_position.z += 0.1f; }
};

// Reschedules itself every `period` seconds, like the game's repeating behaviours.
struct ticker : engine::component {
    float period = 1.0f;
    int runs = 0;
    ticker() { bind_call<ticker>("tick", &ticker::tick); }
    void on_start() override { schedule("tick", period); }
    void tick() {
        ++runs;
        schedule("tick", period);
    }
};

void BM_frame(benchmark::State& state) {
    const int n = int(state.range(0));
    engine::world w;
    for (int i = 0; i < n; ++i) {
        auto& o = w.create_object("object");
        o.add_component<spinner>();
        o.add_component<drifter>();
    }
    // 1,000 tickers with a 1 s period: 1,000 delayed calls due per second.
    for (int i = 0; i < 1000; ++i) {
        auto& t = w.create_object("ticker").add_component<ticker>();
        t.period = 1.0f + float(i) / 1000.0f;
    }
    w.flush_pending();
    for (int i = 0; i < 120; ++i) w.advance(1.0f / 60.0f);  // warm up, spread the due times
    for (auto _ : state) w.advance(1.0f / 60.0f);
    state.counters["ns_per_object"] = benchmark::Counter(
        double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_frame)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
