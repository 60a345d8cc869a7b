#include "engine/store/sqlite_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Opening may wait for another program that is writing; a batch gives up quickly and
// is tried again later, so that a save held busy by another program holds back little
// (and, without a writer thread, stalls a frame little); closing is the last chance.
constexpr int open_busy_ms = 500;
constexpr int writer_busy_ms = 100;
constexpr int close_busy_ms = 2000;
constexpr int longest_commit_pause = 63;  // commit() calls skipped at most between retries

// Marks the file as ours ("SWRD") and versions its layout.
constexpr int application_id = 0x53575244;
constexpr int format_version = 1;
constexpr const char* table_name = "settings";

// STRICT keeps every value exactly as bound (no type conversion), WITHOUT ROWID keys the
// table by the key itself. The checks are verified again by PRAGMA quick_check at open.
constexpr const char* create_table_sql =
    "CREATE TABLE settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float')),"
    " value ANY NOT NULL,"
    " CHECK (type = 'int' AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647"
    " OR type = 'float' AND (typeof(value) = 'real' OR typeof(value) = 'blob' AND length(value) = 4))"
    ") STRICT, WITHOUT ROWID";

constexpr const char* upsert_sql =
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";

// While a save's content is being read, these errors come from the file system, the
// machine or another program, and say nothing about the file; any other error (corrupt,
// not a database, an unsupported format in its header) is the content's fault.
bool is_damage(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_AUTH:
        case SQLITE_PROTOCOL:
        case SQLITE_NOLFS:
        case SQLITE_INTERRUPT:
        case SQLITE_ABORT:
        case SQLITE_MISUSE:
        case SQLITE_SCHEMA:
            return false;
        default:
            return true;
    }
}

std::string quoted(const fs::path& p) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about "\"" + string at -O3.
    std::string out = "\"";
    out += p.string();
    out += '"';
    return out;
}

// A float is stored as a REAL, which holds every float exactly. SQLite turns a NaN REAL
// into NULL, so a NaN is stored as its four bytes (little-endian) instead.
std::uint32_t float_bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

void nan_bytes(float f, unsigned char out[4]) {
    const std::uint32_t bits = float_bits(f);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

float float_from_bytes(const unsigned char in[4]) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= std::uint32_t(in[i]) << (8 * i);
    return std::bit_cast<float>(bits);
}

std::string utc_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

fs::path with_suffix(const fs::path& p, std::string_view suffix) {
    return fs::path(p.string() + std::string(suffix));
}

bool exists_at_all(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// rename() that never replaces an existing target: false with errno EEXIST if it exists.
bool rename_no_replace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // The file system cannot rename without replacing: check first (racy, but only
    // another instance moving the same save aside in the same second could lose).
    if (exists_at_all(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// Moves the save and its -wal and -shm to "<file>.corrupt-<stamp>[-n]" (+ "-wal", "-shm",
// so that the three still open together). Returns the new name of the first file moved
// (the save, or its log when there is no save), or empty with `problem` set.
fs::path move_aside(const fs::path& file, std::string& problem) {
    const std::string stamp = utc_stamp();
    const bool has_db = exists_at_all(file);
    fs::path target;
    for (int n = 1; n <= 1000 && target.empty(); ++n) {
        fs::path candidate = with_suffix(file, ".corrupt-" + stamp + (n > 1 ? "-" + std::to_string(n) : ""));
        if (exists_at_all(with_suffix(candidate, "-wal")) || exists_at_all(with_suffix(candidate, "-shm")))
            continue;
        if (!has_db) {
            if (exists_at_all(candidate)) continue;
            target = candidate;
        } else if (rename_no_replace(file, candidate)) {
            target = candidate;
        } else if (errno != EEXIST) {
            problem = std::strerror(errno);
            return {};
        }
    }
    if (target.empty()) {
        problem = "no free name to move it to";
        return {};
    }
    // The log must go with its database: left behind, SQLite would apply it to the fresh
    // save or delete it.
    const fs::path wal = with_suffix(file, "-wal");
    if (exists_at_all(wal) && !rename_no_replace(wal, with_suffix(target, "-wal"))) {
        problem = "cannot move " + quoted(wal) + ": " + std::strerror(errno);
        return {};
    }
    // The -shm holds only an index SQLite rebuilds; moving it keeps the set together.
    const fs::path shm = with_suffix(file, "-shm");
    if (exists_at_all(shm)) rename_no_replace(shm, with_suffix(target, "-shm"));
    return has_db ? target : with_suffix(target, "-wal");
}

}  // namespace

struct sqlite_store::writer_state {
    std::mutex mutex;
    std::condition_variable wake;  // to the writer: there is work, or it must stop
    std::condition_variable done;  // to the game: an attempt has finished
    bool threaded = false;

    entry_map waiting;  // handed over by commit(), not yet taken by the writer
    std::uint64_t waiting_batch = 0;
    entry_map current;  // being written, or kept after a failed attempt
    std::uint64_t current_batch = 0;
    std::atomic<std::uint64_t> durable{0};

    bool go = false;  // the writer may try now
    bool writing = false;
    bool stop = false;

    // After a failure, the writer tries again at growing intervals counted in commit()
    // calls, so that a save held busy by another program costs little.
    bool failing = false;
    int failed_attempts = 0;
    int commits_to_skip = 0;
    std::string last_failure;  // the failure last reported

    std::vector<std::string> reports;  // made on the writer, delivered by the game's thread
};

// --- opening ---------------------------------------------------------------------------

sqlite_store::sqlite_store(fs::path file, store_report receiver, store_options options)
    : file_(std::move(file)), report_(std::move(receiver)) {
    writer_ = std::make_unique<writer_state>();
    const auto tidy_up = [&] {
        close_handles();
        release_instance_lock();
    };
    try {
        if (!take_instance_lock()) {
            // Another copy of the game owns the save: its progress is shown, and this copy
            // writes nothing, so that neither overwrites the other's progress.
            other_copy_ = true;
            report("save: another Starward is using this save (" + quoted(file_) +
                   "); this copy shows its progress but changes are not saved");
            try {
                read_without_writing();
            } catch (const save_open_error& e) {
                // The owner may be creating the save this moment, or it is damaged: that
                // is the owner's to handle, never this copy's.
                close_handles();
                values_.clear();
                report(std::string(e.what()) + "; this copy starts with no saved progress");
            }
            return;
        }
        try {
            open_database(open_busy_ms);
            load_values();
        } catch (const save_open_error& e) {
            close_handles();
            // Damage is for open_save to handle; with no save to read there is nothing to show.
            if (e.damaged() || !exists_at_all(file_)) throw;
            // Locked, read-only, a full disk: read what the save holds all the same, keep
            // the changes in memory and try to open it for writing again later.
            try {
                read_without_writing();
            } catch (const save_open_error&) {
                throw e;
            }
            writer_->failing = true;
            writer_->failed_attempts = 1;
            writer_->last_failure = e.what();
            report(std::string(e.what()) +
                   "; its progress is read and shown, but changes are not saved until " +
                   "it can be written (tried again while the game runs)");
        }
        if (db_) {
            // Validated: from now on closing may fold the log back into the database.
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
            sqlite3_busy_timeout(db_, writer_busy_ms);
        }
    } catch (const save_open_error& e) {
        tidy_up();
        std::error_code ec;
        const std::string what = e.what();
        if (e.damaged() && fs::is_symlink(file_, ec) && what.find("symbolic link") == std::string::npos)
            throw save_open_error(what + "; it is a symbolic link to " + quoted(fs::read_symlink(file_, ec)) +
                                      ": the link is moved aside and its target is left as it is",
                                  true);
        throw;
    } catch (...) {
        tidy_up();
        throw;
    }
    if (options.writer_thread && !other_copy_) {
        try {
            // From here on only the writer uses the connection, until close() joins it.
            writer_->threaded = true;
            thread_ = std::thread([this] { run_writer(); });
        } catch (const std::system_error&) {
            writer_->threaded = false;
            // No thread to be had: commit() writes itself, as in a build without threads.
        }
    }
}

bool sqlite_store::take_instance_lock() {
    // A lock file beside the save, held for the store's life: the kernel lets it go when
    // the game ends, however it ends.
    const fs::path lock_file = with_suffix(file_, ".lock");
    int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fd = ::open(lock_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // cannot lock here (a read-only place): opening will tell
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lock_fd_ = fd;
        return true;
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
}

void sqlite_store::release_instance_lock() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
}

sqlite_store::~sqlite_store() {
    close();
}

namespace {

// Runs one statement on a save being opened and returns the first column of every row as
// text. Errors become save_open_error, "damaged" when SQLite says the content is bad.
class open_query {
public:
    open_query(sqlite3* db, const fs::path& file) : db_(db), file_(file) {}

    std::vector<std::string> rows(const char* sql) const { return rows(sql, nullptr); }

    // As single(), retrying for up to `ms` while another connection holds the lock: SQLite
    // does not wait by itself when switching to write-ahead logging.
    std::string single_waiting(const char* sql, int ms) const {
        int busy_rc = SQLITE_OK;
        for (int waited = 0;; waited += 10) {
            const auto r = rows(sql, &busy_rc);
            if (busy_rc == SQLITE_OK) return r.empty() ? std::string() : r.front();
            if (waited >= ms) fail(busy_rc, sqlite3_errstr(busy_rc));
            sqlite3_sleep(10);
        }
    }

    // With `busy`, a busy or locked database sets *busy instead of throwing.
    std::vector<std::string> rows(const char* sql, int* busy) const {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        std::vector<std::string> out;
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                const auto* text = sqlite3_column_text(stmt, 0);
                out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        if (rc != SQLITE_DONE) {
            const std::string message = sqlite3_errmsg(db_);
            sqlite3_finalize(stmt);
            if (busy && ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)) {
                *busy = rc;
                return {};
            }
            fail(rc, message);
        }
        sqlite3_finalize(stmt);
        if (busy) *busy = SQLITE_OK;
        return out;
    }

    // Runs f() inside a transaction opened by `begin`; rolled back if f throws.
    template <class F>
    auto in_transaction(const char* begin, F f) const {
        rows(begin);
        try {
            auto result = f();
            rows("COMMIT");
            return result;
        } catch (...) {
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::string single(const char* sql) const {
        const auto r = rows(sql);
        return r.empty() ? std::string() : r.front();
    }

    [[noreturn]] void fail(int rc, const std::string& what) const {
        if (is_damage(rc)) throw save_open_error("save: " + quoted(file_) + " is damaged: " + what, true);
        throw save_open_error("save: cannot open " + quoted(file_) + ": " + what, false);
    }

    [[noreturn]] void damaged(const std::string& what) const {
        throw save_open_error("save: " + quoted(file_) + " is damaged: " + what, true);
    }

    [[noreturn]] void unusable(const std::string& what) const {
        throw save_open_error("save: cannot use " + quoted(file_) + ": " + what, false);
    }

private:
    sqlite3* db_;
    const fs::path& file_;
};

// True when the file holds no tables yet (a new or empty file); throws when it holds
// anything other than our one table in our format.
bool check_layout(const open_query& q) {
    const int app = std::stoi(q.single("PRAGMA application_id"));
    const int version = std::stoi(q.single("PRAGMA user_version"));
    const auto objects = q.rows("SELECT type || ' ' || name FROM sqlite_schema ORDER BY name");
    if (objects.empty() && (app == 0 || app == application_id) && (version == 0 || version == format_version))
        return true;
    if (app != application_id) q.damaged("it is not a Starward save (another program's database)");
    if (version != format_version)
        q.damaged("its save format is " + std::to_string(version) + ", this game reads format " +
                  std::to_string(format_version));
    if (objects != std::vector<std::string>{std::string("table ") + table_name})
        q.damaged("it holds other tables, indexes or triggers than the settings table");
    const auto columns = q.rows(
        "SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || pk"
        " FROM pragma_table_info('settings') ORDER BY cid");
    const std::vector<std::string> expected{"key TEXT 1 1", "type TEXT 1 0", "value ANY 1 0"};
    if (columns != expected) q.damaged("its settings table has other columns than key, type, value");
    return false;
}

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// SQLite's write-ahead-log checksum: a running pair over 32-bit words, read in the byte
// order the log's magic number names.
void wal_checksum(const unsigned char* data, std::size_t n, bool big_endian, std::uint32_t& s0,
                  std::uint32_t& s1) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        const std::uint32_t a = big_endian ? be32(data + i) : le32(data + i);
        const std::uint32_t b = big_endian ? be32(data + i + 4) : le32(data + i + 4);
        s0 += a + s1;
        s1 += b + s0;
    }
}

// SQLite replays a write-ahead log up to its first frame that fails its checksum and drops
// the rest. What a kill or a power cut leaves at the end of the log (a frame cut short,
// frames of a transaction that never committed, frames of an older round of the log) is
// normal and holds nothing acknowledged. A log in which frames after the failing one still
// check out on their own and complete transactions is damaged: replaying it would silently
// drop committed progress. Returns what is wrong, or empty. `page_size` is the database's
// (0 when it has none), so that a flipped bit in the log's header cannot hide the frames.
std::string wal_damage(const std::string& log, std::uint32_t page_size) {
    constexpr std::size_t header_size = 32, frame_header_size = 24;
    if (log.size() < header_size) return {};
    const auto* b = reinterpret_cast<const unsigned char*>(log.data());
    const std::uint32_t magic = be32(b);
    const bool known_magic = magic == 0x377f0682 || magic == 0x377f0683;
    if (page_size == 0) page_size = be32(b + 8);
    if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) return {};
    const std::size_t frame_size = frame_header_size + page_size;
    const std::size_t frames = (log.size() - header_size) / frame_size;
    if (frames == 0) return {};
    const auto frame = [&](std::size_t i) { return b + header_size + i * frame_size; };
    // Whether frame i checks out when its checksum starts from `seed`.
    const auto frame_ok = [&](std::size_t i, bool big_endian, const std::uint32_t seed[2],
                              const unsigned char* salts) {
        const unsigned char* f = frame(i);
        if (std::memcmp(f + 8, salts, 8) != 0) return false;
        std::uint32_t s0 = seed[0], s1 = seed[1];
        wal_checksum(f, 8, big_endian, s0, s1);
        wal_checksum(f + frame_header_size, page_size, big_endian, s0, s1);
        return s0 == be32(f + 16) && s1 == be32(f + 20);
    };
    const std::uint32_t header_sum[2] = {be32(b + 24), be32(b + 28)};

    // The frames SQLite would replay.
    std::size_t first_bad = 0;
    bool header_ok = false;
    if (known_magic) {
        std::uint32_t s0 = 0, s1 = 0;
        wal_checksum(b, 24, magic & 1, s0, s1);
        header_ok =
            be32(b + 4) == 3007000 && be32(b + 8) == page_size && s0 == header_sum[0] && s1 == header_sum[1];
    }
    if (header_ok) {
        std::uint32_t seed[2] = {header_sum[0], header_sum[1]};
        for (; first_bad < frames && frame_ok(first_bad, magic & 1, seed, b + 16); ++first_bad) {
            seed[0] = be32(frame(first_bad) + 16);
            seed[1] = be32(frame(first_bad) + 20);
        }
        if (first_bad == frames) return {};
    }
    // The frames after it, each checked on its own against the checksum its predecessor
    // holds. With a damaged header the first frame's salts stand for the log's round.
    const unsigned char* salts = header_ok ? b + 16 : frame(0) + 8;
    for (const bool big_endian : {true, false}) {
        if (known_magic && big_endian != bool(magic & 1)) continue;
        std::size_t hidden_commits = 0;
        for (std::size_t j = first_bad; j < frames; ++j) {
            const std::uint32_t seed[2] = {j == 0 ? header_sum[0] : be32(frame(j - 1) + 16),
                                           j == 0 ? header_sum[1] : be32(frame(j - 1) + 20)};
            if (be32(frame(j) + 4) != 0 && frame_ok(j, big_endian, seed, salts)) ++hidden_commits;
        }
        if (hidden_commits > 0)
            return (header_ok ? "frame " + std::to_string(first_bad + 1) + " of " + std::to_string(frames)
                              : std::string("its header")) +
                   " is damaged, and " + std::to_string(hidden_commits) +
                   " committed transactions after it would be dropped";
    }
    return {};
}

// Copies `bytes` to a new file "<base>.damaged-<stamp>[-n]", never replacing one, and syncs
// it. Returns its name, or empty with `problem` set.
fs::path keep_copy(const fs::path& base, const std::string& bytes, std::string& problem) {
    const std::string stamp = utc_stamp();
    for (int n = 1; n <= 1000; ++n) {
        fs::path target = with_suffix(base, ".damaged-" + stamp + (n > 1 ? "-" + std::to_string(n) : ""));
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            problem = std::strerror(errno);
            return {};
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += std::size_t(w);
        }
        const bool ok = done == bytes.size() && ::fsync(fd) == 0;
        if (!ok) problem = std::strerror(errno);
        ::close(fd);
        if (ok) return target;
        ::unlink(target.c_str());
        return {};
    }
    problem = "no free name to copy it to";
    return {};
}

// Reads the file at `p` (its first `limit` bytes at most).
bool read_whole(const fs::path& p, std::string& out, std::size_t limit = SIZE_MAX) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buffer[65536];
    while (out.size() < limit) {
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ::close(fd);
            return false;
        }
        if (r == 0) break;
        out.append(buffer, std::min(std::size_t(r), limit - out.size()));
    }
    ::close(fd);
    return true;
}

}  // namespace

void sqlite_store::open_database(int busy_ms) {
    const open_query q(nullptr, file_);
    // STRICT tables need SQLite 3.37; an older library would call every save damaged.
    if (sqlite3_libversion_number() < 3037000)
        q.unusable(std::string("SQLite ") + sqlite3_libversion() + " is too old (3.37 or later is needed)");
    std::error_code ec;
    check_file();
    // SQLite deletes the write-ahead log of an empty database; such a log may hold the
    // player's progress, so the pair is treated as damaged and kept.
    const fs::path wal = with_suffix(file_, "-wal");
    const auto db_size = fs::file_size(file_, ec);
    const bool db_empty = ec || db_size == 0;
    ec.clear();
    const auto wal_size = fs::file_size(wal, ec);
    if (db_empty && !ec && wal_size > 0)
        q.damaged("it has a write-ahead log " + quoted(wal) + " but no database content");
    if (!db_empty && !ec && wal_size > 0) check_log();

    const int rc = sqlite3_open_v2(
        file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) q.unusable(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    const open_query query(db_, file_);
    sqlite3_busy_timeout(db_, busy_ms);
    // Until the file is known good, closing must not write the log into it: a damaged
    // save is moved aside exactly as it was found.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // A save is data from outside: no schema tricks, no functions run from it.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (sqlite3_db_readonly(db_, "main") == 1) query.unusable("it cannot be written (read-only)");

    // One read transaction, so that the check sees one state of a save another instance
    // may be creating at this moment.
    const bool fresh = query.in_transaction("BEGIN", [&] {
        const auto check = query.rows("PRAGMA quick_check");
        if (check != std::vector<std::string>{"ok"})
            query.damaged("it fails its integrity check (" +
                          (check.empty() ? std::string("no result") : check[0]) + ")");
        return check_layout(query);
    });

    // A committed value must survive a crash or a power cut: every commit is synced to the
    // write-ahead log. Both settings are read back, since SQLite may refuse them quietly.
    const std::string mode = query.single_waiting("PRAGMA journal_mode = WAL", busy_ms);
    if (mode != "wal")
        query.unusable("the file system does not allow write-ahead logging (journal mode " + mode + ")");
    query.rows("PRAGMA synchronous = FULL");
    if (query.single("PRAGMA synchronous") != "2") query.unusable("synchronous = FULL is not in effect");
    // Keep the log short: the save is a few kilobytes, so checkpoint every 64 pages and
    // cut the log file back to 1 MiB after a checkpoint, however long the game runs.
    query.rows("PRAGMA wal_autocheckpoint = 64");
    query.rows("PRAGMA journal_size_limit = 1048576");

    // One write transaction, which proves the file can be written and, for a new save,
    // creates the table after checking again, so that two instances starting at once
    // create it once and neither takes the other's new table for a foreign one.
    const auto write_step = [&](const std::string& sql) {
        const int step = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
        // The file opened for writing, so a plain read-only refusal comes from its header
        // (a write format this SQLite does not know).
        if (step == SQLITE_READONLY) query.damaged("its header forbids writing to it");
        if (step != SQLITE_OK) query.fail(step, sqlite3_errmsg(db_));
    };
    bool created = false;
    try {
        write_step("BEGIN IMMEDIATE");
        if (fresh && check_layout(query)) {
            write_step(create_table_sql);
            write_step("PRAGMA application_id = " + std::to_string(application_id));
            created = true;
        }
        // Rewrites the version it holds: a write that changes nothing, rolled back for a
        // save that exists.
        write_step("PRAGMA user_version = " + std::to_string(format_version));
        write_step(created ? "COMMIT" : "ROLLBACK");
    } catch (...) {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (created && query.in_transaction("BEGIN", [&] { return check_layout(query); }))
        query.unusable("the settings table could not be created");

    const auto prepare = [&](const char* sql, sqlite3_stmt*& stmt) {
        const int prc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (prc != SQLITE_OK) query.fail(prc, sqlite3_errmsg(db_));
    };
    prepare("BEGIN IMMEDIATE", begin_);
    prepare(upsert_sql, upsert_);
    prepare("COMMIT", commit_);
    prepare("ROLLBACK", rollback_);
}

void sqlite_store::read_without_writing() {
    const open_query q(nullptr, file_);
    if (!exists_at_all(file_)) return;  // nothing saved yet
    check_file();
    const int rc =
        sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) q.unusable(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(db_, writer_busy_ms);
    const open_query query(db_, file_);
    const bool fresh = query.in_transaction("BEGIN", [&] {
        const auto check = query.rows("PRAGMA quick_check");
        if (check != std::vector<std::string>{"ok"})
            query.damaged("it fails its integrity check (" +
                          (check.empty() ? std::string("no result") : check[0]) + ")");
        return check_layout(query);
    });
    if (!fresh) load_values();
    // The values are in memory now; the file is opened again only to write.
    close_handles();
}

void sqlite_store::check_file() {
    const open_query q(nullptr, file_);
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(file_, ec);
    if (!fs::exists(own)) return;  // a new save
    // What the bytes at `p` are, when they are not a SQLite database with content; empty
    // when they are one (whether it is ours is checked once SQLite has it open).
    const auto not_a_database = [](const fs::path& p) -> std::string {
        std::error_code e;
        if (!fs::is_regular_file(p, e)) return fs::exists(p, e) ? "not a regular file" : "a missing file";
        std::string head;
        if (!read_whole(p, head, 100)) return {};  // unreadable: SQLite will say why
        if (head.empty()) return "an empty file";
        static constexpr char magic[] = "SQLite format 3";  // and its terminating zero
        if (head.size() < 100 || std::memcmp(head.data(), magic, sizeof magic) != 0)
            return "a file that is not a database";
        return {};
    };
    if (fs::is_symlink(own)) {
        // Through a link the game writes only into a save that exists: an empty or foreign
        // file behind it would become a database. The link is moved aside, never its target.
        const fs::path target = fs::read_symlink(file_, ec);
        if (const std::string what = not_a_database(file_); !what.empty())
            throw save_open_error("save: cannot use " + quoted(file_) + ": it is a symbolic link to " +
                                      quoted(target) + ", " + what + ", not a Starward save; the link is " +
                                      "moved aside and its target is left as it is",
                                  true);
        return;
    }
    if (!fs::is_regular_file(own)) q.unusable("it is not a regular file");
    // An empty file is a new save. SQLite would take a file of a few bytes for an empty
    // database too and overwrite it: whatever it holds is kept instead.
    if (const std::string what = not_a_database(file_); !what.empty() && what != "an empty file")
        q.damaged("it is " + what);
}

void sqlite_store::check_log() {
    const open_query q(nullptr, file_);
    // Opening replays the log and, once it is folded in, deletes it: a damaged one is
    // copied first, byte for byte, and the save opens with what precedes the damage.
    const fs::path wal = with_suffix(file_, "-wal");
    std::string db_head, log;
    std::uint32_t page_size = 0;
    if (read_whole(file_, db_head, 100) && db_head.size() >= 100) {
        const auto* h = reinterpret_cast<const unsigned char*>(db_head.data());
        page_size = std::uint32_t(h[16]) << 8 | h[17];
        if (page_size == 1) page_size = 65536;
    }
    if (!read_whole(wal, log)) return;  // SQLite will say what is wrong with it
    const std::string damage = wal_damage(log, page_size);
    if (damage.empty()) return;
    std::string problem;
    const fs::path kept = keep_copy(wal, log, problem);
    if (kept.empty())
        q.unusable("its write-ahead log " + quoted(wal) + " is damaged (" + damage +
                   ") and cannot be kept (" + problem + ")");
    report("save: the write-ahead log " + quoted(wal) + " is damaged: " + damage + "; it is kept as " +
           quoted(kept) + " and the save opens with the progress before the damage");
}

void sqlite_store::load_values() {
    const open_query query(db_, file_);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &stmt, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW) break;
        const auto* key_text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        std::string key(key_text ? key_text : "", std::size_t(sqlite3_column_bytes(stmt, 0)));
        const auto* type_text = sqlite3_column_text(stmt, 1);
        const std::string type = type_text ? reinterpret_cast<const char*>(type_text) : "";
        const int value_type = sqlite3_column_type(stmt, 2);
        entry e;
        bool good = false;
        if (type == "int" && value_type == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
            good = v >= INT32_MIN && v <= INT32_MAX;
            e.int_value = int(v);
        } else if (type == "float" && value_type == SQLITE_FLOAT) {
            good = true;
            e.is_float = true;
            e.float_value = static_cast<float>(sqlite3_column_double(stmt, 2));
        } else if (type == "float" && value_type == SQLITE_BLOB && sqlite3_column_bytes(stmt, 2) == 4) {
            good = true;
            e.is_float = true;
            e.float_value = float_from_bytes(static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 2)));
        }
        // The table's checks make this unreachable for an intact file; a bad entry is left
        // in the file untouched and reads 0 until the game writes the key again.
        if (!good) {
            std::string message = "save: " + quoted(file_);
            message.append(" has an unreadable entry \"").append(key).append("\" (type \"");
            message.append(type).append("\"); it reads 0");
            report(message);
            continue;
        }
        // Written before keys were checked, or by another program: read as it is, and
        // named in a form that any log or dump can hold.
        if (const std::string problem = key_problem(key); !problem.empty())
            report("save: " + quoted(file_) + " holds a malformed key \"" + escaped_key(key) + "\" (" +
                   problem + "); it is read as it is, and the game cannot write it");
        values_.insert_or_assign(std::move(key), e);
    }
    if (rc != SQLITE_DONE) {
        const std::string message = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        query.fail(rc, message);
    }
    sqlite3_finalize(stmt);
}

// --- values ----------------------------------------------------------------------------

void sqlite_store::set_entry(std::string_view key, const entry& value) {
    check_store_key(key);
    auto it = values_.find(key);
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), value).first;
    } else {
        entry& old = it->second;
        const bool same = old.is_float == value.is_float &&
                          (value.is_float ? float_bits(old.float_value) == float_bits(value.float_value)
                                          : old.int_value == value.int_value);
        // A screen may write the same value every frame; that must cost no disk work.
        if (same) return;
        old.is_float = value.is_float;
        old.int_value = value.int_value;
        old.float_value = value.float_value;
    }
    if (!it->second.dirty) {
        it->second.dirty = true;
        dirty_.push_back(it);
    }
}

void sqlite_store::write_int(std::string_view key, int value) {
    entry e;
    e.int_value = value;
    set_entry(key, e);
}

void sqlite_store::write_float(std::string_view key, float value) {
    entry e;
    e.is_float = true;
    e.float_value = value;
    set_entry(key, e);
}

int sqlite_store::read_int(std::string_view key) {
    const auto it = values_.find(key);
    return it == values_.end() || it->second.is_float ? 0 : it->second.int_value;
}

float sqlite_store::read_float(std::string_view key) {
    const auto it = values_.find(key);
    return it == values_.end() || !it->second.is_float ? 0.0f : it->second.float_value;
}

std::map<std::string, int> sqlite_store::all_ints() const {
    std::map<std::string, int> out;
    for (const auto& [k, e] : values_)
        if (!e.is_float) out.emplace(k, e.int_value);
    return out;
}

std::map<std::string, float> sqlite_store::all_floats() const {
    std::map<std::string, float> out;
    for (const auto& [k, e] : values_)
        if (e.is_float) out.emplace(k, e.float_value);
    return out;
}

// --- saving ----------------------------------------------------------------------------

void sqlite_store::rollback_if_open() {
    if (sqlite3_get_autocommit(db_)) return;
    sqlite3_step(rollback_);
    sqlite3_reset(rollback_);
}

bool sqlite_store::write_batch(const entry_map& batch) {
    // Runs a prepared statement to completion; on failure keeps SQLite's message.
    const auto run = [&](sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) last_error_ = sqlite3_errmsg(db_);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE;
    };
    rollback_if_open();  // a failed rollback of an earlier attempt must not block this one
    if (!run(begin_)) {
        rollback_if_open();
        return false;
    }
    for (const auto& [key, e] : batch) {
        sqlite3_bind_text(upsert_, 1, key.data(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(upsert_, 2, e.is_float ? "float" : "int", -1, SQLITE_STATIC);
        unsigned char bytes[4];
        if (!e.is_float) {
            sqlite3_bind_int(upsert_, 3, e.int_value);
        } else if (std::isnan(e.float_value)) {
            nan_bytes(e.float_value, bytes);
            sqlite3_bind_blob(upsert_, 3, bytes, 4, SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_double(upsert_, 3, double(e.float_value));
        }
        if (!run(upsert_)) {
            rollback_if_open();
            return false;
        }
    }
    if (!run(commit_)) {
        rollback_if_open();
        return false;
    }
    return true;
}

void sqlite_store::attempt_write(std::unique_lock<std::mutex>& lock, bool closing) {
    writer_state& w = *writer_;
    w.go = false;
    // What waits behind a failed or finished batch joins it: later values replace earlier
    // ones, and the merged transaction still holds whole frames only.
    for (auto& [key, e] : w.waiting) w.current.insert_or_assign(key, e);
    if (!w.waiting.empty()) w.current_batch = w.waiting_batch;
    w.waiting.clear();
    if (w.current.empty()) return;
    w.writing = true;
    lock.unlock();
    bool ok = true;
    if (!db_) {
        // The save could not be opened for writing at start: try again now.
        try {
            open_database(closing ? close_busy_ms : writer_busy_ms);
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
            sqlite3_busy_timeout(db_, writer_busy_ms);
        } catch (const save_open_error& e) {
            close_handles();
            last_error_ = e.what();
            ok = false;
        }
    }
    if (ok && closing) sqlite3_busy_timeout(db_, close_busy_ms);
    ok = ok && write_batch(w.current);  // `current` belongs to the writer alone
    lock.lock();
    w.writing = false;
    if (ok) {
        w.durable.store(w.current_batch);
        w.current.clear();
        if (w.failing)
            w.reports.push_back("save: " + quoted(file_) + " is written again after " +
                                std::to_string(w.failed_attempts) + " failed attempts");
        w.failing = false;
        w.failed_attempts = 0;
        w.commits_to_skip = 0;
        w.last_failure.clear();
        w.go = !w.waiting.empty();
    } else if (closing) {
        w.reports.push_back("save: cannot write " + quoted(file_) + " before closing (" + last_error_ +
                            "); " + std::to_string(w.current.size()) + " changed values are not saved");
    } else {
        ++w.failed_attempts;
        w.failing = true;
        w.commits_to_skip = std::min((1 << std::min(w.failed_attempts - 1, 6)) - 1, longest_commit_pause);
        // Reported once per kind of failure, not at every attempt while it persists.
        if (last_error_ != w.last_failure) {
            const std::string problem =
                last_error_.starts_with("save: ")
                    ? last_error_
                    : "save: cannot write " + quoted(file_) + " (" + last_error_ + ")";
            w.reports.push_back(problem +
                                "; progress is not being saved for now: " + std::to_string(w.current.size()) +
                                " changed values are kept in memory and saving is tried again");
            w.last_failure = last_error_;
        }
        w.go = false;  // batches handed meanwhile wait for the next retry
    }
    w.done.notify_all();
}

void sqlite_store::run_writer() {
    std::unique_lock lock(writer_->mutex);
    for (;;) {
        writer_->wake.wait(lock, [&] { return writer_->go || writer_->stop; });
        if (writer_->stop) break;
        attempt_write(lock, false);
    }
    attempt_write(lock, true);
}

void sqlite_store::deliver_reports() {
    if (!writer_) return;
    std::vector<std::string> reports;
    {
        const std::lock_guard lock(writer_->mutex);
        reports.swap(writer_->reports);
    }
    for (const auto& m : reports) report(m);
}

void sqlite_store::commit() {
    deliver_reports();
    if (other_copy_) return;  // said at start; the changes stay in memory
    if (closed_) {
        if (!dirty_.empty() && !reported_closed_)
            report("save: " + quoted(file_) + " is closed; later changes are kept in memory only");
        reported_closed_ = true;
        return;
    }
    writer_state& w = *writer_;
    bool nudge = false;
    {
        std::unique_lock lock(w.mutex);
        if (!dirty_.empty()) {
            for (const auto& it : dirty_) {
                it->second.dirty = false;
                w.waiting.insert_or_assign(it->first, it->second);
            }
            dirty_.clear();
            w.waiting_batch = ++handed_;
        }
        if (w.failing) {
            if (w.commits_to_skip > 0)
                --w.commits_to_skip;
            else
                w.go = true;
        } else if (!w.waiting.empty()) {
            w.go = true;
        }
        nudge = w.go;
        if (nudge && !w.threaded) attempt_write(lock, false);
    }
    if (nudge && w.threaded) w.wake.notify_one();
    deliver_reports();
}

bool sqlite_store::wait_for_writer() {
    if (writer_) {
        std::unique_lock lock(writer_->mutex);
        writer_->done.wait(lock, [&] { return !writer_->go && !writer_->writing; });
    }
    deliver_reports();
    return pending_count() == 0;
}

std::size_t sqlite_store::pending_count() const {
    if (!writer_) return dirty_.size();
    const std::lock_guard lock(writer_->mutex);
    std::size_t n = writer_->current.size();
    for (const auto& [key, e] : writer_->waiting) n += writer_->current.count(key) ? 0 : 1;
    for (const auto& it : dirty_)
        n += writer_->current.count(it->first) || writer_->waiting.count(it->first) ? 0 : 1;
    return n;
}

std::uint64_t sqlite_store::durable_batch() const {
    return writer_ ? writer_->durable.load() : 0;
}

key_value_store::save_status sqlite_store::status() const {
    if (other_copy_) return {false, "another Starward is using this save: progress is shown but not saved"};
    if (closed_) return {false, "progress is not being saved: " + quoted(file_) + " is closed"};
    const std::lock_guard lock(writer_->mutex);
    if (writer_->failing) {
        std::string why = writer_->last_failure;
        if (why.starts_with("save: ")) why.erase(0, 6);
        return {false, "progress is not being saved (" + why + "); trying again"};
    }
    return {};
}

void sqlite_store::stop_writer() {
    if (!writer_) return;
    std::unique_lock lock(writer_->mutex);
    for (const auto& it : dirty_) {
        it->second.dirty = false;
        writer_->waiting.insert_or_assign(it->first, it->second);
    }
    if (!dirty_.empty()) writer_->waiting_batch = ++handed_;
    dirty_.clear();
    if (thread_.joinable()) {
        writer_->stop = true;
        lock.unlock();
        writer_->wake.notify_one();
        thread_.join();
    } else {
        attempt_write(lock, true);
    }
}

void sqlite_store::close() {
    if (closed_) return;
    closed_ = true;
    if (!other_copy_) stop_writer();
    deliver_reports();
    close_handles();
    release_instance_lock();
}

void sqlite_store::close_handles() {
    for (sqlite3_stmt** stmt : {&begin_, &upsert_, &commit_, &rollback_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void sqlite_store::report(const std::string& message) const {
    // The receiver belongs to the game's thread: the writer leaves its reports for it.
    if (writer_ && thread_.joinable() && std::this_thread::get_id() == thread_.get_id()) {
        const std::lock_guard lock(writer_->mutex);
        writer_->reports.push_back(message);
        return;
    }
    if (report_) report_(message);
}

// --- the app's entry points ------------------------------------------------------------

fs::path default_save_dir() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data && fs::path(data).is_absolute())
        return fs::path(data) / "starward";
    fs::path home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else {
        std::vector<char> buffer(16384);
        passwd pw{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
            home = found->pw_dir;
    }
    if (home.empty()) return {};
    return home / ".local" / "share" / "starward";
}

std::unique_ptr<key_value_store> open_save(const fs::path& dir, store_report report, store_options options) {
    const auto say = [&](const std::string& message) {
        if (report) report(message);
    };
    // The memory store the game runs on when nothing can be saved; its status says why.
    const auto not_saved = [&](const std::string& message) {
        say(message + "; progress of this run is not saved");
        std::string reason = message.starts_with("save: ") ? message.substr(6) : message;
        return std::make_unique<memory_store>("progress is not saved: " + reason);
    };
    if (dir.empty())
        return not_saved("save: no save directory is known (set HOME or XDG_DATA_HOME, or pass --save-dir)");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return not_saved("save: cannot create the save directory " + quoted(dir) + " (" + ec.message() + ")");
    const fs::path file = dir / save_file_name;
    try {
        return std::make_unique<sqlite_store>(file, report, options);
    } catch (const save_open_error& e) {
        if (!e.damaged()) return not_saved(e.what());
        say(e.what());
    }
    std::string problem;
    const fs::path kept = move_aside(file, problem);
    if (kept.empty())
        return not_saved("save: cannot move the damaged save " + quoted(file) + " aside (" + problem +
                         "); it is left as it is");
    say("save: the damaged save is kept as " + quoted(kept) + "; starting with fresh progress in " +
        quoted(file));
    try {
        return std::make_unique<sqlite_store>(file, report, options);
    } catch (const save_open_error& e) {
        return not_saved(e.what());
    }
}

std::unique_ptr<key_value_store> open_save(const fs::path& dir, debug_log& log) {
    return open_save(dir, [&log](const std::string& message) { log.write(message); });
}

}  // namespace engine
