// The saved progress on disk: a key_value_store kept in one SQLite file. Values live in
// memory; the world's commit() at the end of every frame writes what changed in one
// transaction, so a committed value survives a crash. open_save() is what the app calls:
// it finds a usable save in the save directory, moves a damaged one aside, and falls back
// to a memory_store when nothing can be saved, telling the player's log why.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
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

class sqlite_store final : public key_value_store {
public:
    // Opens the save at `file`, creating it when it does not exist or is empty, and loads
    // every value. Throws save_open_error. `report` may be empty (problems go nowhere).
    explicit sqlite_store(std::filesystem::path file, store_report report = {});
    ~sqlite_store() override;
    sqlite_store(const sqlite_store&) = delete;
    sqlite_store& operator=(const sqlite_store&) = delete;

    void write_int(std::string_view key, int value) override;
    int read_int(std::string_view key) override;
    void write_float(std::string_view key, float value) override;
    float read_float(std::string_view key) override;

    // Writes every value changed since the last successful commit in one transaction.
    // On failure (save busy, disk full, I/O error) it reports, keeps the values pending
    // and tries again at a later commit; nothing is lost from memory.
    void commit() override;

    std::map<std::string, int> all_ints() const override;
    std::map<std::string, float> all_floats() const override;

    // Saves what is pending (waiting longer for a busy save than a frame's commit does)
    // and closes the file. Later writes stay in memory only. Called by the destructor.
    void close();

    // Values changed in memory but not yet in the file.
    std::size_t pending_count() const { return dirty_.size(); }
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

    void open_database();
    void load_values();
    void set_entry(std::string_view key, const entry& value);
    bool write_pending();  // one transaction; false (rolled back) on failure
    void rollback_if_open();
    void report(const std::string& message) const;
    void close_handles();

    std::filesystem::path file_;
    store_report report_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;

    entry_map values_;
    std::vector<entry_map::iterator> dirty_;

    // After a failure, commits are tried at growing intervals (in commit() calls), so a
    // save held busy by another program does not stall every frame.
    int failed_commits_ = 0;
    int commits_to_skip_ = 0;
    std::string last_error_;    // SQLite's message for the last failed statement
    std::string last_failure_;  // the failure last reported
    bool reported_closed_ = false;
};

// Where the saved progress lives: $XDG_DATA_HOME/starward, else ~/.local/share/starward.
// Empty when neither the environment nor the user database names a home directory.
std::filesystem::path default_save_dir();

// The file name of the save inside the save directory.
inline constexpr std::string_view save_file_name = "progress.sqlite3";

// Opens "<dir>/progress.sqlite3", creating the directory. A damaged save is moved aside to
// "progress.sqlite3.corrupt-<UTC time>" (with its -wal and -shm), never overwritten or
// deleted, and a fresh save takes its place. When no save can be used at all, the result
// is a memory_store. Every problem is reported. Never throws for a bad or missing save.
std::unique_ptr<key_value_store> open_save(const std::filesystem::path& dir, store_report report);
// The same, reporting to a debug log that must outlive the store (or see set_report).
std::unique_ptr<key_value_store> open_save(const std::filesystem::path& dir, debug_log& log);

}  // namespace engine
