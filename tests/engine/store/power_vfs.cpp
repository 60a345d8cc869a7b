/*
 * Models what a power cut would leave on disk, next to the real files that SQLite goes on using.
 * Writes and truncations go both to the real file and to a pending list, and a sync moves that
 * list into the file's durable image. Before each change the hooks ask power_gone(), which at the
 * armed call lets cut_now() draw at random what survives of the pending work. A test creates the
 * object, arms it, works until calls fail, closes its files and calls settle(), which replaces the
 * real files with the images. The hooks reach the object through the shared `active` pointer, so
 * only one can exist at a time.
 */
#include "power_vfs.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace store_test {

namespace {

power_vfs* active = nullptr;

struct power_file {
    sqlite3_file base;
    sqlite3_file* real;
    power_vfs::file_state* state;  // null for files SQLite does not name (temporary ones)
};

power_file* of(sqlite3_file* f) {
    return reinterpret_cast<power_file*>(f);
}
sqlite3_file* real_of(sqlite3_file* f) {
    return of(f)->real;
}

int x_close(sqlite3_file* f) {
    return real_of(f)->pMethods->xClose(real_of(f));
}
int x_read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return real_of(f)->pMethods->xRead(real_of(f), buf, n, off);
}
int x_write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    // When this very call triggers the cut, cut_now() has already run, so the write reaches
    // neither the pending list nor the real file.
    if (active->power_gone()) return SQLITE_IOERR_WRITE;
    // The bytes are copied because the buffer belongs to SQLite and may change after the call.
    if (of(f)->state)
        of(f)->state->pending.push_back(
            {false, off, std::string(static_cast<const char*>(buf), std::size_t(n))});
    // The real file always gets the newest content, since x_read reads from there and not from the
    // model.
    return real_of(f)->pMethods->xWrite(real_of(f), buf, n, off);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (active->power_gone()) return SQLITE_IOERR_TRUNCATE;
    if (of(f)->state) of(f)->state->pending.push_back({true, size, {}});
    return real_of(f)->pMethods->xTruncate(real_of(f), size);
}
int x_sync(sqlite3_file* f, int) {
    if (active->power_gone()) return SQLITE_IOERR_FSYNC;
    // The model decides what is durable; the real sync is not needed.
    if (power_vfs::file_state* s = of(f)->state) {
        // Applied in the order they were made, so a later write over the same range wins. Only
        // this file becomes durable: syncing the WAL leaves the database's pending writes at risk.
        for (const auto& op : s->pending) active->apply(s->durable, op);
        s->pending.clear();
    }
    return SQLITE_OK;
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) {
    return real_of(f)->pMethods->xFileSize(real_of(f), size);
}
int x_lock(sqlite3_file* f, int level) {
    return real_of(f)->pMethods->xLock(real_of(f), level);
}
int x_unlock(sqlite3_file* f, int level) {
    return real_of(f)->pMethods->xUnlock(real_of(f), level);
}
int x_check_reserved(sqlite3_file* f, int* out) {
    return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
}
int x_file_control(sqlite3_file* f, int op, void* arg) {
    return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int x_sector_size(sqlite3_file* f) {
    return real_of(f)->pMethods->xSectorSize(real_of(f));
}
int x_device(sqlite3_file* f) {
    return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f));
}
int x_shm_map(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real_of(f)->pMethods->xShmMap(real_of(f), page, size, extend, out);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) {
    real_of(f)->pMethods->xShmBarrier(real_of(f));
}
int x_shm_unmap(sqlite3_file* f, int del) {
    return real_of(f)->pMethods->xShmUnmap(real_of(f), del);
}

// Version 2: no memory-mapped reads, so every read of the file goes through xRead.
const sqlite3_io_methods methods = {
    2,          x_close,       x_read,           x_write,        x_truncate,    x_sync,   x_file_size,
    x_lock,     x_unlock,      x_check_reserved, x_file_control, x_sector_size, x_device, x_shm_map,
    x_shm_lock, x_shm_barrier, x_shm_unmap,      nullptr,        nullptr,
};

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    auto* wrapped = of(f);
    wrapped->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(power_file));
    wrapped->state = nullptr;
    sqlite3_vfs* real = active->real_;
    const int rc = real->xOpen(real, name, wrapped->real, flags, out_flags);
    wrapped->base.pMethods = wrapped->real->pMethods ? &methods : nullptr;
    // Files without a model only pass through. The stored pointer stays valid while more files are
    // added, because std::map does not move its elements, but settle() empties the map, which is
    // why no file may be open then.
    if (rc == SQLITE_OK && name &&
        (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)))
        wrapped->state = &active->state_of(name);
    return rc;
}
int x_delete(sqlite3_vfs*, const char* name, int sync_dir) {
    if (active->power_gone()) return SQLITE_IOERR_DELETE;
    // Deleting is taken as durable at once (the directory is synced).
    auto& s = active->state_of(name);
    // Must come after state_of(), which sets the flag to true. The entry stays in the map so that
    // settle() knows to remove the file.
    s.exists = false;
    s.durable.clear();
    s.pending.clear();
    return active->real_->xDelete(active->real_, name, sync_dir);
}
int x_access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return active->real_->xAccess(active->real_, name, flags, out);
}
int x_full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return active->real_->xFullPathname(active->real_, name, n, out);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The seed makes a run repeatable: with the same standard library and the same sequence of calls,
// the same operations survive.
power_vfs::power_vfs(unsigned seed) : rng_(seed) {
    if (active) throw std::logic_error("one power_vfs at a time");
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.pNext = nullptr;
    vfs_.zName = "starward_power";
    vfs_.szOsFile = int(sizeof(power_file)) + real_->szOsFile;
    vfs_.xOpen = x_open;
    vfs_.xDelete = x_delete;
    vfs_.xAccess = x_access;
    vfs_.xFullPathname = x_full_pathname;
    active = this;
    sqlite3_vfs_register(&vfs_, 1);
}

power_vfs::~power_vfs() {
    sqlite3_vfs_unregister(&vfs_);
    // The real VFS becomes the default again for connections opened later.
    sqlite3_vfs_register(real_, 1);
    active = nullptr;
}

power_vfs::file_state& power_vfs::state_of(const std::string& path) {
    // An entry outlives closing and reopening, so pending writes from an earlier handle can still
    // be lost.
    auto it = files_.find(path);
    if (it == files_.end()) {
        // First seen: what lies on disk now is durable.
        file_state s;
        s.exists = std::filesystem::exists(path);
        s.durable = s.exists ? read_file(path) : std::string();
        it = files_.emplace(path, std::move(s)).first;
    }
    it->second.exists = true;  // opening creates it
    return it->second;
}

void power_vfs::arm(long n) {
    // Zero or less means no cut, as power_gone() requires a positive value. Arming does not bring
    // the power back after a cut.
    at_ = n;
    counted_ = 0;
}

bool power_vfs::power_gone() {
    if (cut_) return true;
    // After arm(3), two operations pass and the third triggers the cut. Later ones return above
    // without being counted.
    if (at_ > 0 && ++counted_ >= at_) {
        cut_now();
        return true;
    }
    return false;
}

void power_vfs::apply(std::string& image, const pending_op& op) {
    if (op.truncate) {
        image.resize(std::size_t(op.offset), '\0');
        return;
    }
    const std::size_t end = std::size_t(op.offset) + op.bytes.size();
    // A write past the end fills the gap with zeros, as a file system does: 50 bytes at offset 200
    // into a 100-byte image make it 250 bytes long, with zeros from 100 to 199.
    if (image.size() < end) image.resize(end, '\0');
    std::copy(op.bytes.begin(), op.bytes.end(), image.begin() + std::ptrdiff_t(op.offset));
}

void power_vfs::cut_now() {
    constexpr std::size_t sector = 512;
    cut_ = true;
    for (auto& [path, s] : files_) {
        const std::size_t n = s.pending.size();
        // Both ends are possible: with three pending operations, 0 loses them all and 3 keeps them
        // all. Each file draws its own number, so one file may keep newer work than another.
        const std::size_t kept = std::uniform_int_distribution<std::size_t>(0, n)(rng_);
        for (std::size_t i = 0; i < kept; ++i) apply(s.durable, s.pending[i]);
        // The first lost operation is the only one that can be torn, and only if it is a write.
        // Testing kept < n first avoids indexing past the end.
        const pending_op* next = kept < n && !s.pending[kept].truncate ? &s.pending[kept] : nullptr;
        // A write of up to 512 bytes is one sector at most here, so it lands whole or not at all.
        if (next && next->bytes.size() > sector && std::uniform_int_distribution<int>(0, 1)(rng_)) {
            // A torn write: its first sectors land, then one sector of garbage.
            const std::size_t sectors = (next->bytes.size() + sector - 1) / sector;
            // At least one sector never lands intact. A 4096-byte write has 8 sectors, and if 3
            // land, 1536 bytes are right, the next 512 are garbage and the last 2048 keep their
            // old content.
            const std::size_t landed = std::uniform_int_distribution<std::size_t>(0, sectors - 1)(rng_);
            pending_op torn{false, next->offset, next->bytes.substr(0, landed * sector)};
            // The garbage stops where the write would have ended: for 700 bytes with one sector
            // landed, it is 188 bytes and not 512.
            const std::size_t garbage = std::min(sector, next->bytes.size() - torn.bytes.size());
            for (std::size_t i = 0; i < garbage; ++i)
                torn.bytes += char(std::uniform_int_distribution<int>(0, 255)(rng_));
            apply(s.durable, torn);
            ++torn_;
        }
        // The real files still contain the lost writes until settle() overwrites them.
        s.pending.clear();
    }
}

void power_vfs::settle() {
    for (auto& [path, s] : files_) {
        std::error_code ec;
        if (!s.exists) {
            std::filesystem::remove(path, ec);
            continue;
        }
        // Truncating on open drops whatever the real file holds beyond the durable image.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(s.durable.data(), std::streamsize(s.durable.size()));
        std::error_code ignore;
        // A leftover index would describe a WAL that may no longer match; without it SQLite
        // rebuilds the index from the WAL itself. The error code keeps a missing file from
        // throwing.
        std::filesystem::remove(path + "-shm", ignore);
    }
    // With the map empty, the next open reads the settled files from disk as the new durable
    // state.
    files_.clear();
}

}  // namespace store_test
