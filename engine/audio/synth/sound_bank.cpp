#include "engine/audio/synth/sound_bank.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace engine::synth {

namespace {

// How long a clip will be, without making it: decides what the worker makes ahead.
double estimated_seconds(const sound_recipe& r) {
    if (r.music) return music_length_seconds(r);
    if (r.length > 0) return r.length;
    double end = 0;
    for (const auto& l : r.layers)
        end = std::max(end, double(l.start) + double(l.repeat_count - 1) * l.repeat_every +
                                std::max(0.0f, l.length) + l.env.release);
    return end;
}

}  // namespace

sound_bank::sound_bank(recipe_book book)
    : book_(std::move(book)), music_threads_(std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 4)) {
    for (const auto& r : book_.sounds) entries_[r.name].recipe = &r;
}

sound_bank::~sound_bank() {
    stop_ = true;
    wait_for_background();
}

std::shared_ptr<sound_bank> sound_bank::from_file(const std::string& path) {
    return std::make_shared<sound_bank>(load_recipes(path));
}

std::vector<std::string> sound_bank::names() const {
    std::vector<std::string> out;
    for (const auto& r : book_.sounds) out.push_back(r.name);
    return out;
}

std::shared_future<sound_bank::clip_ptr> sound_bank::claim_and_make(entry& e, bool on_worker, int threads) {
    std::promise<clip_ptr> promise;
    std::shared_future<clip_ptr> made;
    {
        std::lock_guard lock(mutex_);
        if (e.claimed) return e.made;
        e.claimed = true;
        e.made = made = promise.get_future().share();
    }
    // Made outside the lock: other clips can be asked for (and made) meanwhile.
    const auto start = std::chrono::steady_clock::now();
    try {
        promise.set_value(std::make_shared<const audio_clip>(render(*e.recipe, book_.sample_rate, threads)));
    } catch (...) {
        promise.set_exception(std::current_exception());
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::lock_guard lock(mutex_);
    stats_.push_back({e.recipe->name, ms, on_worker});
    return made;
}

std::shared_ptr<const audio_clip> sound_bank::clip(std::string_view name) {
    const auto it = entries_.find(name);
    if (it == entries_.end()) return nullptr;
    return claim_and_make(it->second, false, it->second.recipe->music ? music_threads_ : 1).get();
}

void sound_bank::prepare_in_background(float min_seconds, bool then_everything, int threads) {
    if (worker_.joinable()) return;
    std::vector<entry*> queue;
    for (const auto& r : book_.sounds)
        if (r.music || estimated_seconds(r) >= min_seconds) queue.push_back(&entries_.find(r.name)->second);
    if (then_everything)
        for (const auto& r : book_.sounds) {
            entry* e = &entries_.find(r.name)->second;
            if (std::find(queue.begin(), queue.end(), e) == queue.end()) queue.push_back(e);
        }
    if (threads > 0) music_threads_ = threads;
    threads = music_threads_;
    // One clip at a time, in file order, each with all the threads: the first piece of
    // music (the one start-up waits for) is ready as early as it can be.
    worker_ = std::thread([this, threads, queue = std::move(queue)] {
        for (entry* e : queue) {
            if (stop_) return;
            claim_and_make(*e, true, e->recipe->music ? threads : 1);
        }
    });
}

void sound_bank::wait_for_background() {
    if (worker_.joinable()) worker_.join();
}

std::vector<sound_bank::render_stat> sound_bank::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

void install_sound_bank(audio_system& audio, std::shared_ptr<sound_bank> bank) {
    if (!bank) {
        audio.set_clip_source(nullptr);
        return;
    }
    audio.set_clip_source([bank = std::move(bank)](std::string_view name) { return bank->clip(name); });
}

std::string describe_stats(const sound_bank& bank) {
    const auto stats = bank.stats();
    double worker = 0, caller = 0, slowest = 0;
    std::string slowest_name;
    for (const auto& s : stats) {
        (s.on_worker ? worker : caller) += s.milliseconds;
        if (s.milliseconds > slowest) {
            slowest = s.milliseconds;
            slowest_name = s.name;
        }
    }
    char line[256];
    std::snprintf(
        line, sizeof line,
        "sound bank: %zu of %zu clips made, %.1f ms on the worker, %.1f ms on callers, slowest %s %.1f ms",
        stats.size(), bank.recipes().sounds.size(), worker, caller, slowest_name.c_str(), slowest);
    return line;
}

}  // namespace engine::synth
