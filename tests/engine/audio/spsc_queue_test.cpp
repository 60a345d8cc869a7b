/*
 * Checks the two rings that carry data between a writer and a reader: the generic queue, first on
 * one thread and then across two, and the audio stream's sample ring. Each test feeds in a rising
 * count and expects the same count back, so a lost, repeated or reordered entry shows up as a
 * mismatch. Both rings are filled until they refuse input, and a refused value is offered again.
 */
#include "engine/audio/mixer/spsc_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"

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
        // Taking 3 of 8 leaves 5, so later rounds push only 3 and the ring's start keeps shifting;
        // 5 entries remain after the last round.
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
        // Recorded rather than asserted: a fatal assertion would return before the join, and
        // destroying a joinable thread ends the program.
        in_order = in_order && v == expected;
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(in_order) << "the consumer saw every value once, in order";
}

}  // namespace

namespace {

TEST(audio_stream, carries_samples_in_order_across_the_ring_and_never_overfills) {
    // Steps of the ring's 16-bit samples, which it carries exactly.
    constexpr float step = engine::pcm16_step;
    engine::audio_stream s(5);  // rounded up to 8
    EXPECT_EQ(s.capacity(), 8u);
    std::vector<float> got;
    float next = 0;
    float buf[8];
    for (int round = 0; round < 20; ++round) {
        float in[6];
        for (float& x : in) x = step * next++;
        const std::size_t room = s.writable();
        const std::size_t wrote = s.write(in, 6);
        EXPECT_EQ(wrote, std::min<std::size_t>(6, room)) << "a full ring takes no more";
        // Steps back over refused samples so the next round offers them again: in round 1 only 5
        // of 6 fit, and next goes from 12 to 11.
        next -= float(6 - wrote);
        EXPECT_LE(s.readable(), s.capacity());
        const std::size_t read = s.read(buf, std::size_t(round % 3 + 3));
        got.insert(got.end(), buf, buf + read);
    }
    while (const std::size_t read = s.read(buf, 8)) got.insert(got.end(), buf, buf + read);
    ASSERT_EQ(got.size(), std::size_t(next));
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], step * float(i));
    // The ring is drained by now, yet being empty does not count as finished until finish() is
    // called.
    EXPECT_FALSE(s.finished());
    s.finish();
    EXPECT_TRUE(s.finished());
    EXPECT_FALSE(s.closed());
    s.close();
    EXPECT_TRUE(s.closed());
}

}  // namespace
