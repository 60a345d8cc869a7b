#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>

#include "engine/store/sqlite_store.h"
#include "power_vfs.h"
#include "save_files.h"

namespace store_test {
namespace {

using engine::sqlite_store;
using values = std::map<std::string, int>;

// One frame of play: the scroll key most frames, a score now and then, and every few
// frames a hangar purchase that changes five keys in one batch (two of them floats).
void play_frame(engine::key_value_store& s, int frame, std::mt19937& rng) {
    s.write_int("frame", frame);
    if (frame % 2) s.write_int("weapon_index", frame % 7);
    if (frame % 5 == 0) s.write_int("user_price", s.read_int("user_price") + 200);
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
        const int item = frame % 6;
        s.write_int("user_price", s.read_int("user_price") - 150);
        s.write_int("ship_index", item);
        s.write_float("ship_endurance_capacity", 0.015f + 0.001f * float(frame));
        s.write_int("owned ship " + std::to_string(item), 1);
        s.write_int("current_bullet_index", frame % 4);
    }
}

// Everything the save holds, floats by their bits, so that states compare exactly.
values everything(engine::key_value_store& s) {
    values out = s.all_ints();
    for (const auto& [k, v] : s.all_floats()) out["float " + k] = int(std::bit_cast<std::uint32_t>(v));
    return out;
}

using save_power_test = save_dir_test;

// The power goes at a random write, sync or truncation while the game plays and buys in
// the hangar, with and without the writer thread, now and then while the save is being
// created: what the machine finds after the reboot opens without complaint, passes its
// integrity check, and holds exactly the state after one handed-over batch, never before
// the last batch acknowledged durable. STARWARD_POWER_CUTS sets the number of cuts.
TEST_F(save_power_test, acknowledged_batches_survive_a_power_cut_anywhere) {
    use_ram_disk();
    const char* cuts_text = std::getenv("STARWARD_POWER_CUTS");
    const int cuts = cuts_text ? std::atoi(cuts_text) : 300;
    ASSERT_GT(cuts, 0) << "STARWARD_POWER_CUTS must be a positive number";
    std::mt19937 rng(777);
    const auto between = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    int lost_in_flight = 0, torn = 0;
    for (int cut = 0; cut < cuts; ++cut) {
        SCOPED_TRACE("power cut " + std::to_string(cut));
        if (cut % 8 == 0)  // a fresh save now and then, to cut while it is created
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(with_suffix(file, suffix));
        const bool writer_thread = cut % 2 == 0;
        SCOPED_TRACE(writer_thread ? "with the writer thread" : "without a writer thread");
        std::vector<values> after_batch;  // after_batch[b]: the state batch b left
        std::uint64_t acknowledged = 0;
        {
            power_vfs vfs{unsigned(cut)};
            vfs.arm(between(1, 120));
            messages.clear();
            std::unique_ptr<sqlite_store> store;
            try {
                store = std::make_unique<sqlite_store>(file, collect, engine::store_options{writer_thread});
            } catch (const engine::save_open_error& e) {
                ASSERT_TRUE(vfs.cut()) << e.what();  // the power went while it was opened
            }
            if (store) {
                after_batch.push_back(everything(*store));
                for (int frame = store->read_int("frame") + 1; !vfs.cut(); ++frame) {
                    play_frame(*store, frame, rng);
                    store->commit();
                    if (store->handed_batch() == after_batch.size())
                        after_batch.push_back(everything(*store));
                    ASSERT_EQ(after_batch.size(), store->handed_batch() + 1);
                    if (frame % 4 == 0) store->wait_for_writer();  // let the writer catch up now and then
                }
                store->wait_for_writer();
                acknowledged = store->durable_batch();
                store->set_report({});  // what it says after the power went is of no interest
                store.reset();
            }
            torn += vfs.torn_writes();
            vfs.settle();
        }

        if (fs::exists(file)) {
            ASSERT_EQ(integrity_check(file), "ok");
        }
        messages.clear();
        sqlite_store reopened(file, collect);
        ASSERT_TRUE(messages.empty()) << messages.front();
        if (after_batch.empty()) continue;
        const values found = everything(reopened);
        std::size_t batch = after_batch.size();
        for (std::size_t b = 0; b < after_batch.size(); ++b)
            if (after_batch[b] == found) batch = b;
        ASSERT_LT(batch, after_batch.size()) << "the save holds a state no batch left (a torn batch)";
        ASSERT_GE(batch, acknowledged) << "a batch acknowledged durable was lost";
        if (batch < after_batch.size() - 1) ++lost_in_flight;
    }
    // The cuts must have dropped batches in flight and torn writes, or they tested little.
    if (cuts >= 100) {
        EXPECT_GT(lost_in_flight, 0);
        EXPECT_GT(torn, 0);
    }
}

}  // namespace
}  // namespace store_test
