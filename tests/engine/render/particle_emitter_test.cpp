/*
 * Runs particle emitters on a clock moved by hand and checks how many particles exist, where they
 * are and how fast they move. A test sets fields on the emitter of an emitter_scene, calls start()
 * to bring the pending object into the world, lets run() advance time in small equal steps and
 * then reads the particles. Lifetime and speed variation are zero and the seed is fixed, so that
 * counts and speeds can be predicted.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/particle_emitter.h"

namespace {

using engine::particle_emitter;
using engine::vec3;

// An emitter on its own object; the clock is the world's, advanced by hand.
struct emitter_scene {
    engine::world w;
    // Each member is made from the one above it, so the order world, object, emitter has to stay.
    engine::scene_object& object = w.create_object("Effect");
    particle_emitter& e = object.add_component<particle_emitter>();

    emitter_scene() {
        e.seed = 1234;
        e.lifetime_variation = 0;
        e.speed_variation = 0;
    }
    void start() { w.flush_pending(); }
    void run(float seconds, float step = 0.02f) {
        // The small margin absorbs rounding in the running sum, which could otherwise add a step:
        // 0.1 s at 0.02 s has to be five steps, not six.
        for (float t = 0; t < seconds - 1e-6f; t += step) w.advance(step);
    }
};

TEST(ParticleEmitter, BurstLivesItsLifetimeThenTheEffectIsOver) {
    emitter_scene s;
    s.e.burst_count = 25;
    s.e.lifetime = 0.5f;
    s.e.duration = 0.1f;
    s.start();
    s.run(0.02f);
    EXPECT_EQ(s.e.particles().size(), 25u);
    // The clock reads 0.42 s after this run and 0.62 s after the next, on either side of the 0.5 s
    // lifetime.
    s.run(0.4f);
    EXPECT_EQ(s.e.particles().size(), 25u) << "still alive before their lifetime";
    s.run(0.2f);
    EXPECT_TRUE(s.e.particles().empty());
    // Needs both conditions: the emission time of 0.1 s is over and no particle is left.
    EXPECT_FALSE(s.e.alive());
}

TEST(ParticleEmitter, RateEmitsEvenlyAndLoopRepeatsTheBurst) {
    struct rate_case {
        bool loop;
        float seconds;
        std::size_t expected;
    };
    // 50 per second for a 1 s cycle, lifetime longer than the run, burst of 10 per cycle.
    const rate_case cases[] = {
        {false, 0.5f, 10 + 25},
        {false, 2.0f, 10 + 50},           // one cycle only
        {true, 1.9f, 10 + 50 + 10 + 45},  // the second cycle bursts again
    };
    for (const auto& c : cases) {
        emitter_scene s;
        s.e.loop = c.loop;
        s.e.duration = 1.0f;
        s.e.rate = 50;
        s.e.burst_count = 10;
        s.e.lifetime = 10;
        s.start();
        s.run(c.seconds);
        // At 50 per second each step of 0.02 s yields one particle, so rounding at the end of a
        // run or a cycle can shift the count by one.
        EXPECT_NEAR(static_cast<double>(s.e.particles().size()), static_cast<double>(c.expected), 1.0)
            << "loop " << c.loop << " after " << c.seconds << " s";
    }
}

TEST(ParticleEmitter, CapStopAndReplay) {
    emitter_scene s;
    s.e.burst_count = 500;
    s.e.max_particles = 100;
    s.e.lifetime = 5;
    s.e.loop = true;
    s.start();
    s.run(0.1f);
    EXPECT_EQ(s.e.particles().size(), 100u);
    s.e.stop();
    // Removes the living particles, which could last 5 s, so anything found after the next run
    // would have to be newly emitted.
    s.e.clear();
    s.run(1.2f);
    EXPECT_TRUE(s.e.particles().empty()) << "a stopped emitter emits nothing, loop or not";
    s.e.play();
    s.run(0.02f);
    // Playing again starts from the beginning: the burst comes back within one step, again held to
    // the cap of 100.
    EXPECT_EQ(s.e.particles().size(), 100u);
}

TEST(ParticleEmitter, DirectionSpeedScaleAndDrag) {
    emitter_scene s;
    s.object.transform().local_rotation = engine::euler(0, 90, 0);  // forward is +X
    s.object.transform().local_scale = vec3(2.0f);
    s.e.spread = 0;
    // With no spread, each particle flies along the object's forward axis at 3 × scale 2 = 6.
    s.e.speed = 3;
    s.e.burst_count = 5;
    s.e.lifetime = 10;
    s.start();
    s.run(0.02f);
    ASSERT_EQ(s.e.particles().size(), 5u);
    for (const auto& p : s.e.particles()) {
        EXPECT_NEAR(p.velocity.x, 6.0f, 1e-4f) << "speed follows the object's scale";
        EXPECT_NEAR(p.velocity.y, 0.0f, 1e-4f);
        EXPECT_NEAR(p.velocity.z, 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(p.scale, 2.0f);
    }
    s.e.drag = 0.5f;
    s.run(1.0f);
    // Exponential decay at 0.5 per second leaves about 61% after one second; the limit of 65%
    // allows for the step size.
    for (const auto& p : s.e.particles()) EXPECT_LT(p.velocity.x, 6.0f * 0.65f) << "drag slows particles";
}

TEST(ParticleEmitter, SpreadKeepsParticlesInsideTheCone) {
    emitter_scene s;
    s.e.spread = 30;
    s.e.burst_count = 400;
    s.e.lifetime = 10;
    s.start();
    s.run(0.02f);
    float widest = 0;
    for (const auto& p : s.e.particles()) widest = std::max(widest, engine::angle(p.velocity, vec3(0, 0, 1)));
    // The spread is measured from the axis to the edge, so the whole cone is 60 degrees wide.
    EXPECT_LE(widest, 30.0f + 1e-3f);
    EXPECT_GT(widest, 20.0f) << "the cone is filled, not just its axis";
}

TEST(ParticleEmitter, SameSeedSameEffectAndPausedTimeFreezes) {
    emitter_scene a, b;
    for (auto* s : {&a, &b}) {
        s->e.burst_count = 30;
        s->e.lifetime = 3;
        s->start();
        s->run(0.5f);
    }
    ASSERT_EQ(a.e.particles().size(), b.e.particles().size());
    // Both scenes share seed, settings and steps, so positions must match exactly, without a
    // tolerance.
    for (std::size_t i = 0; i < a.e.particles().size(); ++i)
        EXPECT_EQ(a.e.particles()[i].position, b.e.particles()[i].position);

    const auto before = a.e.particles();
    // The 25 steps below still run, but no world time passes in them.
    a.w.set_time_scale(0);
    a.run(0.5f);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(a.e.particles()[i].position, before[i].position);
}

TEST(ParticleEmitter, MovingEmitterLeavesATrail) {
    emitter_scene s;
    s.e.burst_count = 0;
    s.e.rate = 1000;
    s.e.loop = true;
    // Particles stay where they are born, so their positions show where the emitter was taken to
    // be.
    s.e.speed = 0;
    s.e.lifetime = 10;
    s.start();
    s.run(0.02f);
    // Moves 10 units between two steps; the 20 or so particles of the next step should be strewn
    // from x 0 to x 10.
    s.object.transform().local_position = {10, 0, 0};
    const std::size_t before = s.e.particles().size();
    s.run(0.02f);
    float lo = 1e9f, hi = -1e9f;
    // New particles are expected behind the old ones in the list, and none die within this test,
    // so the earlier size is the index of the first new one.
    for (std::size_t i = before; i < s.e.particles().size(); ++i) {
        lo = std::min(lo, s.e.particles()[i].position.x);
        hi = std::max(hi, s.e.particles()[i].position.x);
    }
    EXPECT_LT(lo, 1.0f);
    EXPECT_GT(hi, 9.0f) << "particles of one frame spread along the path, not at its end";
}

}  // namespace
