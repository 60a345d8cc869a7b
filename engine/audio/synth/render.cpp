// Turning recipes into samples. Everything is rendered into a growing buffer from time 0;
// a looping clip then folds whatever rings past its end back onto its start, so that the
// tail of the last note overlaps the first bar exactly as it would when the loop repeats.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <string_view>
#include <thread>

#include "engine/audio/synth/recipe.h"
#include "engine/audio/synth/stream.h"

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

// One onset of a layer, made a block at a time: the oscillators, filter, drive and envelope
// keep their state between calls, so a long note can be made in slices (music as it
// plays, effects in small steps on the frame loop) with the same samples as in one go.
class onset_voice {
public:
    onset_voice(const layer_spec& l, const layer_call& call, float freq_scale, float gain, float rate)
        : l_(&l),
          rate_(rate),
          gain_(gain),
          drone_(call.drone_loop > 0),
          env_(l.env, float(drone_ ? call.drone_loop : (l.length >= 0 ? l.length : call.gate_seconds)), rate),
          drive_(l.drive),
          vib_(drone_ ? whole_cycles(l.vibrato_rate, call.drone_loop) : l.vibrato_rate, rate),
          trem_(drone_ ? whole_cycles(l.tremolo_rate, call.drone_loop) : l.tremolo_rate, rate) {
        const double gate_seconds = drone_ ? call.drone_loop : (l.length >= 0 ? l.length : call.gate_seconds);
        gate_ = samples_of(gate_seconds, rate);
        // A drone is held flat for the loop plus a cross-fade's worth; the seam is made later.
        crossfade_ = drone_ ? std::min(samples_of(0.25, rate), gate_ / 4) : 0;
        total_ = drone_ ? gate_ + crossfade_ : env_.length();
        if (gain == 0) total_ = 0;

        float f_from = l.has_freq ? l.freq_from : call.note_freq;
        float f_to = l.has_freq ? l.freq_to : call.note_freq;
        if (l.wave == waveform::noise && !l.has_freq) f_from = f_to = 0;
        f_from *= freq_scale;
        f_to *= freq_scale;
        vib_rate_ = drone_ ? whole_cycles(l.vibrato_rate, call.drone_loop) : l.vibrato_rate;
        const float trem_rate = drone_ ? whole_cycles(l.tremolo_rate, call.drone_loop) : l.tremolo_rate;
        if (drone_ && f_from == f_to) f_from = f_to = whole_cycles(f_from, call.drone_loop);
        steady_ = f_from == f_to;
        sweep_ = std::max(1LL, l.sweep > 0 ? samples_of(l.sweep, rate) : gate_);
        exp_sweep_ = l.exponential && f_from > 0 && f_to > 0;
        step_mul_ = exp_sweep_ ? std::pow(double(f_to) / f_from, 1.0 / double(sweep_)) : 1.0;
        step_add_ = exp_sweep_ ? 0.0 : (double(f_to) - f_from) / double(sweep_);
        freq_ = f_from;
        vibrato_ = l.vibrato_depth > 0 && vib_rate_ > 0;
        tremolo_ = l.tremolo_depth > 0 && trem_rate > 0;

        const std::vector<float> detune = l.detune_cents.empty() ? std::vector<float>{0.0f} : l.detune_cents;
        for (std::size_t i = 0; i < detune.size(); ++i) {
            oscs_.emplace_back(l.wave, call.seed + std::uint32_t(i) * 0x9e3779b9u, l.pulse);
            // Unison copies start at spread phases so they do not all click in together.
            if (detune.size() > 1) oscs_.back().set_phase(double(i) / double(detune.size()));
            double ratio = std::exp2(double(detune[i]) / 1200.0);
            if (drone_ && steady_ && f_from > 0)
                ratio = whole_cycles(float(f_from * ratio), call.drone_loop) / f_from;
            ratios_.push_back(ratio);
        }
        unison_gain_ = 1.0f / std::sqrt(float(detune.size()));
        filter_sweep_ = std::max(1LL, l.sweep > 0 ? samples_of(l.sweep, rate) : gate_);
        if (l.filter) {
            flt_.emplace(l.filter->type, l.filter->poles, rate);
            flt_->set(l.filter->from, l.filter->q);
        }
        filter_moves_ = l.filter && l.filter->from != l.filter->to;
        // Tones matched to whole cycles are the same on both sides of a drone's seam and
        // blend linearly; noise is uncorrelated with itself and needs equal-power weights.
        equal_power_ = l.wave == waveform::noise || !steady_;
    }

    long long total() const { return total_; }
    long long done() const { return at_; }
    bool finished() const { return at_ >= total_; }
    long long gate() const { return gate_; }
    long long crossfade() const { return crossfade_; }
    bool drone() const { return drone_; }
    bool equal_power() const { return equal_power_; }

    // Writes the next n samples (at most what is left) over x; returns how many.
    int render(float* x, int n) {
        n = int(std::min<long long>(n, total_ - at_));
        for (int done = 0; done < n;) {
            const int m = std::min(block, n - done);
            render_block(x + done, m);
            done += m;
        }
        return n;
    }

private:
    static constexpr int block = 256;

    void render_block(float* x, int n) {
        // First the per-sample frequency, then each oscillator over the block, then filter,
        // drive and envelope sample by sample.
        double dt[block];
        if (!vibrato_ && (steady_ || at_ >= sweep_)) {
            // A steady pitch: the same step for every sample of the block.
            std::fill(dt, dt + n, freq_ / rate_);
        } else {
            for (int i = 0; i < n; ++i) {
                dt[i] = freq_ / rate_;
                if (vibrato_) dt[i] *= std::exp2(double(l_->vibrato_depth * vib_.next()) / 12.0);
                if (at_ + i < sweep_) freq_ = exp_sweep_ ? freq_ * step_mul_ : freq_ + step_add_;
            }
        }
        std::fill(x, x + n, 0.0f);
        // (A ratio of 1 leaves dt exactly as it is.)
        for (std::size_t k = 0; k < oscs_.size(); ++k) oscs_[k].accumulate(dt, ratios_[k], x, n);
        // Then the filter, drive and level, each a pass over the block.
        for (int i = 0; i < n; ++i) x[i] *= unison_gain_;
        if (flt_) {
            if (filter_moves_) {
                // The cutoff moves every 32 samples (on the voice's own clock).
                for (int i = 0; i < n;) {
                    const long long at = at_ + i;
                    if ((at & 31) == 0) {
                        const float t = std::min(1.0f, float(at) / float(filter_sweep_));
                        flt_->set(sweep_value(l_->filter->from, l_->filter->to, t, true), l_->filter->q);
                    }
                    const int m = std::min(n - i, int(32 - (at & 31)));
                    flt_->process_block(x + i, m);
                    i += m;
                }
            } else {
                flt_->process_block(x, n);
            }
        }
        drive_.process_block(x, n);
        float amp[block];
        if (drone_)
            std::fill(amp, amp + n, 1.0f);
        else
            env_.fill(amp, n);
        if (tremolo_)
            for (int i = 0; i < n; ++i) amp[i] *= 1.0f - l_->tremolo_depth * (0.5f + 0.5f * trem_.next());
        for (int i = 0; i < n; ++i) x[i] = x[i] * amp[i] * gain_;
        at_ += n;
    }

    const layer_spec* l_;
    float rate_, gain_;
    bool drone_;
    envelope env_;
    distortion drive_;
    lfo vib_, trem_;
    long long gate_ = 0, crossfade_ = 0, total_ = 0, at_ = 0;
    long long sweep_ = 1, filter_sweep_ = 1;
    bool steady_ = true, exp_sweep_ = false, vibrato_ = false, tremolo_ = false, filter_moves_ = false;
    bool equal_power_ = false;
    double step_mul_ = 1, step_add_ = 0, freq_ = 0;
    float vib_rate_ = 0;
    std::vector<oscillator> oscs_;
    std::vector<double> ratios_;
    float unison_gain_ = 1;
    std::optional<filter> flt_;
};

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

// One master effect, run sample by sample.
struct fx_unit {
    explicit fx_unit(const effect_spec& e, float rate)
        : kind(e.type), drive(e.type == effect_spec::kind::drive ? e.amount : 0) {
        switch (e.type) {
            case effect_spec::kind::filter:
                flt.emplace(e.filter.type, e.filter.poles, rate);
                flt->set(e.filter.from, e.filter.q);
                break;
            case effect_spec::kind::echo:
                ech.emplace(e.delay, e.feedback, e.mix, rate);
                break;
            case effect_spec::kind::reverb:
                rev.emplace(e.size, e.damping, e.mix, rate);
                break;
            case effect_spec::kind::drive:
                break;
        }
    }
    float process(float x) {
        switch (kind) {
            case effect_spec::kind::filter:
                return flt->process(x);
            case effect_spec::kind::drive:
                return drive.process(x);
            case effect_spec::kind::echo:
                return ech->process(x);
            case effect_spec::kind::reverb:
                return rev->process(x);
        }
        return x;
    }
    // process() over x[0..n) in place, the kind chosen once.
    void process_block(float* x, int n) {
        switch (kind) {
            case effect_spec::kind::filter:
                flt->process_block(x, n);
                break;
            case effect_spec::kind::drive:
                drive.process_block(x, n);
                break;
            case effect_spec::kind::echo:
                ech->process_block(x, n);
                break;
            case effect_spec::kind::reverb:
                rev->process_block(x, n);
                break;
        }
    }
    effect_spec::kind kind;
    distortion drive;
    std::optional<filter> flt;
    std::optional<echo> ech;
    std::optional<reverb> rev;
};

// How far back a looping clip's effect is warmed up on its own end.
float warm_up_seconds(const effect_spec& e) {
    switch (e.type) {
        case effect_spec::kind::filter:
            return 0.05f;
        case effect_spec::kind::drive:
            return 0;
        default:
            return effects_tail({e});
    }
}

struct onset_call {
    const layer_spec* layer;
    layer_call call;
    float scale, gain;
    long long offset;
};

// Every onset of a layer: its repeats, each at its own time, pitch and level.
template <class Visit>
void each_onset(const layer_spec& l, const layer_call& call, float rate, Visit&& visit) {
    for (int r = 0; r < l.repeat_count; ++r) {
        const double onset = l.start + double(r) * l.repeat_every;
        layer_call c = call;
        c.seed = call.seed + std::uint32_t(r) * 0x85ebca6bu;
        visit(onset_call{&l, c, semitones_to_ratio(l.transpose + float(r) * l.repeat_transpose),
                         call.gain * l.gain * std::pow(l.repeat_decay, float(r)), samples_of(onset, rate)});
    }
}

}  // namespace

// ---- effects, a slice at a time ------------------------------------------------------

constexpr int block_samples = 4096;  // an onset is made this many samples at a time

struct clip_job::state {
    const sound_recipe* recipe;
    float rate;
    std::vector<onset_call> onsets;
    std::size_t next_onset = 0;
    std::optional<onset_voice> voice;
    // The clip is made in one buffer, sized once for everything it will hold; each onset
    // is added in as it is made. A drone's first and run-on samples are held aside until
    // its seam is closed.
    std::vector<float> buf, block, drone_head, drone_run_on;
    enum class stage { onsets, shape, effects, finish, done } at = stage::onsets;
    std::size_t effect = 0;
    std::optional<fx_unit> fx;
    std::size_t fx_pos = 0;
    long long work = 0;
    audio_clip clip;
};

clip_job::clip_job(const sound_recipe& recipe, int sample_rate) : s_(std::make_unique<state>()) {
    s_->recipe = &recipe;
    s_->rate = float(sample_rate);
    s_->clip.name = recipe.name;
    s_->clip.sample_rate = sample_rate;
    const float rate = s_->rate;
    const double loop_seconds = recipe.loop ? double(samples_of(recipe.length, rate)) / rate : 0.0;
    for (std::size_t i = 0; i < recipe.layers.size(); ++i) {
        const auto& l = recipe.layers[i];
        layer_call call;
        call.gate_seconds = recipe.length > 0 ? std::max(0.0, double(recipe.length) - l.start) : 0.0;
        call.seed = hash_name(recipe.name, std::uint32_t(i));
        const double gate = l.length >= 0 ? l.length : call.gate_seconds;
        if (recipe.loop && l.start == 0 && l.repeat_count == 1 && gate >= loop_seconds)
            call.drone_loop = loop_seconds;
        each_onset(l, call, rate, [&](const onset_call& c) { s_->onsets.push_back(c); });
    }
    // Where the last onset ends (a drone's run-on goes over its start), and how long the
    // clip will be once shaped: the buffer is made that size at once.
    long long extent = 0;
    for (const onset_call& c : s_->onsets) {
        const onset_voice v(*c.layer, c.call, c.scale, c.gain, rate);
        const long long held = v.drone() && v.total() > 0 && v.crossfade() > 0 ? v.gate() : v.total();
        extent = std::max(extent, c.offset + std::max(0LL, held));
    }
    long long shaped = extent;
    if (recipe.loop) {
        shaped = samples_of(recipe.length, rate);
    } else {
        const float tail = recipe.tail >= 0 ? recipe.tail : effects_tail(recipe.effects);
        shaped = std::max(
            1LL, recipe.length > 0 ? samples_of(recipe.length, rate) : extent + samples_of(tail, rate));
    }
    s_->buf.reserve(std::size_t(std::max(extent, shaped)));
    s_->buf.resize(std::size_t(extent), 0.0f);
}

clip_job::~clip_job() = default;
clip_job::clip_job(clip_job&&) noexcept = default;
clip_job& clip_job::operator=(clip_job&&) noexcept = default;

bool clip_job::done() const {
    return s_ && s_->at == state::stage::done;
}
long long clip_job::work_done() const {
    return s_ ? s_->work : 0;
}

bool clip_job::run(long long work) {
    state& s = *s_;
    const sound_recipe& r = *s.recipe;
    work = std::max<long long>(work, 1);
    while (work > 0 && s.at != state::stage::done) {
        switch (s.at) {
            case state::stage::onsets: {
                if (!s.voice) {
                    if (s.next_onset == s.onsets.size()) {
                        s.at = state::stage::shape;
                        break;
                    }
                    const onset_call& c = s.onsets[s.next_onset];
                    s.voice.emplace(*c.layer, c.call, c.scale, c.gain, s.rate);
                    if (s.voice->drone() && s.voice->total() > 0 && s.voice->crossfade() > 0) {
                        s.drone_head.assign(std::size_t(s.voice->crossfade()), 0.0f);
                        s.drone_run_on.assign(std::size_t(s.voice->crossfade()), 0.0f);
                    }
                    if (s.block.empty()) s.block.resize(std::size_t(block_samples));
                }
                onset_voice& v = *s.voice;
                const long long offset = s.onsets[s.next_onset].offset;
                const bool seam = v.drone() && !s.drone_head.empty();
                const long long left = v.total() - v.done();
                const int n = int(std::min<long long>({left, work, block_samples}));
                const long long from = v.done();
                v.render(s.block.data(), n);
                if (offset >= 0) {
                    for (int i = 0; i < n; ++i) {
                        const long long at = from + i;
                        if (seam && at < v.crossfade())
                            s.drone_head[std::size_t(at)] = s.block[std::size_t(i)];
                        else if (seam && at >= v.gate())
                            s.drone_run_on[std::size_t(at - v.gate())] = s.block[std::size_t(i)];
                        else
                            s.buf[std::size_t(offset + at)] += s.block[std::size_t(i)];
                    }
                }
                work -= n;
                s.work += n;
                if (v.finished()) {
                    if (seam && offset >= 0) {
                        // The run-on past the loop blends over its start, so that the end
                        // flows straight into the beginning.
                        const long long crossfade = v.crossfade();
                        for (long long k = 0; k < crossfade; ++k) {
                            const float w = float(k) / float(crossfade);
                            const float a = v.equal_power() ? std::sin(w * std::numbers::pi_v<float> / 2) : w;
                            const float b =
                                v.equal_power() ? std::cos(w * std::numbers::pi_v<float> / 2) : 1.0f - w;
                            s.buf[std::size_t(offset + k)] +=
                                s.drone_head[std::size_t(k)] * a + s.drone_run_on[std::size_t(k)] * b;
                        }
                    }
                    s.drone_head.clear();
                    s.drone_run_on.clear();
                    s.voice.reset();
                    ++s.next_onset;
                }
                break;
            }
            case state::stage::shape:
                if (r.loop) {
                    fold(s.buf, std::size_t(samples_of(r.length, s.rate)));
                } else {
                    const float tail = r.tail >= 0 ? r.tail : effects_tail(r.effects);
                    const auto length = r.length > 0 ? std::size_t(samples_of(r.length, s.rate))
                                                     : s.buf.size() + std::size_t(samples_of(tail, s.rate));
                    s.buf.resize(std::max<std::size_t>(length, 1), 0.0f);
                }
                s.at = state::stage::effects;
                break;
            case state::stage::effects: {
                if (s.effect == r.effects.size() || s.buf.empty()) {
                    s.at = state::stage::finish;
                    break;
                }
                const std::size_t n = s.buf.size();
                if (!s.fx) {
                    s.fx.emplace(r.effects[s.effect], s.rate);
                    s.fx_pos = 0;
                    if (r.loop) {
                        // The loop's start carries the ring-out of its end, as when it repeats.
                        const auto warm = std::min(
                            n, std::size_t(samples_of(warm_up_seconds(r.effects[s.effect]) + 0.5, s.rate)));
                        for (std::size_t i = n - warm; i < n; ++i) s.fx->process(s.buf[i]);
                        work -= (long long)warm;
                        s.work += (long long)warm;
                    }
                }
                const std::size_t end = std::min(n, s.fx_pos + std::size_t(std::max<long long>(work, 1)));
                for (std::size_t i = s.fx_pos; i < end;) {
                    const auto m = std::min<std::size_t>(end - i, 1 << 16);
                    s.fx->process_block(s.buf.data() + i, int(m));
                    i += m;
                }
                work -= (long long)(end - s.fx_pos);
                s.work += (long long)(end - s.fx_pos);
                s.fx_pos = end;
                if (s.fx_pos == n) {
                    s.fx.reset();
                    ++s.effect;
                }
                break;
            }
            case state::stage::finish: {
                auto& buf = s.buf;
                if (buf.empty()) buf.resize(1, 0.0f);
                if (r.loop) {
                    // A loop carries no DC: what a square's uneven duty or a driven layer
                    // leaves off centre is taken out before the peak is set (the seam stays as
                    // smooth as it was).
                    double sum = 0;
                    for (float x : buf) sum += x;
                    const auto mean = float(sum / double(buf.size()));
                    for (float& x : buf) x -= mean;
                }
                float peak = 0;
                for (float x : buf) peak = std::max(peak, std::abs(x));
                if (peak > 0) {
                    const float scale = r.peak / peak;
                    for (float& x : buf) x *= scale;
                }
                if (!r.loop) {
                    // A clip cut short by its "length" would end on a step; a few milliseconds
                    // of fade make every clip end at rest.
                    const std::size_t fade = std::min(buf.size(), std::size_t(s.rate * 0.003f));
                    for (std::size_t i = 0; i < fade; ++i) buf[buf.size() - 1 - i] *= float(i) / float(fade);
                }
                work -= (long long)buf.size();
                s.work += (long long)buf.size();
                // Held as 16-bit samples from here on; the float buffers go with the job.
                s.clip.set_samples(buf);
                std::vector<float>().swap(buf);
                std::vector<float>().swap(s.block);
                std::vector<float>().swap(s.drone_head);
                std::vector<float>().swap(s.drone_run_on);
                s.at = state::stage::done;
                break;
            }
            case state::stage::done:
                break;
        }
    }
    return s.at == state::stage::done;
}

audio_clip clip_job::take() {
    audio_clip c = std::move(s_->clip);
    s_.reset();
    return c;
}

// ---- music as a stream --------------------------------------------------------------

struct music_score {
    std::shared_ptr<const sound_recipe> recipe;  // the layers the events point into
    float rate = 48000;
    struct event {
        long long onset;  // within one pass
        onset_call note;
        float gain;  // the instrument's level, the note's velocity, the chord's share
    };
    std::vector<event> events;
    long long loop = 0;
    std::vector<effect_spec> effects;
    float gain = 1;
};

std::shared_ptr<const music_score> compile_music(const sound_recipe& recipe, int sample_rate) {
    return compile_music(std::make_shared<const sound_recipe>(recipe), sample_rate);
}

std::shared_ptr<const music_score> compile_music(std::shared_ptr<const sound_recipe> recipe,
                                                 int sample_rate) {
    auto score = std::make_shared<music_score>();
    score->recipe = std::move(recipe);
    score->rate = float(sample_rate);
    const sound_recipe& r = *score->recipe;
    const auto& m = *r.music;
    const float rate = score->rate;
    const double step_seconds = 60.0 / m.bpm / m.steps_per_beat;
    const music_timing timing{step_seconds * rate, m.swing};
    long long step = 0;
    for (const auto& section : m.song) {
        int longest = 0;
        for (const auto& p : section) longest = std::max(longest, m.patterns.at(p).steps);
        for (const auto& pname : section) {
            const auto& pattern = m.patterns.at(pname);
            for (int at = 0; at < longest; at += pattern.steps) {
                const long long placed = timing.at(step + at);
                for (const auto& [iname, events] : pattern.tracks) {
                    const auto& inst = m.instruments.at(iname);
                    const std::string seed_name = r.name + "/" + iname;
                    for (const auto& e : events) {
                        const std::vector<float> freqs =
                            e.freqs.empty() ? std::vector<float>{inst.default_freq} : e.freqs;
                        const float chord_gain = 1.0f / std::sqrt(float(freqs.size()));
                        const double gate = double(e.steps) * step_seconds * inst.gate;
                        for (float freq : freqs)
                            for (std::size_t li = 0; li < inst.layers.size(); ++li) {
                                layer_call call;
                                call.note_freq = freq;
                                call.gate_seconds = gate;
                                call.seed = hash_name(seed_name, std::uint32_t(li));
                                each_onset(inst.layers[li], call, rate, [&](const onset_call& c) {
                                    score->events.push_back({placed + timing.at(e.step) + c.offset, c,
                                                             inst.gain * e.velocity * chord_gain});
                                });
                            }
                    }
                }
            }
        }
        step += longest;
    }
    std::stable_sort(score->events.begin(), score->events.end(),
                     [](const auto& a, const auto& b) { return a.onset < b.onset; });
    score->events.shrink_to_fit();  // held for as long as the piece can play
    score->loop = std::max(1LL, std::llround(double(step) * timing.step_samples));
    score->effects = m.effects;
    score->effects.insert(score->effects.end(), r.effects.begin(), r.effects.end());
    score->gain = r.gain;
    return score;
}

long long loop_samples(const music_score& score) {
    return score.loop;
}

struct music_stream::state {
    std::shared_ptr<const music_score> score;
    long long t = 0;     // samples made so far
    long long base = 0;  // where the current pass began
    std::size_t next = 0;
    bool loop = true, spawning = true, finished = false;
    struct note {
        onset_voice voice;
        float gain;
        long long start;  // absolute
    };
    std::vector<note> notes;
    std::vector<fx_unit> fx;
    std::vector<float> scratch;
};

music_stream::music_stream(std::shared_ptr<const music_score> score) : s_(std::make_unique<state>()) {
    s_->score = std::move(score);
    s_->loop = s_->score->recipe->loop;
    for (const auto& e : s_->score->effects) s_->fx.emplace_back(e, s_->score->rate);
    s_->scratch.resize(max_block);
    s_->notes.reserve(64);
}
music_stream::~music_stream() = default;
music_stream::music_stream(music_stream&&) noexcept = default;

void music_stream::set_loop(bool loop) {
    s_->loop = loop;
}
bool music_stream::finished() const {
    return s_->finished;
}
std::size_t music_stream::notes_sounding() const {
    return s_->notes.size();
}

std::size_t music_stream::bytes() const {
    std::size_t b =
        sizeof(state) + s_->scratch.capacity() * sizeof(float) + s_->notes.capacity() * sizeof(state::note);
    for (const auto& e : s_->score->effects) {
        if (e.type == effect_spec::kind::echo) b += std::size_t(e.delay * s_->score->rate) * sizeof(float);
        if (e.type == effect_spec::kind::reverb) b += std::size_t(0.2f * s_->score->rate) * sizeof(float);
    }
    return b;
}

int music_stream::render(float* out, int n) {
    state& s = *s_;
    n = std::clamp(n, 0, max_block);
    if (s.finished || n == 0) return 0;
    const music_score& score = *s.score;
    std::fill(out, out + n, 0.0f);
    // Notes that start in this block.
    while (s.spawning) {
        if (s.next == score.events.size()) {
            if (!s.loop) {
                s.spawning = false;
                break;
            }
            s.base += score.loop;
            s.next = 0;
            if (score.events.empty()) break;
            continue;
        }
        const auto& e = score.events[s.next];
        const long long at = s.base + e.onset;
        if (at >= s.t + n) break;
        s.notes.push_back(
            {onset_voice(*e.note.layer, e.note.call, e.note.scale, e.note.gain, score.rate), e.gain, at});
        ++s.next;
    }
    for (std::size_t k = 0; k < s.notes.size();) {
        auto& note = s.notes[k];
        long long from = note.start - s.t;
        if (from < 0 && note.voice.done() == 0) {
            // Started late (an onset past the end of its pass): catch up to now unheard.
            for (long long skip = -from; skip > 0;)
                skip -= note.voice.render(s.scratch.data(), int(std::min<long long>(skip, max_block)));
        }
        from = std::max(0LL, from);
        const int made = note.voice.render(s.scratch.data(), n - int(from));
        for (int i = 0; i < made; ++i) out[from + i] += s.scratch[std::size_t(i)] * note.gain;
        if (note.voice.finished()) {
            if (k + 1 != s.notes.size()) std::swap(s.notes[k], s.notes.back());
            s.notes.pop_back();
        } else {
            ++k;
        }
    }
    for (auto& f : s.fx) f.process_block(out, n);
    for (int i = 0; i < n; ++i) out[i] *= score.gain;
    s.t += n;
    if (!s.spawning && s.notes.empty() && s.t >= s.base + score.loop) s.finished = true;
    return n;
}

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

audio_clip render(const sound_recipe& recipe, int sample_rate, int /*threads*/) {
    if (!recipe.music) {
        clip_job job(recipe, sample_rate);
        job.run(std::numeric_limits<long long>::max() / 2);
        return job.take();
    }
    // A piece as its stream plays it: a loop as it sounds from its second pass on (with the
    // ring-out of the pass before over its start), a piece that does not loop from its start
    // until it has rung out.
    music_stream stream(compile_music(recipe, sample_rate));
    audio_clip clip;
    clip.name = recipe.name;
    clip.sample_rate = sample_rate;
    const long long loop = loop_samples(*compile_music(recipe, sample_rate));
    std::vector<float> block(music_stream::max_block), samples;
    if (recipe.loop) {
        for (long long done = 0; done < loop;)
            done +=
                stream.render(block.data(), int(std::min<long long>(music_stream::max_block, loop - done)));
        samples.resize(std::size_t(loop));
        for (long long done = 0; done < loop;)
            done += stream.render(samples.data() + done,
                                  int(std::min<long long>(music_stream::max_block, loop - done)));
    } else {
        for (int made; (made = stream.render(block.data(), music_stream::max_block)) > 0;)
            samples.insert(samples.end(), block.begin(), block.begin() + made);
    }
    clip.set_samples(samples);
    return clip;
}

}  // namespace engine::synth
