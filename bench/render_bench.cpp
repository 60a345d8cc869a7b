// Rendering cost of a busy scene: 2,000 instanced asteroids, 50 particle systems and 40
// widgets. Measures the scene extraction alone (engine/render, no GL) and the whole frame
// through the offscreen GL backend, and counts the draw calls; also the start-up of the
// window, context and shaders to the first presented frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/procedural_mesh.h"
#include "engine/render/render_frame.h"
#include "engine/render/render_test_scene.h"
#include "engine/widgets/widget_system.h"

namespace {

using engine::vec2;
using engine::vec3;

constexpr vec2 screen{1280, 720};

// Fills an empty world with the same load on each call, then steps it until the emitters have
// settled. rock_detail sets only the subdivision of the asteroid meshes; counts and random
// placement do not depend on it, so runs at different detail compare triangle cost alone.
void build_busy_scene(engine::world& w, int rock_detail = 2) {
    w.add_system<engine::widget_system>();
    w.sky().set_float("_Exposure", 2.1f);
    auto& cam = w.create_object("Main Camera");
    cam.tag = "MainCamera";
    cam.add_component<engine::camera>();

    engine::mesh_handle rocks[4];
    for (int i = 0; i < 4; ++i) {
        // The key holds both the detail and the shape number, so detail 2 with shape 3 gives
        // "bench/rock23". Without the detail in it, the runs at detail 1 and detail 2, which share
        // one process, would ask for different meshes under the same key.
        std::string key = "bench/rock";
        key += std::to_string(rock_detail * 10 + i);
        rocks[i] = engine::mesh_library::find_or_add(key, [i, rock_detail] {
            return engine::meshes::noisy_sphere(
                rock_detail, 1.0f, {.seed = 10u + static_cast<std::uint64_t>(i), .amplitude = 0.35f}, true);
        });
    }
    // A constant seed repeats the layout, so the share of culled asteroids does not change from
    // one run to the next.
    engine::random_generator rng(7);
    // A field around the camera: about half of it in view.
    for (int i = 0; i < 2000; ++i) {
        auto& o = w.create_object("Asteroid");
        o.transform().local_position = {rng.range(-150.0f, 150.0f), rng.range(-60.0f, 60.0f),
                                        rng.range(-150.0f, 250.0f)};
        o.transform().local_rotation = engine::euler(rng.range(0.0f, 360.0f), rng.range(0.0f, 360.0f), 0);
        o.transform().local_scale = vec3(rng.range(0.5f, 4.0f));
        auto& r = o.add_component<engine::mesh_renderer>();
        // Four shapes shared by 2,000 objects make 500 of each, all with equal material values,
        // which is what lets them be drawn as instances.
        r.mesh = rocks[i % 4];
        r.material.base_color = {0.5f, 0.45f, 0.4f, 1};
        r.material.roughness = 0.9f;
    }
    for (int i = 0; i < 50; ++i) {
        auto& o = w.create_object("Effect");
        o.transform().local_position = {rng.range(-40.0f, 40.0f), rng.range(-20.0f, 20.0f),
                                        rng.range(20.0f, 120.0f)};
        auto& e = o.add_component<engine::particle_emitter>();
        e.loop = true;
        e.duration = 1.0f;
        e.burst_count = 20;
        e.rate = 40;
        e.lifetime = 1.0f;
        e.intensity = 3.0f;
        // Every fifth emitter is not additive, giving 40 additive and 10 others, so both kinds of
        // blending are in the scene.
        e.additive = i % 5 != 0;
    }
    auto& root = w.create_object("HUD");
    root.add_component<engine::canvas>();
    for (int i = 0; i < 40; ++i) {
        auto& o = w.create_object("Widget", &root);
        // Eight columns by five rows; i / 8 is an integer division on purpose. Widget 39 is in
        // column 7, row 4, and so gets the offset (1650, 840).
        o.add_component<engine::rect_transform>().place(
            {0, 0}, {40.0f + (i % 8) * 230.0f, 40.0f + (i / 8) * 200.0f}, {200, 80}, {0, 0});
        // Images and labels alternate, 20 of each, so the interface pass has to deal with both
        // kinds side by side.
        if (i % 2 == 0) {
            auto& img = o.add_component<engine::image>();
            img.color = {0.1f, 0.2f, 0.4f, 0.6f};
            img.corner_radius = 16;
        } else {
            auto& t = o.add_component<engine::text_label>();
            t.text = "Score " + std::to_string(i * 125);
            t.font_size = 30;
        }
    }
    w.flush_pending();
    // Sixty steps make one second, equal to the emitters' lifetime, so the first particles have
    // reached their end by the time measuring starts.
    for (int i = 0; i < 60; ++i) w.advance(1.0f / 60.0f);  // particles at their steady count
}

// World and extractor are built before the timed loop, and the world is never advanced inside it,
// so each iteration extracts the same still scene. The counters are therefore read once, from the
// last frame.
void BM_extract_busy_scene(benchmark::State& state) {
    engine::world w({.screen_size = screen});
    build_busy_scene(w);
    engine::frame_extractor extractor;
    for (auto _ : state) {
        const auto& f = extractor.extract(w, screen);
        benchmark::DoNotOptimize(&f);
    }
    const auto& f = extractor.frame();
    state.counters["batches"] = f.counts.batches;
    state.counters["instances"] = f.counts.instances;
    state.counters["culled"] = f.counts.culled;
    state.counters["particles"] = f.counts.particles;
    state.counters["ui_items"] = static_cast<double>(f.ui.items.size());
}
BENCHMARK(BM_extract_busy_scene)->Unit(benchmark::kMillisecond);

std::unique_ptr<engine::platform::sdl_app> open_offscreen(vec2 size) {
    // Has to be set before the app is constructed, since SDL reads it when its video part starts.
    // The final 1 replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::platform::window_options o;
    o.width = static_cast<int>(size.x);
    o.height = static_cast<int>(size.y);
    o.offscreen = true;
    // With vsync on, a frame could wait for the display, and the benchmark would measure that
    // wait.
    o.vsync = false;
    return std::make_unique<engine::platform::sdl_app>(o);
}

// The whole frame: extraction, GL submission, and on a software GL (llvmpipe) also the
// drawing itself. The small size shows how much of that is pixels.
void BM_render_busy_scene(benchmark::State& state) {
    const vec2 size(static_cast<float>(state.range(0)), static_cast<float>(state.range(1)));
    // Declared ahead of the world, so it is destroyed after it, and outside the try block, so it
    // outlives the attempt to open it.
    std::unique_ptr<engine::platform::sdl_app> app;
    try {
        app = open_offscreen(size);
    } catch (const std::exception& e) {
        // On a machine where no window or context can be opened, the benchmark reports the error
        // and the remaining ones still run.
        state.SkipWithError(e.what());
        return;
    }
    engine::world w({.screen_size = size});
    build_busy_scene(w, static_cast<int>(state.range(2)));
    app->pump_events(w);
    // One frame is drawn untimed, so that work done only on first use stays out of the loop.
    app->render(w);
    double submit_ms = 0;
    for (auto _ : state) {
        app->render(w);
        // stats() is read after each render because cpu_ms is summed per frame and averaged below.
        // The other figures come from the last frame alone, which is enough for a scene that
        // stands still.
        submit_ms += app->stats().cpu_ms;
    }
    const auto& s = app->stats();
    state.counters["draw_calls"] = s.draw_calls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    state.counters["batches"] = s.batches;
    state.counters["instances"] = s.instances;
    state.counters["particles"] = s.particles;
    state.counters["ui_items"] = s.ui_items;
    state.counters["submit_ms"] = submit_ms / static_cast<double>(state.iterations());
}
// Rocks of 320 triangles (icosphere detail 2), then of 80 (detail 1).
BENCHMARK(BM_render_busy_scene)
    ->Args({1280, 720, 2})
    ->Args({320, 180, 2})
    ->Args({1280, 720, 1})
    ->ArgNames({"width", "height", "rock_detail"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Window, GL context, shader compilation, nebula bake and font, then the first frame of
// the render test scene (meshes uploaded, every shader used once) shown.
void BM_startup_to_first_frame(benchmark::State& state) {
    // The scene is loaded by name below, so it must be registered before the first iteration.
    engine::register_render_test_scene();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Created inside the loop, so every iteration pays for a new window, context and shaders.
        std::unique_ptr<engine::platform::sdl_app> app;
        try {
            app = open_offscreen(screen);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        engine::world w({.screen_size = screen});
        w.load_scene_now("render_test");
        app->pump_events(w);
        w.advance(1.0f / 60.0f);
        app->render(w);
        const auto end = std::chrono::steady_clock::now();
        // This is the time that gets reported, because the benchmark is registered with
        // UseManualTime. The end was taken before the app is torn down, so closing the window is
        // not counted.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
// The count is fixed at five because each iteration is a full start-up; otherwise the library
// would choose how many to run.
BENCHMARK(BM_startup_to_first_frame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
