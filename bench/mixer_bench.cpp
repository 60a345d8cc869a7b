// The sound's costs: the mixer on the audio thread (a 10 ms block with 32 voices; the goal
// is at most 5 % of a core, 0.5 ms a block) and the synthesiser at start-up (reading the
// recipe file, making the effects, making each piece of music).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "engine/audio/mixer/mixer.h"
#include "engine/audio/synth/recipe.h"
#include "engine/audio/synth/sound_bank.h"

namespace {

const std::string sounds_file = std::string(STARWARD_SOURCE_DIR) + "/data/sounds.json";
constexpr int block = 480;  // 10 ms at 48 kHz

std::shared_ptr<const engine::audio_clip> noise_clip(int samples, std::uint32_t seed) {
    auto c = std::make_shared<engine::audio_clip>();
    c->samples.resize(std::size_t(samples));
    for (auto& x : c->samples) {
        seed = seed * 1664525u + 1013904223u;
        x = float(seed >> 8) / 16777216.0f * 0.2f - 0.1f;
    }
    return c;
}

// 32 looping voices at different pitches (every one resampled); with `ramping`, every voice
// also changes its volume every block, so that all of them are always on a ramp.
void mix_32_voices(benchmark::State& state, bool ramping) {
    engine::mixer m;
    std::vector<int> voices;
    for (int i = 0; i < 32; ++i) {
        voices.push_back(m.create_voice());
        m.play(voices.back(), noise_clip(48000 + i * 977, std::uint32_t(i + 1)), 0.5f,
               0.6f + 0.03f * float(i), true);
    }
    std::vector<float> out(block * 2);
    int n = 0;
    double rendering = 0;
    for (auto _ : state) {
        if (ramping)
            for (int v : voices) m.set_volume(v, (n + v) % 2 ? 0.3f : 0.6f);
        const auto t0 = std::chrono::steady_clock::now();
        m.render(out.data(), block, 2);
        rendering += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(out.data());
        m.update(0.01f);
        ++n;
    }
    // The audio thread's share of one core: time in render() over the time the blocks last.
    state.counters["percent_of_a_core"] = 100.0 * rendering / (double(state.iterations()) * 0.010);
}

void BM_mixer_10ms_block_32_voices(benchmark::State& state) {
    mix_32_voices(state, false);
}
void BM_mixer_10ms_block_32_voices_ramping(benchmark::State& state) {
    mix_32_voices(state, true);
}
BENCHMARK(BM_mixer_10ms_block_32_voices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mixer_10ms_block_32_voices_ramping)->Unit(benchmark::kMicrosecond);

void BM_read_sound_recipes(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(engine::synth::load_recipes(sounds_file));
}
BENCHMARK(BM_read_sound_recipes)->Unit(benchmark::kMillisecond);

// Every clip that is not music: what first plays cost on the game thread at worst.
void BM_make_all_effects(benchmark::State& state) {
    const auto book = engine::synth::load_recipes(sounds_file);
    for (auto _ : state)
        for (const auto& r : book.sounds)
            if (!r.music) benchmark::DoNotOptimize(engine::synth::render(r, book.sample_rate));
}
BENCHMARK(BM_make_all_effects)->Unit(benchmark::kMillisecond);

// One piece of music on 1 and on 4 threads.
void BM_make_music(benchmark::State& state, const char* name) {
    const auto book = engine::synth::load_recipes(sounds_file);
    const auto* r = book.find(name);
    if (!r) {
        state.SkipWithError("no such recipe");
        return;
    }
    const int threads = int(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(engine::synth::render(*r, book.sample_rate, threads));
}
BENCHMARK_CAPTURE(BM_make_music, intro_music, "intro_music")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_make_music, level_music, "level_music")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_make_music, level_music_1, "level_music_1")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_make_music, level_music_2, "level_music_2")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_make_music, level_music_3, "level_music_3")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole bank on its workers, from reading the file until every clip is made: how long
// after start-up all the sound is ready.
void BM_whole_bank_in_background(benchmark::State& state) {
    for (auto _ : state) {
        auto bank = engine::synth::sound_bank::from_file(sounds_file);
        bank->prepare_in_background();
        bank->wait_for_background();
    }
}
BENCHMARK(BM_whole_bank_in_background)->Unit(benchmark::kMillisecond)->UseRealTime();

// From reading the file until the menu music is ready, were it asked for at once: the
// longest start-up could wait for the sound.
void BM_bank_until_menu_music(benchmark::State& state) {
    for (auto _ : state) {
        auto bank = engine::synth::sound_bank::from_file(sounds_file);
        bank->prepare_in_background();
        benchmark::DoNotOptimize(bank->clip("intro_music"));
        state.PauseTiming();
        bank.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_bank_until_menu_music)->Unit(benchmark::kMillisecond)->UseRealTime();

// What start-up itself pays: reading the file and starting the worker, then the first
// menu clip (the click) asked for on the game thread.
void BM_bank_start_up(benchmark::State& state) {
    for (auto _ : state) {
        auto bank = engine::synth::sound_bank::from_file(sounds_file);
        bank->prepare_in_background();
        benchmark::DoNotOptimize(bank->clip("simple_click"));
        state.PauseTiming();
        bank.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_bank_start_up)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
