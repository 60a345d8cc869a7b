#include "engine/audio/synth/sound_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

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
};
const std::set<std::string> music = {"intro_music", "level_music", "level_music_1", "level_music_2",
                                     "level_music_3"};
const std::set<std::string> loops = {"boosting", "multi_shot"};

// The shipped bank, every clip made once for all the tests here.
sound_bank& shipped() {
    static const std::shared_ptr<sound_bank> bank = [] {
        auto b = sound_bank::from_file(shipped_file);
        b->prepare_in_background();
        b->wait_for_background();
        return b;
    }();
    return *bank;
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
        ASSERT_FALSE(clip->samples.empty()) << name;
        double energy = 0;
        for (float x : clip->samples) {
            ASSERT_TRUE(std::isfinite(x)) << name;
            ASSERT_LE(std::abs(x), 1.0f) << name;
            energy += double(x) * x;
        }
        EXPECT_GT(std::sqrt(energy / double(clip->samples.size())), 0.01) << name << " is not silent";
        EXPECT_EQ(clip->sample_rate, 48000) << name;
        EXPECT_EQ(clip->name, name);
        if (!music.count(name) && !loops.count(name)) {
            EXPECT_LT(clip->length_seconds(), 5.0f) << name << " is an effect, not a piece";
        }
    }
}

TEST(shipped_sounds, music_lasts_at_least_half_a_minute) {
    for (const auto& name : music) EXPECT_GE(shipped().clip(name)->length_seconds(), 30.0f) << name;
}

TEST(shipped_sounds, music_and_loops_repeat_without_a_seam) {
    for (const auto& name : game_sounds) {
        if (!music.count(name) && !loops.count(name)) continue;
        const auto& s = shipped().clip(name)->samples;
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

TEST(sound_bank, makes_a_clip_once_and_hands_out_the_same_one) {
    sound_bank bank(engine::synth::parse_recipes(
        R"({"sounds": {"beep": {"layers": [{"wave": "sine", "freq": 880, "length": 0.1}]}}})", "t"));
    const auto a = bank.clip("beep");
    ASSERT_TRUE(a);
    EXPECT_EQ(bank.clip("beep"), a);
    EXPECT_EQ(bank.stats().size(), 1u);
    EXPECT_EQ(bank.clip("boop"), nullptr) << "no recipe, no clip";
}

TEST(sound_bank, the_game_thread_and_the_workers_share_each_clip) {
    auto bank = sound_bank::from_file(shipped_file);
    bank->prepare_in_background(2.0f, true, 3);
    // Ask for everything at once from here while the workers are at it.
    std::vector<std::shared_ptr<const engine::audio_clip>> mine;
    for (const auto& name : game_sounds) mine.push_back(bank->clip(name));
    bank->wait_for_background();
    std::set<std::string> made;
    for (const auto& s : bank->stats())
        EXPECT_TRUE(made.insert(s.name).second) << s.name << " was made twice";
    EXPECT_EQ(made.size(), game_sounds.size());
    for (std::size_t i = 0; i < game_sounds.size(); ++i) EXPECT_EQ(bank->clip(game_sounds[i]), mine[i]);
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

}  // namespace
