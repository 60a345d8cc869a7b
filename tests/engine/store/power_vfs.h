// A SQLite VFS for tests that simulates a power cut. It wraps the default VFS and becomes
// the default while it exists. Every file keeps the image it would have after a power cut:
// what its last completed sync made durable. Writes and truncations since then are only
// pending. At the cut (the nth write, sync or truncation, counted from arm()), each file's
// pending operations are kept up to a random point, the next one may be torn (a prefix of
// its sectors lands, then a sector of garbage), and the rest are lost; from then on every
// write, sync, truncation and deletion fails and does nothing, as if the machine had gone.
// settle() then puts the images on disk, as the machine finds them after the reboot.
#pragma once
#include <sqlite3.h>

#include <atomic>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace store_test {

class power_vfs {
public:
    explicit power_vfs(unsigned seed);
    ~power_vfs();
    power_vfs(const power_vfs&) = delete;
    power_vfs& operator=(const power_vfs&) = delete;

    // The power goes at the nth write, sync or truncation from now (before it happens).
    void arm(long n);
    bool cut() const { return cut_.load(); }
    // Writes what survived the cut to the files (deleting those that did not exist) and
    // removes the shared-memory index, which a reboot clears. Call with no file open.
    void settle();
    // How many cuts tore a write rather than keeping or dropping whole ones.
    int torn_writes() const { return torn_; }

    // For the wrapped files.
    // A write of `bytes` at `offset`, or with `truncate` a cut of the file to `offset` bytes.
    struct pending_op {
        bool truncate = false;
        sqlite3_int64 offset = 0;
        std::string bytes;
    };
    struct file_state {
        bool exists = true;
        std::string durable;
        std::vector<pending_op> pending;
    };
    file_state& state_of(const std::string& path);
    // Counts an operation; true when it must fail because the power is (now) gone.
    bool power_gone();
    void apply(std::string& image, const pending_op& op);
    std::map<std::string, file_state> files_;
    sqlite3_vfs* real_ = nullptr;

private:
    void cut_now();
    sqlite3_vfs vfs_{};
    std::mt19937 rng_;
    long counted_ = 0, at_ = 0;
    std::atomic<bool> cut_{false};
    int torn_ = 0;
};

}  // namespace store_test
