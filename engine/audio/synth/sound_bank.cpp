/*
 * Hands out clips by name and makes their samples piecemeal. Music and effects share one work
 * step, do_unit(), run by the worker thread or, without threads, by the caller of pump(),
 * pump_units() or wait_for_background(). clip() and prepare_in_background() only queue effects,
 * while opening a music clip adds a cursor to the hub; do_unit() then picks one block or slice,
 * synthesizes it outside the lock and records the result under it. The hub is held by shared
 * pointer because the music clips' stream factories use it too, and those clips may still be
 * around when the bank is gone.
 */
#include "engine/audio/synth/sound_bank.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace engine::synth {

namespace {

// How long a clip will be, without making it: decides what is made ahead first.
double estimated_seconds(const sound_recipe& r) {
    if (r.music) return music_length_seconds(r);
    if (r.length > 0) return r.length;
    double end = 0;
    // The end of the last-ending layer, its repeats and release included; a negative length counts
    // as 0. A layer with start 0.5, 3 repeats every 1.0, length 0.2 and release 0.3 ends at 0.5 +
    // 2.0 + 0.2 + 0.3 = 3.0 s. Without layers the estimate is 0.
    for (const auto& l : r.layers)
        end = std::max(end, double(l.start) + double(l.repeat_count - 1) * l.repeat_every +
                                std::max(0.0f, l.length) + l.env.release);
    return end;
}

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t0) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

}  // namespace

// One play of a piece: its ring of samples (read by the audio thread) and the synthesis
// that fills it (run by whoever does the bank's work).
struct sound_bank::stream_cursor final : audio_stream {
    stream_cursor(std::shared_ptr<const music_score> score, std::size_t capacity)
        : audio_stream(capacity), music(std::move(score)) {}
    music_stream music;
    // Atomic because do_unit() stores it outside the lock while memory_report() may be reading it.
    // It stays 0 until the first block is made.
    std::atomic<std::size_t> synth_bytes{0};
};

// What the streams' factories share with the bank: a clip outlives nothing it points to.
struct sound_bank::hub {
    // Guards more than the hub: the bank's queue_, stats_, byte totals and started_, and the made,
    // handed_out, queued and urgent fields of effect entries, are also changed under it once the
    // bank is built.
    std::mutex mutex;
    // wake_cv rouses the worker for new work or for stopping; idle_cv tells wait_for_background()
    // that an effect was finished.
    std::condition_variable wake_cv, idle_cv;
    bool wake = false, stop = false;
    std::vector<std::shared_ptr<stream_cursor>> streams;
    std::uint64_t blocks = 0;
    std::size_t opened_bytes = 0;  // buffers of streams opened, for the peak

    void add(std::shared_ptr<stream_cursor> s) {
        std::lock_guard lock(mutex);
        streams.push_back(std::move(s));
        wake = true;
        wake_cv.notify_one();
    }
};

sound_bank::sound_bank(recipe_book book) : sound_bank(std::move(book), options{}) {}

sound_bank::sound_bank(recipe_book book, const options& o)
    : opts_(o), book_(std::make_shared<const recipe_book>(std::move(book))), hub_(std::make_shared<hub>()) {
    opts_.stream_buffer_samples = std::max(opts_.stream_buffer_samples, 2 * opts_.block_samples);
    // The upper limit matters for memory: do_unit() renders a block into a stack array of
    // max_block floats.
    opts_.block_samples = std::clamp(opts_.block_samples, 16, music_stream::max_block);
    for (const auto& r : book_->sounds) {
        entry& e = entries_[r.name];
        // Points into book_, which is const and held as long as the bank, so the address stays
        // valid.
        e.recipe = &r;
        if (r.music) {
            // The notes in time order: bookkeeping only, no synthesis. The score shares the
            // book's recipe instead of copying it (a stream of it may outlive the bank).
            e.score = compile_music(std::shared_ptr<const sound_recipe>(book_, &r), book_->sample_rate);
            auto c = std::make_shared<audio_clip>();
            c->name = r.name;
            c->sample_rate = book_->sample_rate;
            // One pass of the piece: 96000 samples at 48000 Hz give 2.0 s.
            c->stream_seconds = double(loop_samples(*e.score)) / book_->sample_rate;
            // Captures the hub and score by value and not `this`, so the clip can be opened
            // without touching the bank. Each call makes a new cursor, owned by both the hub and
            // the player, so one piece can play several times at once, each from its own position.
            c->open_stream = [h = hub_, score = e.score, cap = std::size_t(opts_.stream_buffer_samples)] {
                auto s = std::make_shared<stream_cursor>(score, cap);
                h->add(s);
                return std::shared_ptr<audio_stream>(s);
            };
            e.handed_out = std::move(c);
        } else {
            e.slot = std::make_shared<clip_slot>();
        }
    }
}

sound_bank::~sound_bank() {
    {
        std::lock_guard lock(hub_->mutex);
        hub_->stop = true;
        hub_->wake_cv.notify_all();
    }
    // Joined with the mutex released, since the worker has to take it to see `stop`. Without
    // threads, or if nothing ever started the worker, there is nothing to join.
    if (worker_.joinable()) worker_.join();
}

std::shared_ptr<sound_bank> sound_bank::from_file(const std::string& path) {
    return std::make_shared<sound_bank>(load_recipes(path));
}

std::shared_ptr<sound_bank> sound_bank::from_file(const std::string& path, const options& o) {
    return std::make_shared<sound_bank>(load_recipes(path), o);
}

std::vector<std::string> sound_bank::names() const {
    std::vector<std::string> out;
    for (const auto& r : book_->sounds) out.push_back(r.name);
    return out;
}

std::shared_ptr<const audio_clip> sound_bank::clip(std::string_view name) {
    const auto it = entries_.find(name);
    if (it == entries_.end()) return nullptr;
    entry& e = it->second;
    // Read without the lock: music entries are filled in by the constructor and not changed after
    // it, and neither is the map itself.
    if (e.recipe->music) return e.handed_out;
    std::lock_guard lock(hub_->mutex);
    // The first answer is kept for good. A clip handed out as "later" is still the one returned
    // once the effect is made; its samples reach it through the slot, which do_unit() publishes
    // to.
    if (e.handed_out) return e.handed_out;
    if (e.made) {
        e.handed_out = e.made;
        return e.handed_out;
    }
    // Not made yet: to the front of the work, and out as a clip made later.
    if (!e.queued) {
        queue_.push_back(&e);
        e.queued = true;
    }
    // Set even if the effect was already queued: it keeps its place in queue_, and
    // next_effect_locked() picks it by this flag.
    e.urgent = true;
    auto later = std::make_shared<audio_clip>();
    later->name = e.recipe->name;
    later->sample_rate = book_->sample_rate;
    later->later = e.slot;
    e.handed_out = std::move(later);
    if (opts_.threads && !started_) {
        started_ = true;
        worker_ = std::thread([this] { worker_loop(); });
    }
    hub_->wake = true;
    hub_->wake_cv.notify_one();
    return e.handed_out;
}

bool sound_bank::ready(std::string_view name) const {
    const auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    if (it->second.recipe->music) return true;
    std::lock_guard lock(hub_->mutex);
    return it->second.made != nullptr;
}

void sound_bank::prepare_in_background(float min_seconds, bool then_everything, int) {
    {
        std::lock_guard lock(hub_->mutex);
        const auto add = [&](const sound_recipe& r) {
            entry& e = entries_.find(r.name)->second;
            // Makes the second pass below harmless for what the first one queued. With min_seconds
            // 2 and effects A 0.5 s, B 3 s, C 2 s in file order, the queue becomes B, C, A.
            if (r.music || e.queued || e.made) return;
            queue_.push_back(&e);
            e.queued = true;
        };
        for (const auto& r : book_->sounds)
            if (estimated_seconds(r) >= min_seconds) add(r);
        if (then_everything)
            for (const auto& r : book_->sounds) add(r);
        hub_->wake = true;
        hub_->wake_cv.notify_one();
        if (!opts_.threads || started_) return;
        // Claimed under the lock, so that this and clip() can't both start a worker.
        started_ = true;
    }
    worker_ = std::thread([this] { worker_loop(); });
}

// Call with the hub mutex held. Among several urgent effects the one queued earliest wins; the
// entry stays in queue_ until its last slice is done.
sound_bank::entry* sound_bank::next_effect_locked() {
    for (entry* e : queue_)
        if (e->urgent) return e;
    return queue_.empty() ? nullptr : queue_.front();
}

// Call with the hub mutex held. Run after each music block and each finished effect, so the peak
// is sampled at those moments.
void sound_bank::note_memory_locked() {
    std::size_t streams = 0;
    for (const auto& s : hub_->streams)
        streams += s->capacity() * sizeof(std::int16_t) + s->synth_bytes.load();
    peak_bytes_ = std::max(peak_bytes_, effect_bytes_ + streams);
}

// Does one unit of work and returns false only when there was none. It must not run on two threads
// at once: the chosen job and music stream are used without the lock, so that clip() isn't held up
// while samples are made.
bool sound_bank::do_unit(bool on_worker) {
    std::shared_ptr<stream_cursor> stream;
    entry* effect = nullptr;
    {
        std::lock_guard lock(hub_->mutex);
        auto& streams = hub_->streams;
        std::erase_if(streams, [](const auto& s) { return s->closed() || s->finished(); });
        const auto block = std::size_t(opts_.block_samples);
        for (const auto& s : streams)
            if (s->writable() >= block && (!stream || s->readable() < stream->readable())) stream = s;
        entry* next = next_effect_locked();
        // With a capacity of 32768, a stream holding fewer than 16384 samples goes before even an
        // urgent effect. At 20000 an urgent effect goes first, but one made ahead still waits
        // until no stream has room for a block.
        const bool stream_low = stream && stream->readable() < stream->capacity() / 2;
        if (stream_low || !(next && next->urgent)) {
            if (!stream) effect = next;
        } else {
            stream = nullptr;
            effect = next;
        }
        if (!stream && !effect) return false;
    }
    if (stream) {
        float buf[music_stream::max_block];
        // Read afresh for each block, so a change of looping by the player applies from the next
        // block made. Relaxed order is enough, as no other data is passed along with the flag.
        stream->music.set_loop(stream->loop.load(std::memory_order_relaxed));
        const int made = stream->music.render(buf, opts_.block_samples);
        // Fits without another check: this is the ring's only writer here, so the room found under
        // the lock can only have grown since.
        stream->write(buf, std::size_t(made));
        // Comes after write(), so the last samples are in the ring before the stream is marked as
        // ended.
        if (stream->music.finished()) stream->finish();
        stream->synth_bytes.store(stream->music.bytes());
        std::lock_guard lock(hub_->mutex);
        ++hub_->blocks;
        note_memory_locked();
        return true;
    }
    // The job belongs to whoever does the work; only one ever does.
    const auto t0 = clock_type::now();
    // The job stays in the entry between units, so an effect overtaken by an urgent one or by a
    // stream resumes where it stopped.
    if (!effect->job) effect->job = std::make_unique<clip_job>(*effect->recipe, book_->sample_rate);
    const bool done = effect->job->run(opts_.slice_samples);
    effect->milliseconds += ms_since(t0);
    if (!done) return true;
    auto made = std::make_shared<const audio_clip>(effect->job->take());
    effect->job.reset();
    std::lock_guard lock(hub_->mutex);
    // This and the steps below happen under one lock, so clip() sees the effect either as still
    // queued or as made, and won't queue it again.
    effect->made = made;
    effect->queued = effect->urgent = false;
    std::erase(queue_, effect);
    // Counts capacity, not size, as that is the memory really held. Has to come before publish(),
    // which moves `made` away.
    effect_bytes_ += made->pcm.capacity() * sizeof(std::int16_t);
    stats_.push_back({effect->recipe->name, effect->milliseconds, on_worker});
    effect->slot->publish(std::move(made));
    note_memory_locked();
    hub_->idle_cv.notify_all();
    return true;
}

void sound_bank::worker_loop() {
    for (;;) {
        {
            std::lock_guard lock(hub_->mutex);
            if (hub_->stop) return;
        }
        if (do_unit(true)) continue;
        // Nothing to do: the streams are full. They drain at the sound card's pace, so a
        // look every few milliseconds keeps them topped up.
        std::unique_lock lock(hub_->mutex);
        // `wake` is set under the mutex, so work added between do_unit() returning false and this
        // wait is noticed at once. A draining stream doesn't set it, hence the timeout.
        hub_->wake_cv.wait_for(lock, std::chrono::milliseconds(4), [&] { return hub_->stop || hub_->wake; });
        hub_->wake = false;
    }
}

void sound_bank::wait_for_background() {
    if (!opts_.threads) {
        for (;;) {
            {
                std::lock_guard lock(hub_->mutex);
                // Tests the queue and not do_unit()'s result, because playing music can go on
                // giving work after the last effect is made. The lock is dropped first, since
                // do_unit() takes the same mutex.
                if (queue_.empty()) return;
            }
            do_unit(false);
        }
    }
    std::unique_lock lock(hub_->mutex);
    // Signalled after each effect, so the queue is checked again each time. Returns at once if no
    // worker was ever started.
    hub_->idle_cv.wait(lock, [&] { return queue_.empty() || !started_; });
}

void sound_bank::pump(double budget_ms) {
    if (opts_.threads) return;
    // The clock is checked after each unit, so even a budget of 0 does one unit if there is one,
    // and the last unit may run past the budget.
    const auto t0 = clock_type::now();
    while (do_unit(false))
        if (ms_since(t0) >= budget_ms) break;
}

int sound_bank::pump_units(int units) {
    if (opts_.threads) return 0;
    int done = 0;
    while (done < units && do_unit(false)) ++done;
    return done;
}

std::vector<sound_bank::render_stat> sound_bank::stats() const {
    std::lock_guard lock(hub_->mutex);
    return stats_;
}

sound_bank::memory sound_bank::memory_report() const {
    std::lock_guard lock(hub_->mutex);
    memory m;
    m.effect_bytes = effect_bytes_;
    for (const auto& s : hub_->streams) {
        // Closed streams stay in the list until the next do_unit() drops them, so they are left
        // out here.
        if (s->closed()) continue;
        m.stream_bytes += s->capacity() * sizeof(std::int16_t) + s->synth_bytes.load();
        ++m.streams;
    }
    // A stream opened since the last unit isn't in peak_bytes_ yet; the maximum keeps the reported
    // peak from falling below the current total.
    m.peak_bytes = std::max(peak_bytes_, m.effect_bytes + m.stream_bytes);
    m.stream_blocks = hub_->blocks;
    return m;
}

void install_sound_bank(audio_system& audio, std::shared_ptr<sound_bank> bank) {
    if (!bank) {
        audio.set_clip_source(nullptr);
        audio.set_frame_work(nullptr);
        return;
    }
    // A threaded bank clears the frame work, so that a hook left by an earlier bank doesn't go on
    // pumping and keeping that bank alive.
    if (!bank->threaded())
        audio.set_frame_work([bank](double budget_ms) { bank->pump(budget_ms); });
    else
        audio.set_frame_work(nullptr);
    // Moves `bank`, so it must come after the frame hook above has taken its copy.
    audio.set_clip_source([bank = std::move(bank)](std::string_view name) { return bank->clip(name); });
}

std::string describe_stats(const sound_bank& bank) {
    // Taken under separate locks, so with a worker running the two snapshots may differ by an
    // effect finished in between.
    const auto stats = bank.stats();
    const auto mem = bank.memory_report();
    double worker = 0, caller = 0, slowest = 0;
    std::string slowest_name;
    for (const auto& s : stats) {
        (s.on_worker ? worker : caller) += s.milliseconds;
        if (s.milliseconds > slowest) {
            slowest = s.milliseconds;
            slowest_name = s.name;
        }
    }
    char line[384];
    // Cut off at 383 characters if the effect's name is very long. Before any effect is made, the
    // slowest name is empty and its time 0.0 ms.
    std::snprintf(line, sizeof line,
                  "sound bank: %zu effects made, %.1f ms on the worker, %.1f ms in frame slices, slowest %s "
                  "%.1f ms; holds %.0f KiB of effects and %.0f KiB in %zu music streams (peak %.0f KiB)",
                  stats.size(), worker, caller, slowest_name.c_str(), slowest,
                  double(mem.effect_bytes) / 1024.0, double(mem.stream_bytes) / 1024.0, mem.streams,
                  double(mem.peak_bytes) / 1024.0);
    return line;
}

}  // namespace engine::synth
