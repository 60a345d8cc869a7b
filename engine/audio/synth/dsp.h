// The synthesiser's building blocks: oscillators, noise, envelopes, filters, distortion
// and the two master effects (echo, reverb). The recipe renderer strings these together
// to make every clip the game plays; they know nothing about recipes or names.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace engine::synth {

enum class waveform { sine, saw, square, triangle, noise };

// A cheap, seedable white-noise source (xorshift32): the same seed gives the same clip.
class noise_source {
public:
    explicit noise_source(std::uint32_t seed = 0x9e3779b9u) : state_(seed ? seed : 0x9e3779b9u) {}
    // Uniform in [-1, 1).
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return float(state_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

private:
    std::uint32_t state_;
};

// sin(2 pi x) for x in [0, 1), from a table with linear interpolation (error below 1e-6):
// music renders millions of sine samples and libm's sin() was most of their cost.
struct sine_values {
    static constexpr int size = 4096;
    float v[size + 1];
    sine_values();
};
extern const sine_values sine_table;
inline float sine_cycle(double x) {
    const double p = x * sine_values::size;
    const auto i = static_cast<int>(p);
    const float f = float(p - i);
    return sine_table.v[i] + (sine_table.v[i + 1] - sine_table.v[i]) * f;
}

// Band-limited-ish oscillator: saw and square use PolyBLEP so that high laser sweeps do
// not alias into noise; noise with a frequency becomes sample-and-hold (crunchy, retro).
class oscillator {
public:
    oscillator(waveform w, std::uint32_t seed, float pulse_width = 0.5f)
        : wave_(w),
          pulse_(pulse_width < 0.05f   ? 0.05f
                 : pulse_width > 0.95f ? 0.95f
                                       : pulse_width),
          noise_(seed) {}
    void set_phase(double p) { phase_ = p - std::floor(p); }
    // freq_per_sample = frequency / sample rate; 0 for plain white noise.
    float next(double freq_per_sample) {
        float out = 0;
        switch (wave_) {
            case waveform::sine:
                out = sine_cycle(phase_);
                break;
            case waveform::saw:
                out = float(2.0 * phase_ - 1.0 - poly_blep(phase_, freq_per_sample));
                break;
            case waveform::square: {
                double v = phase_ < pulse_ ? 1.0 : -1.0;
                v += poly_blep(phase_, freq_per_sample);
                double shifted = phase_ - pulse_;
                if (shifted < 0) shifted += 1.0;
                v -= poly_blep(shifted, freq_per_sample);
                out = float(v);
                break;
            }
            case waveform::triangle:
                out = float(4.0 * std::abs(phase_ - 0.5) - 1.0);
                break;
            case waveform::noise:
                if (freq_per_sample <= 0) return noise_.next();
                // Sample-and-hold: a new random value at each cycle of the given frequency.
                if (phase_ + freq_per_sample >= 1.0 || !started_) held_ = noise_.next();
                started_ = true;
                out = held_;
                break;
        }
        advance(freq_per_sample);
        return out;
    }

    // Adds n samples to out, the i-th at frequency dt[i] * ratio (per sample). The waveform
    // is chosen once per block instead of once per sample.
    void accumulate(const double* dt, double ratio, float* out, int n) {
        switch (wave_) {
            case waveform::sine: {
                double p = phase_;
                for (int i = 0; i < n; ++i) {
                    out[i] += sine_cycle(p);
                    p = advanced(p, dt[i] * ratio);
                }
                phase_ = p;
                break;
            }
            case waveform::triangle: {
                double p = phase_;
                for (int i = 0; i < n; ++i) {
                    out[i] += float(4.0 * std::abs(p - 0.5) - 1.0);
                    p = advanced(p, dt[i] * ratio);
                }
                phase_ = p;
                break;
            }
            case waveform::saw: {
                double p = phase_;
                for (int i = 0; i < n; ++i) {
                    const double d = dt[i] * ratio;
                    out[i] += float(2.0 * p - 1.0 - poly_blep(p, d));
                    p = advanced(p, d);
                }
                phase_ = p;
                break;
            }
            default:
                for (int i = 0; i < n; ++i) out[i] += next(dt[i] * ratio);
                break;
        }
    }

private:
    void advance(double dt) { phase_ = advanced(phase_, dt); }
    static double advanced(double p, double dt) {
        p += dt;
        if (p >= 1.0) p -= p < 2.0 ? 1.0 : std::floor(p);
        return p;
    }

    // PolyBLEP residual: smooths the step of a saw or square over one sample either side.
    static double poly_blep(double t, double dt) {
        if (dt <= 0) return 0;
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - dt) {
            t = (t - 1.0) / dt;
            return t * t + t + t + 1.0;
        }
        return 0;
    }

    waveform wave_;
    double pulse_;
    double phase_ = 0;
    noise_source noise_;
    float held_ = 0;
    bool started_ = false;
};

// Attack-decay-sustain-release, in seconds, with a gate of a given length. Attack is
// linear; decay and release follow a squared curve (a natural percussive fall) and the
// release always lands exactly on zero, so a note never ends with a step.
struct adsr {
    float attack = 0.002f, decay = 0.0f, sustain = 1.0f, release = 0.01f;
};

class envelope {
public:
    envelope(const adsr& shape, float gate_seconds, float sample_rate);
    float next() {
        const long long n = n_++;
        if (n < gate_) {
            if (n < attack_) {
                level_ = float(n + 1) / float(attack_);
            } else if (n < attack_ + decay_) {
                const float x = 1.0f - float(n - attack_ + 1) / float(decay_);
                level_ = sustain_ + (1.0f - sustain_) * x * x;
            } else {
                level_ = sustain_;
            }
            release_from_ = level_;
            return level_;
        }
        if (n < gate_ + release_) {
            const float x = 1.0f - float(n - gate_ + 1) / float(release_);
            return release_from_ * x * x;
        }
        return 0;
    }
    // The next n levels into out (the same as n calls of next()); a held sustain and the
    // silence after the release are filled without stepping through the stages.
    void fill(float* out, int n) {
        int i = 0;
        while (i < n) {
            const long long at = n_;
            if (at >= attack_ + decay_ && at < gate_) {
                const int m = int(std::min<long long>(n - i, gate_ - at));
                for (int k = 0; k < m; ++k) out[i + k] = sustain_;
                level_ = sustain_;
                release_from_ = sustain_;
                n_ += m;
                i += m;
            } else if (at >= gate_ + release_) {
                n_ += n - i;
                for (; i < n; ++i) out[i] = 0;
            } else if (at >= gate_ && at < gate_ + release_) {
                // The release, as next() makes it, with the state kept in registers.
                const int m = int(std::min<long long>(n - i, gate_ + release_ - at));
                const float from = release_from_, length = float(release_);
                for (int k = 0; k < m; ++k) {
                    const float x = 1.0f - float(at + k - gate_ + 1) / length;
                    out[i + k] = from * x * x;
                }
                n_ += m;
                i += m;
            } else {
                out[i++] = next();
            }
        }
    }
    // Samples until the envelope is silent for good: the gate and the release, or less for
    // a percussive shape (no sustain) that has decayed to nothing before its gate closes.
    long long length() const {
        if (sustain_ == 0 && attack_ + decay_ <= gate_) return attack_ + decay_;
        return gate_ + release_;
    }

private:
    long long attack_, decay_, gate_, release_;
    float sustain_;
    long long n_ = 0;
    float release_from_ = 0;
    float level_ = 0;
};

enum class filter_type { lowpass, highpass, bandpass };

// RBJ biquad (two poles) or a one-pole filter, chosen by `poles`.
class filter {
public:
    filter(filter_type type, int poles, float sample_rate) : type_(type), poles_(poles), rate_(sample_rate) {}
    void set(float cutoff_hz, float q);
    float process(float x) {
        if (poles_ == 1) {
            lp_ += g_ * (x - lp_);
            if (type_ == filter_type::lowpass) return lp_;
            if (type_ == filter_type::highpass) return x - lp_;
            lp2_ += g2_ * ((x - lp_) - lp2_);
            return lp2_;
        }
        const float y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }
    // process() over x[0..n) in place, the state held in registers for the block (the
    // same samples as n calls of process()).
    void process_block(float* x, int n) {
        if (poles_ == 1) {
            for (int i = 0; i < n; ++i) x[i] = process(x[i]);
            return;
        }
        const float b0 = b0_, b1 = b1_, b2 = b2_, a1 = a1_, a2 = a2_;
        float z1 = z1_, z2 = z2_;
        for (int i = 0; i < n; ++i) {
            const float in = x[i];
            const float y = b0 * in + z1;
            z1 = b1 * in - a1 * y + z2;
            z2 = b2 * in - a2 * y;
            x[i] = y;
        }
        z1_ = z1;
        z2_ = z2;
    }

private:
    filter_type type_;
    int poles_;
    float rate_;
    // Biquad coefficients and state (transposed direct form II).
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
    // One-pole coefficient and state; the band-pass runs a low-pass and a high-pass.
    float g_ = 1, lp_ = 0, lp2_ = 0, g2_ = 1;
};

// tanh-shaped soft clipping; amount 0 is a straight wire, larger values bite harder.
// The output is rescaled so a full-scale input stays full scale.
class distortion {
public:
    explicit distortion(float amount)
        : amount_(amount), norm_(amount > 0 ? 1.0f / std::tanh(1.0f + amount) : 1) {}
    float process(float x) const { return amount_ > 0 ? std::tanh(x * (1.0f + amount_)) * norm_ : x; }
    void process_block(float* x, int n) const {
        if (amount_ <= 0) return;
        for (int i = 0; i < n; ++i) x[i] = std::tanh(x[i] * (1.0f + amount_)) * norm_;
    }

private:
    float amount_, norm_;
};

// A feedback delay: repeats every `delay` seconds, each `feedback` times the last, the
// repeats darkened a little by a one-pole low-pass so they sit behind the dry sound.
class echo {
public:
    echo(float delay_seconds, float feedback, float mix, float sample_rate);
    float process(float x);
    void process_block(float* x, int n) {
        for (int i = 0; i < n; ++i) x[i] = process(x[i]);
    }

private:
    std::vector<float> line_;
    std::size_t pos_ = 0;
    float feedback_, mix_, damp_state_ = 0;
};

// A small Schroeder-Moorer reverb (four damped combs into two all-passes): enough space
// around the music's pads and leads without costing much to render.
class reverb {
public:
    reverb(float size, float damping, float mix, float sample_rate);
    float process(float x);
    // process() over x[0..n) in place (the same samples), the delay lines' state in
    // registers and each line wrapped by a compare.
    void process_block(float* x, int n);

private:
    struct comb {
        std::vector<float> line;
        std::size_t pos = 0;
        float store = 0;
    };
    struct allpass {
        std::vector<float> line;
        std::size_t pos = 0;
    };
    comb combs_[4];
    allpass allpasses_[2];
    float feedback_, damp_, mix_;
};

// Exponential interpolation from a to b (both > 0) at t in [0, 1]; linear when either is 0.
inline float sweep_value(float a, float b, float t, bool exponential) {
    if (!exponential || a <= 0 || b <= 0) return a + (b - a) * t;
    return a * std::pow(b / a, t);
}

inline float semitones_to_ratio(float semitones) {
    return std::exp2(semitones / 12.0f);
}

}  // namespace engine::synth
