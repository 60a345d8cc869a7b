// Making sound a slice at a time, so that no caller ever waits for a whole clip:
// - clip_job makes an effect (a clip of layers) in steps of a few thousand samples of work,
//   which a worker thread or the frame loop runs as time allows;
// - music_stream plays a piece of music as an endless stream, the notes made as they
//   sound, so that no piece is ever held in memory whole.
// Both give the same samples however their work is sliced.
#pragma once
#include <memory>

#include "engine/audio/audio.h"
#include "engine/audio/synth/recipe.h"

namespace engine::synth {

class clip_job {
public:
    // The recipe must outlive the job.
    clip_job(const sound_recipe& recipe, int sample_rate);
    ~clip_job();
    clip_job(clip_job&&) noexcept;
    clip_job& operator=(clip_job&&) noexcept;

    // Does about `work` samples' worth of synthesis (at least one step); true once the
    // clip is made.
    bool run(long long work);
    bool done() const;
    // Samples of work done so far.
    long long work_done() const;
    // The finished clip (once done()); leaves the job empty.
    audio_clip take();

private:
    struct state;
    std::unique_ptr<state> s_;
};

// A piece's notes in time order and its effects: made once per piece, shared by every
// stream of it. Keeps the recipe alive: a copy of it, or the one it shares.
struct music_score;
std::shared_ptr<const music_score> compile_music(const sound_recipe& recipe, int sample_rate);
std::shared_ptr<const music_score> compile_music(std::shared_ptr<const sound_recipe> recipe, int sample_rate);
// Samples in one pass of the piece.
long long loop_samples(const music_score& score);

class music_stream {
public:
    static constexpr int max_block = 4096;
    explicit music_stream(std::shared_ptr<const music_score> score);
    ~music_stream();
    music_stream(music_stream&&) noexcept;

    // Makes the next n samples (at most max_block) over out; returns how many (fewer, and
    // then 0, once a piece that does not loop has rung out).
    int render(float* out, int n);
    // Looping (the default for a looping piece) goes round the song for ever; without it
    // the stream ends after the current pass.
    void set_loop(bool loop);
    bool finished() const;
    // Notes sounding now (for tests and the memory report).
    std::size_t notes_sounding() const;
    // Bytes this stream holds (note voices, effect memory, buffers).
    std::size_t bytes() const;

private:
    struct state;
    std::unique_ptr<state> s_;
};

}  // namespace engine::synth
