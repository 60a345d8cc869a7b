// The clips the game plays, made from a recipe file when first asked for and kept once
// made. Installed as the audio system's clip source, so an audio player naming a clip gets
// it synthesised on its first play. The music (0.1 to 0.2 s of work for each piece on one
// thread) is made ahead on a worker, so that start-up does not wait for it.
#pragma once
#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/synth/recipe.h"

namespace engine::synth {

class sound_bank {
public:
    explicit sound_bank(recipe_book book);
    ~sound_bank();  // stops the worker after the clip it is making
    sound_bank(const sound_bank&) = delete;
    sound_bank& operator=(const sound_bank&) = delete;

    // Reads a recipe file (see recipe.h). Throws recipe_error naming the file and entry.
    static std::shared_ptr<sound_bank> from_file(const std::string& path);

    bool contains(std::string_view name) const { return book_.find(name) != nullptr; }
    std::vector<std::string> names() const;
    int sample_rate() const { return book_.sample_rate; }
    const recipe_book& recipes() const { return book_; }

    // The clip of this name, nullptr for a name without a recipe. Made on this thread if
    // nobody has started it (music with helper threads); if the worker is making it, waits
    // for the worker. Thread-safe.
    std::shared_ptr<const audio_clip> clip(std::string_view name);

    // Starts a worker that makes, one after the other in file order, every music clip and
    // every clip of at least `min_seconds`, then (if `then_everything`) all the rest. Each
    // piece of music is spread over `threads` threads (0: one less than the machine's
    // cores, at most 4, so that the game keeps one). Returns at once.
    void prepare_in_background(float min_seconds = 2.0f, bool then_everything = true, int threads = 0);
    // Waits until the worker has finished (tests, tools, a loading screen).
    void wait_for_background();

    // How long each clip took to make, in the order they were made.
    struct render_stat {
        std::string name;
        double milliseconds;
        bool on_worker;
    };
    std::vector<render_stat> stats() const;

private:
    using clip_ptr = std::shared_ptr<const audio_clip>;
    struct entry {
        const sound_recipe* recipe = nullptr;
        std::shared_future<clip_ptr> made;
        bool claimed = false;
    };
    // Makes the clip if nobody has claimed it yet; else returns the claimant's future.
    std::shared_future<clip_ptr> claim_and_make(entry& e, bool on_worker, int threads);

    recipe_book book_;
    std::map<std::string, entry, std::less<>> entries_;
    mutable std::mutex mutex_;
    std::vector<render_stat> stats_;
    int music_threads_;  // threads a piece of music is spread over, whoever makes it
    std::thread worker_;
    std::atomic<bool> stop_{false};
};

// Makes the bank the clip source of the audio system: every clip name that was not added by
// hand is looked up in the bank. The audio system keeps the bank alive.
void install_sound_bank(audio_system& audio, std::shared_ptr<sound_bank> bank);

// One line for the log: how many clips the bank has made and what they cost.
std::string describe_stats(const sound_bank& bank);

}  // namespace engine::synth
