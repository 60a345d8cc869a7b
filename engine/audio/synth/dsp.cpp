/*
 * Computes filter coefficients, envelope stage lengths, a sine table, and echo and reverb effects
 * for the synthesiser. Times in seconds become whole sample counts when an object is built, so
 * each object is tied to the rate it was given. The effects keep circular delay lines and a
 * position in each between calls, so samples must be fed in order, one stream per object.
 */
#include "engine/audio/synth/dsp.h"

#include <algorithm>

namespace engine::synth {

namespace {

long long to_samples(float seconds, float rate) {
    // Zero, negative and NaN times all give 0; callers that need a nonempty length raise it to 1
    // themselves.
    return seconds > 0 ? static_cast<long long>(std::llround(double(seconds) * rate)) : 0;
}

}  // namespace

sine_values::sine_values() {
    // The loop includes index size, so the table has one entry past the full turn and
    // interpolation from the last step needs no wrap.
    for (int i = 0; i <= size; ++i) v[i] = float(std::sin(2.0 * std::numbers::pi * double(i) / size));
}

const sine_values sine_table;

envelope::envelope(const adsr& s, float gate_seconds, float rate)
    : attack_(std::max(1LL, to_samples(s.attack, rate))),
      decay_(to_samples(s.decay, rate)),
      gate_(to_samples(gate_seconds, rate)),
      release_(std::max(1LL, to_samples(s.release, rate))),
      sustain_(std::clamp(s.sustain, 0.0f, 1.0f)) {}

void filter::set(float cutoff, float q) {
    // The upper limit stays below half the sample rate, 21600 Hz at 48000, which keeps w0 under pi
    // and alpha positive.
    const float f = std::clamp(cutoff, 10.0f, rate_ * 0.45f);
    if (poles_ == 1) {
        // The one-pole form ignores q and the filter type. For 1000 Hz at a rate of 48000 the
        // coefficient is about 0.123.
        g_ = 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * f / rate_);
        g2_ = g_;
        return;
    }
    const double w0 = 2.0 * std::numbers::pi * f / rate_;
    // Doubles matter at low cutoffs: at 10 Hz and 48000, 1 - cw is about 8.6e-7, only some 14
    // float steps away from zero.
    const double cw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * std::max(0.1f, q));
    const double a0 = 1.0 + alpha;
    double b0 = 0, b1 = 0, b2 = 0;
    switch (type_) {
        case filter_type::lowpass:
            b0 = (1.0 - cw) / 2.0;
            b1 = 1.0 - cw;
            b2 = b0;
            break;
        case filter_type::highpass:
            b0 = (1.0 + cw) / 2.0;
            b1 = -(1.0 + cw);
            b2 = b0;
            break;
        case filter_type::bandpass:
            b0 = alpha;
            b1 = 0;
            b2 = -alpha;
            break;
    }
    // Dividing by a0 here saves a division per sample. Only coefficients change, not the filter's
    // memory, so the cutoff can move while sound is running.
    b0_ = float(b0 / a0);
    b1_ = float(b1 / a0);
    b2_ = float(b2 / a0);
    a1_ = float(-2.0 * cw / a0);
    a2_ = float((1.0 - alpha) / a0);
}

echo::echo(float delay_seconds, float feedback, float mix, float rate)
    : line_(std::size_t(std::max(1LL, to_samples(delay_seconds, rate))), 0.0f),
      feedback_(std::clamp(feedback, 0.0f, 0.95f)),
      mix_(mix) {}

float echo::process(float x) {
    const float delayed = line_[pos_];
    // Only the fed-back signal is smoothed, so each further repeat is duller while the output
    // takes the delayed sample as stored.
    damp_state_ += 0.45f * (delayed - damp_state_);
    line_[pos_] = x + feedback_ * damp_state_;
    if (++pos_ == line_.size()) pos_ = 0;
    return x + mix_ * delayed;
}

reverb::reverb(float size, float damping, float mix, float rate)
    : feedback_(0.72f + 0.24f * std::clamp(size, 0.0f, 1.0f)),
      damp_(std::clamp(damping, 0.0f, 1.0f)),
      mix_(mix) {
    // Freeverb's mutually prime delay lengths, tuned at 44.1 kHz, stretched by the room size.
    constexpr int comb_lengths[4] = {1557, 1617, 1491, 1422};
    constexpr int allpass_lengths[2] = {556, 441};
    // At 48000 Hz and size 0.5 the scale is about 1.088, making the first comb 1694 samples. The
    // allpass lengths follow the rate alone.
    const float scale = rate / 44100.0f * (0.7f + 0.6f * std::clamp(size, 0.0f, 1.0f));
    for (int i = 0; i < 4; ++i)
        combs_[i].line.assign(std::size_t(std::max(1.0f, static_cast<float>(comb_lengths[i]) * scale)), 0.0f);
    for (int i = 0; i < 2; ++i)
        allpasses_[i].line.assign(
            std::size_t(std::max(1.0f, static_cast<float>(allpass_lengths[i]) * rate / 44100.0f)), 0.0f);
}

float reverb::process(float x) {
    const float in = x * 0.3f;
    float wet = 0;
    // The four combs run side by side on the same input and are summed; the allpasses then run one
    // after the other on that sum.
    for (auto& c : combs_) {
        const float y = c.line[c.pos];
        c.store = y * (1.0f - damp_) + c.store * damp_;
        c.line[c.pos] = in + c.store * feedback_;
        if (++c.pos == c.line.size()) c.pos = 0;
        wet += y;
    }
    for (auto& a : allpasses_) {
        const float buffered = a.line[a.pos];
        a.line[a.pos] = wet + buffered * 0.5f;
        if (++a.pos == a.line.size()) a.pos = 0;
        wet = buffered - wet;
    }
    return x + mix_ * wet;
}

void reverb::process_block(float* x, int n) {
    float* cl[4];
    std::size_t cp[4], cn[4];
    float cs[4];
    // Works on local copies of positions and filter states to avoid member accesses in the loop.
    // The arithmetic matches process(), so the two can be mixed on one object, and a change to one
    // must be made in the other.
    for (int k = 0; k < 4; ++k) {
        cl[k] = combs_[k].line.data();
        cp[k] = combs_[k].pos;
        cn[k] = combs_[k].line.size();
        cs[k] = combs_[k].store;
    }
    float* al[2];
    std::size_t ap[2], an[2];
    for (int k = 0; k < 2; ++k) {
        al[k] = allpasses_[k].line.data();
        ap[k] = allpasses_[k].pos;
        an[k] = allpasses_[k].line.size();
    }
    const float keep = 1.0f - damp_, damp = damp_, feedback = feedback_, mix = mix_;
    for (int i = 0; i < n; ++i) {
        const float in = x[i] * 0.3f;
        float wet = 0;
        for (int k = 0; k < 4; ++k) {
            const float y = cl[k][cp[k]];
            cs[k] = y * keep + cs[k] * damp;
            cl[k][cp[k]] = in + cs[k] * feedback;
            if (++cp[k] == cn[k]) cp[k] = 0;
            wet += y;
        }
        for (int k = 0; k < 2; ++k) {
            const float buffered = al[k][ap[k]];
            al[k][ap[k]] = wet + buffered * 0.5f;
            if (++ap[k] == an[k]) ap[k] = 0;
            wet = buffered - wet;
        }
        x[i] = x[i] + mix * wet;
    }
    // The delay lines were written in place, so only positions and comb states need storing for
    // the next call.
    for (int k = 0; k < 4; ++k) {
        combs_[k].pos = cp[k];
        combs_[k].store = cs[k];
    }
    for (int k = 0; k < 2; ++k) allpasses_[k].pos = ap[k];
}

}  // namespace engine::synth
