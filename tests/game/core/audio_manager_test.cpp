/*
 * Drives a table of named sounds and checks what each call does to the players behind it. The
 * fixture registers three clips, fills a three-row table and flushes the world, after which the
 * tests expect a player on every row. Results are read from three places: the world's sound log
 * for how often something was played, the players for their state, and the null backend's voices
 * for what would be heard. The last test leaves the table alone and loads one menu scene
 * repeatedly, checking that the first music object outlives the later ones.
 */
#include "game/core/audio_manager.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/world.h"

namespace {

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* clip : {"laser", "shot_loop", "other"}) {
            auto c = std::make_shared<engine::audio_clip>();
            c->name = clip;
            c->pcm.assign(48000, engine::to_pcm16(0.1f));  // one second
            w.audio().add_clip(c);
        }
        auto& holder = w.create_object("sounds");
        manager = &holder.add_component<game::audio_manager>();
        // Rows 0 and 2 share a name on purpose but differ in clip and volume (0.8 against 1.0), so
        // a test can tell which of them a call reached. The null pointer in each row is the
        // player, which must be set by the time the flush below returns.
        manager->sounds = {
            {"basic_laser", "laser", 0.8f, 1.0f, nullptr, false},
            {"multi_shot", "shot_loop", 1.0f, 1.0f, nullptr, true},
            {"basic_laser", "other", 1.0f, 1.0f, nullptr, false},
        };
        w.flush_pending();
    }
    std::size_t plays() { return w.audio().sound_log().size(); }

    engine::world w;
    game::audio_manager* manager = nullptr;
};

TEST_F(AudioManagerTest, EachEntryGetsItsOwnSilentPlayer) {
    for (const auto& s : manager->sounds) {
        ASSERT_NE(s.source, nullptr);
        EXPECT_EQ(s.source->clip, s.clip);
        EXPECT_EQ(s.source->loop, s.loop);
        EXPECT_FALSE(s.source->is_playing()) << "nothing plays by itself";
    }
    EXPECT_FLOAT_EQ(manager->sounds[0].source->volume, 0.8f);
}

TEST_F(AudioManagerTest, UnknownNamesAreIgnoredSilently) {
    // Counted just before the calls, so that lines logged during the setup do not matter.
    const auto log_lines = w.log().lines().size();
    manager->Play("no_such_sound");
    manager->Stop("no_such_sound");
    manager->change_volume("no_such_sound", 0.3f);
    EXPECT_EQ(plays(), 0u);
    EXPECT_EQ(w.log().lines().size(), log_lines);
}

TEST_F(AudioManagerTest, TheFirstOfTwoEqualNamesAlwaysWins) {
    manager->Play("basic_laser");
    manager->change_volume("basic_laser", 0.25f);
    EXPECT_TRUE(manager->sounds[0].source->is_playing());
    EXPECT_FALSE(manager->sounds[2].source->is_playing());
    EXPECT_FLOAT_EQ(manager->sounds[0].source->volume, 0.25f);
    EXPECT_FLOAT_EQ(manager->sounds[2].source->volume, 1.0f);
    EXPECT_FLOAT_EQ(manager->sounds[0].volume, 0.8f) << "the table keeps its designer value";
}

TEST_F(AudioManagerTest, VolumeChangesOnALoopDoNotRestartIt) {
    // A cast to a reference throws when the backend is of another type, so the test fails here
    // instead of reading voices that do not exist.
    auto& backend = dynamic_cast<engine::null_audio_backend&>(w.audio().backend());
    manager->Play("multi_shot");
    manager->change_volume("multi_shot", 0.0f);
    for (int i = 0; i < 75; ++i) w.advance(0.02f);  // 1.5 s: past the clip's end, so it looped
    manager->change_volume("multi_shot", 1.0f);

    EXPECT_EQ(plays(), 1u) << "changing the volume must not play again";
    const engine::audio_player* player = manager->sounds[1].source;
    EXPECT_TRUE(player->is_playing());
    ASSERT_EQ(backend.voices.size(), 1u);
    const auto& voice = backend.voices.front();
    EXPECT_FLOAT_EQ(voice.volume, 1.0f);
    // 1.5 s into a clip of one second is 0.5 s into its second round. A restart at the volume
    // change would put the position near 0, far outside the tolerance.
    EXPECT_NEAR(voice.position, 0.5f, 0.05f) << "audible again from wherever the clip has got to";
}

TEST_F(AudioManagerTest, CallersFindTheManagerByTypeAndASceneWithoutOneIsSilent) {
    game::play_sound(w, "basic_laser");
    ASSERT_EQ(plays(), 1u);
    EXPECT_EQ(w.audio().sound_log()[0].name, "basic_laser");

    // This world has no manager at all: both helpers must return without a crash and without a
    // logged play.
    engine::world empty;
    game::play_sound(empty, "basic_laser");
    game::change_sound_volume(empty, "basic_laser", 0.1f);
    EXPECT_TRUE(empty.audio().sound_log().empty());
}

// The menu music object: the scene builder is what a menu scene brings along.
void build_menu(engine::world& w) {
    auto& music = w.create_object("intro_music");
    music.tag = "intro_music";
    music.add_component<game::intro_music>();
}

TEST(IntroMusic, LoadingAMenuSceneTwiceLeavesExactlyOneMusicObject) {
    engine::scene_registry::add("intro_music_test_menu", build_menu);
    engine::world w;
    w.load_scene_now("intro_music_test_menu");
    w.advance(0.02f);
    const engine::scene_object* first = w.find("intro_music");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->survives_loads());

    // Each load runs build_menu again and so makes another music object beside the surviving one.
    // The step after it gives the newcomer time to go before the objects are counted.
    w.load_scene_now("intro_music_test_menu");
    w.advance(0.02f);
    w.load_scene_now("intro_music_test_menu");
    w.advance(0.02f);
    EXPECT_EQ(w.find_all_with_tag("intro_music").size(), 1u);
    // The count alone would also pass if the newest object replaced the old one; comparing the
    // pointer rules that out.
    EXPECT_EQ(w.find("intro_music"), first) << "the first music object lives on";
}

}  // namespace
