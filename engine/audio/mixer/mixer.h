// The software mixer behind the sound card: every audio player is a voice with its clip,
// volume, pitch and loop flag, summed into the device's buffer on the audio thread.
//
// Threads: the game thread calls the audio_backend operations; the device's thread calls
// render(). They share nothing but two lock-free single-producer/single-consumer queues:
// commands go down (play, stop, volume, ...), and "this playback ended" reports come back
// up. A lock would be simpler but lets a descheduled game thread holding it stall the
// callback, which the player hears as a gap; the queues cannot stall either side.
//
// The game thread keeps its own copy of each voice's state, so is_playing() is answered
// at once: true from play() until stop(), or until the audio thread reports that the clip
// ran out. Clips are kept alive on the game side until the audio thread reports it has
// stopped reading them, so no clip is ever freed under the callback.
//
// Starts, stops, restarts, volume changes, the listener volume and pause all move along
// short linear ramps (a few milliseconds) instead of jumping, so that none of them clicks.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/mixer/spsc_queue.h"

namespace engine {

class mixer final : public audio_backend {
public:
    struct options {
        int sample_rate = 48000;      // of the output
        int max_voices = 1024;        // create_voice() returns 0 (no voice) beyond this
        int command_capacity = 4096;  // a fuller queue spills into a game-side backlog
        float fade_in_seconds = 0.002f;
        float fade_seconds = 0.005f;  // stop, restart, volume, listener volume and pause
    };
    mixer();
    explicit mixer(const options& o);
    ~mixer() override;
    mixer(const mixer&) = delete;
    mixer& operator=(const mixer&) = delete;

    // Game thread.
    int create_voice() override;
    void release_voice(int voice) override;
    void play(int voice, std::shared_ptr<const audio_clip> clip, float volume, float pitch,
              bool loop) override;
    void stop(int voice) override;
    void set_volume(int voice, float volume) override;
    void set_pitch(int voice, float pitch) override;
    void set_loop(int voice, bool loop) override;
    bool is_playing(int voice) const override;
    void set_listener_volume(float volume) override;
    void set_paused(bool paused) override;
    void update(float unscaled_delta) override;

    // Clips the game side still keeps alive for the audio thread (for tests and the debug overlay).
    std::size_t clips_in_flight() const;

    // Audio thread: mixes `frames` frames into `out`, interleaved with `channels` channels
    // (every channel gets the same mono mix). Never blocks and never allocates.
    void render(float* out, int frames, int channels);

    int sample_rate() const { return opts_.sample_rate; }

private:
    enum class op : std::uint8_t { play, stop, volume, pitch, loop, listener, pause };
    struct command {
        op what = op::stop;
        bool flag = false;
        int voice = 0;
        float value = 0;  // volume for play/volume/listener, pitch for pitch
        float pitch = 1;  // play only
        const audio_clip* clip = nullptr;
        std::uint64_t token = 0;
    };
    struct ended {
        int voice;
        std::uint64_t token;
    };

    // Game side.
    struct game_voice {
        bool in_use = false;
        bool playing = false;
        std::uint64_t token = 0;  // of the latest play
    };
    void post(const command& c);
    void flush_backlog();
    void drain_reports() const;
    game_voice* find(int voice);

    // Audio side.
    struct playback {
        const audio_clip* clip = nullptr;
        std::uint64_t token = 0;
        double position = 0;  // in clip samples
        double step = 1;      // clip samples per output sample
        float gain = 0, target = 0, gain_step = 0;
        int ramp_left = 0;
        bool active = false, loop = false, stopping = false;
    };
    struct audio_voice {
        playback main, tail;  // tail: the previous play fading out under a restart
    };
    void apply(const command& c);
    void ramp_to(playback& p, float target, int samples) const;
    void finish(int voice, playback& p);
    void mix(int voice, playback& p, float* acc, int frames);
    void render_block(float* out, int frames, int channels);

    options opts_;
    int fade_in_samples_, fade_samples_;

    mutable spsc_queue<command> commands_;
    mutable spsc_queue<ended> reports_;

    // Game side state (mutable: reading the reports is part of answering is_playing).
    mutable std::vector<game_voice> game_voices_;
    mutable std::unordered_map<std::uint64_t, std::shared_ptr<const audio_clip>> in_flight_;
    std::vector<int> free_ids_;
    int next_id_ = 1;
    std::uint64_t next_token_ = 1;
    std::deque<command> backlog_;

    // Audio side state.
    std::vector<audio_voice> voices_;
    std::vector<int> active_;  // voices with a sounding playback, for a cheap loop
    std::vector<char> is_active_;
    std::vector<float> scratch_;
    float master_ = 1, master_target_ = 1, master_step_ = 0;
    int master_ramp_ = 0;
    float listener_ = 1;
    bool paused_ = false;
};

}  // namespace engine
