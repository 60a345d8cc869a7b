// The engine's portable trigonometry against the C library's, per call, on float arguments
// of the sizes the game uses (angles of a few turns, unit-vector components).
//
//   BM_trig/portable/<f>   engine::portable::<f>
//   BM_trig/libm/<f>       the C library's <f>f
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/portable_math.h"
#include "engine/core/random.h"

namespace {

namespace pm = engine::portable;

// The values index names and also arrive as the benchmark's argument, so this order, the array and
// DenseRange(0, 4) must change together.
enum which { sin_f, cos_f, tan_f, acos_f, atan2_f };
const char* const names[] = {"sin", "cos", "tan", "acos", "atan2"};

// The fixed seed gives both variants the same inputs. With unit the values stay in acos's domain
// of -1 to 1; the wider range is about three turns each way (20 / 6.28 = 3.2).
std::vector<float> arguments(bool unit) {
    engine::random_generator rng(0x7419u);
    std::vector<float> v(4096);
    for (float& x : v) x = unit ? rng.range(-1.0f, 1.0f) : rng.range(-20.0f, 20.0f);
    return v;
}

template <bool portable>
void BM_trig(benchmark::State& state) {
    const auto f = static_cast<which>(state.range(0));
    // For atan2, x spans -20 to 20 and y spans -1 to 1; the other functions ignore y.
    const std::vector<float> xs = arguments(f == acos_f), ys = arguments(true);
    float sum = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index because 4096 is a power of two: index 4096 reads element 0
        // again.
        const float x = xs[i & 4095], y = ys[i & 4095];
        ++i;
        float r = 0;
        switch (f) {
            case sin_f:
                r = portable ? pm::sin(x) : ::sinf(x);
                break;
            case cos_f:
                r = portable ? pm::cos(x) : ::cosf(x);
                break;
            case tan_f:
                r = portable ? pm::tan(x) : ::tanf(x);
                break;
            case acos_f:
                r = portable ? pm::acos(x) : ::acosf(x);
                break;
            case atan2_f:
                r = portable ? pm::atan2(y, x) : ::atan2f(y, x);
                break;
        }
        // Feeding every result into the sum keeps the calls from being optimised away.
        sum += r;
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel(names[f]);
}

BENCHMARK_TEMPLATE(BM_trig, true)->Name("BM_trig/portable")->DenseRange(0, 4);
BENCHMARK_TEMPLATE(BM_trig, false)->Name("BM_trig/libm")->DenseRange(0, 4);

}  // namespace

BENCHMARK_MAIN();
