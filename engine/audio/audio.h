// Sound playback as the game sees it: clips by name, audio players with clip, volume,
// pitch and loop, a global listener volume, and a log of every sound played. The sound
// card sits behind audio_backend; without one (headless, tests) the null backend keeps
// track of what would be playing.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace engine {

// Mono float samples in [-1, 1].
struct audio_clip {
    std::string name;
    int sample_rate = 48000;
    std::vector<float> samples;
    float length_seconds() const { return sample_rate > 0 ? float(samples.size()) / float(sample_rate) : 0.0f; }
};

// The sound card, or a stand-in. Voices are small integers handed out by create_voice().
class audio_backend {
public:
    virtual ~audio_backend() = default;
    virtual int create_voice() = 0;
    virtual void release_voice(int voice) = 0;
    // Starts the clip from its beginning (restarts a playing voice).
    virtual void play(int voice, std::shared_ptr<const audio_clip> clip, float volume, float pitch, bool loop) = 0;
    virtual void stop(int voice) = 0;
    virtual void set_volume(int voice, float volume) = 0;
    virtual void set_pitch(int voice, float pitch) = 0;
    virtual void set_loop(int voice, bool loop) = 0;
    virtual bool is_playing(int voice) const = 0;
    virtual void set_listener_volume(float volume) = 0;
    // Whole-device pause, for when the window loses focus.
    virtual void set_paused(bool paused) = 0;
    // Called once a frame with the unscaled frame time (the null backend ages its voices).
    virtual void update(float /*unscaled_delta*/) {}
};

// Plays nothing; keeps track of which voices would still be sounding.
class null_audio_backend final : public audio_backend {
public:
    int create_voice() override;
    void release_voice(int voice) override;
    void play(int voice, std::shared_ptr<const audio_clip> clip, float volume, float pitch, bool loop) override;
    void stop(int voice) override;
    void set_volume(int voice, float volume) override;
    void set_pitch(int voice, float pitch) override;
    void set_loop(int voice, bool loop) override;
    bool is_playing(int voice) const override;
    void set_listener_volume(float volume) override { listener_volume = volume; }
    void set_paused(bool p) override { paused = p; }
    void update(float unscaled_delta) override;

    struct voice_state {
        std::shared_ptr<const audio_clip> clip;
        float volume = 1, pitch = 1, position = 0;
        bool loop = false, playing = false;
    };
    std::map<int, voice_state> voices;
    float listener_volume = 1;
    bool paused = false;

private:
    int next_voice_ = 1;
};

class audio_system {
public:
    audio_system();
    // Replaces the backend. Set it before players play: voices of the old backend are not
    // carried over, and the new one ignores calls with ids it did not hand out.
    void set_backend(std::unique_ptr<audio_backend> backend);
    audio_backend& backend() { return *backend_; }

    // Clips by name, shared by every player.
    void add_clip(std::shared_ptr<const audio_clip> clip);
    std::shared_ptr<const audio_clip> find_clip(std::string_view name) const;
    // Makes clips on demand for names not yet added (the synthesiser installs one).
    void set_clip_source(std::function<std::shared_ptr<const audio_clip>(std::string_view)> source) {
        clip_source_ = std::move(source);
    }

    float listener_volume() const { return listener_volume_; }
    void set_listener_volume(float volume);

    struct played_sound {
        std::string name;
        double time;  // unscaled seconds
    };
    // Every play, in order, by the player's sound name.
    const std::vector<played_sound>& sound_log() const { return sound_log_; }
    void record_play(std::string_view name, double time);
    // Keeps at least the last `plays` entries of the sound log and at most twice as many;
    // 0 keeps all of them.
    void set_sound_log_capacity(std::size_t plays) { sound_log_capacity_ = plays; }
    std::size_t sound_log_dropped() const { return sound_log_dropped_; }

private:
    std::unique_ptr<audio_backend> backend_;
    mutable std::map<std::string, std::shared_ptr<const audio_clip>, std::less<>> clips_;
    std::function<std::shared_ptr<const audio_clip>(std::string_view)> clip_source_;
    float listener_volume_ = 1;
    std::vector<played_sound> sound_log_;
    std::size_t sound_log_capacity_ = 0;
    std::size_t sound_log_dropped_ = 0;
};

// A sound source on a scene object.
class audio_player final : public component {
public:
    // The name recorded in the sound log (the game's sound name); defaults to the clip's.
    std::string sound_name;
    std::string clip;  // clip name in the audio system
    float volume = 1;
    float pitch = 1;
    bool loop = false;

    ~audio_player() override;
    void play();
    void stop();
    bool is_playing() const;
    void set_volume(float v);
    void set_pitch(float p);
    void set_loop(bool l);

private:
    void on_destroy() override;
    int voice_ = 0;
};

}  // namespace engine
