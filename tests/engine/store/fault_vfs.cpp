/*
 * Puts a SQLite VFS in front of the default one, which counts calls and can refuse some before
 * they reach the real file. The constructor copies the real VFS and swaps in its own open, and
 * x_open then gives each file a method table whose functions forward to the real file. SQLite
 * calls these as plain functions, so they find the object through the shared `active` pointer;
 * that is why only one may exist at a time and why files must be closed before it is destroyed.
 * fail_from() or kill_at() arms a fault, and check() decides at each write, sync and truncation
 * whether it strikes.
 */
#include "fault_vfs.h"

#include <csignal>
#include <cstddef>
#include <stdexcept>

namespace store_test {

namespace {

fault_vfs* active = nullptr;

// The wrapped file sits in front of the real one, in the same allocation.
struct fault_file {
    // Must stay the first member: SQLite only knows a sqlite3_file pointer, and real_of casts that
    // same address back to fault_file.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real_of(sqlite3_file* f) {
    return reinterpret_cast<fault_file*>(f)->real;
}

int x_close(sqlite3_file* f) {
    return real_of(f)->pMethods->xClose(real_of(f));
}
int x_read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    active->note_call();
    ++active->counts_.reads;
    return real_of(f)->pMethods->xRead(real_of(f), buf, n, off);
}
int x_write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    active->note_call();
    // Counted before the check, so a refused write still shows up in the counts, while the real
    // file stays untouched.
    ++active->counts_.writes;
    if (const int rc = active->check(fault_vfs::write)) return rc;
    return real_of(f)->pMethods->xWrite(real_of(f), buf, n, off);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
    active->note_call();
    ++active->counts_.truncates;
    if (const int rc = active->check(fault_vfs::truncate)) return rc;
    return real_of(f)->pMethods->xTruncate(real_of(f), size);
}
int x_sync(sqlite3_file* f, int flags) {
    active->note_call();
    ++active->counts_.syncs;
    if (const int rc = active->check(fault_vfs::sync)) return rc;
    return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) {
    active->note_call();
    return real_of(f)->pMethods->xFileSize(real_of(f), size);
}
int x_lock(sqlite3_file* f, int level) {
    active->note_call();
    ++active->counts_.locks;
    return real_of(f)->pMethods->xLock(real_of(f), level);
}
int x_unlock(sqlite3_file* f, int level) {
    active->note_call();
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
    active->note_call();
    // Kept apart from `locks` because in WAL mode SQLite coordinates readers and writers through
    // these shared-memory locks.
    ++active->counts_.shm_locks;
    return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) {
    real_of(f)->pMethods->xShmBarrier(real_of(f));
}
int x_shm_unmap(sqlite3_file* f, int del) {
    return real_of(f)->pMethods->xShmUnmap(real_of(f), del);
}
int x_fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    return real_of(f)->pMethods->xFetch(real_of(f), off, n, out);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return real_of(f)->pMethods->xUnfetch(real_of(f), off, p);
}

// The entries are positional and must follow the order of sqlite3_io_methods. Version 3 tells
// SQLite that the shared-memory and fetch entries are there, so the real file has to provide them
// too.
const sqlite3_io_methods methods = {
    3,          x_close,       x_read,           x_write,        x_truncate,    x_sync,   x_file_size,
    x_lock,     x_unlock,      x_check_reserved, x_file_control, x_sector_size, x_device, x_shm_map,
    x_shm_lock, x_shm_barrier, x_shm_unmap,      x_fetch,        x_unfetch,
};

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    active->note_call();
    auto* wrapped = reinterpret_cast<fault_file*>(f);
    // The constructor asks for room for both structs in szOsFile. With 8-byte pointers fault_file
    // takes 16 bytes, so the real file starts at byte 16.
    wrapped->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(fault_file));
    sqlite3_vfs* real = active->real_;
    // Only the main database loses its write flags; journals and the WAL open as asked. CREATE has
    // to go along with READWRITE, since SQLite allows it only in that combination.
    if (active->read_only_ && (flags & SQLITE_OPEN_MAIN_DB))
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    const int rc = real->xOpen(real, name, wrapped->real, flags, out_flags);
    // SQLite calls xClose exactly when pMethods is set, so mirror the real file.
    wrapped->base.pMethods = wrapped->real->pMethods ? &methods : nullptr;
    return rc;
}
int x_delete(sqlite3_vfs*, const char* name, int sync_dir) {
    return active->real_->xDelete(active->real_, name, sync_dir);
}
int x_access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return active->real_->xAccess(active->real_, name, flags, out);
}
int x_full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return active->real_->xFullPathname(active->real_, name, n, out);
}

}  // namespace

fault_vfs::fault_vfs() {
    if (active) throw std::logic_error("one fault_vfs at a time");
    real_ = sqlite3_vfs_find(nullptr);
    // Copying keeps the entries that are not replaced below, such as those for time, sleep and
    // randomness.
    vfs_ = *real_;
    vfs_.pNext = nullptr;
    vfs_.zName = "starward_fault";
    vfs_.szOsFile = int(sizeof(fault_file)) + real_->szOsFile;
    vfs_.xOpen = x_open;
    vfs_.xDelete = x_delete;
    vfs_.xAccess = x_access;
    vfs_.xFullPathname = x_full_pathname;
    // Set before registration, because from then on an open may reach x_open, which uses it.
    active = this;
    sqlite3_vfs_register(&vfs_, 1);
}

fault_vfs::~fault_vfs() {
    sqlite3_vfs_unregister(&vfs_);
    // Registering again makes the real VFS the default explicitly, rather than leaving that choice
    // to SQLite.
    sqlite3_vfs_register(real_, 1);
    active = nullptr;
}

void fault_vfs::fail_from(long n, unsigned ops, int code) {
    ops_ = ops;
    at_ = n;
    code_ = code;
    counted_ = 0;
    kill_ = false;
    fired_ = false;
}

void fault_vfs::kill_at(long n, unsigned ops) {
    fail_from(n, ops, SQLITE_OK);
    // Has to follow fail_from(), which clears the flag.
    kill_ = true;
}

void fault_vfs::disarm() {
    // Leaves fired_ alone, so fired() can still be asked afterwards.
    ops_ = 0;
}

int fault_vfs::check(unsigned which) {
    if (!(ops_ & which)) return SQLITE_OK;
    // Only the selected kinds are counted. After fail_from(3, write | sync, SQLITE_FULL), the
    // calls write, truncate, sync, write count 1, nothing, 2, 3: the last one fails, and so does
    // every later write or sync.
    if (++counted_ < at_) return SQLITE_OK;
    // SIGKILL cannot be caught, so no destructor or cleanup in this process runs after it.
    if (kill_) std::raise(SIGKILL);
    fired_ = true;
    return code_;
}

}  // namespace store_test
