// What the synthesiser costs per second of sound it makes: every piece of music streamed in
// 10 ms blocks as the game plays it, and every effect made whole, reported in nanoseconds
// per output sample. `synth_bench --dump FILE` writes every piece's and effect's samples to
// FILE instead (as floats; an effect's are what its 16-bit clip holds); `synth_bench
// --compare FILE` renders them again and prints, for each, the largest difference from the
// samples in FILE and the signal-to-noise ratio of that difference, so that a change to the
// synthesiser can be shown to be inaudible.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/synth/recipe.h"
#include "engine/audio/synth/stream.h"

namespace {

using namespace engine::synth;

const std::string sounds_file = std::string(STARWARD_SOURCE_DIR) + "/data/sounds.json";
constexpr int block = 480;  // 10 ms at 48 kHz
constexpr double music_seconds = 20;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

const recipe_book& book() {
    static const recipe_book b = load_recipes(sounds_file);
    return b;
}

std::vector<float> stream_music(const sound_recipe& r, int rate, double seconds) {
    music_stream s(compile_music(r, rate));
    std::vector<float> out(std::size_t(seconds * rate));
    for (std::size_t done = 0; done < out.size();) {
        const int n = s.render(out.data() + done, int(std::min<std::size_t>(block, out.size() - done)));
        if (n == 0) break;
        done += std::size_t(n);
    }
    return out;
}

// Every sound in the file, in file order: music for a fixed time, effects whole.
std::vector<std::pair<std::string, std::vector<float>>> render_all() {
    std::vector<std::pair<std::string, std::vector<float>>> all;
    for (const auto& r : book().sounds) {
        if (r.music)
            all.emplace_back(r.name, stream_music(r, book().sample_rate, music_seconds));
        else
            all.emplace_back(r.name, render(r, book().sample_rate).float_samples());
    }
    return all;
}

int dump(const char* path) {
    std::ofstream f(path, std::ios::binary);
    for (const auto& [name, s] : render_all()) {
        const std::uint64_t n = s.size(), len = name.size();
        f.write(reinterpret_cast<const char*>(&len), sizeof len);
        f.write(name.data(), std::streamsize(len));
        f.write(reinterpret_cast<const char*>(&n), sizeof n);
        f.write(reinterpret_cast<const char*>(s.data()), std::streamsize(n * sizeof(float)));
    }
    return f ? 0 : 2;
}

int compare(const char* path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "synth_bench: cannot read %s\n", path);
        return 2;
    }
    int worse = 0;
    double worst_snr = 1e9;
    for (const auto& [name, s] : render_all()) {
        std::uint64_t n = 0, len = 0;
        f.read(reinterpret_cast<char*>(&len), sizeof len);
        std::string old(len, '\0');
        f.read(old.data(), std::streamsize(len));
        f.read(reinterpret_cast<char*>(&n), sizeof n);
        std::vector<float> ref(n);
        f.read(reinterpret_cast<char*>(ref.data()), std::streamsize(n * sizeof(float)));
        if (!f || old != name || n != s.size()) {
            std::fprintf(stderr, "synth_bench: %s does not match %s (length or order)\n", path, name.c_str());
            return 2;
        }
        double sig = 0, err = 0, max_diff = 0;
        std::size_t differ = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double d = double(s[i]) - ref[i];
            sig += double(ref[i]) * ref[i];
            err += d * d;
            max_diff = std::max(max_diff, std::abs(d));
            differ += s[i] != ref[i];
        }
        const double snr = err > 0 ? 10 * std::log10(sig / err) : INFINITY;
        worst_snr = std::min(worst_snr, snr);
        if (differ) ++worse;
        std::printf("%-24s %9zu samples  %9zu differ  max |diff| %.3g  SNR %s dB\n", name.c_str(),
                    std::size_t(n), differ, max_diff, err > 0 ? std::to_string(snr).c_str() : "inf");
    }
    std::printf("%d sounds differ; lowest SNR %.1f dB\n", worse, worst_snr);
    return 0;
}

void BM_stream_all_music(benchmark::State& state) {
    long long samples = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (const auto& r : book().sounds)
            if (r.music) {
                const auto out = stream_music(r, book().sample_rate, 5);
                benchmark::DoNotOptimize(out.data());
                samples += (long long)out.size();
            }
    state.counters["ns_per_sample"] = 1e9 * seconds_since(t0) / double(samples);
}
BENCHMARK(BM_stream_all_music)->Unit(benchmark::kMillisecond);

void BM_make_all_effects(benchmark::State& state) {
    long long samples = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (const auto& r : book().sounds)
            if (!r.music) {
                const auto c = render(r, book().sample_rate);
                benchmark::DoNotOptimize(c.pcm.data());
                samples += (long long)c.pcm.size();
            }
    state.counters["ns_per_sample"] = 1e9 * seconds_since(t0) / double(samples);
}
BENCHMARK(BM_make_all_effects)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) return dump(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--compare") == 0) return compare(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
