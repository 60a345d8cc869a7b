// Turning recipes into samples. Everything is rendered into a growing buffer from time 0;
// a looping clip then folds whatever rings past its end back onto its start, so that the
// tail of the last note overlaps the first bar exactly as it would when the loop repeats.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <string_view>
#include <thread>

#include "engine/audio/synth/recipe.h"

namespace engine::synth {

namespace {

std::uint32_t hash_name(std::string_view s, std::uint32_t salt) {
    std::uint32_t h = 2166136261u ^ salt;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    h ^= h >> 15;
    h *= 0x2c1b3c6dU;
    h ^= h >> 12;
    return h ? h : 1;
}

// A slow sine for vibrato and tremolo, turned by rotation instead of calling sin() per sample.
class lfo {
public:
    lfo(float hz, float rate) {
        const double w = 2.0 * std::numbers::pi * hz / rate;
        cos_ = std::cos(w);
        sin_ = std::sin(w);
    }
    float next() {
        const float out = float(s_);
        const double c = c_ * cos_ - s_ * sin_;
        s_ = c_ * sin_ + s_ * cos_;
        c_ = c;
        if (++n_ == 4096) {  // keep the rotation on the unit circle over long drones
            const double len = std::sqrt(c_ * c_ + s_ * s_);
            c_ /= len;
            s_ /= len;
            n_ = 0;
        }
        return out;
    }

private:
    double c_ = 1, s_ = 0, cos_ = 1, sin_ = 0;
    int n_ = 0;
};

long long samples_of(double seconds, float rate) {
    return std::llround(seconds * rate);
}

void add_at(std::vector<float>& out, long long at, const std::vector<float>& src, float gain = 1.0f) {
    if (at < 0) return;
    if (out.size() < std::size_t(at) + src.size()) out.resize(std::size_t(at) + src.size(), 0.0f);
    float* dst = out.data() + at;
    for (std::size_t i = 0; i < src.size(); ++i) dst[i] += src[i] * gain;
}

// Whole cycles over the loop, so that a held tone meets itself at the seam.
float whole_cycles(float hz, double loop_seconds) {
    if (hz <= 0) return hz;
    return float(std::max(1.0, std::round(double(hz) * loop_seconds)) / loop_seconds);
}

struct layer_call {
    float note_freq = 0;      // 0: none (an effect layer must then bring its own "freq")
    double gate_seconds = 0;  // the gate used when the layer has no "length"
    float gain = 1;
    std::uint32_t seed = 1;
    double drone_loop = 0;  // > 0: the layer spans a loop of this many seconds
};

// Renders one onset of a layer into a fresh buffer.
std::vector<float> render_onset(const layer_spec& l, const layer_call& call, float freq_scale, float gain,
                                float rate) {
    const bool drone = call.drone_loop > 0;
    const double gate_seconds = drone ? call.drone_loop : (l.length >= 0 ? l.length : call.gate_seconds);
    const long long gate = samples_of(gate_seconds, rate);
    // A drone is held flat for the loop plus a cross-fade's worth; the seam is made below.
    const long long crossfade = drone ? std::min(samples_of(0.25, rate), gate / 4) : 0;
    envelope env(l.env, float(gate_seconds), rate);
    const long long total = drone ? gate + crossfade : env.length();
    if (total <= 0 || gain == 0) return {};

    float f_from = l.has_freq ? l.freq_from : call.note_freq;
    float f_to = l.has_freq ? l.freq_to : call.note_freq;
    const bool white = l.wave == waveform::noise && !l.has_freq;
    if (white) f_from = f_to = 0;
    f_from *= freq_scale;
    f_to *= freq_scale;
    float vib_rate = l.vibrato_rate, trem_rate = l.tremolo_rate;
    if (drone) {
        if (f_from == f_to) f_from = f_to = whole_cycles(f_from, call.drone_loop);
        vib_rate = whole_cycles(vib_rate, call.drone_loop);
        trem_rate = whole_cycles(trem_rate, call.drone_loop);
    }
    const long long sweep = std::max(1LL, l.sweep > 0 ? samples_of(l.sweep, rate) : gate);
    const bool exp_sweep = l.exponential && f_from > 0 && f_to > 0;
    const double step_mul = exp_sweep ? std::pow(double(f_to) / f_from, 1.0 / double(sweep)) : 1.0;
    const double step_add = exp_sweep ? 0.0 : (double(f_to) - f_from) / double(sweep);

    std::vector<float> detune = l.detune_cents.empty() ? std::vector<float>{0.0f} : l.detune_cents;
    std::vector<oscillator> oscs;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < detune.size(); ++i) {
        oscs.emplace_back(l.wave, call.seed + std::uint32_t(i) * 0x9e3779b9u, l.pulse);
        // Unison copies start at spread phases so they do not all click in together.
        if (detune.size() > 1) oscs.back().set_phase(double(i) / double(detune.size()));
        double ratio = std::exp2(double(detune[i]) / 1200.0);
        if (drone && f_from == f_to && f_from > 0)
            ratio = whole_cycles(float(f_from * ratio), call.drone_loop) / f_from;
        ratios.push_back(ratio);
    }
    const float unison_gain = 1.0f / std::sqrt(float(detune.size()));

    std::optional<filter> flt;
    const long long filter_sweep = std::max(1LL, l.sweep > 0 ? samples_of(l.sweep, rate) : gate);
    if (l.filter) {
        flt.emplace(l.filter->type, l.filter->poles, rate);
        flt->set(l.filter->from, l.filter->q);
    }
    const bool filter_moves = l.filter && l.filter->from != l.filter->to;
    const distortion drive(l.drive);
    lfo vib(vib_rate, rate), trem(trem_rate, rate);

    std::vector<float> out(std::size_t(total), 0.0f);
    // In blocks: first the per-sample frequency, then each oscillator over the whole block,
    // then filter, drive and envelope sample by sample.
    constexpr int block = 256;
    double dt[block];
    double freq = f_from;
    const bool vibrato = l.vibrato_depth > 0 && vib_rate > 0;
    const bool tremolo = l.tremolo_depth > 0 && trem_rate > 0;
    std::vector<double> dts(oscs.size() > 1 ? block : 0);
    for (long long base = 0; base < total; base += block) {
        const int n = int(std::min<long long>(block, total - base));
        for (int i = 0; i < n; ++i) {
            dt[i] = freq / rate;
            if (vibrato) dt[i] *= std::exp2(double(l.vibrato_depth * vib.next()) / 12.0);
            if (base + i < sweep) freq = exp_sweep ? freq * step_mul : freq + step_add;
        }
        float* x = out.data() + base;
        for (std::size_t k = 0; k < oscs.size(); ++k) {
            if (ratios[k] == 1.0) {
                oscs[k].accumulate(dt, x, n);
                continue;
            }
            for (int i = 0; i < n; ++i) dts[std::size_t(i)] = dt[i] * ratios[k];
            oscs[k].accumulate(dts.data(), x, n);
        }
        for (int i = 0; i < n; ++i) {
            float v = x[i] * unison_gain;
            if (flt) {
                const long long at = base + i;
                if (filter_moves && (at & 31) == 0) {
                    const float t = std::min(1.0f, float(at) / float(filter_sweep));
                    flt->set(sweep_value(l.filter->from, l.filter->to, t, true), l.filter->q);
                }
                v = flt->process(v);
            }
            v = drive.process(v);
            float amp = drone ? 1.0f : env.next();
            if (tremolo) amp *= 1.0f - l.tremolo_depth * (0.5f + 0.5f * trem.next());
            x[i] = v * amp * gain;
        }
    }
    if (drone && crossfade > 0) {
        // The loop's last samples run on into the cross-fade region; blending that region
        // over the loop's start makes the end flow straight into the beginning. Noise is
        // uncorrelated with itself, so it needs equal-power weights; tones matched to whole
        // cycles are the same on both sides and blend linearly.
        const bool equal_power = l.wave == waveform::noise || f_from != f_to;
        for (long long n = 0; n < crossfade; ++n) {
            const float w = float(n) / float(crossfade);
            const float a = equal_power ? std::sin(w * std::numbers::pi_v<float> / 2) : w;
            const float b = equal_power ? std::cos(w * std::numbers::pi_v<float> / 2) : 1.0f - w;
            out[std::size_t(n)] = out[std::size_t(n)] * a + out[std::size_t(gate + n)] * b;
        }
        out.resize(std::size_t(gate));
    }
    return out;
}

void add_layer(std::vector<float>& out, long long offset, const layer_spec& l, const layer_call& call,
               float rate) {
    for (int r = 0; r < l.repeat_count; ++r) {
        const double onset = l.start + double(r) * l.repeat_every;
        const float scale = semitones_to_ratio(l.transpose + float(r) * l.repeat_transpose);
        const float gain = call.gain * l.gain * std::pow(l.repeat_decay, float(r));
        layer_call c = call;
        c.seed = call.seed + std::uint32_t(r) * 0x85ebca6bu;
        add_at(out, offset + samples_of(onset, rate), render_onset(l, c, scale, gain, rate));
    }
}

float effects_tail(const std::vector<effect_spec>& effects) {
    float tail = 0;
    for (const auto& e : effects) {
        if (e.type == effect_spec::kind::echo && e.feedback > 0)
            tail += std::min(4.0f, e.delay * std::ceil(std::log(0.001f) / std::log(e.feedback)));
        else if (e.type == effect_spec::kind::echo)
            tail += e.delay;
        else if (e.type == effect_spec::kind::reverb)
            tail += 0.5f + 2.0f * e.size;
    }
    return tail;
}

// Runs f(0) ... f(n - 1) on `threads` threads (this one included).
void parallel_for(std::size_t n, int threads, const std::function<void(std::size_t)>& f) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto work = [&] {
        try {
            for (std::size_t i = next++; i < n; i = next++) f(i);
        } catch (...) {
            std::lock_guard lock(failure_mutex);
            if (!failure) failure = std::current_exception();
            next = n;
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads && std::size_t(t) < n; ++t) helpers.emplace_back(work);
    work();
    for (auto& h : helpers) h.join();
    if (failure) std::rethrow_exception(failure);
}

// Runs one effect over a clip. A looping clip first runs its last seconds through the
// effect to fill its memory, so that the loop's start carries the ring-out of its end as it
// will when the loop repeats. What came before that warm-up has died away (by 50 dB and
// more), which is also what lets a long clip be cut into chunks, each warmed up on the
// samples before it, and the chunks run on separate threads. The chunks do not depend on
// the number of threads, so neither do the samples.
template <class Make>
void run_effect(std::vector<float>& buf, Make make, float tail_seconds, float rate, bool loop, int threads) {
    const std::size_t n = buf.size();
    if (n == 0) return;
    const auto warm = std::min(n, std::size_t(samples_of(tail_seconds + 0.5, rate)));
    const auto chunk = std::max(warm, std::size_t(samples_of(4.0, rate)));
    if (n <= 2 * chunk) {
        auto fx = make();
        if (loop)
            for (std::size_t i = n - warm; i < n; ++i) fx.process(buf[i]);
        for (float& x : buf) x = fx.process(x);
        return;
    }
    std::vector<float> out(n);
    const std::size_t chunks = (n + chunk - 1) / chunk;
    parallel_for(chunks, threads, [&](std::size_t c) {
        auto fx = make();
        const std::size_t begin = c * chunk, end = std::min(n, begin + chunk);
        if (c > 0 || loop)
            for (std::size_t k = warm; k > 0; --k) fx.process(buf[(begin + n - k) % n]);
        for (std::size_t i = begin; i < end; ++i) out[i] = fx.process(buf[i]);
    });
    buf.swap(out);
}

void apply_effects(std::vector<float>& buf, const std::vector<effect_spec>& effects, float rate, bool loop,
                   int threads) {
    for (const auto& e : effects) {
        const float tail = effects_tail({e});
        switch (e.type) {
            case effect_spec::kind::filter:
                run_effect(
                    buf,
                    [&] {
                        filter f(e.filter.type, e.filter.poles, rate);
                        f.set(e.filter.from, e.filter.q);
                        return f;
                    },
                    0.05f, rate, loop, threads);
                break;
            case effect_spec::kind::drive:
                run_effect(
                    buf, [&] { return distortion(e.amount); }, 0, rate, loop, threads);
                break;
            case effect_spec::kind::echo:
                run_effect(
                    buf, [&] { return echo(e.delay, e.feedback, e.mix, rate); }, tail, rate, loop, threads);
                break;
            case effect_spec::kind::reverb:
                run_effect(
                    buf, [&] { return reverb(e.size, e.damping, e.mix, rate); }, tail, rate, loop, threads);
                break;
        }
    }
}

void fold(std::vector<float>& buf, std::size_t length) {
    if (length == 0) return;
    if (buf.size() < length) buf.resize(length, 0.0f);
    for (std::size_t i = length; i < buf.size(); ++i) buf[i % length] += buf[i];
    buf.resize(length);
}

struct music_timing {
    double step_samples;
    float swing;
    long long at(long long step) const {
        const double swung = (step & 1) ? swing * step_samples : 0.0;
        return std::llround(double(step) * step_samples + swung);
    }
};

std::vector<float> render_music(const sound_recipe& recipe, float rate, int threads) {
    const auto& m = *recipe.music;
    const double step_seconds = 60.0 / m.bpm / m.steps_per_beat;
    const music_timing timing{step_seconds * rate, m.swing};

    std::vector<const std::string*> used;
    for (const auto& [pname, pattern] : m.patterns)
        for (const auto& section : m.song)
            if (std::count(section.begin(), section.end(), pname) > 0) {
                used.push_back(&pname);
                break;
            }
    // Calls visit(onset, layer, freq, gate, seed, gain) for every layer of every note of a
    // pattern.
    const auto each_note = [&](const std::string& pname, auto&& visit) {
        for (const auto& [iname, events] : m.patterns.at(pname).tracks) {
            const auto& inst = m.instruments.at(iname);
            const std::string seed_name = recipe.name + "/" + iname;
            for (const auto& e : events) {
                const std::vector<float> freqs =
                    e.freqs.empty() ? std::vector<float>{inst.default_freq} : e.freqs;
                const float chord_gain = 1.0f / std::sqrt(float(freqs.size()));
                const double gate = double(e.steps) * step_seconds * inst.gate;
                for (float freq : freqs)
                    for (std::size_t li = 0; li < inst.layers.size(); ++li)
                        visit(timing.at(e.step), inst.layers[li], freq, gate,
                              hash_name(seed_name, std::uint32_t(li)), inst.gain * e.velocity * chord_gain);
            }
        }
    };

    // A song plays the same drum hit and the same note of the same length over and over:
    // each is rendered once (at unit gain, with one noise seed per instrument layer, as a
    // drum machine plays one sample) and then mixed in at its velocity wherever it occurs.
    // The distinct notes are independent of each other, so they are spread over threads.
    struct note_key {
        const layer_spec* layer;
        float freq;
        long long gate;
        auto operator<=>(const note_key&) const = default;
    };
    struct note_render {
        const layer_spec* layer;
        float freq;
        double gate_seconds;
        std::uint32_t seed;
        std::vector<float> samples;
    };
    std::map<note_key, note_render> notes;
    for (const std::string* pname : used)
        each_note(*pname,
                  [&](long long, const layer_spec& l, float freq, double gate, std::uint32_t seed, float) {
                      notes.try_emplace(note_key{&l, freq, samples_of(gate, rate)},
                                        note_render{&l, freq, gate, seed, {}});
                  });
    std::vector<note_render*> jobs;
    for (auto& [key, job] : notes) jobs.push_back(&job);
    // Longest first, so that no thread is left with a long pad note at the end.
    std::stable_sort(jobs.begin(), jobs.end(), [](const note_render* a, const note_render* b) {
        return a->gate_seconds + a->layer->env.release > b->gate_seconds + b->layer->env.release;
    });
    parallel_for(jobs.size(), threads, [&](std::size_t i) {
        note_render& job = *jobs[i];
        layer_call call;
        call.note_freq = job.freq;
        call.gate_seconds = job.gate_seconds;
        call.seed = job.seed;
        add_layer(job.samples, 0, *job.layer, call, rate);
    });

    // Patterns repeat too, so each one is put together once (each on its own thread) and
    // then placed.
    std::map<std::string, std::vector<float>> rendered;
    for (const std::string* pname : used) rendered[*pname];
    parallel_for(used.size(), threads, [&](std::size_t i) {
        auto& buf = rendered.at(*used[i]);
        each_note(*used[i],
                  [&](long long at, const layer_spec& l, float freq, double gate, std::uint32_t, float gain) {
                      add_at(buf, at, notes.at(note_key{&l, freq, samples_of(gate, rate)}).samples, gain);
                  });
    });

    std::vector<float> song;
    long long step = 0;
    for (const auto& section : m.song) {
        int longest = 0;
        for (const auto& p : section) longest = std::max(longest, m.patterns.at(p).steps);
        for (const auto& p : section) {
            const int steps = m.patterns.at(p).steps;
            for (int at = 0; at < longest; at += steps) add_at(song, timing.at(step + at), rendered.at(p));
        }
        step += longest;
    }
    const auto length = std::size_t(std::llround(double(step) * timing.step_samples));
    if (recipe.loop) {
        fold(song, length);
    } else {
        song.resize(std::max(song.size(), length), 0.0f);
    }
    apply_effects(song, m.effects, rate, recipe.loop, threads);
    return song;
}

}  // namespace

double music_length_seconds(const sound_recipe& recipe) {
    if (!recipe.music) return 0;
    long long steps = 0;
    for (const auto& section : recipe.music->song) {
        int longest = 0;
        for (const auto& p : section) longest = std::max(longest, recipe.music->patterns.at(p).steps);
        steps += longest;
    }
    return double(steps) * 60.0 / recipe.music->bpm / recipe.music->steps_per_beat;
}

audio_clip render(const sound_recipe& recipe, int sample_rate, int threads) {
    const float rate = float(sample_rate);
    std::vector<float> buf;
    if (recipe.music) {
        buf = render_music(recipe, rate, std::max(1, threads));
    } else {
        const double loop_seconds = recipe.loop ? double(samples_of(recipe.length, rate)) / rate : 0.0;
        for (std::size_t i = 0; i < recipe.layers.size(); ++i) {
            const auto& l = recipe.layers[i];
            layer_call call;
            call.gate_seconds = recipe.length > 0 ? std::max(0.0, double(recipe.length) - l.start) : 0.0;
            call.seed = hash_name(recipe.name, std::uint32_t(i));
            const double gate = l.length >= 0 ? l.length : call.gate_seconds;
            if (recipe.loop && l.start == 0 && l.repeat_count == 1 && gate >= loop_seconds)
                call.drone_loop = loop_seconds;
            add_layer(buf, 0, l, call, rate);
        }
        if (recipe.loop) {
            fold(buf, std::size_t(samples_of(recipe.length, rate)));
        } else {
            const float tail = recipe.tail >= 0 ? recipe.tail : effects_tail(recipe.effects);
            const auto length = recipe.length > 0 ? std::size_t(samples_of(recipe.length, rate))
                                                  : buf.size() + std::size_t(samples_of(tail, rate));
            buf.resize(std::max<std::size_t>(length, 1), 0.0f);
        }
    }
    apply_effects(buf, recipe.effects, rate, recipe.loop, threads);

    float peak = 0;
    for (float x : buf) peak = std::max(peak, std::abs(x));
    if (peak > 0) {
        const float scale = recipe.peak / peak;
        for (float& x : buf) x *= scale;
    }
    if (!recipe.loop) {
        // A clip cut short by its "length" would end on a step; a few milliseconds of fade
        // make every clip end at rest.
        const std::size_t fade = std::min(buf.size(), std::size_t(rate * 0.003f));
        for (std::size_t i = 0; i < fade; ++i) buf[buf.size() - 1 - i] *= float(i) / float(fade);
    }

    audio_clip clip;
    clip.name = recipe.name;
    clip.sample_rate = sample_rate;
    clip.samples = std::move(buf);
    return clip;
}

}  // namespace engine::synth
