#include "engine/platform/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/core/log.h"

namespace {

// Picks SDL's audio driver for the duration of a test; the dummy driver runs the callback
// at the device's pace without any sound card.
class audio_driver {
public:
    explicit audio_driver(const char* name) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) saved_ = old;
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~audio_driver() {
        if (saved_.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", saved_.c_str(), 1);
    }

private:
    std::string saved_;
};

std::shared_ptr<const engine::audio_clip> constant_clip(int samples) {
    auto c = std::make_shared<engine::audio_clip>();
    c->pcm.assign(std::size_t(samples), engine::to_pcm16(0.25f));
    return c;
}

TEST(sdl_audio, the_dummy_device_runs_the_mixer_in_its_callback) {
    audio_driver driver("dummy");
    engine::debug_log log;
    log.set_echo(false);
    auto backend = engine::platform::open_audio_device(log);
    auto* device = dynamic_cast<engine::platform::sdl_audio_device*>(backend.get());
    ASSERT_NE(device, nullptr) << "the dummy driver opens a device";
    EXPECT_EQ(device->driver(), "dummy");
    EXPECT_EQ(device->sample_rate(), 48000);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("dummy device, 48000 Hz"), std::string::npos) << log.lines()[0];

    // A clip of 0.1 s: once the device has asked for more than that, its end is reported.
    const int voice = backend->create_voice();
    const std::uint64_t before = device->frames_rendered();
    backend->play(voice, constant_clip(4800), 1, 1, false);
    EXPECT_TRUE(backend->is_playing(voice));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device->frames_rendered() < before + 4800 + 2 * std::uint64_t(device->buffer_frames()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    backend->update(0);
    EXPECT_FALSE(backend->is_playing(voice)) << "the callback mixed the clip to its end";
}

TEST(sdl_audio, without_a_device_the_game_goes_on_silently_and_says_so_once) {
    audio_driver driver("no_such_driver");
    engine::debug_log log;
    log.set_echo(false);
    auto backend = engine::platform::open_audio_device(log);
    EXPECT_NE(dynamic_cast<engine::null_audio_backend*>(backend.get()), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("without sound"), std::string::npos) << log.lines()[0];
    // The stand-in still keeps track of what would be playing.
    const int voice = backend->create_voice();
    backend->play(voice, constant_clip(4800), 1, 1, false);
    EXPECT_TRUE(backend->is_playing(voice));
}

}  // namespace
