// What a frame pays to save: the time of commit() at the end of each frame when every sync
// of the save takes 50 ms (slow phone storage), with the writer thread and without it,
// beside a memory store, and while another program holds the save's lock. Play-like frames: the frame's
// scroll key every frame, a score every 10 frames, a hangar purchase (five keys) every 60 frames. Frames are
// 16 ms apart.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/sqlite_store.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// One sync lasts about three frame gaps (50 / 16 = 3.1), so a commit that waits for it stands out
// clearly in the figures.
constexpr auto sync_delay = std::chrono::milliseconds(50);
constexpr auto frame_gap = std::chrono::milliseconds(16);

// A VFS in front of the default one whose every sync sleeps 50 ms first.
struct slow_file {
    // Must stay the first member: SQLite hands out a pointer to it, and real_of casts that pointer
    // back to the whole struct.
    sqlite3_file base;
    // Points into the same allocation, just behind this struct; SQLite owns the memory, so nothing
    // here frees it.
    sqlite3_file* real;
};
// Set by install_slow_vfs; each function below that opens, deletes or looks up a file goes through
// it, so it must be set before the first database is opened.
sqlite3_vfs* real_vfs = nullptr;
sqlite3_file* real_of(sqlite3_file* f) {
    return reinterpret_cast<slow_file*>(f)->real;
}

// Relies on the parameter being called f, and needs at least one argument after the name. The
// methods that take only the file are therefore written out in full.
#define FORWARD(name, ...) real_of(f)->pMethods->name(real_of(f), __VA_ARGS__)
int x_close(sqlite3_file* f) {
    return real_of(f)->pMethods->xClose(real_of(f));
}
int x_read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return FORWARD(xRead, b, n, o);
}
int x_write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return FORWARD(xWrite, b, n, o);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 s) {
    return FORWARD(xTruncate, s);
}
int x_sync(sqlite3_file* f, int flags) {
    // Sleeps on whichever thread asked for the sync. That is what separates the two modes: the
    // delay lands on the frame only if the frame's own thread does the writing.
    std::this_thread::sleep_for(sync_delay);
    return FORWARD(xSync, flags);
}
int x_size(sqlite3_file* f, sqlite3_int64* s) {
    return FORWARD(xFileSize, s);
}
int x_lock(sqlite3_file* f, int l) {
    return FORWARD(xLock, l);
}
int x_unlock(sqlite3_file* f, int l) {
    return FORWARD(xUnlock, l);
}
int x_reserved(sqlite3_file* f, int* r) {
    return FORWARD(xCheckReservedLock, r);
}
int x_control(sqlite3_file* f, int op, void* a) {
    return FORWARD(xFileControl, op, a);
}
int x_sector(sqlite3_file* f) {
    return real_of(f)->pMethods->xSectorSize(real_of(f));
}
int x_device(sqlite3_file* f) {
    return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f));
}
int x_shm_map(sqlite3_file* f, int p, int s, int e, void volatile** o) {
    return FORWARD(xShmMap, p, s, e, o);
}
int x_shm_lock(sqlite3_file* f, int o, int n, int fl) {
    return FORWARD(xShmLock, o, n, fl);
}
void x_shm_barrier(sqlite3_file* f) {
    real_of(f)->pMethods->xShmBarrier(real_of(f));
}
int x_shm_unmap(sqlite3_file* f, int d) {
    return FORWARD(xShmUnmap, d);
}
int x_fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
    return FORWARD(xFetch, o, n, p);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return FORWARD(xUnfetch, o, p);
}
#undef FORWARD

// Version 3 tells SQLite that the shared-memory methods, used by write-ahead logging, and the
// fetch pair, used for memory-mapped reading, are present. The real file's table must have them
// too, since each call is passed on.
const sqlite3_io_methods slow_methods = {
    3,          x_close,       x_read,      x_write,   x_truncate, x_sync,   x_size,
    x_lock,     x_unlock,      x_reserved,  x_control, x_sector,   x_device, x_shm_map,
    x_shm_lock, x_shm_barrier, x_shm_unmap, x_fetch,   x_unfetch,
};

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    auto* wrapped = reinterpret_cast<slow_file*>(f);
    // SQLite allocates szOsFile bytes for f, which install_slow_vfs enlarges for this layout: the
    // wrapper first, the real VFS's own file object right behind it.
    wrapped->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(slow_file));
    const int rc = real_vfs->xOpen(real_vfs, name, wrapped->real, flags, out);
    // SQLite calls xClose whenever pMethods is set, even after a failed open. Copying the real
    // file's null keeps x_close from being called on a file that has no methods.
    wrapped->base.pMethods = wrapped->real->pMethods ? &slow_methods : nullptr;
    return rc;
}
int x_delete(sqlite3_vfs*, const char* n, int s) {
    return real_vfs->xDelete(real_vfs, n, s);
}
int x_access(sqlite3_vfs*, const char* n, int fl, int* o) {
    return real_vfs->xAccess(real_vfs, n, fl, o);
}
int x_full(sqlite3_vfs*, const char* n, int k, char* o) {
    return real_vfs->xFullPathname(real_vfs, n, k, o);
}

// Call once, before any database is opened. A second call would find the slow VFS as the default
// and make it forward to itself without end.
void install_slow_vfs() {
    // Static because SQLite keeps the pointer after registration.
    static sqlite3_vfs vfs;
    real_vfs = sqlite3_vfs_find(nullptr);
    // The copy keeps the default's remaining functions, such as randomness and time; only those
    // that touch files by name are replaced below.
    vfs = *real_vfs;
    vfs.pNext = nullptr;
    vfs.zName = "starward_slow_sync";
    vfs.szOsFile = int(sizeof(slow_file)) + real_vfs->szOsFile;
    vfs.xOpen = x_open;
    vfs.xDelete = x_delete;
    vfs.xAccess = x_access;
    vfs.xFullPathname = x_full;
    // The 1 makes it the default, so connections that name no VFS use it.
    sqlite3_vfs_register(&vfs, 1);
}

struct figures {
    double p50_us, p99_us, max_us, close_ms;
    int frames;
};

// Runs the frames, timing only commit(), then closes the store. frames must be at least 1, since
// the percentiles read from the sorted list of commit times.
figures play(engine::key_value_store& store, int frames) {
    std::vector<double> commit_us;
    for (int frame = 0; frame < frames; ++frame) {
        // The value differs from the previous frame's each time, so no commit is without a change.
        store.write_int("weapon_index", frame % 7);
        if (frame % 10 == 0) store.write_int("user_price", 2000 + frame);
        if (frame % 60 == 0) {
            // Frames divisible by 60 are also divisible by 10, so this overwrites the score just
            // written: at frame 60, 2060 becomes 1060 before the commit.
            store.write_int("user_price", 1000 + frame);
            store.write_int("ship_index", frame / 60 % 4);
            store.write_float("ship_endurance_capacity", 0.015f + float(frame) * 1e-5f);
            store.write_int("owned ship " + std::to_string(frame / 60 % 4), 1);
            store.write_int("current_bullet_index", frame / 60 % 3);
        }
        const auto t0 = clock_type::now();
        store.commit();
        commit_us.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - t0).count());
        std::this_thread::sleep_for(frame_gap);
    }
    const auto t0 = clock_type::now();
    // Closing is timed separately, so that work put off by quick commits still shows. A store of
    // another type is left as it is, and its figure is close to zero.
    if (auto* s = dynamic_cast<engine::sqlite_store*>(&store)) s->close();
    const double close_ms = std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
    std::sort(commit_us.begin(), commit_us.end());
    // The rank is rounded down. With 300 frames p99 is index 296 (0.99 * 299 = 296.01), the fourth
    // slowest; with 30 frames it is index 28, the second slowest.
    const auto at = [&](double q) { return commit_us[std::size_t(q * double(commit_us.size() - 1))]; };
    return {at(0.5), at(0.99), commit_us.back(), close_ms, frames};
}

void print(const char* name, const figures& f) {
    std::printf("%-44s frames %4d  commit p50 %9.1f us  p99 %9.1f us  max %9.1f us  close %7.1f ms\n", name,
                f.frames, f.p50_us, f.p99_us, f.max_us, f.close_ms);
}

}  // namespace

int main() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("machine load (1/5/15 min): %.2f %.2f %.2f, %u hardware threads\n", load[0], load[1],
                    load[2], std::thread::hardware_concurrency());
    // The process id keeps runs at the same time apart; remove_all clears what an earlier process
    // with the same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("starward_store_bench_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Must come before the first sqlite_store, or its file would be opened through the normal VFS.
    install_slow_vfs();
    {
        engine::memory_store memory;
        print("memory store (baseline)", play(memory, 300));
    }
    {
        engine::sqlite_store save(dir / "threaded.sqlite3", {}, {.writer_thread = true});
        print("save, every sync 50 ms, writer thread", play(save, 300));
    }
    {
        engine::sqlite_store save(dir / "inline.sqlite3", {}, {.writer_thread = false});
        // Only 30 frames: if each commit waits for a sync, 300 would add at least 15 seconds.
        print("save, every sync 50 ms, no writer thread", play(save, 30));
    }
    {
        // Another program holds the save's write lock for the whole run.
        const fs::path file = dir / "locked.sqlite3";
        engine::sqlite_store save(file, {}, {.writer_thread = true});
        save.write_int("user_price", 1);
        save.commit();
        // The first save has to be finished before the other connection asks for the lock, so that
        // the two do not compete for it.
        save.wait_for_writer();
        sqlite3* other = nullptr;
        sqlite3_open(file.c_str(), &other);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would take none until the first
        // statement that needs it.
        sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // play also closes the store, so the close time here is measured with the lock still held;
        // the rollback comes only afterwards.
        const figures f = play(save, 300);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        print("save locked by another program, writer thread", f);
    }
    fs::remove_all(dir);
}
