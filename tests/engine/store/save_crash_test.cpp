#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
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

// What the child tells the parent after each commit() has returned: the round it handed
// over, and the last round the store has acknowledged as durable.
struct progress {
    int handed = 0;
    int durable = 0;
};

// The child: opens the save, then commits round after round, one batch per round, and
// reports after each. It never stops by itself; a problem exits with a code.
[[noreturn]] void run_writer(const fs::path& file, int report_fd, bool writer_thread) {
    try {
        sqlite_store store(file,
                           [](const std::string& m) {
                               std::fprintf(stderr, "writer: %s\n", m.c_str());
                               _exit(3);
                           },
                           {.writer_thread = writer_thread});
        const int first = store.read_int("round") + 1;
        for (int round = first;; ++round) {
            write_round(store, round);
            store.commit();
            if (store.handed_batch() != std::uint64_t(round - first + 1)) _exit(4);
            // Without a writer thread, commit() returns once the batch is durable.
            if (!writer_thread && store.durable_batch() != store.handed_batch()) _exit(4);
            const progress p{round, first - 1 + int(store.durable_batch())};
            if (write(report_fd, &p, sizeof p) != sizeof p) _exit(6);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer: %s\n", e.what());
    }
    _exit(5);
}

using save_crash_test = save_dir_test;

// The game is killed at random points, inside its writes and syncs or between them, also
// while it creates the save, with and without the writer thread. The promise: every batch
// acknowledged durable is there afterwards (without a writer thread, every batch whose
// commit() returned); what is lost is at most the batches still in flight; no batch is
// half there; nothing appears that was never handed over; and the file passes its
// integrity check and opens without complaint. STARWARD_KILL_ROUNDS sets the number of kills.
TEST_F(save_crash_test, committed_values_survive_the_process_being_killed_anywhere) {
    const char* rounds_text = std::getenv("STARWARD_KILL_ROUNDS");
    const int rounds = rounds_text ? std::atoi(rounds_text) : 200;
    ASSERT_GT(rounds, 0) << "STARWARD_KILL_ROUNDS must be a positive number";
    std::mt19937 rng(1234);
    const auto between = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    progress reported;  // what the last child said before it died
    int in_flight_lost = 0;
    for (int kill = 0; kill < rounds; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        if (kill % 10 == 0) {  // start over now and then, to kill during creation too
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(with_suffix(file, suffix));
            reported = {};
        }
        const bool self_kill = kill % 2 == 1;
        const bool writer_thread = kill / 2 % 2 == 0;
        SCOPED_TRACE(writer_thread ? "with the writer thread" : "without a writer thread");
        const int kill_at = between(1, 60);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            // Dies just before its kill_at-th write, sync or truncation.
            if (self_kill) (new fault_vfs)->kill_at(kill_at, fault_vfs::any_write);
            run_writer(file, fds[1], writer_thread);
        }
        close(fds[1]);
        const auto next_report = [&] {
            progress p;
            if (read(fds[0], &p, sizeof p) != sizeof p) return false;
            reported = p;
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
        ASSERT_GE(round, reported.durable) << "a batch acknowledged durable was lost";
        // The child may have handed one more round than it could report.
        ASSERT_LE(round, reported.handed + 1) << "the save holds a round that was never handed over";
        ASSERT_EQ(check_round(store, round), "") << "round " << round << " is torn";
        if (round < reported.handed) ++in_flight_lost;
        reported = {round, round};  // the next child starts from what is on disk
    }
    // Kills between the hand-over and the sync must have happened, or the promise about
    // batches in flight was never put to the test.
    if (rounds >= 100) {
        EXPECT_GT(in_flight_lost, 0);
    }
}

}  // namespace
}  // namespace store_test
