/*
 * Mixes voices on the audio thread while the game thread steers them, neither waiting for the
 * other. Game calls become commands that post() queues; render() applies them, mixes in blocks and
 * reports each play that ends. The game side holds the clip and stream of a play in in_flight_
 * until its report arrives, so the raw pointers used by the audio side stay valid. game_voices_
 * belongs to the game thread and voices_ to the audio thread; they meet in the two queues and in
 * the atomics of streams and clip slots.
 */
#include "engine/audio/mixer/mixer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

namespace {

constexpr int block_frames = 256;  // the audio thread mixes in slices of this many frames
constexpr float max_pitch = 16.0f;

}  // namespace

mixer::mixer() : mixer(options{}) {}

// Each fade lasts at least one sample, so ramp_to() never divides by zero; 0.005 seconds at 48000
// Hz gives 240. release_coeff_ shrinks the limiter's distance from unity by a factor of e over
// limiter_release_seconds.
mixer::mixer(const options& o)
    : opts_(o),
      fade_in_samples_(std::max(1, int(std::lround(o.fade_in_seconds * float(o.sample_rate))))),
      fade_samples_(std::max(1, int(std::lround(o.fade_seconds * float(o.sample_rate))))),
      commands_(std::size_t(std::max(16, o.command_capacity))),
      // Every report answers a play that went through the command queue and is live on the
      // audio side (a voice's main and tail) or still queued, and the game side reads the
      // reports before each post: this many slots can never fill.
      reports_(std::size_t(2 * std::max(1, o.max_voices)) + commands_.capacity() + 16),
      game_voices_(std::size_t(std::max(1, o.max_voices))),
      voices_(std::size_t(std::max(1, o.max_voices))),
      is_active_(std::size_t(std::max(1, o.max_voices)), 0),
      scratch_(block_frames, 0.0f),
      stream_scratch_(std::size_t(block_frames * int(max_pitch) + 4), 0.0f),
      max_wait_samples_(std::max(1, int(std::lround(o.max_wait_seconds * float(o.sample_rate))))),
      release_coeff_(
          float(std::exp(-1.0 / std::max(1.0, double(o.limiter_release_seconds) * o.sample_rate)))) {
    // Room for every voice now, so that apply() does not allocate on the audio thread when it adds
    // an id; is_active_ keeps each id in the list once.
    active_.reserve(voices_.size());
}

mixer::~mixer() = default;

// ---- game thread ----------------------------------------------------------------------

mixer::game_voice* mixer::find(int voice) {
    if (voice < 1 || voice > int(game_voices_.size())) return nullptr;
    auto& v = game_voices_[std::size_t(voice - 1)];
    return v.in_use ? &v : nullptr;
}

void mixer::drain_reports() const {
    ended e{};
    while (reports_.pop(e)) {
        if (const auto it = in_flight_.find(e.token); it != in_flight_.end()) {
            // Closing lets the producer drop a stream that ended by itself, and erasing the entry
            // gives up the clip here rather than on the audio thread.
            if (it->second.stream) it->second.stream->close();
            in_flight_.erase(it);
        }
        auto& v = game_voices_[std::size_t(e.voice - 1)];
        // A report of an earlier play does not end the voice's current one.
        if (v.token == e.token) v.playing = false;
    }
}

// A command leaves the backlog only after the queue took it, so none is lost or overtaken when the
// queue fills halfway.
void mixer::flush_backlog() {
    while (!backlog_.empty() && commands_.push(backlog_.front())) backlog_.pop_front();
}

void mixer::post(const command& c) {
    drain_reports();
    flush_backlog();
    // The queue is full only when the audio thread has stopped taking commands (a stalled or
    // closed device); the backlog keeps them, in order, until it takes them again.
    if (!backlog_.empty() || !commands_.push(c)) backlog_.push_back(c);
}

int mixer::create_voice() {
    int id = 0;
    if (!free_ids_.empty()) {
        id = free_ids_.back();
        free_ids_.pop_back();
    } else if (next_id_ <= int(game_voices_.size())) {
        id = next_id_++;
    } else {
        return 0;  // out of voices: the player stays silent and asks again at its next play
    }
    auto& v = game_voices_[std::size_t(id - 1)];
    v.in_use = true;
    v.playing = false;
    return id;
}

// The sound may still be fading when the id is free again: if the id is handed out and played at
// once, apply() moves the old sound to the voice's tail.
void mixer::release_voice(int voice) {
    game_voice* v = find(voice);
    if (!v) return;
    post({op::stop, false, voice, 0, 1, nullptr, nullptr, 0});
    if (v->stream) v->stream->close();
    v->stream = nullptr;
    v->in_use = false;
    v->playing = false;
    free_ids_.push_back(voice);
}

void mixer::play(int voice, std::shared_ptr<const audio_clip> clip, float volume, float pitch, bool loop) {
    game_voice* v = find(voice);
    if (!v) return;
    if (!clip) {
        // Nothing to play: whatever played before stops, as a restart would stop it.
        post({op::stop, false, voice, 0, 1, nullptr, nullptr, 0});
        v->playing = false;
        return;
    }
    const std::uint64_t token = next_token_++;
    if (v->stream) v->stream->close();
    v->stream = clip->streamed() ? clip->open_stream() : nullptr;
    if (v->stream) v->stream->loop.store(loop, std::memory_order_relaxed);
    v->token = token;
    if (clip->streamed())
        v->playing = v->stream != nullptr;
    else if (clip->later)
        v->playing = clip->sample_rate > 0;  // waits to be made
    else
        v->playing = !clip->pcm.empty() && clip->sample_rate > 0;
    const audio_clip* raw = clip.get();
    audio_stream* stream = v->stream.get();
    if (clip->streamed() && !stream) {
        post({op::stop, false, voice, 0, 1, nullptr, nullptr, 0});
        return;
    }
    in_flight_.emplace(token, in_flight{std::move(clip), v->stream});
    post({op::play, loop, voice, std::clamp(volume, 0.0f, 1.0f), std::clamp(pitch, 0.0f, max_pitch), raw,
          stream, token});
}

void mixer::stop(int voice) {
    game_voice* v = find(voice);
    if (!v) return;
    v->playing = false;
    if (v->stream) v->stream->close();  // the producer stops making it; the fade-out reads what is there
    post({op::stop, false, voice, 0, 1, nullptr, nullptr, 0});
}

void mixer::set_volume(int voice, float volume) {
    if (find(voice)) post({op::volume, false, voice, std::clamp(volume, 0.0f, 1.0f), 1, nullptr, nullptr, 0});
}

void mixer::set_pitch(int voice, float pitch) {
    if (find(voice))
        post({op::pitch, false, voice, std::clamp(pitch, 0.0f, max_pitch), 1, nullptr, nullptr, 0});
}

void mixer::set_loop(int voice, bool loop) {
    // The stream's own flag tells the producer whether to go round again, as mix_stream() does not
    // look at the playback's loop; the command below serves clips that hold their samples.
    if (game_voice* v = find(voice); v && v->stream) v->stream->loop.store(loop, std::memory_order_relaxed);
    if (find(voice)) post({op::loop, loop, voice, 0, 1, nullptr, nullptr, 0});
}

bool mixer::is_playing(int voice) const {
    drain_reports();
    if (voice < 1 || voice > int(game_voices_.size())) return false;
    const auto& v = game_voices_[std::size_t(voice - 1)];
    return v.in_use && v.playing;
}

void mixer::set_listener_volume(float volume) {
    post({op::listener, false, 0, std::clamp(volume, 0.0f, 1.0f), 1, nullptr, nullptr, 0});
}

void mixer::set_paused(bool paused) {
    post({op::pause, paused, 0, 0, 1, nullptr, nullptr, 0});
}

void mixer::update(float) {
    drain_reports();
    flush_backlog();
}

std::size_t mixer::clips_in_flight() const {
    drain_reports();
    return in_flight_.size();
}

// ---- audio thread ---------------------------------------------------------------------

void mixer::ramp_to(playback& p, float target, int samples) const {
    p.target = target;
    p.ramp_left = samples;
    // Starts from the gain reached so far, so a ramp that cuts off another continues without a
    // jump: from 0.2 to 0.8 over 240 samples is 0.0025 per sample.
    p.gain_step = (target - p.gain) / float(samples);
}

void mixer::finish(int voice, playback& p) {
    // Only the first call for a play reports. The pointers are cleared before the push because the
    // game side may free the clip as soon as it reads the report, so callers must leave clip and
    // stream alone afterwards.
    if (!p.active) return;
    p.active = false;
    p.clip = nullptr;
    p.stream = nullptr;
    const bool pushed = reports_.push({voice, p.token});
    assert(pushed && "the report queue is sized so that it cannot fill");
    (void)pushed;
}

void mixer::apply(const command& c) {
    if (c.what == op::listener) {
        listener_ = c.value;
    } else if (c.what == op::pause) {
        paused_ = c.flag;
    }
    // Pause and listener volume share one ramp. A volume set while paused is kept in listener_
    // with the target still 0, and is heard on resuming.
    if (c.what == op::listener || c.what == op::pause) {
        master_target_ = paused_ ? 0.0f : listener_;
        master_ramp_ = fade_samples_;
        master_step_ = (master_target_ - master_) / float(fade_samples_);
        return;
    }
    if (c.voice < 1 || c.voice > int(voices_.size())) return;
    const int id = c.voice;
    audio_voice& v = voices_[std::size_t(id - 1)];
    switch (c.what) {
        case op::play: {
            if (v.main.active) {
                // The old sound fades out under the new one instead of being cut off.
                finish(id, v.tail);
                // A voice has one tail, so a third play during the fade cuts the oldest sound
                // short. Finishing the old tail first sends its report before this copy overwrites
                // its token.
                v.tail = v.main;
                if (!v.tail.stopping) {
                    v.tail.stopping = true;
                    ramp_to(v.tail, 0.0f, fade_samples_);
                }
            }
            playback& p = v.main;
            p = {};
            p.clip = c.clip;
            p.stream = c.stream;
            p.token = c.token;
            p.loop = c.flag;
            // Clip samples to move per output frame: a 24000 Hz clip at pitch 1 in a 48000 Hz
            // output gives 0.5.
            p.step = double(c.pitch) * double(c.clip->sample_rate) / double(opts_.sample_rate);
            p.active = true;
            ramp_to(p, c.value, fade_in_samples_);
            // A play with nothing to sound ends at once, but through finish(), so that its report
            // clears the in_flight_ entry.
            if (c.clip->sample_rate <= 0 || (!c.stream && !c.clip->later && c.clip->pcm.empty()))
                finish(id, p);
            break;
        }
        case op::stop:
            if (v.main.active && !v.main.stopping) {
                v.main.stopping = true;
                ramp_to(v.main, 0.0f, fade_samples_);
            }
            break;
        case op::volume:
            // Ignored during a fade-out: a new target would make the sound end with a cut at that
            // volume instead of in silence.
            if (v.main.active && !v.main.stopping) ramp_to(v.main, c.value, fade_samples_);
            break;
        case op::pitch:
            if (v.main.active && v.main.clip)
                v.main.step = double(c.value) * double(v.main.clip->sample_rate) / double(opts_.sample_rate);
            break;
        case op::loop:
            v.main.loop = c.flag;
            break;
        case op::listener:
        case op::pause:
            break;
    }
    // Listed once however many plays it gets; a second entry would mix the voice twice per block.
    if ((v.main.active || v.tail.active) && !is_active_[std::size_t(id - 1)]) {
        is_active_[std::size_t(id - 1)] = 1;
        active_.push_back(id);
    }
}

void mixer::mix(int voice, playback& p, float* acc, int frames) {
    if (p.stream) {
        mix_stream(voice, p, acc, frames);
        return;
    }
    const audio_clip* clip = p.clip->resolved();
    if (!clip) {
        // Not made yet: wait in silence; a one-shot that waits too long is dropped.
        p.waited += frames;
        // A stop needs no fade here, as nothing has been heard yet; a loop waits without limit.
        if ((!p.loop && p.waited > max_wait_samples_) || p.stopping) finish(voice, p);
        return;
    }
    if (clip->pcm.empty()) {
        finish(voice, p);
        return;
    }
    // The clip's 16-bit samples are interpolated as they are and the result scaled to full
    // scale with the voice's gain (one multiply for both).
    const std::int16_t* s = clip->pcm.data();
    const auto n = double(clip->pcm.size());
    const std::size_t last = clip->pcm.size() - 1;
    double pos = p.position;
    const double step = p.step;
    float gain = p.gain;
    int i = 0;
    while (i < frames) {
        // Between ramps the gain is constant, so the inner loop only resamples.
        const int ramp = std::min(p.ramp_left, frames - i);
        // With 100 ramp samples left in a 256-frame block, the first run ramps for 100 frames and
        // the second holds the gain for 156.
        const int run = ramp > 0 ? ramp : frames - i;
        for (int k = 0; k < run; ++k, ++i) {
            // pos is kept below n, so idx is in range. At pos 3.25, with samples 1000 and 2000 at
            // 3 and 4, the blend is 1250.
            const auto idx = std::size_t(pos);
            const float frac = float(pos - double(idx));
            const auto a = float(s[idx]);
            const float b = idx < last ? float(s[idx + 1]) : (p.loop ? float(s[0]) : 0.0f);
            if (ramp > 0) gain += p.gain_step;
            acc[i] += (a + (b - a) * frac) * (gain * pcm16_step);
            pos += step;
            if (pos >= n) {
                if (!p.loop) {
                    p.position = pos;
                    finish(voice, p);
                    return;
                }
                // One subtraction of n might not be enough when a step is longer than a short
                // clip: with 3 samples, 10.5 becomes 1.5.
                pos = std::fmod(pos, n);
            }
        }
        if (ramp > 0) {
            p.ramp_left -= ramp;
            if (p.ramp_left == 0) {
                gain = p.target;
                if (p.stopping) {
                    finish(voice, p);
                    return;
                }
            }
        }
    }
    p.position = pos;
    p.gain = gain;
}

void mixer::mix_stream(int voice, playback& p, float* acc, int frames) {
    audio_stream& st = *p.stream;
    if (!p.primed) {
        // The voice starts when the stream has its first two samples.
        if (st.readable() < 2) {
            if (st.finished() || p.stopping) finish(voice, p);
            return;
        }
        float two[2];
        st.read(two, 2);
        p.s0 = two[0];
        p.s1 = two[1];
        p.position = 0;
        p.primed = true;
    }
    // How many samples the block moves on by, then take them from the stream at once.
    const double step = p.step;
    // Repeats the arithmetic of the mixing loop below step for step, so both round alike and agree
    // on the count: from position 0.5 with step 0.75, 4 frames reach 3.5 and need 3 samples.
    std::size_t need = 0;
    {
        double f = p.position;
        for (int k = 0; k < frames; ++k) {
            f += step;
            while (f >= 1.0) {
                f -= 1.0;
                ++need;
            }
        }
    }
    need = std::min(need, stream_scratch_.size());
    const std::size_t got = need ? st.read(stream_scratch_.data(), need) : 0;
    const float* s = stream_scratch_.data();
    std::size_t used = 0;
    double pos = p.position;
    float gain = p.gain;
    bool dry = false;
    for (int i = 0; i < frames && !dry; ++i) {
        bool ramp_ended = false;
        if (p.ramp_left > 0) {
            gain += p.gain_step;
            if (--p.ramp_left == 0) {
                gain = p.target;
                ramp_ended = true;
            }
        }
        acc[i] += (p.s0 + (p.s1 - p.s0) * float(pos)) * gain;
        if (ramp_ended && p.stopping) {
            finish(voice, p);
            return;
        }
        pos += step;
        while (pos >= 1.0) {
            if (used == got) {
                dry = true;  // the sample after s1 is not there yet
                break;
            }
            pos -= 1.0;
            p.s0 = p.s1;
            p.s1 = s[used++];
        }
    }
    // When dry, the position waits just short of s1 and the next block tries again from there; the
    // remaining frames of this block get nothing from the voice.
    p.position = dry ? std::min(pos, 1.0 - 1e-9) : pos;
    p.gain = gain;
    if (dry) {
        // finished() is read first: once it is true the producer writes no more, so a stream found
        // empty after that is really at its end.
        if (st.finished() && st.readable() == 0) {
            finish(voice, p);
            return;
        }
        // Held in place until the producer catches up: a gap, but never a wait.
        ++underruns_;
        st.underruns.fetch_add(1, std::memory_order_relaxed);
    }
}

void mixer::limit(float* acc, int frames) {
    const float ceiling = opts_.limiter_ceiling;
    float g = limiter_gain_;
    for (int i = 0; i < frames; ++i) {
        // Release: back towards unity along a smooth curve.
        g = 1.0f - (1.0f - g) * release_coeff_;
        const float a = std::abs(acc[i]);
        // The gain drops within the same sample, so a peak is held to the ceiling: with a ceiling
        // of 0.9, a sample of 1.8 sets the gain to 0.5 and comes out at 0.9. The recovery then
        // runs on over later samples and blocks.
        if (a * g > ceiling) g = ceiling / a;
        acc[i] *= g;
        if (g < limiter_lowest_) limiter_lowest_ = g;
    }
    limiter_gain_ = g;
}

void mixer::render_block(float* out, int frames, int channels) {
    float* acc = scratch_.data();
    std::fill(acc, acc + frames, 0.0f);
    // Voices stand still only once the pause fade has reached 0, and so resume where they left
    // off. Comparing with 0.0f works because the ramp's end sets master_ to its target exactly. A
    // stop received meanwhile fades out after resuming.
    const bool frozen = paused_ && master_ramp_ == 0 && master_ == 0.0f;
    if (!frozen) {
        for (std::size_t k = 0; k < active_.size();) {
            const int id = active_[k];
            audio_voice& v = voices_[std::size_t(id - 1)];
            if (v.tail.active) mix(id, v.tail, acc, frames);
            if (v.main.active) mix(id, v.main, acc, frames);
            if (!v.main.active && !v.tail.active) {
                is_active_[std::size_t(id - 1)] = 0;
                // The last id takes the ended one's place, so k stays put and that id is mixed
                // next.
                active_[k] = active_.back();
                active_.pop_back();
            } else {
                ++k;
            }
        }
    }
    for (int i = 0; i < frames; ++i) {
        if (master_ramp_ > 0) {
            master_ += master_step_;
            if (--master_ramp_ == 0) master_ = master_target_;
        }
        acc[i] *= master_;
    }
    limit(acc, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) out[i * channels + c] = acc[i];
}

void mixer::render(float* out, int frames, int channels) {
    command c;
    while (commands_.pop(c)) apply(c);
    channels = std::max(1, channels);
    for (int done = 0; done < frames;) {
        // 600 frames are mixed as 256, 256 and 88, since scratch_ holds one block.
        const int n = std::min(block_frames, frames - done);
        render_block(out + std::size_t(done) * std::size_t(channels), n, channels);
        done += n;
    }
}

}  // namespace engine
