#include "engine/audio/mixer/mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <thread>

namespace {

using clip_ptr = std::shared_ptr<const engine::audio_clip>;

clip_ptr make_clip(const std::vector<float>& samples, int rate = 48000) {
    auto c = std::make_shared<engine::audio_clip>();
    c->name = "test";
    c->sample_rate = rate;
    c->set_samples(samples);
    return c;
}

// Clips hold 16-bit samples: a value as a clip holds it, and the most a held value is off
// from the one it was made from (half a step; a step's tolerance covers the arithmetic).
float held(float x) {
    return engine::from_pcm16(engine::to_pcm16(x));
}
constexpr float lsb = engine::pcm16_step;

// n may be 0, which gives the empty clip that one test needs, but not negative: the cast would
// turn it into a huge size.
clip_ptr constant(float value, int n, int rate = 48000) {
    return make_clip(std::vector<float>(std::size_t(n), value), rate);
}

// A rising clip: the output then tells where in the clip the voice is. It stays below the
// limiter's ceiling so that the output is the clip times the volume (within a step: the
// clip holds each value rounded to 16 bits).
float ramp_at(double position, int n) {
    // The position is a double so that a place between two samples has a value too: ramp_at(0.5,
    // 1000) is 0.0004.
    return float(0.8 * position / n);
}

clip_ptr ramp(int n) {
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s[std::size_t(i)] = ramp_at(i, n);
    return make_clip(s);
}

// One channel, so out[i] is frame i. The voices keep their positions between calls: a second call
// continues where the first one ended.
std::vector<float> render(engine::mixer& m, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    m.render(out.data(), frames, 1);
    return out;
}

// Passing the last sample of the previous block as `before` counts the jump between the blocks
// too; the default 0 is the silence before a first block. The block must not be empty, as its
// front is read unconditionally.
float max_step(const std::vector<float>& a, float before = 0) {
    float worst = std::abs(a.front() - before);
    for (std::size_t i = 1; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - a[i - 1]));
    return worst;
}

// At 48 kHz with the default ramps: 96 samples to fade in, 240 to fade out.
constexpr int fade_in = 96;
// That is 2 ms and 5 ms. Comparisons with a settled level start at these offsets, because the gain
// is still moving before them.
constexpr int fade = 240;

TEST(mixer, volume_scales_the_clip) {
    for (float volume : {1.0f, 0.5f, 0.25f, 0.0f}) {
        engine::mixer m;
        const int v = m.create_voice();
        m.play(v, constant(0.5f, 48000), volume, 1, false);
        const auto out = render(m, 1000);
        for (int i = fade_in; i < 1000; i += 101)
            EXPECT_NEAR(out[std::size_t(i)], held(0.5f) * volume, 1e-6f)
                << "volume " << volume << " at sample " << i;
    }
}

TEST(mixer, volume_change_takes_effect_at_once_without_restarting) {
    engine::mixer m;
    const int v = m.create_voice();
    m.play(v, ramp(48000), 1, 1, false);
    render(m, 1000);
    m.set_volume(v, 0.5f);
    const auto out = render(m, 1000);
    EXPECT_LT(out[0], ramp_at(1001, 48000)) << "the change starts with the next sample";
    for (int k = fade; k < 1000; k += 97)
        EXPECT_NEAR(out[std::size_t(k)], 0.5f * ramp_at(1000 + k, 48000), lsb)
            << "half as loud and still where it was in the clip, at " << k;
    EXPECT_TRUE(m.is_playing(v));
}

TEST(clip_samples, quantise_to_the_nearest_16_bit_step_and_saturate_at_full_scale) {
    struct quantise_case {
        float in;
        std::int16_t out;
    };
    const quantise_case cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {1e-6f, 0},
        {0.5f, 16384},
        {-0.5f, -16384},
        {lsb * 0.49f, 0},
        {lsb * 0.51f, 1},
        {-lsb * 0.51f, -1},
        {1.0f, 32767},
        {-1.0f, -32767},
        {1.5f, 32767},
        {-7.0f, -32767},
        {32767 * lsb, 32767},
        {-32767 * lsb, -32767},
        {std::nanf(""), 0},
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32767},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::to_pcm16(c.in), c.out) << "from " << c.in;

    // A full-scale sine held and read back: every sample within half a step, the peaks
    // saturated rather than wrapped round to the other sign.
    std::vector<float> sine(4800);
    for (std::size_t k = 0; k < sine.size(); ++k)
        sine[k] = float(std::sin(2 * std::numbers::pi * 997.0 * double(k) / 48000.0));
    engine::audio_clip c;
    c.set_samples(sine);
    ASSERT_EQ(c.pcm.size(), sine.size());
    float worst = 0;
    for (std::size_t k = 0; k < sine.size(); ++k) {
        worst = std::max(worst, std::abs(c.sample(k) - sine[k]));
        ASSERT_EQ(c.pcm[k] >= 0, sine[k] >= -lsb / 2) << "sign kept at " << k;
    }
    EXPECT_LE(worst, lsb) << "round trip off by " << worst / lsb << " steps";
}

TEST(mixer, a_16_bit_clip_mixes_within_a_step_of_its_float_samples) {
    // A tone under the limiter's ceiling at an odd pitch and volume: the mixer's output
    // against linear interpolation of the float samples the clip was made from.
    std::vector<float> tone(6000);
    for (std::size_t k = 0; k < tone.size(); ++k)
        tone[k] = float(0.85 * std::sin(2 * std::numbers::pi * 1234.5 * double(k) / 44100.0));
    for (const bool loop : {false, true}) {
        engine::mixer m;
        const int v = m.create_voice();
        const float pitch = 0.73f, volume = 0.9f;
        m.play(v, make_clip(tone, 44100), volume, pitch, loop);
        const auto out = render(m, 9000);
        const double step = double(pitch) * 44100.0 / 48000.0;
        float worst = 0;
        for (int k = fade_in; k < 9000; ++k) {
            double pos = double(k) * step;
            if (loop) pos = std::fmod(pos, double(tone.size()));
            if (pos >= double(tone.size() - 1)) continue;  // the last sample's neighbour differs
            const auto i = std::size_t(pos);
            const double f = pos - double(i);
            const double want = (tone[i] + (tone[i + 1] - tone[i]) * f) * volume;
            worst = std::max(worst, float(std::abs(out[std::size_t(k)] - want)));
        }
        EXPECT_LE(worst, lsb) << (loop ? "looping" : "one-shot") << ": off by " << worst / lsb << " steps";
    }
}

// The expected length is 4800 * (48000 / clip_rate) / pitch; for 96000 Hz at pitch 1.5 that is
// 4800 * 0.5 / 1.5 = 1600 frames.
struct pitch_case {
    int clip_rate;
    float pitch;
    int expected_frames;  // at 48 kHz output, for a clip of 4800 samples
};

TEST(mixer, pitch_and_clip_rate_change_how_long_a_clip_lasts) {
    constexpr pitch_case cases[] = {
        {48000, 1.0f, 4800}, {48000, 2.0f, 2400}, {48000, 0.5f, 9600},
        {24000, 1.0f, 9600}, {96000, 1.5f, 1600},
    };
    for (const auto& c : cases) {
        engine::mixer m;
        const int v = m.create_voice();
        m.play(v, constant(0.5f, 4800, c.clip_rate), 1, c.pitch, false);
        // Longer than the longest case, 9600 frames, so each clip runs out inside this one block.
        const auto out = render(m, 12000);
        int sounding = 0;
        // Counting nonzero samples gives the length only because the clip is constant and nonzero.
        // The tolerance of 2 below leaves room for a sample at either edge.
        for (float x : out) sounding += x != 0.0f;
        EXPECT_NEAR(sounding, c.expected_frames, 2) << "clip rate " << c.clip_rate << ", pitch " << c.pitch;
        m.update(0);
        EXPECT_FALSE(m.is_playing(v)) << "the voice reports its end, pitch " << c.pitch;
    }
}

TEST(mixer, resampling_interpolates_between_samples) {
    engine::mixer m;
    const int v = m.create_voice();
    m.play(v, ramp(1000), 1, 0.5f, false);
    const auto out = render(m, 1200);
    // At half speed every other output sample falls halfway between two clip samples.
    for (int k = fade_in; k < 1200; k += 37)
        EXPECT_NEAR(out[std::size_t(k)], ramp_at(0.5 * k, 1000), lsb) << "output sample " << k;
}

TEST(mixer, a_looping_voice_repeats_until_looping_is_switched_off) {
    engine::mixer m;
    const int v = m.create_voice();
    m.play(v, ramp(1000), 1, 1, true);
    const auto out = render(m, 5000);
    for (int k = 1100; k < 5000; k += 173)
        EXPECT_NEAR(out[std::size_t(k)], ramp_at(k % 1000, 1000), lsb) << "five rounds of the clip, at " << k;
    m.update(0);
    EXPECT_TRUE(m.is_playing(v));

    m.set_loop(v, false);
    render(m, 1001);
    m.update(0);
    EXPECT_FALSE(m.is_playing(v)) << "without the loop flag the clip runs out at its next end";
}

TEST(mixer, play_restarts_from_the_beginning) {
    engine::mixer m;
    const int v = m.create_voice();
    m.play(v, ramp(48000), 1, 1, false);
    render(m, 3000);
    m.play(v, ramp(48000), 1, 1, false);
    const auto out = render(m, 1000);
    for (int k = fade; k < 1000; k += 89)
        EXPECT_NEAR(out[std::size_t(k)], ramp_at(k, 48000), lsb) << "the clip starts over, at " << k;
}

// Each action on a loud constant clip: with ramps the output moves in small steps, where
// a jump would be a click of up to 0.8.
TEST(mixer, starts_stops_and_level_changes_do_not_click) {
    struct action_case {
        const char* what;
        std::function<void(engine::mixer&, int)> act;
        float level_after;
    };
    const action_case cases[] = {
        {"stop", [](engine::mixer& m, int v) { m.stop(v); }, 0.0f},
        {"volume to 0", [](engine::mixer& m, int v) { m.set_volume(v, 0); }, 0.0f},
        {"volume to 0.25", [](engine::mixer& m, int v) { m.set_volume(v, 0.25f); }, held(0.8f) * 0.25f},
        // Restarted at a level whose overlap with the fading old play stays under the
        // limiter's ceiling (a louder overlap is limited, and the limiter lets go slowly).
        {"restart", [](engine::mixer& m, int v) { m.play(v, constant(0.4f, 48000), 1, 1, false); },
         held(0.4f)},
        {"listener to 0", [](engine::mixer& m, int) { m.set_listener_volume(0); }, 0.0f},
        {"pause", [](engine::mixer& m, int) { m.set_paused(true); }, 0.0f},
        {"release", [](engine::mixer& m, int v) { m.release_voice(v); }, 0.0f},
    };
    for (const auto& c : cases) {
        engine::mixer m;
        const int v = m.create_voice();
        m.play(v, constant(0.8f, 48000), 1, 1, false);
        const auto start = render(m, 500);
        EXPECT_LT(max_step(start), 0.01f) << "start, before " << c.what;
        c.act(m, v);
        const auto after = render(m, 1000);
        EXPECT_LT(max_step(after, start.back()), 0.01f) << c.what;
        EXPECT_NEAR(after.back(), c.level_after, 1e-6f) << c.what << " settles within a few milliseconds";
    }
}

TEST(mixer, stop_is_immediate_for_the_game_and_silent_after_the_fade) {
    engine::mixer m;
    const int v = m.create_voice();
    m.play(v, constant(0.5f, 48000), 1, 1, true);
    render(m, 500);
    m.stop(v);
    // Asked before any render(), so the answer can't come from the audio side, where the voice
    // still has its fade ahead of it.
    EXPECT_FALSE(m.is_playing(v)) << "stopped as far as the game is concerned";
    const auto out = render(m, 600);
    // Compared with exactly 0, so a fade that only came close to silence fails. ASSERT stops at
    // the first bad sample instead of listing up to 360 of them.
    for (int k = fade; k < 600; ++k)
        ASSERT_EQ(out[std::size_t(k)], 0.0f) << "silent after the fade, at " << k;
}

TEST(mixer, listener_volume_scales_the_whole_mix) {
    engine::mixer m;
    for (int i = 0; i < 2; ++i) m.play(m.create_voice(), constant(0.2f, 48000), 1, 1, false);
    EXPECT_NEAR(render(m, 500).back(), 2 * held(0.2f), 1e-6f);
    m.set_listener_volume(0.5f);
    EXPECT_NEAR(render(m, 500).back(), held(0.2f), 1e-6f);
    m.set_listener_volume(0);
    EXPECT_EQ(render(m, 500).back(), 0.0f);
}

TEST(mixer, pause_silences_and_holds_every_voice_where_it_is) {
    engine::mixer m;
    const int v = m.create_voice();
    m.play(v, ramp(48000), 1, 1, false);
    render(m, 1000);
    m.set_paused(true);
    const auto paused = render(m, 3000);
    EXPECT_EQ(paused.back(), 0.0f);
    m.update(0);
    EXPECT_TRUE(m.is_playing(v)) << "a paused voice is still playing";

    m.set_paused(false);
    const auto resumed = render(m, 1000);
    // The voice moved on only during the fade to silence (up to one mixing slice more).
    const float at = resumed[500];
    EXPECT_GE(at, ramp_at(1000 + fade + 500, 48000) - lsb);
    EXPECT_LE(at, ramp_at(1000 + fade + 256 + 500, 48000) + lsb) << "held during the pause, not advanced";
}

TEST(mixer, many_loud_voices_stay_within_full_scale) {
    engine::mixer m;
    for (int i = 0; i < 32; ++i) m.play(m.create_voice(), constant(i % 2 ? 0.5f : -0.5f, 48000), 1, 1, false);
    // Just above the ceiling, which is 10^(-1/20) = 0.891251, so the limiter has to act although
    // this sum alone would stay below full scale.
    m.play(m.create_voice(), constant(0.9f, 48000), 1, 1, false);
    // The output is interleaved: frame i is at out[2 * i] for the first channel and out[2 * i + 1]
    // for the second.
    std::vector<float> out(1000 * 2);
    m.render(out.data(), 1000, 2);
    for (std::size_t i = 0; i < out.size(); i += 2) {
        ASSERT_TRUE(std::isfinite(out[i]));
        ASSERT_LE(std::abs(out[i]), 1.0f);
        ASSERT_EQ(out[i], out[i + 1]) << "both channels get the same mix";
    }
    // Sixteen voices cancel sixteen; what remains is the single loud one, held at the
    // limiter's ceiling of -1 dBFS.
    EXPECT_NEAR(out[2 * 900], 0.891251f, 1e-4f);
}

TEST(mixer, a_pile_of_loud_voices_peaks_at_minus_one_dbfs_and_never_reaches_full_scale) {
    // Sixty-four full-scale tones and noise bursts started together and in waves: the mix
    // would reach tens of times full scale.
    engine::mixer m;
    std::uint32_t seed = 7;
    std::vector<int> voices;
    for (int i = 0; i < 64; ++i) {
        std::vector<float> s(24000);
        for (std::size_t k = 0; k < s.size(); ++k) {
            seed = seed * 1664525u + 1013904223u;
            const float tone =
                float(std::sin(2 * std::numbers::pi * (80.0 + 37.0 * i) * double(k) / 48000.0));
            s[k] = i % 3 == 0 ? float(seed >> 8) / 8388608.0f - 1.0f : tone;
        }
        voices.push_back(m.create_voice());
        m.play(voices.back(), make_clip(s), 1, 1, i % 4 == 0);
    }
    float peak = 0, quiet_peak = 0;
    double energy = 0;
    std::size_t n = 0;
    for (int block = 0; block < 60; ++block) {
        if (block % 10 == 5)
            for (std::size_t i = 0; i < voices.size(); i += 2)
                m.play(voices[i], constant(0.9f, 4800), 1, 1, false);
        const auto out = render(m, 480);
        for (float x : out) {
            ASSERT_TRUE(std::isfinite(x));
            ASSERT_LT(std::abs(x), 1.0f) << "a sample at full scale";
            peak = std::max(peak, std::abs(x));
            energy += double(x) * x;
            ++n;
        }
    }
    EXPECT_LE(20 * std::log10(peak), -1.0 + 1e-4) << "peak " << peak;
    EXPECT_GT(std::sqrt(energy / double(n)), 0.2) << "limited, not silenced";
    EXPECT_LT(m.limiter_lowest_gain(), 0.2f);
    // Once the pile has ended, the limiter lets go and a quiet sound passes untouched.
    for (int v : voices) m.stop(v);
    render(m, 48000);
    const int v = m.create_voice();
    m.play(v, constant(0.3f, 48000), 1, 1, false);
    const auto out = render(m, 2000);
    for (std::size_t i = 200; i < out.size(); ++i) quiet_peak = std::max(quiet_peak, std::abs(out[i] - 0.3f));
    EXPECT_LT(quiet_peak, 1e-3f);
}

// A clip handed out before it is made: its slot is filled in later.
std::shared_ptr<engine::audio_clip> later_clip(std::shared_ptr<engine::clip_slot>& slot) {
    auto c = std::make_shared<engine::audio_clip>();
    c->name = "later";
    slot = std::make_shared<engine::clip_slot>();
    // The clip and the test share one slot, so publishing through the test's pointer also reaches
    // a clip that the mixer already holds.
    c->later = slot;
    return c;
}

TEST(mixer, a_clip_made_later_plays_from_its_start_once_it_is_made) {
    std::shared_ptr<engine::clip_slot> slot;
    const auto clip = later_clip(slot);
    engine::mixer m;
    const int v = m.create_voice();
    m.play(v, clip, 1, 1, false);
    EXPECT_TRUE(m.is_playing(v)) << "as far as the game is concerned it plays";
    const auto waiting = render(m, 4800);
    EXPECT_TRUE(std::all_of(waiting.begin(), waiting.end(), [](float x) { return x == 0.0f; }));
    slot->publish(ramp(1000));
    const auto out = render(m, 1200);
    for (int k = fade_in; k < 1000; ++k) EXPECT_NEAR(out[std::size_t(k)], ramp_at(k, 1000), lsb) << k;
    m.update(0);
    EXPECT_FALSE(m.is_playing(v)) << "and ends with its clip";
}

TEST(mixer, a_one_shot_that_is_not_made_in_time_is_dropped_and_a_loop_waits) {
    std::shared_ptr<engine::clip_slot> shot_slot, loop_slot;
    const auto shot = later_clip(shot_slot);
    const auto loop = later_clip(loop_slot);
    engine::mixer m;
    const int a = m.create_voice(), b = m.create_voice();
    m.play(a, shot, 1, 1, false);
    m.play(b, loop, 1, 1, true);
    render(m, 13000);  // more than a quarter of a second
    m.update(0);
    EXPECT_FALSE(m.is_playing(a)) << "a late shot would be worse than none";
    EXPECT_TRUE(m.is_playing(b));
    // Published after the shot was dropped. If the shot still came in, the last sample would be
    // 0.25 + 0.5 = 0.75 instead of 0.5.
    shot_slot->publish(constant(0.25f, 48000));
    loop_slot->publish(constant(0.5f, 1000));
    const auto out = render(m, 3000);
    EXPECT_NEAR(out.back(), 0.5f, 1e-6f) << "only the loop sounds, once made";
}

// Nothing is rendered in this test, so each answer comes from what the game side itself keeps.
TEST(mixer, the_game_side_answers_for_voices_it_handed_out) {
    engine::mixer::options o;
    o.max_voices = 2;
    engine::mixer m(o);
    const int a = m.create_voice(), b = m.create_voice();
    EXPECT_NE(a, b);
    // 0 is the number for no voice, so it must never be given to a real one; a caller may pass it
    // on and nothing plays.
    EXPECT_EQ(m.create_voice(), 0) << "out of voices: no voice";
    m.play(0, constant(0.5f, 100), 1, 1, false);  // ignored
    EXPECT_FALSE(m.is_playing(0));
    EXPECT_FALSE(m.is_playing(99));

    m.play(a, constant(0.5f, 100), 1, 1, false);
    EXPECT_TRUE(m.is_playing(a)) << "playing from the moment play() returns";
    m.play(b, nullptr, 1, 1, false);
    EXPECT_FALSE(m.is_playing(b)) << "no clip: nothing plays";
    m.play(b, constant(0.5f, 0), 1, 1, false);
    EXPECT_FALSE(m.is_playing(b)) << "an empty clip plays nothing";

    m.release_voice(a);
    EXPECT_FALSE(m.is_playing(a));
    // With two voices at most and b still held, the released one is the only number free.
    EXPECT_EQ(m.create_voice(), a) << "a released voice is handed out again";
    EXPECT_FALSE(m.is_playing(a)) << "and starts out silent";
}

TEST(mixer, a_report_of_an_earlier_play_does_not_end_the_current_one) {
    engine::mixer m;
    const int v = m.create_voice();
    m.play(v, constant(0.5f, 100), 1, 1, false);
    render(m, 1000);  // the short clip ends; its report waits for the game side
    m.play(v, constant(0.5f, 48000), 1, 1, false);
    EXPECT_TRUE(m.is_playing(v));
    render(m, 1000);
    // Delivers the report left over from the short clip. It names the same voice, so matching by
    // voice number alone would mark the long clip as ended.
    m.update(0);
    EXPECT_TRUE(m.is_playing(v)) << "the long clip is still going";
}

TEST(mixer, a_clip_stays_alive_until_the_audio_side_lets_go_of_it) {
    engine::mixer m;
    const int v = m.create_voice();
    std::weak_ptr<const engine::audio_clip> watch;
    {
        // The inner scope drops the test's own reference, so from there on `watch` shows only
        // whether the mixer still holds the clip.
        auto clip = constant(0.5f, 48000);
        watch = clip;
        m.play(v, clip, 1, 1, true);
    }
    render(m, 1000);
    m.update(0);
    EXPECT_FALSE(watch.expired()) << "the mixer is reading it";
    m.stop(v);
    m.update(0);
    EXPECT_FALSE(watch.expired()) << "the stop has not reached the audio side yet";
    // Letting go takes these steps in order: the audio side receives the stop, plays the fade to
    // its end, and update() then takes in the report.
    render(m, 1000);
    m.update(0);
    EXPECT_TRUE(watch.expired()) << "released once the fade-out has finished";
    EXPECT_EQ(m.clips_in_flight(), 0u);
}

TEST(mixer, commands_beyond_the_queue_wait_in_order) {
    engine::mixer::options o;
    o.command_capacity = 16;
    engine::mixer m(o);
    std::vector<int> voices;
    for (int i = 0; i < 40; ++i) voices.push_back(m.create_voice());
    for (int v : voices) m.play(v, constant(0.02f, 48000), 1, 1, false);
    // A volume change that overtook its play would be lost on a silent voice.
    for (int v : voices) m.set_volume(v, 0.5f);
    // Eighty commands and a queue of sixteen: the rest wait on the game side and go down
    // frame by frame.
    for (int frame = 0; frame < 6; ++frame) {
        m.update(0.016f);
        render(m, 500);
    }
    EXPECT_NEAR(render(m, 500).back(), 40 * held(0.02f) * 0.5f, 1e-5f)
        << "all forty voices sound, each at half volume";
}

TEST(mixer, runs_beside_a_real_audio_thread) {
    engine::mixer m;
    std::atomic<bool> done{false};
    // The thread uses `m` and `done` by reference, so it must be joined before they go out of
    // scope. For that reason no ASSERT may stand before join(): returning early would destroy a
    // joinable std::thread, which ends the program.
    std::thread audio([&] {
        std::vector<float> out(512 * 2);
        while (!done) m.render(out.data(), 512, 2);
    });
    std::vector<int> voices;
    for (int i = 0; i < 16; ++i) voices.push_back(m.create_voice());
    auto clip = constant(0.1f, 2000);
    for (int i = 0; i < 20000; ++i) {
        // 7, and likewise 5, shares no factor with 16, so within 80 rounds each voice meets each
        // of the five actions.
        const int v = voices[std::size_t(i * 7 % 16)];
        switch (i % 5) {
            case 0:
                m.play(v, clip, 0.5f, 1.0f + float(i % 3) * 0.25f, i % 2 == 0);
                break;
            case 1:
                m.set_volume(v, float(i % 10) / 10.0f);
                break;
            case 2:
                m.set_pitch(v, 0.5f + float(i % 4) * 0.5f);
                break;
            case 3:
                m.stop(v);
                break;
            default:
                m.update(0.016f);
                break;
        }
    }
    // Some voices loop and would never end on their own, so without this the wait below would run
    // to its deadline.
    for (int v : voices) m.stop(v);
    // Give the audio thread a few blocks to fade everything out, then stop it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns a playback that is never reported into a failed check rather than a test
    // that hangs.
    while (m.clips_in_flight() > 0 && std::chrono::steady_clock::now() < deadline) {
        m.update(0.001f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Has to come before join(), which would otherwise wait forever on the rendering loop.
    done = true;
    audio.join();
    EXPECT_EQ(m.clips_in_flight(), 0u) << "every playback was reported back";
    for (int v : voices) EXPECT_FALSE(m.is_playing(v));
}

}  // namespace
