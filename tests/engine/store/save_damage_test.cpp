#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

#include "engine/store/sqlite_store.h"
#include "fault_vfs.h"
#include "save_files.h"

namespace store_test {
namespace {

using engine::sqlite_store;

bool mentions(const std::vector<std::string>& messages, const std::string& part) {
    for (const auto& m : messages)
        if (m.find(part) != std::string::npos) return true;
    return false;
}

std::string joined(const std::vector<std::string>& messages) {
    std::string out;
    for (const auto& m : messages) out += m + "\n";
    return out;
}

class save_damage_test : public save_dir_test {
protected:
    // A save of many keys (several pages), closed, so that its file holds everything.
    std::string good_save_bytes() {
        {
            sqlite_store store(file);
            for (int k = 0; k < 300; ++k) store.write_int("owned flag " + std::to_string(k), k + 1);
            store.write_float("ship_endurance_capacity", 0.015f);
        }
        EXPECT_FALSE(fs::exists(with_suffix(file, "-wal"))) << "closing left a log";
        std::string bytes = read_bytes(file);
        fs::remove(file);
        return bytes;
    }

    void clear_dir() {
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        messages.clear();
    }

    std::vector<fs::path> moved_aside() const { return files_starting("progress.sqlite3.corrupt-"); }

    // The store open_save returned, as a working save (not the memory fallback).
    static sqlite_store* as_save(const std::unique_ptr<engine::key_value_store>& store) {
        return dynamic_cast<sqlite_store*>(store.get());
    }
};

// A save that is garbage, cut short, zeroed, someone else's, or a lone log: detected, kept
// byte for byte under a new name, and the game goes on with a fresh save; what SQLite can
// read (an empty file, a stray log beside a good save) is read.
TEST_F(save_damage_test, damaged_saves_are_moved_aside_intact_and_replaced_by_a_fresh_one) {
    const std::string good = good_save_bytes();
    std::string foreign;
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE scores (name TEXT, points INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        foreign = read_bytes(file);
        fs::remove(file);
    }
    std::string garbage;
    for (int i = 0; i < 300; ++i) garbage += "this is not a database\n";
    const std::string log_garbage(8192, 'w');

    struct damage_case {
        const char* name;
        std::optional<std::string> db, wal;  // the files as found; none: absent
        bool damaged;                        // else read, holding the good values or none
        bool holds_good_values;
    };
    const damage_case cases[] = {
        {"garbage", garbage, {}, true, false},
        {"zero-filled", std::string(16384, '\0'), {}, true, false},
        {"truncated to half", good.substr(0, good.size() / 2), {}, true, false},
        {"header only", good.substr(0, 100), {}, true, false},
        {"garbage after a valid header", good.substr(0, 100) + garbage, {}, true, false},
        {"another program's database", foreign, {}, true, false},
        {"log without its database", {}, log_garbage, true, false},
        {"log beside an empty database", std::string(), log_garbage, true, false},
        {"one byte", std::string("x"), {}, true, false},
        {"a few bytes", std::string("hello\n"), {}, true, false},
        {"empty file", std::string(), {}, false, false},
        {"stray log beside a good save", good, log_garbage, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_dir();
        if (c.db) write_bytes(file, *c.db);
        if (c.wal) write_bytes(with_suffix(file, "-wal"), *c.wal);

        auto store = engine::open_save(dir, collect);
        sqlite_store* save = as_save(store);
        ASSERT_NE(save, nullptr) << "fell back to memory:\n" << joined(messages);
        const auto moved = moved_aside();
        if (c.damaged) {
            EXPECT_TRUE(mentions(messages, "\"" + file.string() + "\" is damaged")) << joined(messages);
            ASSERT_FALSE(moved.empty()) << "the damaged save was not kept";
            const fs::path& kept = moved.front();  // the database, or the log alone
            if (c.db) {
                EXPECT_EQ(read_bytes(kept), *c.db) << "the moved-aside save differs from the original";
                EXPECT_TRUE(mentions(messages, kept.string())) << "the message does not say where it went";
            }
            if (c.wal) {
                const fs::path kept_wal = c.db ? with_suffix(kept, "-wal") : kept;
                EXPECT_EQ(kept_wal.filename().string().substr(kept_wal.filename().string().size() - 4),
                          "-wal");
                EXPECT_EQ(read_bytes(kept_wal), *c.wal) << "the moved-aside log differs from the original";
            }
            EXPECT_TRUE(save->all_ints().empty() && save->all_floats().empty());
        } else {
            EXPECT_TRUE(messages.empty()) << joined(messages);
            EXPECT_TRUE(moved.empty());
            EXPECT_EQ(save->read_int("owned flag 299"), c.holds_good_values ? 300 : 0);
            EXPECT_EQ(save->read_float("ship_endurance_capacity"), c.holds_good_values ? 0.015f : 0.0f);
        }
        // The save now in place works.
        save->write_int("level_no", 4);
        store.reset();
        messages.clear();
        sqlite_store reopened(file, collect);
        EXPECT_EQ(reopened.read_int("level_no"), 4);
        EXPECT_TRUE(messages.empty()) << joined(messages);
    }
}

// A save as a kill leaves it: several committed transactions still in the write-ahead log,
// round r writing "round" = r, "user_price" = 1000 r and "unlocked_level" = r.
std::pair<std::string, std::string> save_with_log(const fs::path& file, int rounds) {
    std::pair<std::string, std::string> bytes;
    {
        sqlite_store store(file, {}, {.writer_thread = false});
        for (int r = 1; r <= rounds; ++r) {
            store.write_int("round", r);
            store.write_int("user_price", 1000 * r);
            store.write_int("unlocked_level", r);
            store.commit();
        }
        bytes = {read_bytes(file), read_bytes(with_suffix(file, "-wal"))};
    }
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(with_suffix(file, suffix));
    return bytes;
}

// What a kill leaves at the end of the log is normal and opens without a word; damage that
// would drop committed transactions is told apart, said in one line, and the log is kept
// byte for byte beside the save before SQLite folds in what precedes the damage.
TEST_F(save_damage_test, a_damaged_log_is_reported_and_kept_and_a_torn_tail_is_not) {
    constexpr int rounds = 8;
    const auto [db, wal] = save_with_log(file, rounds);
    constexpr std::size_t page = 4096, frame = 24 + page;
    const std::size_t frames = (wal.size() - 32) / frame;
    ASSERT_GE(frames, std::size_t(rounds)) << "the log does not hold the rounds";
    const auto flipped = [&](std::size_t at) {
        std::string bytes = wal;
        bytes[at] = char(bytes[at] ^ 0x10);
        return bytes;
    };
    struct log_case {
        const char* name;
        std::string log;
        bool damaged;
        int round_at_least, round_at_most;  // what the save reads after opening
    };
    const log_case cases[] = {
        {"intact", wal, false, rounds, rounds},
        {"torn tail: the last frame cut short", wal.substr(0, wal.size() - page / 2), false, rounds - 1,
         rounds - 1},
        {"torn tail: the last frame zeroed", wal.substr(0, wal.size() - frame) + std::string(frame, '\0'),
         false, rounds - 1, rounds - 1},
        {"a bit flipped in an early frame's page", flipped(32 + frame + 24 + 300), true, 0, rounds - 1},
        {"a bit flipped in an early frame's header", flipped(32 + 2 * frame + 17), true, 0, rounds - 1},
        {"a bit flipped in the log's header", flipped(17), true, 0, 0},
        // Damage in the very last frame looks exactly like a torn tail: only that
        // transaction is gone, as after a kill.
        {"a bit flipped in the last frame", flipped(wal.size() - 100), false, rounds - 1, rounds - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_dir();
        write_bytes(file, db);
        write_bytes(with_suffix(file, "-wal"), c.log);
        auto store = engine::open_save(dir, collect);
        sqlite_store* save = as_save(store);
        ASSERT_NE(save, nullptr) << joined(messages);
        const auto kept = files_starting("progress.sqlite3-wal.damaged-");
        if (c.damaged) {
            ASSERT_EQ(messages.size(), 1u) << joined(messages);
            EXPECT_NE(messages[0].find("is damaged"), std::string::npos) << messages[0];
            EXPECT_NE(messages[0].find("committed transactions"), std::string::npos) << messages[0];
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_NE(messages[0].find(kept[0].string()), std::string::npos) << messages[0];
            EXPECT_EQ(read_bytes(kept[0]), c.log) << "the kept log differs from the damaged one";
        } else {
            EXPECT_TRUE(messages.empty()) << joined(messages);
            EXPECT_TRUE(kept.empty());
        }
        EXPECT_TRUE(moved_aside().empty()) << "the save itself is not damaged";
        const int round = save->read_int("round");
        EXPECT_GE(round, c.round_at_least);
        EXPECT_LE(round, c.round_at_most);
        EXPECT_EQ(save->read_int("user_price"), 1000 * round) << "the save holds half a round";
        save->write_int("level_no", 4);
        store.reset();
        EXPECT_EQ(integrity_check(file), "ok");
    }
}

// Logs damaged in hundreds of ways (bit flips, cuts, zeroed runs): the save always opens,
// always holds one whole round, and a log said to be damaged is always kept byte for byte.
TEST_F(save_damage_test, mutated_logs_always_open_to_a_whole_round) {
    use_ram_disk();
    constexpr int rounds = 8;
    const auto [db, wal] = save_with_log(file, rounds);
    std::mt19937 rng(4242);
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    int reported = 0, silent = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("mutation " + std::to_string(round));
        std::string log = wal;
        switch (round % 3) {
            case 0:
                for (std::size_t n = 1 + below(3); n > 0; --n) log[below(log.size())] ^= char(1 << below(8));
                break;
            case 1:
                log.resize(below(log.size()));
                break;
            default: {
                const std::size_t at = below(log.size());
                std::fill_n(log.begin() + std::ptrdiff_t(at), std::min(log.size() - at, 1 + below(6000)),
                            '\0');
                break;
            }
        }
        clear_dir();
        write_bytes(file, db);
        write_bytes(with_suffix(file, "-wal"), log);
        auto store = engine::open_save(dir, collect);
        sqlite_store* save = as_save(store);
        ASSERT_NE(save, nullptr) << joined(messages);
        ASSERT_TRUE(moved_aside().empty()) << joined(messages);
        const int r = save->read_int("round");
        ASSERT_TRUE(r >= 0 && r <= rounds) << r;
        ASSERT_EQ(save->read_int("user_price"), 1000 * r) << "half a round";
        ASSERT_EQ(save->read_int("unlocked_level"), r) << "half a round";
        const auto kept = files_starting("progress.sqlite3-wal.damaged-");
        ASSERT_LE(messages.size(), 1u) << joined(messages);
        ASSERT_EQ(kept.size(), messages.size()) << joined(messages);
        if (!kept.empty()) {
            ASSERT_EQ(read_bytes(kept[0]), log);
            ++reported;
        } else {
            ++silent;
        }
    }
    EXPECT_GT(reported, 30);
    EXPECT_GT(silent, 30);
}

// The save path is a symbolic link. Through it the game writes only into a Starward save:
// a link to an empty, tiny, missing or foreign file is moved aside (the link, not its
// target, which stays exactly as it was) and a fresh save takes its place; a link to a
// save is followed.
TEST_F(save_damage_test, a_link_to_a_file_that_is_not_a_save_is_moved_aside_never_written_through) {
    const std::string good = good_save_bytes();
    std::string foreign;
    {
        const fs::path other = dir / "other.db";
        sqlite3* db = nullptr;
        sqlite3_open(other.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE scores (name TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        foreign = read_bytes(other);
    }
    struct link_case {
        const char* name;
        std::optional<std::string> target;  // none: the link dangles
        bool followed;
    };
    const link_case cases[] = {
        {"an empty file", std::string(), false}, {"a one-byte file", std::string("x"), false},
        {"a missing file", std::nullopt, false}, {"another program's database", foreign, false},
        {"a Starward save", good, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_dir();
        const fs::path target = dir / "elsewhere" / "target";
        fs::create_directories(target.parent_path());
        if (c.target) write_bytes(target, *c.target);
        fs::create_symlink(target, file);

        auto store = engine::open_save(dir, collect);
        sqlite_store* save = as_save(store);
        ASSERT_NE(save, nullptr) << joined(messages);
        save->write_int("level_no", 6);
        store.reset();
        if (c.followed) {
            EXPECT_TRUE(messages.empty()) << joined(messages);
            EXPECT_TRUE(fs::is_symlink(file));
            sqlite_store through_target(target, collect);
            EXPECT_EQ(through_target.read_int("owned flag 299"), 300);
            EXPECT_EQ(through_target.read_int("level_no"), 6) << "the write did not reach the linked save";
            continue;
        }
        EXPECT_TRUE(mentions(messages, "symbolic link")) << joined(messages);
        if (c.target) {
            EXPECT_EQ(read_bytes(target), *c.target) << "the link's target was written";
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "the link's target was created";
        }
        EXPECT_EQ(files_starting("target").size(), 0u);
        const auto moved = moved_aside();
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_TRUE(fs::is_symlink(moved[0])) << "the link itself is kept";
        EXPECT_EQ(fs::read_symlink(moved[0]), target);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << "the fresh save is not a plain file";
        messages.clear();
        sqlite_store reopened(file, collect);
        EXPECT_EQ(reopened.read_int("level_no"), 6);
    }
}

// Two saves damaged within the same second are both kept, under different names.
TEST_F(save_damage_test, a_moved_aside_save_is_never_overwritten) {
    const std::string first(5000, 'a'), second(6000, 'b');
    for (const std::string* bytes : {&first, &second}) {
        write_bytes(file, *bytes);
        ASSERT_NE(as_save(engine::open_save(dir, collect)), nullptr) << joined(messages);
    }
    const auto moved = moved_aside();
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(read_bytes(moved[0]) + read_bytes(moved[1]), first + second);
}

// Where no save can be used at all, the game still runs, on a memory store, and says why;
// nothing in the way is touched.
TEST_F(save_damage_test, an_unusable_save_location_falls_back_to_memory) {
    struct unusable_case {
        const char* name;
        std::function<fs::path()> make;  // returns the save directory to open
        const char* message_part;
    };
    const unusable_case cases[] = {
        {"the save file is a directory",
         [&] {
             fs::create_directories(file / "inside");
             return dir;
         },
         "progress.sqlite3"},
        {"the save directory cannot be created",
         [&] {
             write_bytes(dir / "plain file", "x");
             return dir / "plain file" / "starward";
         },
         "plain file"},
        {"no save directory is known", [] { return fs::path(); }, "no save directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_dir();
        const fs::path save_dir = c.make();
        auto store = engine::open_save(save_dir, collect);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(as_save(store), nullptr);
        EXPECT_TRUE(mentions(messages, c.message_part)) << joined(messages);
        EXPECT_TRUE(mentions(messages, "not saved")) << joined(messages);
        EXPECT_FALSE(store->status().saving);
        EXPECT_NE(store->status().reason.find(c.message_part), std::string::npos) << store->status().reason;
        EXPECT_TRUE(moved_aside().empty());
        if (fs::exists(file)) {
            EXPECT_TRUE(fs::is_directory(file / "inside")) << "the directory was touched";
        }
        store->write_int("level_no", 3);
        store->commit();
        EXPECT_EQ(store->read_int("level_no"), 3);
    }
}

TEST(default_save_dir, follows_xdg_data_home_then_home) {
    struct env_case {
        const char* xdg;  // nullptr: unset
        const char* home;
        const char* expected;
    };
    const env_case cases[] = {
        {"/data", "/home/pilot", "/data/starward"},
        {"relative/data", "/home/pilot", "/home/pilot/.local/share/starward"},  // relative is ignored
        {"", "/home/pilot", "/home/pilot/.local/share/starward"},
        {nullptr, "/home/pilot", "/home/pilot/.local/share/starward"},
    };
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    const auto old_xdg = saved("XDG_DATA_HOME"), old_home = saved("HOME");
    for (const auto& c : cases) {
        restore("XDG_DATA_HOME", c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt);
        setenv("HOME", c.home, 1);
        EXPECT_EQ(engine::default_save_dir(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    }
    restore("XDG_DATA_HOME", old_xdg);
    restore("HOME", old_home);
}

// Saves damaged in a thousand ways (bit flips, cuts, zeroed runs): open_save never crashes,
// never falls back to memory, and either reads the file or keeps it byte for byte.
TEST_F(save_damage_test, a_thousand_mutated_saves_are_read_or_kept_intact) {
    use_ram_disk();
    const std::string good = good_save_bytes();
    const char* seed_text = std::getenv("STARWARD_MUTATION_SEED");
    const unsigned seed = seed_text ? unsigned(std::strtoul(seed_text, nullptr, 10)) : 20240611u;
    SCOPED_TRACE("STARWARD_MUTATION_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    int damaged = 0, read = 0;
    for (int round = 0; round < 1000; ++round) {
        std::string bytes = good;
        switch (round % 3) {
            case 0: {  // bit flips, half of the time in the header and first page
                const std::size_t span = below(2) ? 4096 : bytes.size();
                for (std::size_t n = 1 + below(8); n > 0; --n) bytes[below(span)] ^= char(1 << below(8));
                break;
            }
            case 1:  // cut short
                bytes.resize(below(bytes.size()));
                break;
            default: {  // a zeroed run
                const std::size_t at = below(bytes.size());
                const std::size_t n = std::min(bytes.size() - at, 1 + below(8192));
                std::fill_n(bytes.begin() + std::ptrdiff_t(at), n, '\0');
                break;
            }
        }
        clear_dir();
        write_bytes(file, bytes);
        auto store = engine::open_save(dir, collect);
        sqlite_store* save = as_save(store);
        ASSERT_NE(save, nullptr) << "round " << round << " fell back to memory:\n" << joined(messages);
        const auto moved = moved_aside();
        if (!moved.empty()) {
            ++damaged;
            ASSERT_EQ(read_bytes(moved.front()), bytes) << "round " << round << ": the kept save differs";
            ASSERT_TRUE(save->all_ints().empty()) << "round " << round;
        } else {
            ++read;
        }
        // Whatever was accepted, the game can go on saving in it.
        save->write_int("level_no", round);
        save->commit();
        ASSERT_TRUE(save->wait_for_writer()) << "round " << round << ": an accepted save cannot be written\n"
                                             << joined(messages);
        ASSERT_EQ(save->read_int("level_no"), round);
    }
    // Both outcomes must have been met, or the mutations test nothing.
    EXPECT_GT(damaged, 100);
    EXPECT_GT(read, 100);
}

struct fault_case {
    const char* name;
    unsigned ops;
    int code;
    const char* message_part;
};
const fault_case io_faults[] = {
    {"disk full at a write", fault_vfs::write, SQLITE_FULL, "full"},
    {"I/O error at a write", fault_vfs::write, SQLITE_IOERR_WRITE, "I/O error"},
    {"I/O error at a sync", fault_vfs::sync, SQLITE_IOERR_FSYNC, "I/O error"},
};

// A full disk or an I/O error at any write or sync of a save: no crash, a clear message,
// the values stay in memory and are saved at a later commit once the disk works again;
// the file on disk holds the old values or the new ones, never a mix, and stays intact.
// With and without the writer thread; the failure is reported by the commit() after it.
TEST_F(save_damage_test, io_errors_at_every_write_and_sync_of_a_save_lose_nothing) {
    constexpr int keys = 10;
    const auto write_all = [](engine::key_value_store& s, int v) {
        for (int k = 0; k < keys; ++k) s.write_int("key " + std::to_string(k), v);
        s.write_float("float", float(v) + 0.5f);
    };
    // Every key holds `v`, or none does.
    const auto holds = [](engine::key_value_store& s, int v) {
        for (int k = 0; k < keys; ++k)
            if (s.read_int("key " + std::to_string(k)) != v) return false;
        return s.read_float("float") == float(v) + 0.5f;
    };
    for (const bool writer_thread : {true, false})
        for (const auto& c : io_faults) {
            for (const bool disk_recovers : {true, false}) {
                bool fired = true;
                for (long n = 1; fired; ++n) {
                    SCOPED_TRACE(std::string(writer_thread ? "writer thread, " : "no writer thread, ") +
                                 c.name + (disk_recovers ? ", disk recovers" : ", disk stays broken") +
                                 ", failing from call " + std::to_string(n));
                    ASSERT_LT(n, 200) << "the fault never stops firing";
                    clear_dir();
                    {
                        sqlite_store store(file);
                        write_all(store, 1);
                    }
                    bool failed_commit = false;
                    {
                        fault_vfs vfs;
                        sqlite_store store(file, collect, {.writer_thread = writer_thread});
                        vfs.fail_from(n, c.ops, c.code);
                        write_all(store, 2);
                        store.commit();
                        failed_commit = !store.wait_for_writer();
                        if (failed_commit) {
                            EXPECT_FALSE(store.status().saving);
                            EXPECT_EQ(store.pending_count(), std::size_t(keys + 1));
                            EXPECT_TRUE(holds(store, 2)) << "the store forgot the values it could not save";
                            EXPECT_TRUE(mentions(messages, "cannot write \"" + file.string() + "\""))
                                << joined(messages);
                            EXPECT_TRUE(mentions(messages, c.message_part)) << joined(messages);
                        }
                        if (disk_recovers) {
                            vfs.disarm();
                            for (int frame = 0; frame < 3 && store.pending_count() > 0; ++frame) {
                                store.commit();
                                store.wait_for_writer();
                            }
                            EXPECT_EQ(store.pending_count(), 0u) << "not saved at the next commits";
                            EXPECT_TRUE(store.status().saving);
                        }
                        store.close();
                        fired = vfs.fired();
                        if (!disk_recovers && failed_commit) {
                            EXPECT_TRUE(mentions(messages, "not saved")) << joined(messages);
                        }
                    }
                    EXPECT_EQ(integrity_check(file), "ok");
                    messages.clear();
                    sqlite_store reopened(file, collect);
                    EXPECT_TRUE(messages.empty()) << joined(messages);
                    if (disk_recovers || !failed_commit)
                        EXPECT_TRUE(holds(reopened, 2)) << "committed values are missing";
                    else
                        EXPECT_TRUE(holds(reopened, 1) || holds(reopened, 2))
                            << "the save holds a mix of two commits";
                }
            }
        }
}

// A save that is locked by another program, read-only or on a full disk at start is read
// all the same: the real progress shows, the store says once, at the moment it finds out
// (at open, or for a full disk at the first frame that writes), that progress is not being
// saved, keeps the changes in memory, and saves them once the save can be written again.
TEST_F(save_damage_test, a_save_that_cannot_be_written_at_start_is_read_and_saved_later) {
    struct start_case {
        const char* name;
        const char* message_part;
        bool told_at_open;  // opening an existing save writes nothing, so a full disk shows later
    };
    const start_case cases[] = {
        {"locked by another program", "locked", true},
        {"read-only", "read-only", true},
        {"on a full disk", "full", false},
    };
    for (const bool writer_thread : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (writer_thread ? ", writer thread" : ", no writer thread"));
            clear_dir();
            {
                sqlite_store store(file);
                store.write_int("user_price", 31337);
                store.write_int("unlocked_level", 7);
            }
            fault_vfs vfs;
            sqlite3* other = nullptr;
            const std::string name = c.name;
            if (name == "locked by another program") {
                ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
                ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO settings VALUES ('x', 'int', 1)",
                                       nullptr, nullptr, nullptr),
                          SQLITE_OK);
            } else if (name == "read-only") {
                vfs.open_read_only(true);
            } else {
                vfs.fail_from(1, fault_vfs::write, SQLITE_FULL);
            }
            const auto recover = [&] {
                if (other) {
                    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
                    sqlite3_close(other);
                    other = nullptr;
                }
                vfs.open_read_only(false);
                vfs.disarm();
            };

            auto opened = engine::open_save(dir, collect);
            sqlite_store* save = as_save(opened);
            if (!save) recover();
            ASSERT_NE(save, nullptr) << "the save was not read:\n" << joined(messages);
            EXPECT_EQ(save->read_int("user_price"), 31337) << "the real progress does not show";
            EXPECT_EQ(save->read_int("unlocked_level"), 7);
            if (c.told_at_open) {
                EXPECT_FALSE(save->status().saving);
                ASSERT_EQ(messages.size(), 1u) << "said at start, once:\n" << joined(messages);
                EXPECT_TRUE(mentions(messages, "not saved")) << joined(messages);
            } else {
                EXPECT_TRUE(messages.empty()) << joined(messages);
            }

            // Play on: the changes stay in memory while the save cannot be written.
            save->write_int("user_price", 31338);
            save->commit();
            save->wait_for_writer();
            ASSERT_EQ(messages.size(), 1u) << "not said at the first frame that could not save:\n"
                                           << joined(messages);
            EXPECT_TRUE(mentions(messages, c.message_part)) << joined(messages);
            EXPECT_FALSE(save->status().saving);
            EXPECT_NE(save->status().reason.find("not being saved"), std::string::npos)
                << save->status().reason;
            for (int frame = 2; frame <= 5; ++frame) {
                save->write_int("user_price", 31337 + frame);
                save->commit();
            }
            save->wait_for_writer();
            EXPECT_EQ(save->read_int("user_price"), 31342);
            EXPECT_GT(save->pending_count(), 0u);
            EXPECT_EQ(messages.size(), 1u) << "the same problem was told again:\n" << joined(messages);

            recover();
            for (int frame = 0; frame < 200 && save->pending_count() > 0; ++frame) {
                save->commit();
                save->wait_for_writer();
            }
            EXPECT_EQ(save->pending_count(), 0u) << "not saved once the save could be written";
            EXPECT_TRUE(save->status().saving);
            EXPECT_TRUE(mentions(messages, "written again")) << joined(messages);
            opened.reset();
            messages.clear();
            sqlite_store reopened(file, collect);
            EXPECT_EQ(reopened.read_int("user_price"), 31342);
            EXPECT_EQ(reopened.read_int("unlocked_level"), 7);
            EXPECT_EQ(reopened.read_int("x"), 0);
        }
    }
}

// A full disk or an I/O error while the first start creates the save: the game runs on
// (on a memory store when the save could not be made, saying so), and what is left on
// disk opens as a good save at the next start, never as a damaged one.
TEST_F(save_damage_test, io_errors_while_creating_a_save_leave_nothing_damaged) {
    for (const auto& c : io_faults) {
        bool fired = true;
        for (long n = 1; fired; ++n) {
            SCOPED_TRACE(std::string(c.name) + ", failing from call " + std::to_string(n));
            ASSERT_LT(n, 200) << "the fault never stops firing";
            clear_dir();
            {
                fault_vfs vfs;
                vfs.fail_from(n, c.ops, c.code);
                auto store = engine::open_save(dir, collect);
                fired = vfs.fired();
                if (!store->status().saving) {
                    EXPECT_TRUE(mentions(messages, c.message_part)) << joined(messages);
                    EXPECT_TRUE(mentions(messages, "not saved")) << joined(messages);
                }
                store->write_int("first_time", 1);
                store->commit();
                EXPECT_EQ(store->read_int("first_time"), 1);
            }
            messages.clear();
            auto next_start = engine::open_save(dir, collect);
            EXPECT_NE(as_save(next_start), nullptr) << joined(messages);
            EXPECT_TRUE(messages.empty()) << joined(messages);
            EXPECT_TRUE(moved_aside().empty());
        }
    }
}

}  // namespace
}  // namespace store_test
