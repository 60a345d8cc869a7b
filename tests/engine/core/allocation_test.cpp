// What a physics step may do for the first time in a fight allocates nothing once the
// scene is built: a capped log's lines, a capped sound log's plays, a routine started
// again, a voice taken again. Checked by counting the program's calls of operator new.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "support/counting_new.h"

namespace {

// As long as the game's usual log lines and sound names, and too long to fit in a string
// without a buffer of its own.
std::string line(int i) {
    return "pirate_drone_18_" + std::to_string(100 + i) + " hit the player";
}
std::string sound(int i) {
    return "electric_explosion_" + std::to_string(100 + i);
}

TEST(FirstUseAllocations, CappedLogsMakeTheirBuffersWhenCapped) {
    engine::debug_log log;
    log.set_echo(false);
    log.set_capacity(8);
    engine::audio_system audio;
    audio.set_sound_log_capacity(8);
    std::string text[40], sounds[40];
    for (int i = 0; i < 40; ++i) {
        text[i] = line(i);
        sounds[i] = sound(i);
    }

    const std::size_t before = allocations.load();
    // Before the cap is first reached, across it and across the drops after it.
    for (int i = 0; i < 40; ++i) {
        log.write(text[i]);
        audio.record_play(sounds[i], double(i));
    }
    EXPECT_EQ(allocations.load() - before, 0u);

    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back(), text[39]);
    EXPECT_EQ(log.lines().size() + log.dropped(), 40u) << "every line is kept or counted as dropped";
    ASSERT_FALSE(audio.sound_log().empty());
    EXPECT_EQ(audio.sound_log().back().name, sounds[39]);
    EXPECT_EQ(audio.sound_log().size() + audio.sound_log_dropped(), 40u);

    // A cleared log keeps its buffers too.
    log.clear();
    const std::size_t after_clear = allocations.load();
    for (int i = 0; i < 10; ++i) log.write(text[i]);
    EXPECT_EQ(allocations.load() - after_clear, 0u);
    EXPECT_EQ(log.lines().front(), text[0]);
}

struct blinker final : engine::component {
    int blinks = 0;
    engine::routine blink() {
        ++blinks;
        co_await engine::next_frame{};
        ++blinks;
    }
};

TEST(FirstUseAllocations, ARoutineStartedAgainReusesItsFrame) {
    engine::world w;
    auto& b = w.create_object("blinker").add_component<blinker>();
    w.flush_pending();
    b.start_routine(b.blink());
    for (int i = 0; i < 3; ++i) w.advance(1.0f / 60.0f);
    ASSERT_EQ(b.blinks, 2);

    const std::size_t before = allocations.load();
    for (int round = 0; round < 5; ++round) {
        b.start_routine(b.blink());
        for (int i = 0; i < 3; ++i) w.advance(1.0f / 60.0f);
    }
    EXPECT_EQ(allocations.load() - before, 0u);
    EXPECT_EQ(b.blinks, 12) << "each start ran to its end";

    // A routine dropped before it started hands its frame back as well.
    { engine::routine unstarted = b.blink(); }
    const std::size_t again = allocations.load();
    b.start_routine(b.blink());
    EXPECT_EQ(allocations.load() - again, 0u);
}

TEST(FirstUseAllocations, TheSilentBackendHandsReleasedVoicesOutAgain) {
    engine::null_audio_backend backend;
    const std::size_t before = allocations.load();
    int ids[64];
    for (int& id : ids) id = backend.create_voice();
    EXPECT_EQ(allocations.load() - before, 0u) << "a busy scene's voices are made ahead";

    backend.release_voice(ids[10]);
    EXPECT_FALSE(backend.is_playing(ids[10]));
    const int again = backend.create_voice();
    EXPECT_EQ(again, ids[10]);
    backend.play(again, nullptr, 1.0f, 1.0f, false);
    EXPECT_FALSE(backend.is_playing(again)) << "nothing to play";
    backend.release_voice(12345);  // an id never handed out is ignored
    backend.stop(-1);
    EXPECT_FALSE(backend.is_playing(0));
}

}  // namespace
