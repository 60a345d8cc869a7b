/*
 * Turns a player's calls into voices on a backend, and carries samples between two threads in a
 * ring. A player fetches its clip by name from the world's audio_system, hands it to the current
 * backend under an integer voice id and logs the play. The null backend only moves playback
 * positions forward in update(), which is how its voices come to an end. The ring's one writer and
 * one reader share nothing but two atomic counters and the slots between them.
 */
#include "engine/audio/audio.h"

#include <algorithm>

#include "engine/core/world.h"

namespace engine {

audio_stream::audio_stream(std::size_t capacity) {
    // Rounds up to a power of two, at least 2, so that an index can wrap with a mask: 1000 becomes
    // 1024 with mask 1023, and counter 1030 lands in slot 6.
    std::size_t n = 2;
    while (n < capacity) n *= 2;
    mask_ = n - 1;
    ring_ = std::make_unique<std::int16_t[]>(n);
}

std::size_t audio_stream::readable() const {
    // Both counters only grow and are not wrapped to the ring size, so their difference is the
    // number of samples waiting, and a full ring differs from an empty one.
    return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed);
}

std::size_t audio_stream::writable() const {
    return capacity() - (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
}

std::size_t audio_stream::read(float* out, std::size_t n) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    n = std::min(n, head_.load(std::memory_order_acquire) - tail);
    for (std::size_t i = 0; i < n; ++i) out[i] = from_pcm16(ring_[(tail + i) & mask_]);
    // Published only after the copy, since the producer may overwrite the slots as soon as it sees
    // the new tail.
    tail_.store(tail + n, std::memory_order_release);
    return n;
}

std::size_t audio_stream::write(const float* in, std::size_t n) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    n = std::min(n, capacity() - (head - tail_.load(std::memory_order_acquire)));
    for (std::size_t i = 0; i < n; ++i) ring_[(head + i) & mask_] = to_pcm16(in[i]);
    head_.store(head + n, std::memory_order_release);
    return n;
}

std::vector<std::int16_t> to_pcm16(std::span<const float> samples) {
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) out[i] = to_pcm16(samples[i]);
    return out;
}

std::vector<float> audio_clip::float_samples() const {
    std::vector<float> out(pcm.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) out[i] = from_pcm16(pcm[i]);
    return out;
}

null_audio_backend::null_audio_backend() {
    voices.reserve(voices_made_ahead);
    free_voices_.reserve(voices_made_ahead);
}

null_audio_backend::voice_state* null_audio_backend::find(int voice) {
    if (voice < 1 || std::size_t(voice) > voices.size() || !voices[std::size_t(voice - 1)].in_use)
        return nullptr;
    return &voices[std::size_t(voice - 1)];
}

const null_audio_backend::voice_state* null_audio_backend::find(int voice) const {
    return const_cast<null_audio_backend*>(this)->find(voice);
}

int null_audio_backend::create_voice() {
    int v = 0;
    if (!free_voices_.empty()) {
        v = free_voices_.back();
        free_voices_.pop_back();
    } else {
        voices.emplace_back();
        v = int(voices.size());
    }
    voices[std::size_t(v - 1)] = {};
    voices[std::size_t(v - 1)].in_use = true;
    return v;
}
void null_audio_backend::release_voice(int voice) {
    if (voice_state* v = find(voice)) {
        *v = {};
        // Clearing the state also cleared in_use, so a second release of the same id finds nothing
        // and the id cannot enter the free list twice.
        free_voices_.push_back(voice);
    }
}
void null_audio_backend::play(int voice, std::shared_ptr<const audio_clip> clip, float volume, float pitch,
                              bool loop) {
    voice_state* v = find(voice);
    if (!v) return;
    v->clip = std::move(clip);
    v->volume = volume;
    v->pitch = pitch;
    v->loop = loop;
    v->position = 0;
    v->playing = v->clip != nullptr;
}
void null_audio_backend::stop(int voice) {
    if (voice_state* v = find(voice)) v->playing = false;
}
void null_audio_backend::set_volume(int voice, float volume) {
    if (voice_state* v = find(voice)) v->volume = volume;
}
void null_audio_backend::set_pitch(int voice, float pitch) {
    if (voice_state* v = find(voice)) v->pitch = pitch;
}
void null_audio_backend::set_loop(int voice, bool loop) {
    if (voice_state* v = find(voice)) v->loop = loop;
}
bool null_audio_backend::is_playing(int voice) const {
    const voice_state* v = find(voice);
    return v && v->playing;
}
void null_audio_backend::update(float unscaled_delta) {
    if (paused) return;
    for (auto& v : voices) {
        if (!v.in_use || !v.playing || !v.clip) continue;
        if (!v.clip->streamed() && !v.clip->resolved()) continue;  // waits until it is made
        v.position += unscaled_delta * std::max(v.pitch, 0.0f);
        const float len = v.clip->length_seconds();
        if (v.position >= len) {
            // Drops the whole passes done: at position 5 in a 2 second clip, 5 / 2 truncates to 2
            // passes and 1 second is left.
            if (v.loop && len > 0)
                v.position -= len * static_cast<float>(static_cast<int>(v.position / len));
            else
                v.playing = false;
        }
    }
}

void audio_system::set_sound_log_capacity(std::size_t plays) {
    sound_log_capacity_ = plays;
    if (plays == 0) return;
    sound_log_.reserve(2 * plays);
    spare_names_.reserve(2 * plays);
    // Counts the buffers in use by the log as well as the spare ones, so for 100 plays the two
    // together hold 200, and calling again adds only what is lacking.
    while (sound_log_.size() + spare_names_.size() < 2 * plays) {
        spare_names_.emplace_back();
        spare_names_.back().reserve(usual_sound_name);
    }
}

void audio_system::record_play(std::string_view name, double time) {
    if (sound_log_capacity_ > 0 && sound_log_.size() >= 2 * sound_log_capacity_) {
        // With a capacity of 100 the log grows to 200 entries, then loses its oldest 100 before
        // the next is added, so entries are shifted once per 100 plays rather than at each one.
        const auto gone = std::ptrdiff_t(sound_log_.size() - sound_log_capacity_);
        // The dropped entries' names take the next plays.
        for (auto it = sound_log_.begin(); it != sound_log_.begin() + gone; ++it)
            if (spare_names_.size() < 2 * sound_log_capacity_) spare_names_.push_back(std::move(it->name));
        sound_log_.erase(sound_log_.begin(), sound_log_.begin() + gone);
        sound_log_dropped_ += sound_log_capacity_;
    }
    if (spare_names_.empty()) {
        sound_log_.push_back({std::string(name), time});
    } else {
        sound_log_.push_back({std::move(spare_names_.back()), time});
        spare_names_.pop_back();
        // assign() copies into the buffer that moved in with the spare string, so a name that fits
        // its capacity needs no new memory.
        sound_log_.back().name.assign(name);
    }
}

audio_system::audio_system() : backend_(std::make_unique<null_audio_backend>()) {}

void audio_system::set_backend(std::unique_ptr<audio_backend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<null_audio_backend>();
    backend_->set_listener_volume(listener_volume_);
}

void audio_system::add_clip(std::shared_ptr<const audio_clip> clip) {
    if (clip) clips_[clip->name] = std::move(clip);
}

std::shared_ptr<const audio_clip> audio_system::find_clip(std::string_view name) const {
    if (const auto it = clips_.find(name); it != clips_.end()) return it->second;
    if (!clip_source_) return nullptr;
    auto made = clip_source_(name);
    // Only a clip that was made is stored; a name the source could not make is asked for again at
    // the next lookup.
    if (made) clips_[std::string(name)] = made;
    return made;
}

void audio_system::update(float unscaled_delta) {
    backend_->update(unscaled_delta);
    if (frame_work_) frame_work_(frame_work_budget_ms_);
}

void audio_system::set_listener_volume(float volume) {
    listener_volume_ = std::clamp(volume, 0.0f, 1.0f);
    backend_->set_listener_volume(listener_volume_);
}

audio_player::~audio_player() = default;

void audio_player::on_create() {
    if (!clip.empty()) (void)world().audio().find_clip(clip);
}

void audio_player::play() {
    auto& sys = world().audio();
    if (voice_ == 0) voice_ = sys.backend().create_voice();
    sys.backend().play(voice_, sys.find_clip(clip), volume, pitch, loop);
    // Logged whether or not a voice or clip was found, so the log shows what the game asked to
    // hear.
    sys.record_play(sound_name.empty() ? clip : sound_name, world().unscaled_time());
}

void audio_player::stop() {
    if (voice_) world().audio().backend().stop(voice_);
}

bool audio_player::is_playing() const {
    return voice_ && world().audio().backend().is_playing(voice_);
}

void audio_player::set_volume(float v) {
    // Kept in the field too, so a change made before the first play or between plays is used by
    // the next play().
    volume = v;
    if (voice_) world().audio().backend().set_volume(voice_, v);
}

void audio_player::set_pitch(float p) {
    pitch = p;
    if (voice_) world().audio().backend().set_pitch(voice_, p);
}

void audio_player::set_loop(bool l) {
    loop = l;
    if (voice_) world().audio().backend().set_loop(voice_, l);
}

void audio_player::on_destroy() {
    if (voice_) {
        // Stopped while the id is still valid; clearing voice_ afterwards keeps this player from
        // touching a voice that may pass to another.
        world().audio().backend().stop(voice_);
        world().audio().backend().release_voice(voice_);
        voice_ = 0;
    }
}

}  // namespace engine
