// Sound in the browser: the game's own mixer (engine/audio/mixer) feeds Web Audio through a
// ScriptProcessorNode, whose callback runs on the page's main thread between frames, so no
// thread is needed. The AudioContext is created suspended and started by resume() from
// inside the first user gesture (autoplay rules); a hidden page suspends it. The output
// also goes through an AnalyserNode the page and the tests can read
// (Module.starwardAudio.analyser, .peak).
#pragma once
#include <memory>

#include "engine/audio/audio.h"
#include "engine/audio/mixer/mixer.h"

namespace engine {
class debug_log;
}

namespace engine::platform {

class web_audio_device final : public audio_backend {
public:
    // Creates the audio graph; nullptr when the browser has no Web Audio.
    static std::unique_ptr<web_audio_device> open(debug_log& log);
    ~web_audio_device() override;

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
    void set_paused(bool paused) override { mixer_.set_paused(paused); }
    void update(float unscaled_delta) override { mixer_.update(unscaled_delta); }

    // Inside a user gesture: starts (or restarts) the output.
    void resume();
    // A hidden page: the output stops altogether (the mixer holds every voice where it is).
    void suspend();

    // Called by the ScriptProcessorNode: mixes `frames` mono frames into the buffer.
    void render(float* out, int frames) { mixer_.render(out, frames, 1); }
    mixer& mix() { return mixer_; }

private:
    explicit web_audio_device(int sample_rate);
    mixer mixer_;
};

}  // namespace engine::platform
