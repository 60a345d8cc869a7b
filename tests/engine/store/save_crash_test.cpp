#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "engine/store/sqlite_store.h"
#include "fault_vfs.h"
#include "save_files.h"

namespace store_test {
namespace {

using engine::sqlite_store;

// One commit of the writer: every key derives from the round, and one key changes type
// between rounds, so a torn commit shows as keys that disagree.
void write_round(engine::key_value_store& s, int round) {
    s.write_int("round", round);
    for (int k = 0; k < 6; ++k) {
        s.write_int("int " + std::to_string(k), round * 31 + k);
        s.write_float("float " + std::to_string(k), float(round) + 0.25f * float(k));
    }
    if (round % 2)
        s.write_float("changes type", float(round));
    else
        s.write_int("changes type", round);
}

// Empty when the save holds exactly what write_round(round) wrote (or nothing, for 0).
std::string check_round(engine::key_value_store& s, int round) {
    std::string bad;
    const auto expect = [&](bool ok, const std::string& key) {
        if (!ok) bad += " " + key;
    };
    for (int k = 0; k < 6; ++k) {
        expect(s.read_int("int " + std::to_string(k)) == (round ? round * 31 + k : 0),
               "int " + std::to_string(k));
        expect(s.read_float("float " + std::to_string(k)) == (round ? float(round) + 0.25f * float(k) : 0.0f),
               "float " + std::to_string(k));
    }
    expect(round % 2 ? s.read_float("changes type") == float(round) && s.read_int("changes type") == 0
                     : s.read_int("changes type") == round && s.read_float("changes type") == 0.0f,
           "changes type");
    return bad;
}

// The child: opens the save, then commits round after round, telling the parent each
// round that commit() has returned. It never stops by itself; a problem exits with a code.
[[noreturn]] void run_writer(const fs::path& file, int report_fd) {
    try {
        sqlite_store store(file, [](const std::string& m) {
            std::fprintf(stderr, "writer: %s\n", m.c_str());
            _exit(3);
        });
        for (int round = store.read_int("round") + 1;; ++round) {
            write_round(store, round);
            store.commit();
            if (store.pending_count() != 0) _exit(4);
            if (write(report_fd, &round, sizeof round) != sizeof round) _exit(6);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer: %s\n", e.what());
    }
    _exit(5);
}

using save_crash_test = save_dir_test;

// The game is killed at random points, inside its writes and syncs or between them, also
// while it creates the save: every value a finished commit() wrote is there afterwards,
// no commit is half there, and the file passes its integrity check and opens without
// complaint. STARWARD_KILL_ROUNDS sets the number of kills.
TEST_F(save_crash_test, committed_values_survive_the_process_being_killed_anywhere) {
    const char* rounds_text = std::getenv("STARWARD_KILL_ROUNDS");
    const int rounds = rounds_text ? std::atoi(rounds_text) : 200;
    ASSERT_GT(rounds, 0) << "STARWARD_KILL_ROUNDS must be a positive number";
    std::mt19937 rng(1234);
    const auto between = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    int reported = 0;  // the last round a commit() finished
    for (int kill = 0; kill < rounds; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        if (kill % 10 == 0) {  // start over now and then, to kill during creation too
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(with_suffix(file, suffix));
            reported = 0;
        }
        const bool self_kill = kill % 2 == 1;
        const int kill_at = between(1, 60);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            // Dies just before its kill_at-th write, sync or truncation.
            if (self_kill) (new fault_vfs)->kill_at(kill_at, fault_vfs::any_write);
            run_writer(file, fds[1]);
        }
        close(fds[1]);
        const auto next_report = [&] {
            int round = 0;
            if (read(fds[0], &round, sizeof round) != sizeof round) return false;
            reported = round;
            return true;
        };
        if (!self_kill) {
            for (int wait_for = between(0, 3); wait_for > 0 && next_report(); --wait_for) {
            }
            usleep(useconds_t(between(0, 3000)));
            ::kill(child, SIGKILL);
        }
        while (next_report()) {
        }
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, status " << status;

        if (fs::exists(file)) {  // absent when killed before creating it
            ASSERT_EQ(integrity_check(file), "ok");
        }
        messages.clear();
        sqlite_store store(file, collect);
        ASSERT_TRUE(messages.empty()) << messages.front();
        const int round = store.read_int("round");
        ASSERT_GE(round, reported) << "a finished commit was lost";
        ASSERT_EQ(check_round(store, round), "") << "round " << round << " is torn";
    }
}

}  // namespace
}  // namespace store_test
