// The clips the game plays, made from a recipe file. Installed as the audio system's clip
// source, so an audio player naming a clip gets it from here. Nothing here ever makes a
// caller wait for synthesis:
// - Music is never held whole: each play opens a stream that is made ahead of the sound
//   card in blocks (a few hundred milliseconds are buffered per playing piece).
// - Effects are small and are kept once made, as 16-bit samples (see audio_clip). They are
//   made ahead of need, in slices, in file order (the long loops first); an effect asked
//   for before it is made is moved to the front of the work and handed out as a clip
//   "made later": the player waits in silence and sounds as soon as it is made (a
//   one-shot that is not made within a quarter of a second is dropped by the mixer; a
//   loop always starts).
// The work runs on one worker thread where there are threads (the desktop), and where
// there are none (the browser) in small slices pumped by the frame loop through
// pump(budget); both run the same code, one unit at a time: one block of a stream or one
// slice of an effect. Streams that are running low come first, then effects that were
// asked for, then topping the streams up, then effects made ahead.
#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/synth/recipe.h"
#include "engine/audio/synth/stream.h"

namespace engine::synth {

class sound_bank {
public:
    struct options {
#ifdef __EMSCRIPTEN__
        bool threads = false;
#else
        bool threads = true;  // false: nothing happens but what pump() does
#endif
        int stream_buffer_samples = 32768;  // per playing piece (0.68 s at 48 kHz)
        int block_samples = 1024;           // one unit of stream work
        long long slice_samples = 4096;     // about one unit of effect work (well under 1 ms)
    };

    explicit sound_bank(recipe_book book);
    sound_bank(recipe_book book, const options& o);
    ~sound_bank();  // stops the worker after the unit it is doing
    sound_bank(const sound_bank&) = delete;
    sound_bank& operator=(const sound_bank&) = delete;

    // Reads a recipe file (see recipe.h). Throws recipe_error naming the file and entry.
    static std::shared_ptr<sound_bank> from_file(const std::string& path);
    static std::shared_ptr<sound_bank> from_file(const std::string& path, const options& o);

    bool contains(std::string_view name) const {
        return book_->find(name) != nullptr;
    }
    std::vector<std::string> names() const;
    int sample_rate() const {
        return book_->sample_rate;
    }
    const recipe_book& recipes() const {
        return *book_;
    }
    bool threaded() const {
        return opts_.threads;
    }

    // The clip of this name, nullptr for a name without a recipe; never waits (see above).
    // The same name gives the same clip object every time. Thread-safe.
    std::shared_ptr<const audio_clip> clip(std::string_view name);
    // Whether the clip can sound at once: music always, an effect once it is made.
    bool ready(std::string_view name) const;

    // Queues every effect to be made ahead of need: those of at least `min_seconds` first
    // (the long loops), then (if `then_everything`) all the rest, in file order. With
    // threads, starts the worker. Returns at once. (`threads` is kept for callers; one
    // worker does everything.)
    void prepare_in_background(float min_seconds = 2.0f, bool then_everything = true, int threads = 0);
    // Waits until every queued effect is made (tests, tools, a loading screen); without
    // threads, does the work itself.
    void wait_for_background();

    // Without threads: does work for about `budget_ms` of wall-clock time, a unit at a time,
    // and returns (at once when there is nothing to do). With threads: returns at once.
    void pump(double budget_ms);
    // Without threads: does at most `units` units of work; returns how many it did (fewer
    // when there was nothing left to do). For tests, which count work instead of time.
    int pump_units(int units);

    // How long each effect took to make, in the order they were made.
    struct render_stat {
        std::string name;
        double milliseconds;
        bool on_worker;
    };
    std::vector<render_stat> stats() const;

    // What the bank holds: made effects, effects being made, streams (their buffers and
    // synthesis state); and the largest total so far.
    struct memory {
        std::size_t effect_bytes = 0, making_bytes = 0, stream_bytes = 0, streams = 0, peak_bytes = 0;
        std::uint64_t stream_blocks = 0;  // blocks of music made so far
    };
    memory memory_report() const;

private:
    struct stream_cursor;
    struct hub;
    struct entry {
        const sound_recipe* recipe = nullptr;
        // music
        std::shared_ptr<const music_score> score;
        // effects
        std::shared_ptr<clip_slot> slot;
        std::shared_ptr<const audio_clip> handed_out;  // the clip callers get
        std::shared_ptr<const audio_clip> made;
        std::unique_ptr<clip_job> job;
        bool queued = false, urgent = false;
        double milliseconds = 0;
    };

    bool do_unit(bool on_worker);
    entry* next_effect_locked();
    void worker_loop();
    void note_memory_locked();

    options opts_;
    std::shared_ptr<const recipe_book> book_;  // shared with the music scores
    std::map<std::string, entry, std::less<>> entries_;
    std::shared_ptr<hub> hub_;
    std::vector<entry*> queue_;  // effects to make, in order; urgent ones are taken first
    std::vector<render_stat> stats_;
    std::size_t effect_bytes_ = 0, peak_bytes_ = 0;
    bool started_ = false;
    std::thread worker_;
};

// Makes the bank the clip source of the audio system: every clip name that was not added by
// hand is looked up in the bank; and a bank without threads gets its share of every frame.
// The audio system keeps the bank alive.
void install_sound_bank(audio_system& audio, std::shared_ptr<sound_bank> bank);

// One line for the log: how many effects the bank has made, what they cost, what it holds.
std::string describe_stats(const sound_bank& bank);

}  // namespace engine::synth
