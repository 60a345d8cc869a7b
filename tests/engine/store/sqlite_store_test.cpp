#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <thread>
#include <variant>

#include "engine/store/sqlite_store.h"
#include "fault_vfs.h"
#include "save_files.h"

namespace store_test {
namespace {

using engine::sqlite_store;

// Floats compared by their bits, so -0 differs from 0 and a NaN equals itself.
std::map<std::string, std::uint32_t> float_bits(const std::map<std::string, float>& values) {
    std::map<std::string, std::uint32_t> out;
    for (const auto& [k, v] : values) out[k] = std::bit_cast<std::uint32_t>(v);
    return out;
}

using sqlite_store_test = save_dir_test;

// The save behaves like memory_store, and what it holds comes back bit for bit after the
// game restarts, whatever the keys look like.
TEST_F(sqlite_store_test, values_come_back_after_reopen_exactly_as_a_memory_store_holds_them) {
    using write = std::pair<std::string, std::variant<int, float>>;
    const std::string long_key(engine::max_key_bytes, 'k');
    const std::vector<write> writes = {
        {"first_time", 1},
        {"user_price", std::numeric_limits<int>::min()},
        {"level_no", std::numeric_limits<int>::max()},
        {"ship_endurance_capacity", 0.015f},
        {"it's'); DROP TABLE settings; --", 6},
        {"ключ ✓", 7.5f},
        {"a", 9},
        {long_key, 10},
        {"negative zero", -0.0f},
        {"nan with payload", std::bit_cast<float>(0x7fc12345u)},
        {"negative nan", std::bit_cast<float>(0xffa00001u)},
        {"infinity", -std::numeric_limits<float>::infinity()},
        {"smallest", std::numeric_limits<float>::denorm_min()},
        {"largest", std::numeric_limits<float>::max()},
        // A key changes type: the later write replaces the value and its type.
        {"switches to float", 3},
        {"switches to float", 0.25f},
        {"switches to int", 0.5f},
        {"switches to int", 4},
        {"written twice", 1},
        {"written twice", 2},
    };
    engine::memory_store expected;
    {
        sqlite_store store(file, collect);
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const auto& [key, value] = writes[i];
            if (const int* v = std::get_if<int>(&value)) {
                store.write_int(key, *v);
                expected.write_int(key, *v);
            } else {
                store.write_float(key, std::get<float>(value));
                expected.write_float(key, std::get<float>(value));
            }
            // Half of the values reach the file through commits, the rest through closing.
            if (i == writes.size() / 2) store.commit();
        }
    }
    sqlite_store reopened(file, collect);
    EXPECT_EQ(reopened.all_ints(), expected.all_ints());
    EXPECT_EQ(float_bits(reopened.all_floats()), float_bits(expected.all_floats()));
    EXPECT_EQ(reopened.read_int("switches to float"), 0) << "an int read of a float key reads 0";
    EXPECT_EQ(reopened.read_float("switches to int"), 0.0f) << "a float read of an int key reads 0";
    EXPECT_EQ(reopened.read_int("never written"), 0);
    EXPECT_EQ(reopened.read_float("never written"), 0.0f);
    EXPECT_EQ(reopened.read_int("A"), 0) << "keys compare exactly";
    EXPECT_TRUE(messages.empty()) << messages.front();
    reopened.close();
    EXPECT_EQ(integrity_check(file), "ok");
}

// A key that is not valid UTF-8, empty, holds a control character or is absurdly long is
// refused at the write with a message naming the problem, by both stores, and nothing is
// written; a save that already holds such keys (from before the check, or another
// program) still loads, reads them, and names them escaped.
TEST_F(sqlite_store_test, malformed_keys_are_refused_on_write_and_read_from_old_saves) {
    struct key_case {
        std::string key;
        const char* problem;
        const char* escaped;
    };
    const key_case cases[] = {
        {"", "empty", ""},
        {"bad \xff byte", "not valid UTF-8", "bad \\xff byte"},
        {"cut \xe2\x9c", "not valid UTF-8", "cut \\xe2\\x9c"},
        {"overlong \xc0\xaf", "not valid UTF-8", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "not valid UTF-8", "surrogate \\xed\\xa0\\x80"},
        {std::string("nul\0inside", 10), "control character", "nul\\x00inside"},
        {"new\nline", "control character", "new\\x0aline"},
        {"c1 \xc2\x85", "control character", "c1 \\xc2\\x85"},
        {std::string(engine::max_key_bytes + 1, 'k'), "bytes long", nullptr},
    };
    sqlite_store store(file, collect);
    engine::memory_store memory;
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::escaped_key(c.key.substr(0, 40)));
        EXPECT_NE(engine::key_problem(c.key).find(c.problem), std::string::npos)
            << engine::key_problem(c.key);
        if (c.escaped) {
            EXPECT_EQ(engine::escaped_key(c.key), c.escaped);
        }
        for (engine::key_value_store* s : {static_cast<engine::key_value_store*>(&store),
                                           static_cast<engine::key_value_store*>(&memory)}) {
            try {
                s->write_int(c.key, 1);
                ADD_FAILURE() << "write_int accepted the key";
            } catch (const engine::bad_key_error& e) {
                EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
            }
            EXPECT_THROW(s->write_float(c.key, 1.0f), engine::bad_key_error);
            EXPECT_TRUE(s->all_ints().empty() && s->all_floats().empty());
        }
    }
    EXPECT_EQ(store.pending_count(), 0u);
    store.close();
    // Good keys near the edges pass.
    for (const std::string& good :
         {std::string("a"), std::string(engine::max_key_bytes, 'k'), std::string("ключ ✓ \xf0\x9f\x9a\x80")})
        EXPECT_EQ(engine::key_problem(good), "") << good;

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO settings VALUES (CAST(x'62616420ff' AS TEXT), 'int', 7),"
                           " (CAST(x'6e756c00' AS TEXT), 'float', 0.5), ('user_price', 'int', 31337)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    messages.clear();
    sqlite_store old(file, collect);
    EXPECT_EQ(old.read_int("user_price"), 31337);
    EXPECT_EQ(old.read_int("bad \xff"), 7);
    EXPECT_EQ(old.read_float(std::string("nul\0", 4)), 0.5f);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("\"bad \\xff\""), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("\"nul\\x00\""), std::string::npos) << messages[1];
    old.write_int("user_price", 1);
    old.commit();
    EXPECT_TRUE(old.wait_for_writer());
}

// A screen writes the same key every frame: that must reach neither the disk nor a lock,
// and a commit writes all its changes in one transaction (one sync, however many keys).
TEST_F(sqlite_store_test, unchanged_writes_cost_no_io_and_a_commit_is_one_transaction) {
    fault_vfs vfs;
    sqlite_store store(file, collect);
    store.write_int("weapon_index", 2);
    store.write_float("nan", std::bit_cast<float>(0x7fc00001u));
    store.write_float("zero", 0.0f);
    store.commit();

    store.wait_for_writer();
    const auto before = vfs.counts();
    for (int frame = 0; frame < 10; ++frame) {
        store.write_int("weapon_index", 2);
        store.write_float("nan", std::bit_cast<float>(0x7fc00001u));
        store.write_float("zero", 0.0f);
        store.commit();
    }
    store.wait_for_writer();
    EXPECT_EQ(vfs.counts(), before) << "unchanged values or empty commits touched the save";
    EXPECT_EQ(store.pending_count(), 0u);

    store.write_float("zero", -0.0f);  // a different float, though it compares equal
    EXPECT_EQ(store.pending_count(), 1u);

    const auto syncs_of_commit = [&](int keys) {
        for (int k = 0; k < keys; ++k)
            store.write_int("key " + std::to_string(k), store.read_int("key 0") + 1);
        const long syncs = vfs.counts().syncs;
        store.commit();
        EXPECT_TRUE(store.wait_for_writer());
        return vfs.counts().syncs - syncs;
    };
    const long one_key = syncs_of_commit(1);
    const long fifty_keys = syncs_of_commit(50);
    EXPECT_GE(one_key, 1) << "a commit must be synced to disk";
    EXPECT_EQ(fifty_keys, one_key) << "the changes of one commit were split into several transactions";
    EXPECT_TRUE(messages.empty());
}

// Another program holds the save's write lock: the commit reports it, keeps the values and
// saves them once the lock is free.
TEST_F(sqlite_store_test, a_busy_save_keeps_the_values_and_saves_them_later) {
    sqlite_store store(file, collect);
    store.write_int("user_price", 100);
    store.commit();
    store.wait_for_writer();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.write_int("user_price", 250);
    store.write_float("ship_endurance_capacity", 0.02f);
    store.commit();
    EXPECT_FALSE(store.wait_for_writer());
    EXPECT_EQ(store.pending_count(), 2u);
    EXPECT_EQ(store.read_int("user_price"), 250);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(file.string()), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("locked"), std::string::npos) << messages[0];
    store.commit();  // still locked: the same failure is not reported again
    store.wait_for_writer();
    EXPECT_EQ(messages.size(), 1u);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    for (int frame = 0; frame < 100 && store.pending_count() > 0; ++frame) {
        store.commit();
        store.wait_for_writer();
    }
    EXPECT_EQ(store.pending_count(), 0u) << "the values were not saved after the lock was released";
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("written again"), std::string::npos) << messages[1];
    store.close();

    sqlite_store reopened(file, collect);
    EXPECT_EQ(reopened.read_int("user_price"), 250);
    EXPECT_EQ(reopened.read_float("ship_endurance_capacity"), 0.02f);
}

// With the writer thread, a frame's commit never touches the save: not while the disk is
// fine, and not while another program holds the save's lock, when the writer does all the
// waiting and retrying and the game's thread only learns of it at a later commit.
TEST_F(sqlite_store_test, frames_never_touch_the_save_with_the_writer_thread) {
    fault_vfs vfs;
    sqlite_store store(file, collect, {.writer_thread = true});
    vfs.watch(std::this_thread::get_id());
    const auto play = [&](int from, int frames) {
        for (int frame = from; frame < from + frames; ++frame) {
            store.write_int("weapon_index", frame);
            if (frame % 3 == 0) store.write_float("ship_endurance_capacity", 0.01f * float(frame));
            store.commit();
            (void)store.pending_count();
            (void)store.status();
        }
    };
    play(0, 30);
    store.wait_for_writer();
    EXPECT_EQ(vfs.calls_on_watched(), 0) << "a frame did file work";

    sqlite3* other = nullptr;
    vfs.watch({});
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    vfs.watch(std::this_thread::get_id());
    play(30, 30);
    store.wait_for_writer();
    EXPECT_EQ(vfs.calls_on_watched(), 0) << "a frame did file work while the save was locked";
    EXPECT_GT(store.pending_count(), 0u);
    EXPECT_FALSE(store.status().saving);
    vfs.watch({});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    vfs.watch(std::this_thread::get_id());
    for (int frame = 0; frame < 200 && store.pending_count() > 0; ++frame) {
        store.commit();
        store.wait_for_writer();
    }
    EXPECT_EQ(store.pending_count(), 0u);
    EXPECT_EQ(vfs.calls_on_watched(), 0);
    EXPECT_EQ(store.read_int("weapon_index"), 59);
    vfs.watch({});
    store.close();
    sqlite_store reopened(file);
    EXPECT_EQ(reopened.read_int("weapon_index"), 59);
    EXPECT_EQ(reopened.read_float("ship_endurance_capacity"), 0.01f * 57.0f);
}

// A copy of the game in a child process: opens the save, tells the parent through `ready`
// whether it owns the save, waits for a byte on `go`, commits `commits` rounds of its own
// keys and closes. Exit 0: it owned and saved; 10: it was told another copy uses the save,
// read `expect_price` and saved nothing; others: a problem.
[[noreturn]] void run_copy(const fs::path& file, int id, int commits, int expect_price, int ready, int go) {
    int code = 0;
    try {
        bool told = false;
        sqlite_store store(file, [&](const std::string& m) {
            if (m.find("another Starward is using this save") != std::string::npos)
                told = true;
            else
                std::fprintf(stderr, "copy %d: %s\n", id, m.c_str());
        });
        const char owner = store.status().saving ? 1 : 0;
        if (write(ready, &owner, 1) != 1) _exit(6);
        char byte = 0;
        if (read(go, &byte, 1) != 1) _exit(6);
        if (!owner && (!told || store.read_int("user_price") != expect_price)) _exit(7);
        const std::string own = "copy " + std::to_string(id);
        for (int i = 1; i <= commits; ++i) {
            store.write_int(own, i);
            store.write_int("user_price", id * 1000 + i);
            store.commit();
        }
        store.close();
        code = owner ? (store.pending_count() == 0 ? 0 : 4) : (store.pending_count() > 0 ? 10 : 8);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "copy %d: %s\n", id, e.what());
        code = 5;
    }
    _exit(code);
}

struct copy_process {
    pid_t pid = -1;
    int ready = -1, go = -1;
};

copy_process start_copy(const fs::path& file, int id, int commits, int expect_price) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        close(go[1]);
        run_copy(file, id, commits, expect_price, ready[1], go[0]);
    }
    close(ready[1]);
    close(go[0]);
    return {pid, ready[0], go[1]};
}

// Returns whether the copy owns the save (it said so once it had opened it).
bool owns(const copy_process& c) {
    char owner = 0;
    EXPECT_EQ(read(c.ready, &owner, 1), 1) << "the copy died while opening the save";
    return owner != 0;
}

int finish(copy_process& c) {
    const char byte = 1;
    EXPECT_EQ(write(c.go, &byte, 1), 1);
    int status = 0;
    EXPECT_EQ(waitpid(c.pid, &status, 0), c.pid);
    close(c.ready);
    close(c.go);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two copies of the game on one save. The second is told at start that another Starward
// uses the save, shows the real progress and writes nothing; the first keeps writing
// meanwhile, and the save holds exactly its progress.
TEST_F(sqlite_store_test, a_second_copy_of_the_game_reads_the_save_and_the_first_keeps_writing) {
    sqlite_store first(file, collect);
    first.write_int("user_price", 31337);
    first.write_int("unlocked_level", 7);
    first.commit();
    ASSERT_TRUE(first.wait_for_writer());

    copy_process second = start_copy(file, 2, 20, 31337);
    ASSERT_GT(second.pid, 0);
    EXPECT_FALSE(owns(second)) << "the second copy took the save";
    for (int i = 1; i <= 20; ++i) {  // the first goes on saving while the second runs
        first.write_int("user_price", 40000 + i);
        first.commit();
    }
    EXPECT_EQ(finish(second), 10) << "the second copy was not told, misread the save or saved";
    first.write_int("unlocked_level", 8);
    first.commit();
    EXPECT_TRUE(first.wait_for_writer()) << "the first copy stopped saving";
    EXPECT_TRUE(first.status().saving);
    first.close();

    EXPECT_EQ(integrity_check(file), "ok");
    sqlite_store reopened(file, collect);
    EXPECT_EQ(reopened.read_int("user_price"), 40020);
    EXPECT_EQ(reopened.read_int("unlocked_level"), 8);
    EXPECT_EQ(reopened.read_int("copy 2"), 0) << "the second copy wrote into the save";
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// Two copies starting at once on no save: one creates and owns it, the other is told, and
// the file stays intact with the owner's progress.
TEST_F(sqlite_store_test, two_copies_starting_at_once_on_no_save_leave_one_owner) {
    constexpr int commits = 100;
    copy_process copies[2] = {start_copy(file, 0, commits, 0), start_copy(file, 1, commits, 0)};
    const bool owner0 = owns(copies[0]), owner1 = owns(copies[1]);
    EXPECT_NE(owner0, owner1) << "exactly one copy owns the save";
    const int code0 = finish(copies[0]), code1 = finish(copies[1]);
    EXPECT_EQ(code0, owner0 ? 0 : 10);
    EXPECT_EQ(code1, owner1 ? 0 : 10);
    EXPECT_EQ(integrity_check(file), "ok");
    sqlite_store store(file, collect);
    const int owner = owner0 ? 0 : 1;
    EXPECT_EQ(store.read_int("copy " + std::to_string(owner)), commits);
    EXPECT_EQ(store.read_int("copy " + std::to_string(1 - owner)), 0);
    EXPECT_EQ(store.read_int("user_price"), owner * 1000 + commits);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace store_test
