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
    EXPECT_EQ(g.canvas_scale(), 1.0f) << "the canvas stage is off unless asked for (the desktop)";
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

// A browser on a software or weak GPU: the full-size passes (the composite, the widgets) grow
// with the canvas's pixels, the scene with the canvas's and the scene's scale together.
struct canvas_model {
    float fixed;      // seconds of work that no scale changes
    float per_full;   // seconds of the full-size passes at canvas scale 1
    float per_scene;  // seconds of the scene at both scales 1
    bool vsync = false;
    float work(float canvas, float scene) const {
        return fixed + canvas * canvas * (per_full + per_scene * scene * scene);
    }
    float frame(float canvas, float scene) const {
        const float w = work(canvas, scene);
        return vsync ? std::ceil(w / budget - 1e-4f) * budget : w;
    }
};

struct ladder_step {
    float scene, canvas;
    float at;  // seconds since the run began, at the end of the frame
};

// Runs frames through the governor for this many seconds of frames.
std::vector<ladder_step> run_ladder(resolution_governor& g, const canvas_model& m, float seconds) {
    std::vector<ladder_step> out;
    for (float t = 0; t < seconds;) {
        const float frame = m.frame(g.canvas_scale(), g.scale());
        t += frame;
        g.on_frame(frame);
        out.push_back({g.scale(), g.canvas_scale(), t});
    }
    return out;
}

// As the browser backend sets it up.
resolution_governor::settings browser_settings(float far_miss) {
    resolution_governor::settings s;
    s.canvas_floor = 0.5f;
    s.far_miss = far_miss;
    s.hitch_run = 3;
    s.window_limit = 0.5f;
    return s;
}

// The canvas moves only with the scene at its floor, on its grid of steps, never below its
// floor; the scene moves only with the canvas whole.
void expect_one_ladder(const resolution_governor& g, const std::vector<ladder_step>& steps) {
    const auto& c = g.config();
    for (const ladder_step& s : steps) {
        ASSERT_GE(s.canvas, c.canvas_floor);
        const float on_grid = (1.0f - s.canvas) / c.canvas_step;
        ASSERT_NEAR(on_grid, std::round(on_grid), 1e-4f) << "canvas " << s.canvas;
        if (s.canvas < 1.0f) {
            ASSERT_EQ(s.scene, c.min_scale) << "canvas " << s.canvas;
        }
    }
}

// Mission 1 on SwiftShader: 65 ms a frame at full size, 54 ms with the scene at its floor,
// still 21 ms with the canvas at half size too.
TEST(resolution_governor, FarTooSlowAtTheScenesFloorShrinksTheCanvasAtOnceAndGivesItBackFirst) {
    resolution_governor g(browser_settings(1.5f));
    const canvas_model software{0.010f, 0.040f, 0.015f};
    std::vector<ladder_step> steps = run_ladder(g, software, 3.0f);
    expect_one_ladder(g, steps);
    const auto reached =
        std::find_if(steps.begin(), steps.end(), [](ladder_step s) { return s.canvas == 0.5f; });
    ASSERT_NE(reached, steps.end()) << "still at canvas " << g.canvas_scale() << " after 3 s";
    EXPECT_LE(reached - steps.begin(), 3 * g.config().window)
        << "a frame's budget missed three times over, for seconds";
    // Held there, at its floor: no further down, no probe up while frames miss.
    steps = run_ladder(g, software, 30.0f);
    expect_one_ladder(g, steps);
    for (const ladder_step& s : steps) ASSERT_EQ(s.canvas, 0.5f);

    // The load goes (a menu): the canvas comes back to full size before the scene grows.
    const canvas_model light{0.002f, 0.004f, 0.004f};
    steps = run_ladder(g, light, 30.0f);
    expect_one_ladder(g, steps);
    EXPECT_EQ(g.canvas_scale(), 1.0f);
    EXPECT_EQ(g.scale(), 1.0f);
    // Each canvas step waited for its headroom to last.
    int changes = 0;
    for (std::size_t i = 1; i < steps.size(); ++i) changes += steps[i].canvas != steps[i - 1].canvas;
    EXPECT_EQ(changes, 4);
    const auto whole =
        std::find_if(steps.begin(), steps.end(), [](ladder_step s) { return s.canvas == 1.0f; });
    EXPECT_GE(whole->at, 4 * g.config().canvas_raise_after);
}

// A moderate miss at the scene's floor, with and without vsync: the canvas steps down to a
// size that fits and stays there; it neither drops further than needed nor flips between two
// sizes (each flip resizes every render target).
TEST(resolution_governor, AModerateMissStepsTheCanvasDownToWhatFitsAndHoldsIt) {
    for (const bool vsync : {false, true}) {
        SCOPED_TRACE(vsync ? "vsync" : "no vsync");
        resolution_governor g(browser_settings(1e30f));
        // 23 ms at full size with the scene at its floor, 18.3 ms at canvas 0.875, 14.3 ms
        // at 0.75. Without vsync too a frame near the budget may have room: it probes up, less
        // and less often where the step fails.
        const canvas_model m{0.003f, 0.018f, 0.008f, vsync};
        std::vector<ladder_step> steps = run_ladder(g, m, 20.0f);
        expect_one_ladder(g, steps);
        steps = run_ladder(g, m, 60.0f);
        expect_one_ladder(g, steps);
        int changes = 0, missed = 0, at_fitting = 0;
        for (std::size_t i = 1; i < steps.size(); ++i) changes += steps[i].canvas != steps[i - 1].canvas;
        for (const ladder_step& s : steps) {
            missed += m.work(s.canvas, s.scene) > budget * 1.01f;
            at_fitting += s.canvas == 0.75f;
        }
        EXPECT_GT(at_fitting, static_cast<int>(steps.size()) * 9 / 10) << "held at the size that fits";
        EXPECT_LE(changes, 8);
        EXPECT_LT(missed, 60 * 60 / 50) << "probes up cost more than 2 % of the frames";
    }
}

TEST(resolution_governor, TheCanvasFloorCanBeSwitchedOffAndAResizeHitchIsNotCounted) {
    resolution_governor g(browser_settings(1.5f));
    const canvas_model software{0.010f, 0.040f, 0.015f};
    run_ladder(g, software, 3.0f);
    ASSERT_EQ(g.canvas_scale(), 0.5f);
    // Off (the page fixed its scale): the canvas is whole again at once, and stays so.
    g.set_canvas_floor(1.0f);
    EXPECT_EQ(g.canvas_scale(), 1.0f);
    run_ladder(g, software, 30.0f);
    EXPECT_EQ(g.canvas_scale(), 1.0f);
    EXPECT_EQ(g.scale(), g.config().min_scale);

    // On again: one step down (19 ms at full size, 15.3 ms a step down), then the resize's
    // slow frames right after it do not take it a step further.
    g.set_canvas_floor(0.5f);
    const canvas_model moderate{0.003f, 0.014f, 0.008f};
    for (int i = 0; i < g.config().window * 4 && g.canvas_scale() == 1.0f; ++i)
        g.on_frame(moderate.frame(g.canvas_scale(), g.scale()));
    ASSERT_EQ(g.canvas_scale(), 0.875f);
    for (int i = 0; i < 3; ++i) g.on_frame(0.2f);
    for (int i = 0; i < g.config().window; ++i) g.on_frame(moderate.frame(g.canvas_scale(), g.scale()));
    EXPECT_EQ(g.canvas_scale(), 0.875f);
    g.reset();
    EXPECT_EQ(g.canvas_scale(), 1.0f);
    EXPECT_EQ(g.config().canvas_floor, 0.5f) << "a reset keeps the floor";
}

// A software GPU on a busy machine: every frame at full size takes half a second. Two such
// frames in a row are still hitches (a load); a run of them is the pace, and it decides
// within seconds, not a window of twelve half-second frames.
TEST(resolution_governor, ARunOfVerySlowFramesIsThePaceNotAHitch) {
    resolution_governor g(browser_settings(1.5f));
    for (int i = 0; i < 2; ++i) g.on_frame(0.5f);
    for (int i = 0; i < 24; ++i) g.on_frame(0.010f);
    EXPECT_EQ(g.scale(), 1.0f);
    EXPECT_EQ(g.canvas_scale(), 1.0f);
    int frames = 0;
    while (g.canvas_scale() > 0.5f && frames < 100) {
        // The cost falls with the pixels, from 500 ms at full size.
        const float pixels = g.canvas_scale() * g.canvas_scale() * (0.5f + 0.5f * g.scale() * g.scale());
        g.on_frame(0.5f * pixels);
        ++frames;
    }
    EXPECT_EQ(g.scale(), 0.5f);
    EXPECT_EQ(g.canvas_scale(), 0.5f);
    EXPECT_LE(frames, 12);
    // The desktop's governor ignores them all, as before.
    resolution_governor desktop;
    for (int i = 0; i < 100; ++i) desktop.on_frame(0.5f);
    EXPECT_EQ(desktop.scale(), 1.0f);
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
