#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/audio/synth/recipe.h"

namespace {

// A clip as the synthesiser made it: its 16-bit samples, and the same read back as floats.
struct made_clip {
    engine::audio_clip clip;
    std::vector<float> samples;
    int sample_rate;
    explicit made_clip(engine::audio_clip c)
        : clip(std::move(c)), samples(clip.float_samples()), sample_rate(clip.sample_rate) {}
    float length_seconds() const { return clip.length_seconds(); }
};

made_clip render_one(const std::string& body) {
    const auto book = engine::synth::parse_recipes(R"({"sounds": {"s": )" + body + "}}", "test");
    return made_clip(engine::synth::render(book.sounds.at(0), book.sample_rate));
}

// Upward zero crossings per second over [from, to) seconds: the frequency of a tone.
double frequency(const made_clip& c, double from, double to) {
    const auto a = std::size_t(from * c.sample_rate), b = std::size_t(to * c.sample_rate);
    int crossings = 0;
    for (std::size_t i = a + 1; i < b; ++i) crossings += c.samples[i - 1] < 0 && c.samples[i] >= 0;
    return crossings / (to - from);
}

// How bright a sound is: the mean step between samples against the mean level.
double brightness(const made_clip& c) {
    double steps = 0, level = 0;
    for (std::size_t i = 1; i < c.samples.size(); ++i) {
        steps += std::abs(c.samples[i] - c.samples[i - 1]);
        level += std::abs(c.samples[i]);
    }
    return steps / level;
}

float peak(const made_clip& c) {
    float p = 0;
    for (float x : c.samples) p = std::max(p, std::abs(x));
    return p;
}

TEST(synth_render, a_tone_has_its_pitch_length_and_peak) {
    const auto c = render_one(
        R"({"peak": 0.5, "layers": [{"wave": "sine", "freq": 1000, "length": 0.5, "env": [0.01, 0, 1, 0.1]}]})");
    EXPECT_EQ(c.sample_rate, 48000);
    EXPECT_EQ(c.samples.size(), std::size_t(0.6 * 48000)) << "gate plus release";
    // The window keeps clear of the attack and the release. Over 0.3 s one crossing is worth 3.3
    // Hz, so the tolerance forgives one but not two.
    EXPECT_NEAR(frequency(c, 0.1, 0.4), 1000.0, 5.0);
    EXPECT_FLOAT_EQ(peak(c), 0.5f);
    EXPECT_EQ(c.samples.back(), 0.0f) << "the release ends at rest";
}

TEST(synth_render, every_waveform_sounds_at_its_pitch) {
    // Noise, the remaining wave, is left out because it has no period to count.
    for (const char* wave : {"sine", "saw", "square", "triangle"}) {
        const auto c =
            render_one(std::string(R"({"layers": [{"wave": ")") + wave + R"(", "freq": 220, "length": 1}]})");
        EXPECT_NEAR(frequency(c, 0.2, 0.8), 220.0, 4.0) << wave;
    }
}

TEST(synth_render, a_sweep_moves_the_pitch_from_start_to_end) {
    const auto c =
        render_one(R"({"layers": [{"wave": "sine", "freq": [2000, 200], "sweep": 1, "length": 1.2}]})");
    // Two octaves or more are crossed in a second, so the pitch moves even inside a window of 50
    // ms; hence the wide tolerance. A sweep that fell in a straight line would be near 1100 Hz at
    // the half, far from the 632 Hz expected next.
    EXPECT_NEAR(frequency(c, 0.0, 0.05), 1900.0, 150.0);
    EXPECT_NEAR(frequency(c, 0.5, 0.55), std::sqrt(2000.0 * 200.0), 60.0)
        << "exponential: the geometric middle";
    EXPECT_NEAR(frequency(c, 1.05, 1.15), 200.0, 20.0) << "held at the end of the sweep";
}

TEST(synth_render, filters_shape_noise) {
    // The unfiltered noise is the yardstick, so the limits below are ratios and don't depend on
    // how bright the generator's noise is.
    const auto raw = render_one(R"({"layers": [{"wave": "noise", "length": 1}]})");
    const auto low = render_one(
        R"({"layers": [{"wave": "noise", "length": 1, "filter": {"type": "lowpass", "freq": 500}}]})");
    const auto high = render_one(
        R"({"layers": [{"wave": "noise", "length": 1, "filter": {"type": "highpass", "freq": 8000}}]})");
    EXPECT_LT(brightness(low), 0.3 * brightness(raw));
    EXPECT_GT(brightness(high), 1.2 * brightness(raw));
}

TEST(synth_render, repeats_and_starts_place_onsets_in_time) {
    const auto c = render_one(R"({"layers": [{"wave": "square", "freq": 800, "start": 0.1, "length": 0.02,
                                              "env": [0.001, 0, 1, 0.001], "repeat": {"count": 3, "every": 0.2}}]})");
    // The 15 ms window is shorter than the 20 ms gate, so it sees only the onset it starts on.
    // Each shot is over 21 ms after it began, which leaves 0.2 s and 0.4 s in the gaps.
    const auto loud = [&](double t) {
        float p = 0;
        for (std::size_t i = std::size_t(t * 48000); i < std::size_t((t + 0.015) * 48000); ++i)
            p = std::max(p, std::abs(c.samples[i]));
        return p;
    };
    // The last onset is at 0.1 + 2 * 0.2 = 0.5 s, and 0.02 s of gate and 0.001 s of release
    // follow. ASSERT, since loud(0.5) reads almost to the end of the clip.
    ASSERT_EQ(c.samples.size(), std::size_t(0.521 * 48000)) << "the last onset, its gate and its release";
    for (double t : {0.1, 0.3, 0.5}) EXPECT_GT(loud(t), 0.5f) << "an onset at " << t;
    for (double t : {0.0, 0.2, 0.4}) EXPECT_EQ(loud(t), 0.0f) << "silence at " << t;
}

TEST(synth_render, the_same_recipe_gives_the_same_samples) {
    const std::string r = R"({"layers": [{"wave": "noise", "freq": 3000, "length": 0.3, "drive": 2,
                                         "filter": {"type": "bandpass", "freq": [3000, 300], "q": 2}}]})";
    EXPECT_EQ(render_one(r).clip.pcm, render_one(r).clip.pcm);
}

TEST(synth_render, music_lasts_its_song_and_puts_notes_on_their_steps) {
    // 120 bpm, four steps a beat: a step is 0.125 s; two sections of 8 steps are 2 s.
    const auto c = render_one(R"({"loop": false, "music": {"bpm": 120,
        "instruments": {"beep": {"layers": [{"wave": "sine", "env": [0.001, 0, 1, 0.001]}], "gate": 0.5}},
        "patterns": {"p": {"beep": "A4 . . . A5 . . ."}}, "song": ["p", "p"]}})");
    // At least, not exactly, 2 s: the clip does not loop, so a tail may follow the song.
    ASSERT_GE(c.samples.size(), std::size_t(2 * 48000));
    for (int k = 0; k < 4; ++k) {
        const double t = k * 0.5;
        // The notes start every 0.5 s, A4 and A5 in turn. With half a step of gate each sounds for
        // 0.0625 s, so the window of 55 ms ends just before the release. One crossing is worth 18
        // Hz there, and the tolerance allows two.
        EXPECT_NEAR(frequency(c, t + 0.005, t + 0.06), k % 2 ? 880.0 : 440.0, 40.0) << "note " << k;
        EXPECT_EQ(frequency(c, t + 0.1, t + 0.45), 0.0) << "the gate closes halfway through the step";
    }
}

// A loop's seam: the step from its last sample to its first is no bigger than the steps
// around it, so the join is not heard.
void expect_seamless(const made_clip& c, const std::string& what) {
    const std::size_t n = c.samples.size(), window = 960;
    ASSERT_GT(n, 2 * window) << what;
    float around = 0;
    for (std::size_t i = 1; i < window; ++i) {
        around = std::max(around, std::abs(c.samples[i] - c.samples[i - 1]));
        around = std::max(around, std::abs(c.samples[n - i] - c.samples[n - i - 1]));
    }
    const float join = std::abs(c.samples.front() - c.samples.back());
    EXPECT_LE(join, around) << what << ": the join jumps " << join << ", the steps around it at most "
                            << around;
}

TEST(synth_render, loops_fold_their_tails_round_and_meet_themselves) {
    // Drones of dark noise and of detuned, wobbling tones (smooth signals, so that any seam
    // would stand out against their small steps), and a shot repeated past the loop's end.
    const auto noise = render_one(R"({"length": 1.5, "loop": true, "layers": [
        {"wave": "noise", "tremolo": [5.3, 0.4], "filter": {"type": "lowpass", "freq": 300}}],
        "effects": [{"type": "echo", "delay": 0.2, "feedback": 0.5, "mix": 0.5}]})");
    EXPECT_EQ(noise.samples.size(), std::size_t(1.5 * 48000)) << "a loop is exactly its length";
    expect_seamless(noise, "noise drone");
    // Neither tone fits the loop a whole number of times: 61.7 Hz makes 92.55 cycles in 1.5 s and
    // 203.1 Hz makes 304.65. Simply cutting the sound at the end would break both in mid-cycle.
    const auto tones = render_one(R"({"length": 1.5, "loop": true, "layers": [
        {"wave": "sine", "freq": 61.7, "detune": [-15, 15], "vibrato": [3.3, 0.2]},
        {"wave": "triangle", "freq": 203.1, "tremolo": [2.1, 0.5]}]})");
    expect_seamless(tones, "tone drone");

    // The fifth shot starts at 0.4 s and lasts 0.15 s of gate and 0.2 s of release, to 0.75 s. The
    // 0.25 s beyond the end must be added onto the first half of the loop.
    const auto shots = render_one(R"({"length": 0.5, "loop": true, "layers": [
        {"wave": "square", "freq": [1200, 200], "length": 0.15, "env": [0.001, 0.1, 0.3, 0.2],
         "repeat": {"count": 5, "every": 0.1}}]})");
    expect_seamless(shots, "shots");
    // The last shot's ring-out lands on the loop's start instead of being cut off.
    EXPECT_NE(shots.samples.front(), 0.0f);
}

TEST(synth_render, music_loops_meet_themselves) {
    // The second chord is held to the last step, so its whole release of 1.5 s falls past the end
    // of the song and has to come in again at the start.
    const auto c = render_one(R"({"music": {"bpm": 140,
        "instruments": {"pad": {"layers": [{"wave": "sine", "detune": [-8, 8], "env": [0.3, 0, 1, 1.5]}]},
                        "kick": {"layers": [{"wave": "sine", "freq": [150, 45], "length": 0.2, "env": [0.001, 0.3, 0, 0.1]}]}},
        "patterns": {"p": {"pad": "A3:m - - - - - - - F3:maj - - - - - - -", "kick": "x...x...x...x..."}},
        "song": ["p", "p"],
        "effects": [{"type": "reverb", "size": 0.8, "mix": 0.3}]}})");
    expect_seamless(c, "music");
    EXPECT_GT(std::abs(c.samples.front()), 0.01f) << "the pad's release and the reverb carry over the seam";
}

TEST(synth_render, music_is_the_same_on_one_thread_and_on_several) {
    // Long enough (20 s) that the reverb runs in chunks.
    const auto book = engine::synth::parse_recipes(R"({"sounds": {"s": {"music": {"bpm": 96,
        "instruments": {"pad": {"layers": [{"wave": "saw", "detune": [-8, 8], "env": [0.3, 0, 1, 1.5]}]},
                        "hat": {"layers": [{"wave": "noise", "length": 0.01, "env": [0.001, 0.03, 0, 0.01]}]}},
        "patterns": {"p": {"pad": "A3:m - - - - - - - F3:maj - - - - - - -", "hat": "x.x."}},
        "song": ["p", "p", "p", "p", "p", "p", "p", "p"],
        "effects": [{"type": "reverb", "size": 0.8, "mix": 0.4}, {"type": "echo", "delay": 0.3, "feedback": 0.4}]}}}})",
                                                   "t");
    const made_clip one(engine::synth::render(book.sounds.at(0), 48000, 1));
    const made_clip four(engine::synth::render(book.sounds.at(0), 48000, 4));
    ASSERT_GE(one.length_seconds(), 20.0f);
    EXPECT_EQ(one.clip.pcm, four.clip.pcm);
    expect_seamless(one, "chunked effects");
}

}  // namespace

namespace {

// The lowest 50 ms RMS level within 100 ms of a loop's seam, against its median, in dB
// (the loop played three times over).
double seam_dip_db(const made_clip& c) {
    std::vector<float> three;
    for (int k = 0; k < 3; ++k) three.insert(three.end(), c.samples.begin(), c.samples.end());
    const std::size_t win = 2400, hop = 240, n = c.samples.size();
    std::vector<double> db;
    double seam = 1e9;
    for (std::size_t i = 0; i + win <= three.size(); i += hop) {
        double e = 0;
        for (std::size_t k = 0; k < win; ++k) e += double(three[i + k]) * three[i + k];
        db.push_back(10 * std::log10(e / double(win) + 1e-20));
        const std::size_t centre = (i + win / 2) % n;
        if (std::min(centre, n - centre) < 4800) seam = std::min(seam, db.back());
    }
    std::sort(db.begin(), db.end());
    return seam - db[db.size() / 2];
}

TEST(synth_render, a_loop_has_no_dc) {
    // A narrow square sits off centre (30 % up, 70 % down); through a low-pass the offset
    // stays. Played as a loop it would push the speaker off centre for as long as it runs.
    const auto c = render_one(R"({"length": 2, "loop": true, "layers": [
        {"wave": "square", "freq": 82.5, "pulse": 0.3, "filter": {"type": "lowpass", "freq": 600}},
        {"wave": "saw", "freq": 55, "vibrato": [3, 0.15], "filter": {"type": "lowpass", "freq": 420}}]})");
    double sum = 0;
    float peak = 0;
    for (float x : c.samples) {
        sum += x;
        peak = std::max(peak, std::abs(x));
    }
    EXPECT_NEAR(sum / double(c.samples.size()), 0.0, engine::pcm16_step);
    EXPECT_NEAR(peak, 0.9f, engine::pcm16_step) << "the peak is set after the offset is taken out";
}

TEST(synth_render, a_steady_drone_keeps_its_level_across_the_seam) {
    // Noise and a wobbling tone, each meeting itself at the seam: the cross-fade neither
    // dips (linear weights on uncorrelated noise would lose 3 dB) nor swells.
    const auto c = render_one(R"({"length": 2, "loop": true, "layers": [
        {"wave": "noise", "tremolo": [6, 0.25], "filter": {"type": "lowpass", "freq": 650, "q": 0.9}},
        {"wave": "saw", "freq": 55, "vibrato": [3, 0.15], "gain": 0.5, "filter": {"type": "lowpass", "freq": 420}}]})");
    // A steady loop does not reach 0 here: noise varies from window to window, and the lowest
    // window near the seam is compared with the median. The limit leaves room for that but not for
    // a dip of 3 dB.
    EXPECT_GT(seam_dip_db(c), -1.5);
}

TEST(synth_render, music_is_scaled_by_its_gain) {
    const std::string body = R"("music": {"bpm": 120,
        "instruments": {"beep": {"layers": [{"wave": "triangle", "env": [0.01, 0, 1, 0.05]}]}},
        "patterns": {"p": {"beep": "A4 . C5 ."}}, "song": ["p"]})";
    const auto one = render_one("{" + body + "}");
    const auto half = render_one("{" + body + R"(, "gain": 0.5})");
    ASSERT_EQ(one.samples.size(), half.samples.size());
    for (std::size_t i = 0; i < one.samples.size(); i += 97)
        ASSERT_NEAR(half.samples[i], one.samples[i] * 0.5f, engine::pcm16_step);
}

}  // namespace
