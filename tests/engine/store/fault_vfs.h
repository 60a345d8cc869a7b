// A SQLite VFS for tests that wraps the default one and becomes the default while it
// exists: it counts file calls, fails writes or syncs on the nth call with a chosen error
// (a full disk, an I/O error), or kills the process there to cut a save short.
#pragma once
#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace store_test {

class fault_vfs {
public:
    enum op : unsigned { write = 1, sync = 2, truncate = 4, any_write = write | sync | truncate };

    struct io_counts {
        long reads = 0, writes = 0, syncs = 0, truncates = 0, locks = 0, shm_locks = 0;
        bool operator==(const io_counts&) const = default;
    };

    fault_vfs();
    ~fault_vfs();
    fault_vfs(const fault_vfs&) = delete;
    fault_vfs& operator=(const fault_vfs&) = delete;

    // From the nth call (1-based, counted from now) of `ops` on, every such call fails with
    // `code` and does nothing, until disarm().
    void fail_from(long n, unsigned ops, int code);
    // The process sends itself SIGKILL just before the nth call of `ops`.
    void kill_at(long n, unsigned ops);
    void disarm();
    // While set, databases open read-only, as a file without write permission does.
    void open_read_only(bool on) { read_only_ = on; }
    bool read_only_ = false;
    // Whether a call has failed since the last fail_from().
    bool fired() const { return fired_; }
    // Every call through this VFS since it was created.
    io_counts counts() const { return counts_; }
    // Calls of any kind (opening, reading, writing, syncing, locking) made on `thread`
    // since watch() named it.
    void watch(std::thread::id thread) {
        watched_ = thread;
        calls_on_watched_ = 0;
    }
    long calls_on_watched() const { return calls_on_watched_; }
    void note_call() {
        if (std::this_thread::get_id() == watched_) ++calls_on_watched_;
    }

    // For the wrapped files.
    int check(unsigned which);
    io_counts counts_;
    sqlite3_vfs* real_ = nullptr;

private:
    sqlite3_vfs vfs_{};
    unsigned ops_ = 0;
    long counted_ = 0, at_ = 0;
    int code_ = SQLITE_OK;
    bool kill_ = false, fired_ = false;
    std::thread::id watched_{};
    std::atomic<long> calls_on_watched_{0};
};

}  // namespace store_test
