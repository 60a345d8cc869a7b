#include "engine/audio/mixer/spsc_queue.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(spsc_queue, keeps_order_refuses_when_full_and_wraps_round) {
    engine::spsc_queue<int> q(5);
    ASSERT_EQ(q.capacity(), 8u) << "capacity rounds up to a power of two";
    int next_in = 0, next_out = 0;
    // Many times round the ring, filling it completely each time.
    for (int round = 0; round < 50; ++round) {
        while (q.push(next_in)) ++next_in;
        EXPECT_EQ(next_in - next_out, 8) << "a full queue holds exactly its capacity";
        int v = -1;
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(q.pop(v));
            EXPECT_EQ(v, next_out++) << "entries come out in the order they went in";
        }
    }
    int v = -1;
    while (q.pop(v)) EXPECT_EQ(v, next_out++);
    EXPECT_EQ(next_out, next_in) << "nothing pushed is lost";
    EXPECT_FALSE(q.pop(v)) << "an empty queue gives nothing";
}

TEST(spsc_queue, carries_a_long_sequence_between_two_threads) {
    engine::spsc_queue<long long> q(64);
    constexpr long long count = 200000;
    std::thread producer([&] {
        for (long long i = 0; i < count;)
            if (q.push(i)) ++i;
    });
    long long expected = 0;
    bool in_order = true;
    while (expected < count) {
        long long v;
        if (!q.pop(v)) continue;
        in_order = in_order && v == expected;
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(in_order) << "the consumer saw every value once, in order";
}

}  // namespace
