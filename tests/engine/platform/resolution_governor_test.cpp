#include "engine/platform/gl/resolution_governor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using engine::platform::resolution_governor;

constexpr float budget = 1.0f / 60.0f;

// A machine whose frame costs a fixed part plus a part that grows with the pixels drawn.
struct gpu_model {
    float fixed;     // seconds
    float per_full;  // seconds for the scene at scale 1
    bool vsync = false;
    float work(float scale) const { return fixed + per_full * scale * scale; }
    // With vsync a frame lasts a whole number of refresh intervals.
    float frame(float scale) const {
        const float w = work(scale);
        return vsync ? std::ceil(w / budget - 1e-4f) * budget : std::max(w, 1e-4f);
    }
};

// Runs frames through the governor; returns the scale after each.
std::vector<float> run(resolution_governor& g, const gpu_model& m, int frames) {
    std::vector<float> scales;
    for (int i = 0; i < frames; ++i) scales.push_back(g.on_frame(m.frame(g.scale())));
    return scales;
}

float largest_step(float before, const std::vector<float>& scales) {
    float step = 0;
    for (float s : scales) {
        step = std::max(step, std::abs(s - before));
        before = s;
    }
    return step;
}

TEST(resolution_governor, AFrameThatFitsKeepsFullSizeAndHitchesAreIgnored) {
    resolution_governor g;
    run(g, {0.004f, 0.010f}, 600);
    EXPECT_EQ(g.scale(), 1.0f);
    // Scene loads and window drags take long single frames; they say nothing about the scale.
    for (int i = 0; i < 5; ++i) g.on_frame(0.6f);
    g.on_frame(0.0f);
    g.on_frame(-1.0f);
    EXPECT_EQ(g.scale(), 1.0f);
}

TEST(resolution_governor, TooSlowLowersInSmallStepsUntilTheFrameFitsThenRisesBackWhenTheLoadGoes) {
    resolution_governor g;
    const float step = g.config().step;
    // 39 fps at full size, as mission 18 at 1920 x 1080 on software GL.
    const gpu_model heavy{0.004f, 0.0216f};
    std::vector<float> scales = run(g, heavy, 60 * 10);
    EXPECT_LE(largest_step(1.0f, scales), step + 1e-6f) << "the scale jumps";
    EXPECT_LT(g.scale(), 0.9f);
    EXPECT_GE(g.scale(), g.config().min_scale);
    EXPECT_LE(heavy.frame(g.scale()), budget * g.config().too_slow) << "settled at a scale that misses";
    // Settled: the last few seconds hold one scale, or move by less than a step in all.
    const auto last = std::vector<float>(scales.end() - 180, scales.end());
    EXPECT_LE(*std::max_element(last.begin(), last.end()) - *std::min_element(last.begin(), last.end()),
              step);

    const gpu_model light{0.003f, 0.004f};
    const float low = g.scale();
    scales = run(g, light, 60 * 20);
    EXPECT_LE(largest_step(low, scales), step * 0.5f + 1e-6f) << "rises by more than half a step";
    EXPECT_EQ(g.scale(), 1.0f);
}

TEST(resolution_governor, NeverBelowTheFloor) {
    resolution_governor g;
    run(g, {0.05f, 0.2f}, 60 * 20);
    EXPECT_EQ(g.scale(), g.config().min_scale);
}

// Under vsync every frame that fits lasts exactly the budget: the governor must probe upwards
// to find spare time, and probe less and less often where the step up fails.
TEST(resolution_governor, UnderVsyncProbesUpAndBacksOffWhereTheStepFails) {
    resolution_governor g;
    gpu_model m{0.002f, 0.0216f, true};
    run(g, m, 60 * 60);
    const float held = g.scale();
    EXPECT_LE(m.work(held), budget) << "holds a scale that misses the refresh";
    EXPECT_GT(m.work(held + g.config().step + 0.01f), budget)
        << "a step more would still fit, but it stays low";
    // Count the frames spent above the budget over a minute once settled: probes fail rarely.
    int missed = 0;
    for (int i = 0; i < 60 * 60; ++i) {
        const float f = m.frame(g.scale());
        if (f > budget * 1.01f) ++missed;
        g.on_frame(f);
    }
    EXPECT_LT(missed, 60 * 60 / 50) << "probing costs more than 2 % of the frames";

    // The load goes: it climbs back to full size.
    m.per_full = 0.006f;
    run(g, m, 60 * 60);
    EXPECT_EQ(g.scale(), 1.0f);
}

TEST(resolution_governor, ANewBudgetOrAResetStartsAtFullSize) {
    resolution_governor g;
    run(g, {0.004f, 0.03f}, 60 * 5);
    ASSERT_LT(g.scale(), 1.0f);
    g.set_budget(1.0f / 30.0f);
    EXPECT_EQ(g.scale(), 1.0f);
    EXPECT_FLOAT_EQ(g.config().budget, 1.0f / 30.0f);
    run(g, {0.004f, 0.05f}, 60 * 5);
    ASSERT_LT(g.scale(), 1.0f);
    g.reset();
    EXPECT_EQ(g.scale(), 1.0f);
}

}  // namespace
