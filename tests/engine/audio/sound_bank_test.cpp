#include "engine/audio/synth/sound_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <set>

#include "engine/audio/mixer/mixer.h"

namespace {

using engine::synth::sound_bank;

const std::string shipped_file = std::string(STARWARD_SOURCE_DIR) + "/data/sounds.json";

// Every sound name the game plays, and the menu music.
const std::vector<std::string> game_sounds = {
    "simple_click",       "equip",
    "reset_game",         "game_pause",
    "boosting",           "level_music",
    "level_music_1",      "level_music_2",
    "level_music_3",      "basic_laser",
    "multi_shot",         "power_up",
    "health_up",          "self_hit_1",
    "self_hit_2",         "self_hit_3",
    "electric_explosion", "explosion_random",
    "explosion_1",        "astroid_hit_1",
    "astroid_hit_2",      "enemy_bullet",
    "enemy_bullet_1",     "enemy_bullet_2",
    "enemy_bullet_3",     "intro_music",
    "win_sting",          "loss_sting",
};
const std::set<std::string> music = {"intro_music", "level_music", "level_music_1", "level_music_2",
                                     "level_music_3"};
const std::set<std::string> loops = {"boosting", "multi_shot"};

// The shipped bank, every effect made once for all the tests here.
sound_bank& shipped() {
    static const std::shared_ptr<sound_bank> bank = [] {
        auto b = sound_bank::from_file(shipped_file);
        b->prepare_in_background();
        b->wait_for_background();
        return b;
    }();
    return *bank;
}

// The samples of a sound as floats: an effect's clip, or one pass of a piece as its stream
// plays it (the pieces made side by side, once), every sound read back once.
const std::vector<float>& samples_of(const std::string& name) {
    static const std::map<std::string, std::vector<float>> sounds = [] {
        std::map<std::string, std::future<engine::audio_clip>> made;
        for (const auto& m : music)
            made[m] = std::async(std::launch::async, [m] {
                return engine::synth::render(*shipped().recipes().find(m), shipped().sample_rate());
            });
        std::map<std::string, std::vector<float>> out;
        for (auto& [n, f] : made) out[n] = f.get().float_samples();
        for (const auto& n : game_sounds)
            if (!music.count(n)) out[n] = shipped().clip(n)->resolved()->float_samples();
        return out;
    }();
    return sounds.at(name);
}

TEST(shipped_sounds, every_sound_the_game_plays_has_a_recipe) {
    for (const auto& name : game_sounds) EXPECT_TRUE(shipped().contains(name)) << name;
    EXPECT_EQ(shipped().names().size(), game_sounds.size())
        << "and no recipe for a name the game never plays";
}

TEST(shipped_sounds, every_clip_is_audible_finite_and_in_range) {
    for (const auto& name : game_sounds) {
        const auto clip = shipped().clip(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->name, name);
        EXPECT_EQ(clip->sample_rate, 48000) << name;
        EXPECT_EQ(clip->streamed(), music.count(name) == 1) << name << ": music streams, effects are held";
        const auto& s = samples_of(name);
        ASSERT_FALSE(s.empty()) << name;
        double energy = 0;
        float peak = 0;
        for (float x : s) {
            ASSERT_TRUE(std::isfinite(x)) << name;
            peak = std::max(peak, std::abs(x));
            energy += double(x) * x;
        }
        EXPECT_LE(peak, 0.95f + engine::pcm16_step) << name << " (a peak of 0.95, rounded to 16 bits)";
        EXPECT_GT(std::sqrt(energy / double(s.size())), 0.01) << name << " is not silent";
        if (music.count(name)) {
            // A streamed piece is not scaled to a peak; its "gain" must put it near 0.8.
            EXPECT_GE(peak, 0.7f) << name << ": raise its gain";
            EXPECT_LE(peak, 0.9f) << name << ": lower its gain";
        } else if (!loops.count(name)) {
            EXPECT_LT(clip->length_seconds(), 5.0f) << name << " is an effect, not a piece";
        }
    }
}

TEST(shipped_sounds, music_lasts_at_least_half_a_minute) {
    for (const auto& name : music) {
        EXPECT_GE(shipped().clip(name)->length_seconds(), 30.0f) << name;
        EXPECT_FLOAT_EQ(float(samples_of(name).size()) / 48000.0f, shipped().clip(name)->length_seconds());
    }
}

TEST(shipped_sounds, music_and_loops_repeat_without_a_seam) {
    for (const auto& name : game_sounds) {
        if (!music.count(name) && !loops.count(name)) continue;
        const auto& s = samples_of(name);
        const std::size_t n = s.size(), window = 960;  // 20 ms either side of the join
        float around = 0;
        for (std::size_t i = 1; i < window; ++i) {
            around = std::max(around, std::abs(s[i] - s[i - 1]));
            around = std::max(around, std::abs(s[n - i] - s[n - i - 1]));
        }
        const float join = std::abs(s.front() - s.back());
        EXPECT_LE(join, around) << name << ": the join jumps " << join << ", the steps around it at most "
                                << around;
    }
}

// 50 ms RMS windows, 5 ms apart, over the loop played three times over, in dB.
struct loop_levels {
    double median = 0, lowest_at_seam = 0;
};
loop_levels levels_across_seams(const std::vector<float>& loop) {
    std::vector<float> three;
    for (int k = 0; k < 3; ++k) three.insert(three.end(), loop.begin(), loop.end());
    const std::size_t win = 2400, hop = 240;
    std::vector<double> db;
    double seam = 1e9;
    for (std::size_t i = 0; i + win <= three.size(); i += hop) {
        double e = 0;
        for (std::size_t k = 0; k < win; ++k) e += double(three[i + k]) * three[i + k];
        db.push_back(10 * std::log10(e / double(win) + 1e-20));
        const auto centre = std::ptrdiff_t((i + win / 2) % loop.size());
        const auto from_seam = std::min<std::ptrdiff_t>(centre, std::ptrdiff_t(loop.size()) - centre);
        if (from_seam < 4800) seam = std::min(seam, db.back());  // within 100 ms of a seam
    }
    auto sorted = db;
    std::sort(sorted.begin(), sorted.end());
    return {sorted[sorted.size() / 2], seam};
}

TEST(shipped_sounds, the_boost_loop_holds_its_level_across_the_seam_and_has_no_dc) {
    const auto& boost = samples_of("boosting");
    const auto lv = levels_across_seams(boost);
    // The engine's wobble moves the level by about 1.5 dB anywhere in the loop; the seam
    // used to dip 3 dB below the median every pass.
    EXPECT_GT(lv.lowest_at_seam - lv.median, -1.5) << "median " << lv.median << " dB";
    for (const auto& name : loops) {
        const auto& s = samples_of(name);
        double sum = 0;
        float peak = 0;
        for (float x : s) {
            sum += x;
            peak = std::max(peak, std::abs(x));
        }
        EXPECT_LT(std::abs(sum / double(s.size())), 1e-4 * peak) << name << " sits off centre";
    }
}

TEST(shipped_sounds, the_stings_are_short_one_shots) {
    for (const char* name : {"win_sting", "loss_sting"}) {
        const auto& s = samples_of(name);
        ASSERT_FALSE(s.empty()) << name;
        EXPECT_FALSE(shipped().recipes().find(name)->loop) << name;
        // Loud for about a second, then the room rings out.
        std::size_t last_loud = 0;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (std::abs(s[i]) > 0.1f) last_loud = i;
        EXPECT_LT(double(last_loud) / 48000.0, 2.0) << name;
        EXPECT_GT(double(last_loud) / 48000.0, 0.3) << name;
    }
    EXPECT_NE(samples_of("win_sting"), samples_of("loss_sting"));
}

TEST(sound_bank, makes_a_clip_once_and_hands_out_the_same_one) {
    sound_bank bank(engine::synth::parse_recipes(
        R"({"sounds": {"beep": {"layers": [{"wave": "sine", "freq": 880, "length": 0.1}]}}})", "t"));
    const auto a = bank.clip("beep");
    ASSERT_TRUE(a);
    EXPECT_EQ(bank.clip("beep"), a);
    bank.wait_for_background();
    EXPECT_TRUE(bank.ready("beep"));
    EXPECT_EQ(bank.clip("beep"), a);
    ASSERT_TRUE(a->resolved());
    EXPECT_EQ(a->resolved()->pcm.size(), std::size_t(0.1 * 48000 + 0.01 * 48000));
    EXPECT_EQ(bank.stats().size(), 1u);
    EXPECT_EQ(bank.clip("boop"), nullptr) << "no recipe, no clip";
}

TEST(sound_bank, the_game_thread_and_the_worker_share_each_clip) {
    auto bank = sound_bank::from_file(shipped_file);
    bank->prepare_in_background(2.0f, true, 3);
    // Ask for everything at once from here while the worker is at it.
    std::vector<std::shared_ptr<const engine::audio_clip>> mine;
    for (const auto& name : game_sounds) mine.push_back(bank->clip(name));
    bank->wait_for_background();
    std::set<std::string> made;
    for (const auto& s : bank->stats())
        EXPECT_TRUE(made.insert(s.name).second) << s.name << " was made twice";
    EXPECT_EQ(made.size(), game_sounds.size() - music.size()) << "every effect, and no music";
    for (std::size_t i = 0; i < game_sounds.size(); ++i) {
        EXPECT_EQ(bank->clip(game_sounds[i]), mine[i]);
        if (!music.count(game_sounds[i])) {
            EXPECT_TRUE(mine[i]->resolved()) << game_sounds[i];
        }
    }
}

TEST(sound_bank, installed_it_gives_the_audio_system_its_clips) {
    engine::audio_system audio;
    engine::synth::install_sound_bank(audio, sound_bank::from_file(shipped_file));
    const auto laser = audio.find_clip("basic_laser");
    ASSERT_TRUE(laser);
    EXPECT_EQ(laser->name, "basic_laser");
    EXPECT_EQ(audio.find_clip("basic_laser"), laser) << "kept once made";
    EXPECT_EQ(audio.find_clip("no_such_sound"), nullptr);
}

// ---- without threads: the work is done in units, by hand here ---------------------------

sound_bank::options no_threads() {
    sound_bank::options o;
    o.threads = false;
    return o;
}

const char* two_sounds = R"({"sounds": {
    "zap": {"layers": [{"wave": "saw", "freq": [900, 200], "length": 0.4, "filter": {"type": "lowpass", "freq": 3000}}],
            "effects": [{"type": "reverb", "size": 0.5, "mix": 0.3}]},
    "tune": {"music": {"bpm": 120,
        "instruments": {"lead": {"layers": [{"wave": "triangle", "env": [0.005, 0.1, 0.6, 0.1]}]},
                        "kick": {"layers": [{"wave": "sine", "freq": [150, 45], "length": 0.1, "env": [0.001, 0.12, 0, 0.05]}]}},
        "patterns": {"p": {"lead": "A4 C5 E5 C5 A4 - G4 -", "kick": "x...x..."}},
        "song": ["p", "p"], "effects": [{"type": "echo", "delay": 0.25, "feedback": 0.3}]},
        "gain": 0.5}}})";

TEST(sound_bank_without_threads, a_clip_asked_for_early_is_made_by_pumping_and_nothing_waits) {
    sound_bank bank(engine::synth::parse_recipes(two_sounds, "t"), no_threads());
    EXPECT_FALSE(bank.threaded());
    EXPECT_EQ(bank.pump_units(10), 0) << "nothing asked for, nothing to do";

    const auto zap = bank.clip("zap");
    ASSERT_TRUE(zap);
    // clip() returned at once without making anything: there is no other thread to do it.
    EXPECT_EQ(zap->resolved(), nullptr);
    EXPECT_FALSE(bank.ready("zap"));
    EXPECT_TRUE(bank.stats().empty());
    EXPECT_TRUE(bank.ready("tune")) << "music is ready at once: it is made as it plays";

    // 0.4 s of saw, a reverb tail and the effect pass: many slices of 4096 samples' work.
    int units = 0;
    while (!zap->resolved()) {
        ASSERT_EQ(bank.pump_units(1), 1);
        ASSERT_LT(++units, 1000);
    }
    EXPECT_GT(units, 4) << "made in slices, not in one go";
    EXPECT_TRUE(bank.ready("zap"));
    EXPECT_EQ(bank.pump_units(10), 0) << "done: nothing left";
    // The slices give the very samples of making it whole.
    EXPECT_EQ(zap->resolved()->pcm, engine::synth::render(*bank.recipes().find("zap"), 48000).pcm);
}

TEST(sound_bank_without_threads, effects_made_ahead_come_after_what_was_asked_for) {
    sound_bank bank(engine::synth::parse_recipes(R"({"sounds": {
        "a": {"layers": [{"wave": "sine", "freq": 440, "length": 0.3}]},
        "b": {"layers": [{"wave": "sine", "freq": 550, "length": 0.3}]},
        "c": {"layers": [{"wave": "sine", "freq": 660, "length": 0.3}]}}})",
                                                 "t"),
                    no_threads());
    bank.prepare_in_background();
    const auto c = bank.clip("c");
    while (!c->resolved()) ASSERT_EQ(bank.pump_units(1), 1);
    EXPECT_FALSE(bank.ready("a"));
    EXPECT_FALSE(bank.ready("b"));
    bank.wait_for_background();
    EXPECT_TRUE(bank.ready("a") && bank.ready("b"));
    ASSERT_EQ(bank.stats().size(), 3u);
    EXPECT_EQ(bank.stats()[0].name, "c");
    EXPECT_EQ(bank.stats()[1].name, "a");
}

std::vector<float> mix(engine::mixer& m, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    m.render(out.data(), frames, 1);
    return out;
}

TEST(sound_bank_without_threads, music_streams_through_the_mixer_as_it_is_pumped) {
    auto bank = std::make_shared<sound_bank>(engine::synth::parse_recipes(two_sounds, "t"), no_threads());
    const auto tune = bank->clip("tune");
    ASSERT_TRUE(tune->streamed());
    EXPECT_TRUE(tune->pcm.empty()) << "no piece is held whole";

    engine::mixer m;
    const int v = m.create_voice();
    m.play(v, tune, 1, 1, true);
    EXPECT_TRUE(m.is_playing(v));
    const auto before = mix(m, 480);
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](float x) { return x == 0.0f; }))
        << "nothing made yet: the voice waits in silence";

    ASSERT_EQ(bank->pump_units(4), 4);  // four blocks of 1024 samples
    std::vector<float> heard = mix(m, 3000);
    // One more block than was made: the voice runs dry, holds its place and goes on once the
    // next blocks are made, so nothing is skipped.
    const auto dry = mix(m, 2000);
    EXPECT_GE(m.stream_underruns(), 1u);
    bank->pump_units(8);
    const auto after = mix(m, 4000);

    // What the stream made, straight from the synthesiser.
    engine::synth::music_stream direct(engine::synth::compile_music(*bank->recipes().find("tune"), 48000));
    std::vector<float> expected(12000);
    for (std::size_t done = 0; done < expected.size();)
        done += std::size_t(
            direct.render(expected.data() + done, int(std::min<std::size_t>(4096, expected.size() - done))));
    // After the fade-in, the voice plays the stream sample for sample (each rounded to the
    // ring's 16 bits).
    const float lsb = engine::pcm16_step;
    for (std::size_t i = 100; i < 3000; ++i) ASSERT_NEAR(heard[i], expected[i], lsb) << i;
    // The dry block played what was left and then held still...
    // (Silence is where two samples in a row are 0: one alone may be a sample rounded to 0.)
    std::size_t sounding = 0;
    while (sounding + 1 < dry.size() && (dry[sounding] != 0.0f || dry[sounding + 1] != 0.0f)) ++sounding;
    EXPECT_EQ(3000 + sounding, 4096u - 1) << "every made sample was played";
    // ... and the stream went on where it stopped.
    const std::size_t resume = 3000 + sounding;
    for (std::size_t i = 0; i < 3000; ++i) ASSERT_NEAR(after[i], expected[resume + i], lsb) << i;
}

TEST(sound_bank_without_threads, the_bank_holds_effects_and_small_stream_buffers_not_music) {
    // The shipped file, everything played at once the way a match can: five pieces and every
    // effect made.
    auto bank = sound_bank::from_file(shipped_file, no_threads());
    bank->prepare_in_background();
    bank->wait_for_background();
    engine::mixer m;
    for (const auto& name : music) m.play(m.create_voice(), bank->clip(name), 0.4f, 1, true);
    while (bank->pump_units(100) > 0) {
    }
    const auto mem = bank->memory_report();
    EXPECT_EQ(mem.streams, 5u);
    // Each piece: its 32768-sample ring (16-bit) and the synthesis state (notes, echo and
    // reverb).
    EXPECT_LT(mem.stream_bytes, 5u * 512u * 1024u);
    // Every effect, held as 16-bit samples (as floats they took 5.2 MiB).
    EXPECT_LT(mem.effect_bytes, 3u * 1024u * 1024u);
    EXPECT_GE(mem.peak_bytes, mem.effect_bytes + mem.stream_bytes);
    // Stopping the music lets its streams go.
    for (int v = 1; v <= 5; ++v) m.stop(v);
    mix(m, 2000);
    m.update(0);
    bank->pump_units(1);
    EXPECT_EQ(bank->memory_report().streams, 0u);
}

TEST(sound_bank_without_threads, a_piece_outlives_its_bank) {
    // A voice may still hold the clip of a piece when the bank goes: the piece keeps what
    // it needs of the recipes (under the address sanitizer a dangling recipe would show).
    auto bank = std::make_shared<sound_bank>(engine::synth::parse_recipes(two_sounds, "t"), no_threads());
    const auto tune = bank->clip("tune");
    bank.reset();
    const auto stream = tune->open_stream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->readable(), 0u) << "nobody makes it any more";
    EXPECT_TRUE(stream->loop.load());
}

TEST(sound_bank_without_threads, installed_it_works_in_the_frame_loop) {
    engine::audio_system audio;
    auto bank = std::make_shared<sound_bank>(engine::synth::parse_recipes(two_sounds, "t"), no_threads());
    engine::synth::install_sound_bank(audio, bank);
    const auto zap = audio.find_clip("zap");
    ASSERT_TRUE(zap);
    EXPECT_FALSE(zap->resolved());
    // A budget no slice can use up: the frame's work ends when there is nothing left to do.
    audio.set_frame_work_budget(1e9);
    audio.update(0.016f);
    EXPECT_TRUE(zap->resolved());
}

}  // namespace
