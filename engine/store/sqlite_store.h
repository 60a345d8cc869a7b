// The saved progress on disk: a key_value_store kept in one SQLite file. Values live in
// memory; the world's commit() at the end of every frame hands what changed in that frame
// to a writer thread, which writes each batch in one transaction, in order, and syncs it.
// The frame never waits for the disk. A process without threads (the browser build) writes
// the batch inside commit() instead. open_save() is what the app calls: it finds a usable
// save in the save directory, moves a damaged one aside, reads a save it cannot write
// (another copy of the game owns it, it is locked, read-only or on a full disk) and saves
// later when it can, and falls back to a memory_store when nothing can be read, telling
// the player's log why; status() says whether progress is being saved.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/store/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class debug_log;

// Receives every problem the store meets, as one readable line that names the file.
using store_report = std::function<void(const std::string& message)>;

// A save that could not be opened. damaged() is true when the file's content is at fault
// (not a database, fails its check, not a Starward save of this version): such a file can
// be moved aside. Otherwise the file system or another program is in the way and the
// file must be left alone.
class save_open_error : public std::runtime_error {
public:
    save_open_error(const std::string& message, bool damaged)
        : std::runtime_error(message), damaged_(damaged) {}
    bool damaged() const { return damaged_; }

private:
    bool damaged_;
};

// Whether this build can run the writer thread (the browser build has no threads).
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool store_threads_available = false;
#else
inline constexpr bool store_threads_available = true;
#endif

struct store_options {
    // false: commit() writes and syncs the batch itself before it returns.
    bool writer_thread = store_threads_available;
};

class sqlite_store final : public key_value_store {
public:
    // Opens the save at `file`, creating it when it does not exist or is empty, and loads
    // every value. Throws save_open_error. `report` may be empty (problems go nowhere).
    // Reports are always made on the thread that calls the store, never on the writer.
    explicit sqlite_store(std::filesystem::path file, store_report report = {}, store_options options = {});
    ~sqlite_store() override;
    sqlite_store(const sqlite_store&) = delete;
    sqlite_store& operator=(const sqlite_store&) = delete;

    void write_int(std::string_view key, int value) override;
    int read_int(std::string_view key) override;
    void write_float(std::string_view key, float value) override;
    float read_float(std::string_view key) override;

    // Hands every value changed since the last commit to the writer as one batch (one
    // transaction) and returns at once; without a writer thread it writes the batch before
    // returning. Batches reach the file in the order they were handed; batches that queue
    // behind a slow write are merged into one transaction, which keeps each frame whole.
    // On failure (save busy, disk full, I/O error) the problem is reported here, at the
    // next commit, the values stay pending and are tried again at growing intervals (in
    // commits); nothing is lost from memory. Also delivers the writer's reports.
    void commit() override;

    std::map<std::string, int> all_ints() const override;
    std::map<std::string, float> all_floats() const override;

    // Saves what is pending (waiting longer for a busy save than a frame's commit does)
    // and closes the file. Later writes stay in memory only. Called by the destructor.
    void close();

    // Values changed in memory but not yet durable in the file (not handed, or in flight).
    std::size_t pending_count() const;
    // Batches are numbered from 1 in the order commit() hands them over. A batch is durable
    // once its transaction is synced; durable_batch() is the last such number (every
    // earlier batch is durable too), handed_batch() the last handed over.
    std::uint64_t handed_batch() const { return handed_; }
    std::uint64_t durable_batch() const;
    // Waits until the writer has finished what it is allowed to try now (not the retries
    // it holds back after a failure), then delivers its reports. True when nothing is
    // pending. For tests and for leaving a scene that must know; frames never call it.
    bool wait_for_writer();
    save_status status() const override;
    const std::filesystem::path& file() const { return file_; }
    // Replaces the receiver of problems, e.g. before the log it wrote to goes away.
    void set_report(store_report report) { report_ = std::move(report); }

private:
    struct entry {
        bool is_float = false;
        int int_value = 0;
        float float_value = 0.0f;
        bool dirty = false;
    };
    using entry_map = std::map<std::string, entry, std::less<>>;
    struct writer_state;

    void open_database(int busy_ms);
    // Loads the values through a read-only connection, which it closes again.
    void read_without_writing();
    bool take_instance_lock();  // false: another copy of the game holds the save
    void release_instance_lock();
    void check_file();  // refuses what must not be written into
    void check_log();   // a damaged write-ahead log is reported and kept
    void load_values();
    void set_entry(std::string_view key, const entry& value);
    // Writer side: one transaction; false (rolled back) on failure.
    bool write_batch(const entry_map& batch);
    void rollback_if_open();
    void run_writer();
    // One attempt at what the writer holds and what waits behind it, with its mutex held
    // (released while writing). `closing`: the last attempt, waiting longer for a lock.
    void attempt_write(std::unique_lock<std::mutex>& lock, bool closing);
    void report(const std::string& message) const;
    void deliver_reports();
    void stop_writer();
    void close_handles();

    std::filesystem::path file_;
    store_report report_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;

    // The game's side: every value, and those changed since the last commit().
    entry_map values_;
    std::vector<entry_map::iterator> dirty_;
    std::uint64_t handed_ = 0;
    bool closed_ = false;
    bool reported_closed_ = false;
    bool other_copy_ = false;  // another copy of the game owns the save: nothing is written
    int lock_fd_ = -1;

    // Shared with the writer (under its mutex), and the writer's own state.
    std::unique_ptr<writer_state> writer_;
    std::thread thread_;
    std::string last_error_;  // writer side: SQLite's message for the last failed statement
};

// Where the saved progress lives: $XDG_DATA_HOME/starward, else ~/.local/share/starward.
// Empty when neither the environment nor the user database names a home directory.
std::filesystem::path default_save_dir();

// The file name of the save inside the save directory.
inline constexpr std::string_view save_file_name = "progress.sqlite3";

// Opens "<dir>/progress.sqlite3", creating the directory. A damaged save is moved aside to
// "progress.sqlite3.corrupt-<UTC time>" (with its -wal and -shm), never overwritten or
// deleted, and a fresh save takes its place. A save that cannot be written is read and
// kept in memory. When no save can be read at all, the result is a memory_store. Every
// problem is reported once, when it is met. Never throws for a bad or missing save.
// status() of the result tells whether progress is being saved, and why not.
std::unique_ptr<key_value_store> open_save(const std::filesystem::path& dir, store_report report,
                                           store_options options = {});
// The same, reporting to a debug log that must outlive the store (or see set_report).
std::unique_ptr<key_value_store> open_save(const std::filesystem::path& dir, debug_log& log);

}  // namespace engine
