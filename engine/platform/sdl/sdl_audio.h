// Sound through the computer's audio device: SDL opens the device (32-bit float, 48 kHz)
// and calls our mixer from its audio thread. Where no device can be opened (CI has no sound
// card, a headless server), the game carries on with the null backend and the log says so.
//
//     w.audio().set_backend(engine::platform::open_audio_device(w.log()));
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/audio/mixer/mixer.h"

namespace engine {
class debug_log;
}

namespace engine::platform {

struct audio_device_options {
    int sample_rate = 48000;
    int channels = 2;         // the mono mix goes to every channel
    int buffer_frames = 512;  // ~10.7 ms at 48 kHz: short enough for shots to feel instant
};

// An open SDL audio device running a mixer. Every audio_backend call goes to the mixer.
class sdl_audio_device final : public audio_backend {
public:
    ~sdl_audio_device() override;  // closes the device first, so the callback is done with the mixer
    sdl_audio_device(const sdl_audio_device&) = delete;
    sdl_audio_device& operator=(const sdl_audio_device&) = delete;

    // Opens the default output device; nullptr with `problem` filled in when it cannot.
    static std::unique_ptr<sdl_audio_device> open(const audio_device_options& options, std::string& problem);

    int create_voice() override { return mixer_.create_voice(); }
    void release_voice(int voice) override { mixer_.release_voice(voice); }
    void play(int voice, std::shared_ptr<const audio_clip> clip, float volume, float pitch,
              bool loop) override {
        mixer_.play(voice, std::move(clip), volume, pitch, loop);
    }
    void stop(int voice) override { mixer_.stop(voice); }
    void set_volume(int voice, float volume) override { mixer_.set_volume(voice, volume); }
    void set_pitch(int voice, float pitch) override { mixer_.set_pitch(voice, pitch); }
    void set_loop(int voice, bool loop) override { mixer_.set_loop(voice, loop); }
    bool is_playing(int voice) const override { return mixer_.is_playing(voice); }
    void set_listener_volume(float volume) override { mixer_.set_listener_volume(volume); }
    // The device keeps running: the mixer fades to silence and holds every voice where it is.
    void set_paused(bool paused) override { mixer_.set_paused(paused); }
    void update(float unscaled_delta) override { mixer_.update(unscaled_delta); }

    const std::string& driver() const { return driver_; }
    int sample_rate() const { return mixer_.sample_rate(); }
    int channels() const { return channels_; }
    int buffer_frames() const { return buffer_frames_; }
    // Frames the device has asked the mixer for so far (read from any thread).
    std::uint64_t frames_rendered() const { return frames_.load(std::memory_order_relaxed); }
    mixer& mix() { return mixer_; }

private:
    explicit sdl_audio_device(const audio_device_options& options);
    static void callback(void* self, std::uint8_t* stream, int bytes);

    mixer mixer_;
    std::uint32_t device_ = 0;
    int channels_ = 2;
    int buffer_frames_ = 0;
    std::string driver_;
    std::atomic<std::uint64_t> frames_{0};
};

// The sound card if there is one, else the null backend; either way one line in the log.
std::unique_ptr<audio_backend> open_audio_device(debug_log& log, const audio_device_options& options = {});

}  // namespace engine::platform
