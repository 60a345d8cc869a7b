// Sound playback as the game sees it: clips by name, audio players with clip, volume,
// pitch and loop, a global listener volume, and a log of every sound played. The sound
// card sits behind audio_backend; without one (headless, tests) the null backend keeps
// track of what would be playing.
#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace engine {

struct audio_clip;

// A stream of mono samples made ahead of the sound card by some producer (the synthesiser's
// worker, or its slices on the frame loop) and read by the audio thread. One producer
// thread writes, one other thread reads; neither blocks or allocates. The ring holds the
// samples as 16-bit integers, as clips do (written floats are quantised, see to_pcm16).
class audio_stream {
public:
    explicit audio_stream(std::size_t capacity);
    virtual ~audio_stream() = default;
    audio_stream(const audio_stream&) = delete;
    audio_stream& operator=(const audio_stream&) = delete;

    // Reader: copies up to n samples out; returns how many.
    std::size_t read(float* out, std::size_t n);
    std::size_t readable() const;
    // True once the producer has written the stream's last sample (a piece that does not loop).
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Reader: the stream is no longer needed (the voice stopped); the producer may drop it.
    void close() { closed_.store(true, std::memory_order_release); }

    // Producer.
    std::size_t writable() const;
    std::size_t write(const float* in, std::size_t n);
    void finish() { finished_.store(true, std::memory_order_release); }
    bool closed() const { return closed_.load(std::memory_order_acquire); }
    std::size_t capacity() const { return mask_ + 1; }
    // Whether the producer keeps going round the piece (the player's loop flag).
    std::atomic<bool> loop{true};
    // Times the reader found the stream empty while it was playing (gaps heard).
    std::atomic<std::uint32_t> underruns{0};

private:
    std::unique_ptr<std::int16_t[]> ring_;
    std::size_t mask_ = 0;
    alignas(64) std::atomic<std::size_t> head_{0};  // written by the producer
    alignas(64) std::atomic<std::size_t> tail_{0};  // written by the reader
    std::atomic<bool> finished_{false}, closed_{false};
};

// Where a clip that was handed out before it was made gets its samples: the maker fills
// `made` and then publishes it; until then players of the clip wait in silence.
struct clip_slot {
    std::atomic<const audio_clip*> ready{nullptr};
    std::shared_ptr<const audio_clip> made;  // written once, before `ready`
    void publish(std::shared_ptr<const audio_clip> clip) {
        made = std::move(clip);
        ready.store(made.get(), std::memory_order_release);
    }
};

// Clip samples are held as 16-bit integers, half the memory of floats (the synthesiser
// works in float and quantises once, when a clip is made). A step is 1/32768 of full
// scale: a held sample s sounds as s / 32768. Quantising rounds to the nearest step and
// clips to +-32767, so a value at or past full scale saturates instead of wrapping.
constexpr float pcm16_step = 1.0f / 32768.0f;
inline std::int16_t to_pcm16(float x) {
    const float v = x * 32768.0f;
    if (!(v > -32767.0f)) return v != v ? 0 : -32767;  // NaN: silence
    if (!(v < 32767.0f)) return 32767;
    return std::int16_t(std::lrint(v));
}
inline float from_pcm16(std::int16_t s) {
    return float(s) * pcm16_step;
}
std::vector<std::int16_t> to_pcm16(std::span<const float> samples);

// Mono samples. Most clips hold their samples. Two other kinds:
// - streamed (`open_stream` set): too long to hold (music); every play opens a stream of its
//   own, made ahead as it plays. `stream_seconds` says how long one pass lasts.
// - later (`later` set): handed out before it was made; it plays once made.
struct audio_clip {
    std::string name;
    int sample_rate = 48000;
    std::vector<std::int16_t> pcm;  // the held samples, 16-bit (see to_pcm16)
    std::function<std::shared_ptr<audio_stream>()> open_stream;
    double stream_seconds = 0;
    std::shared_ptr<clip_slot> later;

    // Quantises float samples in [-1, 1] into the clip.
    void set_samples(std::span<const float> samples) { pcm = to_pcm16(samples); }
    // Sample i as a float in [-1, 1] (tests and tools; the mixer reads pcm itself).
    float sample(std::size_t i) const { return from_pcm16(pcm[i]); }
    std::vector<float> float_samples() const;

    bool streamed() const { return bool(open_stream); }
    // The clip that holds the samples: itself, or the one made later (nullptr until it is).
    const audio_clip* resolved() const { return later ? later->ready.load(std::memory_order_acquire) : this; }
    float length_seconds() const {
        if (streamed()) return float(stream_seconds);
        const audio_clip* c = resolved();
        return c && c->sample_rate > 0 ? float(c->pcm.size()) / float(c->sample_rate) : 0.0f;
    }
};

// The sound card, or a stand-in. Voices are small integers handed out by create_voice().
class audio_backend {
public:
    virtual ~audio_backend() = default;
    virtual int create_voice() = 0;
    virtual void release_voice(int voice) = 0;
    // Starts the clip from its beginning (restarts a playing voice).
    virtual void play(int voice, std::shared_ptr<const audio_clip> clip, float volume, float pitch,
                      bool loop) = 0;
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

// Plays nothing; keeps track of which voices would still be sounding. Voice ids of
// released voices are handed out again, and the table is made ahead for a busy scene, so
// a player that plays for the first time inside a physics step allocates nothing.
class null_audio_backend final : public audio_backend {
public:
    null_audio_backend();
    int create_voice() override;
    void release_voice(int voice) override;
    void play(int voice, std::shared_ptr<const audio_clip> clip, float volume, float pitch,
              bool loop) override;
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
        bool loop = false, playing = false, in_use = false;
    };
    // The voice with id v is voices[v - 1]; released ones wait in a list for reuse.
    std::vector<voice_state> voices;
    float listener_volume = 1;
    bool paused = false;

private:
    static constexpr std::size_t voices_made_ahead = 256;
    voice_state* find(int voice);
    const voice_state* find(int voice) const;
    std::vector<int> free_voices_;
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

    // Sound work that a platform without threads does on the frame loop (the synthesiser
    // installs it): called once a frame, it works for about `budget_ms` and returns.
    void set_frame_work(std::function<void(double budget_ms)> work) { frame_work_ = std::move(work); }
    void set_frame_work_budget(double ms) { frame_work_budget_ms_ = ms; }
    // Once a frame: the backend ages its voices, then the frame's share of sound work runs.
    void update(float unscaled_delta);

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
    // 0 keeps all of them. A capped log makes its entries' name buffers here, so recording
    // a play never allocates, not even before the cap is first reached.
    void set_sound_log_capacity(std::size_t plays);
    std::size_t sound_log_dropped() const { return sound_log_dropped_; }

private:
    static constexpr std::size_t usual_sound_name = 31;  // made ahead per entry of a capped log
    std::unique_ptr<audio_backend> backend_;
    mutable std::map<std::string, std::shared_ptr<const audio_clip>, std::less<>> clips_;
    std::function<std::shared_ptr<const audio_clip>(std::string_view)> clip_source_;
    std::function<void(double)> frame_work_;
    double frame_work_budget_ms_ = 2.0;
    float listener_volume_ = 1;
    std::vector<played_sound> sound_log_;
    std::vector<std::string> spare_names_;  // buffers for the next entries of a capped log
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
    // Looks the clip up as the player is created (a scene's players are made as it is
    // built): an effect not made yet is made first, and a play later finds it at once.
    void on_create() override;
    void on_destroy() override;
    int voice_ = 0;
};

}  // namespace engine
