// The sound's costs: the mixer on the audio thread (a 10 ms block with 32 voices, with and
// without the limiter at work; the goal is at most 5 % of a core, 0.5 ms a block), the
// synthesiser (reading the recipe file, making the effects, streaming each piece of music
// block by block), how soon music sounds after its play, and what the bank holds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/audio/mixer/mixer.h"
#include "engine/audio/synth/recipe.h"
#include "engine/audio/synth/sound_bank.h"
#include "engine/audio/synth/stream.h"

#include <thread>

namespace {

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

const std::string sounds_file = std::string(STARWARD_SOURCE_DIR) + "/data/sounds.json";
constexpr int block = 480;  // 10 ms at 48 kHz

std::shared_ptr<const engine::audio_clip> noise_clip(int samples, std::uint32_t seed) {
    auto c = std::make_shared<engine::audio_clip>();
    std::vector<float> s(static_cast<std::size_t>(samples));
    for (auto& x : s) {
        seed = seed * 1664525u + 1013904223u;
        x = float(seed >> 8) / 16777216.0f * 0.2f - 0.1f;
    }
    c->set_samples(s);
    return c;
}

// 32 looping voices at different pitches (every one resampled); with `ramping`, every voice
// also changes its volume every block, so that all of them are always on a ramp; with
// `loud`, the voices are at full volume and the limiter holds the mix down all the time.
void mix_32_voices(benchmark::State& state, bool ramping, bool loud) {
    engine::mixer m;
    std::vector<int> voices;
    for (int i = 0; i < 32; ++i) {
        voices.push_back(m.create_voice());
        m.play(voices.back(), noise_clip(48000 + i * 977, std::uint32_t(i + 1)), loud ? 1.0f : 0.5f,
               0.6f + 0.03f * float(i), true);
    }
    if (loud)
        for (int i = 0; i < 8; ++i) {
            auto c = std::make_shared<engine::audio_clip>();
            std::vector<float> s(48000);
            for (std::size_t k = 0; k < s.size(); ++k) s[k] = float(std::sin(0.02 * double(k) * (i + 1)));
            c->set_samples(s);
            m.play(m.create_voice(), c, 1, 1, true);
        }
    std::vector<float> out(block * 2);
    int n = 0;
    double rendering = 0;
    float peak = 0;
    for (auto _ : state) {
        if (ramping)
            for (int v : voices) m.set_volume(v, (n + v) % 2 ? 0.3f : 0.6f);
        const auto t0 = std::chrono::steady_clock::now();
        m.render(out.data(), block, 2);
        rendering += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(out.data());
        for (float x : out) peak = std::max(peak, std::abs(x));
        m.update(0.01f);
        ++n;
    }
    // The audio thread's share of one core: time in render() over the time the blocks last.
    state.counters["percent_of_a_core"] = 100.0 * rendering / (double(state.iterations()) * 0.010);
    state.counters["peak_dbfs"] = 20.0 * std::log10(std::max(peak, 1e-9f));
    state.counters["limiter_lowest_gain"] = m.limiter_lowest_gain();
}

void BM_mixer_10ms_block_32_voices(benchmark::State& state) {
    mix_32_voices(state, false, false);
}
void BM_mixer_10ms_block_32_voices_ramping(benchmark::State& state) {
    mix_32_voices(state, true, false);
}
void BM_mixer_10ms_block_40_loud_voices_limited(benchmark::State& state) {
    mix_32_voices(state, false, true);
}
BENCHMARK(BM_mixer_10ms_block_32_voices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mixer_10ms_block_32_voices_ramping)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mixer_10ms_block_40_loud_voices_limited)->Unit(benchmark::kMicrosecond);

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

// One piece of music streamed: the synthesis of a 10 ms block (as the worker or the frame
// loop does it, 1024 samples at a time), over a whole pass of the piece.
void BM_stream_music(benchmark::State& state, const char* name) {
    const auto book = engine::synth::load_recipes(sounds_file);
    const auto* r = book.find(name);
    if (!r) {
        state.SkipWithError("no such recipe");
        return;
    }
    const auto score = engine::synth::compile_music(*r, book.sample_rate);
    engine::synth::music_stream stream(score);
    std::vector<float> buf(1024);
    double made = 0, spent = 0;
    for (auto _ : state) {
        const double t0 = thread_cpu_seconds();
        stream.render(buf.data(), 1024);
        spent += thread_cpu_seconds() - t0;
        benchmark::DoNotOptimize(buf.data());
        made += 1024;
    }
    // One core's share while the piece plays: synthesis time over the time it lasts.
    state.counters["percent_of_a_core"] = 100.0 * spent / (made / book.sample_rate);
    state.counters["stream_bytes"] = double(stream.bytes() + 32768 * sizeof(std::int16_t));
    state.counters["whole_clip_bytes"] = double(engine::synth::loop_samples(*score) * 4);
}
BENCHMARK_CAPTURE(BM_stream_music, intro_music, "intro_music")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_stream_music, level_music, "level_music")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_stream_music, level_music_1, "level_music_1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_stream_music, level_music_2, "level_music_2")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_stream_music, level_music_3, "level_music_3")->Unit(benchmark::kMicrosecond);

// What the bank holds with every effect made and all five pieces playing at once, against
// what holding the pieces whole took.
void BM_bank_memory(benchmark::State& state) {
    engine::synth::sound_bank::options o;
    o.threads = false;
    engine::synth::sound_bank::memory mem;
    double whole = 0;
    for (auto _ : state) {
        auto bank = engine::synth::sound_bank::from_file(sounds_file, o);
        bank->prepare_in_background();
        bank->wait_for_background();
        engine::mixer m;
        whole = 0;
        for (const auto& r : bank->recipes().sounds)
            if (r.music) {
                m.play(m.create_voice(), bank->clip(r.name), 0.4f, 1, true);
                whole += double(engine::synth::loop_samples(*engine::synth::compile_music(r, 48000)) * 4);
            }
        while (bank->pump_units(64) > 0) {
        }
        mem = bank->memory_report();
    }
    state.counters["effect_bytes"] = double(mem.effect_bytes);
    state.counters["stream_bytes"] = double(mem.stream_bytes);
    state.counters["peak_bytes"] = double(mem.peak_bytes);
    state.counters["whole_music_bytes"] = whole;
}
BENCHMARK(BM_bank_memory)->Unit(benchmark::kMillisecond)->Iterations(1);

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

// From the menu music's play until its first samples are there for the sound card (the
// worker makes them): how late the music starts. The play itself returns at once.
void BM_menu_music_play_to_first_samples(benchmark::State& state) {
    auto bank = engine::synth::sound_bank::from_file(sounds_file);
    bank->prepare_in_background();
    double play_us = 0;
    for (auto _ : state) {
        const auto clip = bank->clip("intro_music");
        const auto t0 = std::chrono::steady_clock::now();
        const auto stream = clip->open_stream();
        play_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        while (stream->readable() < 1024) std::this_thread::yield();
        stream->close();
    }
    state.counters["open_us"] = play_us / double(state.iterations());
}
BENCHMARK(BM_menu_music_play_to_first_samples)->Unit(benchmark::kMillisecond)->UseRealTime();

// Without threads (the browser): everything made ahead in units on the frame loop, with the
// menu music playing. The figures: the longest single unit (what a frame can overrun its
// budget by, in CPU time), and with a 2 ms budget a frame, how many frames until every effect is made
// and the longest time one frame spent on sound.
void BM_no_threads_frame_slices(benchmark::State& state) {
    engine::synth::sound_bank::options o;
    o.threads = false;
    double longest_unit = 0, longest_frame = 0;
    int units = 0, frames = 0;
    for (auto _ : state) {
        auto bank = engine::synth::sound_bank::from_file(sounds_file, o);
        bank->prepare_in_background();
        engine::mixer m;
        m.play(m.create_voice(), bank->clip("intro_music"), 1, 1, true);
        longest_unit = longest_frame = 0;
        units = frames = 0;
        std::vector<float> out(800 * 2);
        bool all_made = false;
        while (!all_made) {
            const auto f0 = std::chrono::steady_clock::now();
            bank->pump(2.0);
            longest_frame = std::max(
                longest_frame,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - f0).count());
            m.render(out.data(), 800, 2);  // a 60 Hz frame's worth of sound
            ++frames;
            all_made = true;
            for (const auto& r : bank->recipes().sounds) all_made = all_made && bank->ready(r.name);
        }
        // Unit by unit, on a fresh bank.
        auto fresh = engine::synth::sound_bank::from_file(sounds_file, o);
        fresh->prepare_in_background();
        // Measured in this thread's CPU time: on a loaded machine the wall clock also
        // counts the time the scheduler gave to others.
        for (;;) {
            const double t0 = thread_cpu_seconds();
            if (fresh->pump_units(1) == 0) break;
            ++units;
            longest_unit = std::max(longest_unit, (thread_cpu_seconds() - t0) * 1e3);
        }
    }
    state.counters["longest_unit_ms"] = longest_unit;
    state.counters["units"] = units;
    state.counters["frames_until_all_made"] = frames;
    state.counters["longest_frame_ms"] = longest_frame;
}
BENCHMARK(BM_no_threads_frame_slices)->Unit(benchmark::kMillisecond)->Iterations(3);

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
