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
//
// Streamed clips (music): each play opens the clip's stream and the voice reads it as the
// synthesiser fills it; the voice starts when the first samples are there, and if the
// stream runs dry it holds its place in silence (counted as an underrun) instead of
// blocking. Clips made later: a voice playing one waits in silence until it is made, then
// starts from its beginning; a one-shot that is not made within `max_wait_seconds` of its
// play is dropped (a late shot sound would be worse than none), a loop waits for as long
// as it takes.
//
// Headroom: the mix goes through a peak limiter before the output, with no added latency.
// Its ceiling is -1 dBFS: a sample that would pass it lowers the gain at once to just what
// keeps it at the ceiling, and the gain comes back up smoothly over
// `limiter_release_seconds` (a gain that recovers slowly instead of a waveform cut flat).
// Nothing reaches full scale, however many loud voices sound together.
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
        float fade_seconds = 0.005f;       // stop, restart, volume, listener volume and pause
        float max_wait_seconds = 0.25f;    // a one-shot not yet made is dropped after this
        float limiter_ceiling = 0.89125f;  // just under -1 dBFS (0.891251 rounds above it)
        float limiter_release_seconds = 0.15f;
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

    // Audio thread's figures (read them from the thread that calls render()).
    // The lowest gain the limiter has applied so far (1: it never had to act).
    float limiter_lowest_gain() const { return limiter_lowest_; }
    // Times a playing stream ran dry.
    std::uint64_t stream_underruns() const { return underruns_; }

private:
    enum class op : std::uint8_t { play, stop, volume, pitch, loop, listener, pause };
    struct command {
        op what = op::stop;
        bool flag = false;
        int voice = 0;
        float value = 0;  // volume for play/volume/listener, pitch for pitch
        float pitch = 1;  // play only
        const audio_clip* clip = nullptr;
        audio_stream* stream = nullptr;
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
        std::uint64_t token = 0;               // of the latest play
        std::shared_ptr<audio_stream> stream;  // of the latest play, when it streams
    };
    struct in_flight {
        std::shared_ptr<const audio_clip> clip;
        std::shared_ptr<audio_stream> stream;
    };
    void post(const command& c);
    void flush_backlog();
    void drain_reports() const;
    game_voice* find(int voice);

    // Audio side.
    struct playback {
        const audio_clip* clip = nullptr;
        audio_stream* stream = nullptr;
        std::uint64_t token = 0;
        double position = 0;   // in clip samples; for a stream, the fraction between s0 and s1
        float s0 = 0, s1 = 0;  // a stream's two samples around the position
        bool primed = false;   // a stream has delivered its first two samples
        int waited = 0;        // output samples spent waiting for a clip to be made
        double step = 1;       // clip samples per output sample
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
    void mix_stream(int voice, playback& p, float* acc, int frames);
    void limit(float* acc, int frames);
    void render_block(float* out, int frames, int channels);

    options opts_;
    int fade_in_samples_, fade_samples_;

    mutable spsc_queue<command> commands_;
    mutable spsc_queue<ended> reports_;

    // Game side state (mutable: reading the reports is part of answering is_playing).
    mutable std::vector<game_voice> game_voices_;
    mutable std::unordered_map<std::uint64_t, in_flight> in_flight_;
    std::vector<int> free_ids_;
    int next_id_ = 1;
    std::uint64_t next_token_ = 1;
    std::deque<command> backlog_;

    // Audio side state.
    std::vector<audio_voice> voices_;
    std::vector<int> active_;  // voices with a sounding playback, for a cheap loop
    std::vector<char> is_active_;
    std::vector<float> scratch_;
    std::vector<float> stream_scratch_;
    int max_wait_samples_;
    float limiter_gain_ = 1;
    float release_coeff_;
    float limiter_lowest_ = 1;
    std::uint64_t underruns_ = 0;
    float master_ = 1, master_target_ = 1, master_step_ = 0;
    int master_ramp_ = 0;
    float listener_ = 1;
    bool paused_ = false;
};

}  // namespace engine
