/*
 * Draws small worlds off screen and judges the pixels that come back, with block means and loose
 * thresholds where lighting is tested and exact byte equality where two renderers must agree. One
 * route goes through the application: a scene fills a world, shoot steps and renders it, and the
 * screenshot is read back from disk as a png. The other skips the application's render call: a
 * render_frame is extracted from a world or filled in by hand, then drawn by renderers local to
 * the test, whose pixels, counters or first-draw records are compared. Those renderers keep state
 * from draw to draw, so the order of draws inside a test is part of what it checks.
 */
#include <gtest/gtest.h>
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/platform/gl/gl_renderer.h"
#include "engine/platform/platform.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/procedural_mesh.h"
#include "engine/render/render_frame.h"
#include "engine/render/render_test_scene.h"
#include "engine/render/scene_lighting.h"
#include "engine/widgets/widget_system.h"
#include "offscreen_app.h"

namespace {

using engine::vec2;
using engine::vec3;

// A decoded screenshot: rows from the top, four bytes a pixel, no padding. An empty rgba means
// that the file could not be loaded.
struct png {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // Mean colour of a block, x and y from the top left.
    vec3 mean(int x0, int y0, int w, int h) const {
        // The result is on the 0 to 255 scale and leaves alpha out. Nothing is clamped: the block
        // must lie inside the image and hold at least one pixel, or the index runs past rgba or
        // the division is by zero.
        vec3 sum(0.0f);
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                // The row offset is widened before it is multiplied. In an image 320 wide, pixel x
                // 2, y 1 starts at byte (320 + 2) * 4 = 1288.
                const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                sum += vec3(p[0], p[1], p[2]);
            }
        return sum / static_cast<float>(w * h);
    }
    // Half is in pixels: 10 gives a 20 x 20 block that starts 10 left of and 10 above the middle.
    vec3 centre_mean(int half) const { return mean(width / 2 - half, height / 2 - half, 2 * half, 2 * half); }
};

png read_png(const std::string& path) {
    png p;
    int comp = 0;
    // Asking for 4 channels makes stb expand whatever the file holds to RGBA, which the stride of
    // 4 in mean depends on.
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &comp, 4);
    if (!data) return p;
    // The pixels are copied out so that stb's buffer can be freed here and png owns plain vector
    // memory.
    p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * p.height * 4);
    stbi_image_free(data);
    return p;
}

class rendering : public offscreen_app_test {
protected:
    // A world with a camera at the origin looking along +Z and clean settings: no bloom,
    // a plain sky of the given exposure.
    struct scene {
        // Declared before light, because members are built in this order and light is bound to a
        // component that lives in this world.
        engine::world w{engine::world_config{}};
        engine::scene_lighting& light;
        scene(float sky_exposure, engine::color tint = {0.5f, 0.5f, 0.5f, 1})
            : light(w.create_object("light").add_component<engine::scene_lighting>()) {
            auto& cam = w.create_object("Main Camera");
            cam.tag = "MainCamera";
            cam.add_component<engine::camera>().field_of_view = 60;
            // Tests that need bloom turn it back on; elsewhere it would carry light into blocks
            // that are expected to be dark.
            light.settings.bloom_intensity = 0;
            w.sky().set_float("_Exposure", sky_exposure);
            w.sky().set_color("_Tint", tint);
        }
        // Returns the renderer so that a test can go on to change the box's mesh, material or,
        // through it, the transform.
        engine::mesh_renderer& add_box(vec3 position, float size) {
            auto& o = w.create_object("box");
            o.transform().local_position = position;
            o.transform().local_scale = vec3(size);
            auto& r = o.add_component<engine::mesh_renderer>();
            // Every box asks for the same library name, so the boxes share one mesh; the test that
            // expects a single batch for 2000 copies needs this.
            r.mesh = engine::mesh_library::find_or_add("test/box", [] { return engine::meshes::box(); });
            return r;
        }
    };

    // Takes a world to a decoded picture in one go. The name becomes a file in the build
    // directory, so a second shot under the same name replaces the first.
    png shoot(engine::world& w, const char* name) {
        app().pump_events(w);
        w.flush_pending();
        w.advance(1.0f / 60.0f);
        app().render(w);
        const std::string path = std::string(STARWARD_BINARY_DIR) + "/" + name + ".png";
        app().save_screenshot(path);
        png p = read_png(path);
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that
        // returns void. The png is therefore returned even when its size is wrong.
        EXPECT_EQ(p.width, app().width()) << path;
        EXPECT_EQ(p.height, app().height()) << path;
        return p;
    }
};

TEST_F(rendering, SkyFollowsTintAndExposureAndTheKeyLightLightsFacingSides) {
    scene lit(1.0f, {1, 0, 0, 1});
    lit.light.settings.key_direction = {0, 0, 1};  // from the camera onto the box
    lit.add_box({0, 0, 5}, 2);
    const png shot = shoot(lit.w, "sky_and_box");
    // Stops the test here when the file could not be read, because mean would index an empty
    // vector.
    ASSERT_FALSE(shot.rgba.empty());
    const vec3 box = shot.centre_mean(10);
    EXPECT_GT(box.x, 150.0f) << "the lit face of a white box is bright";
    EXPECT_NEAR(box.x, box.y, 8.0f) << "and white";
    // The top left corner, well clear of the box in the middle, so only sky is averaged.
    const vec3 sky = shot.mean(0, 0, 60, 60);
    EXPECT_GT(sky.x, 4.0f) << "the sky is there";
    EXPECT_GT(sky.x, 2.0f * sky.z) << "and tinted red";

    // A mirrored box (negative scale) shows the same lit face, not its inside.
    scene mirrored(0.0f);
    mirrored.light.settings.key_direction = {0, 0, 1};
    // One negative axis reverses the winding of every triangle on screen. With an unchanged cull
    // side the near face would vanish and the inside of the far one would show.
    mirrored.add_box({0, 0, 5}, 2).transform().local_scale = {-2, 2, 2};
    EXPECT_NEAR(shoot(mirrored.w, "mirrored_box").centre_mean(10).x, box.x, 3.0f);

    scene backlit(0.0f);
    // Light now travels towards the camera, so it strikes the far side of the box and the visible
    // face gets none of it directly.
    backlit.light.settings.key_direction = {0, 0, -1};
    backlit.add_box({0, 0, 5}, 2);
    const png dark = shoot(backlit.w, "backlit_box");
    // The bound follows the lit shot: if that face measured 180, this one must stay below 60.
    EXPECT_LT(dark.centre_mean(10).x, box.x / 3.0f) << "a face turned from the light gets ambient only";
    EXPECT_LT(dark.mean(0, 0, 60, 60).x, 1.5f) << "exposure 0 turns the sky black";
}

// A window's renderer drops the mesh library's copy of a mesh once it is on the GPU: it
// draws the same picture as a renderer that keeps the copy, again after the drop, and the
// library still knows the mesh's summary but no longer hands out its vertices.
TEST_F(rendering, AMeshWhoseCopyWasDroppedDrawsTheSame) {
    scene s(0.3f);
    auto& r = s.add_box({0.0f, 0.0f, 5.0f}, 1.5f);
    // A library name of its own, so that the drop hits this mesh and not the box that other tests
    // use.
    r.mesh =
        engine::mesh_library::find_or_add("test/dropped sphere", [] { return engine::meshes::icosphere(3); });
    r.object().transform().set_rotation(engine::euler(20.0f, 30.0f, 0.0f));
    s.w.flush_pending();
    s.w.advance(1.0f / 60.0f);
    constexpr int width = 320, height = 180;
    engine::frame_extractor frames;
    // Extracted once and drawn by both renderers, so a difference in the pixels can only come from
    // the renderers.
    const engine::render_frame& frame = frames.extract(s.w, {float(width), float(height)});
    auto draw = [&](engine::platform::gl_renderer& renderer) {
        renderer.draw(frame, width, height);
        int w = 0, h = 0;
        std::vector<unsigned char> pixels = renderer.read_pixels(w, h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        return pixels;
    };
    // This renderer has to draw first: it needs the vertices from the library, and they are gone
    // once the other one has drawn.
    engine::platform::gl_renderer keeping("", 0);
    const std::vector<unsigned char> kept = draw(keeping);
    ASSERT_NE(engine::mesh_library::get(r.mesh), nullptr) << "kept";

    engine::platform::gl_renderer dropping("", 0);
    dropping.set_drop_mesh_copies(true);
    // The first draw uploads the mesh and then drops the copy; the second one below has only the
    // GPU's buffers to draw from.
    EXPECT_EQ(draw(dropping), kept);
    // Asking for dropped vertices throws; it does not return null, so a caller cannot mistake a
    // dropped mesh for one that is absent.
    EXPECT_THROW(engine::mesh_library::get(r.mesh), std::logic_error);
    EXPECT_EQ(engine::mesh_library::summary(r.mesh).vertex_count,
              engine::meshes::icosphere(3).vertices.size());
    EXPECT_EQ(engine::mesh_library::bounds(r.mesh).radius, engine::meshes::icosphere(3).bounds().radius);
    EXPECT_EQ(draw(dropping), kept) << "drawn from the GPU's copy";
    // Its centre shows the sphere, not the sky.
    const std::size_t centre = (static_cast<std::size_t>(height / 2) * width + width / 2) * 4;
    const std::vector<unsigned char> sky = [&] {
        // The same sky exposure as the scene with the sphere, so the sphere is what makes the
        // middle pixel differ.
        scene empty(0.3f);
        empty.w.flush_pending();
        empty.w.advance(1.0f / 60.0f);
        engine::frame_extractor f;
        const engine::render_frame& e = f.extract(empty.w, {float(width), float(height)});
        keeping.draw(e, width, height);
        int w = 0, h = 0;
        return keeping.read_pixels(w, h);
    }();
    EXPECT_NE(std::vector<unsigned char>(kept.begin() + centre, kept.begin() + centre + 3),
              std::vector<unsigned char>(sky.begin() + centre, sky.begin() + centre + 3));
}

TEST_F(rendering, BrightEmissionBloomsIntoItsSurroundings) {
    // Shoots the same scene with a given bloom and returns the red mean of a small band next to
    // the box, so the two calls differ in bloom alone.
    auto glow_ring = [&](float bloom) {
        scene s(0.0f);
        s.light.settings.bloom_intensity = bloom;
        auto& r = s.add_box({0, 0, 10}, 0.5f);
        r.material.emissive = {1, 1, 1, 1};
        r.material.emissive_intensity = 30;
        const png p = shoot(s.w, bloom > 0 ? "bloom_on" : "bloom_off");
        // A band beside the box, clear of its silhouette.
        return p.mean(p.width / 2 + p.height / 10, p.height / 2 - 2, 10, 4).x;
    };
    const float without = glow_ring(0.0f);
    const float with = glow_ring(1.0f);
    // With a black sky and no bloom nothing reaches the band, which makes the gain measured below
    // bloom's own.
    EXPECT_LT(without, 1.5f);
    EXPECT_GT(with, without + 10.0f) << "bloom spreads light past the glowing object";
}

TEST_F(rendering, AdditiveParticlesShowInFrontOfTheCamera) {
    scene s(0.0f);
    auto& fx = s.w.create_object("fx");
    fx.transform().local_position = {0, 0, 8};
    auto& e = fx.add_component<engine::particle_emitter>();
    e.burst_count = 50;
    // The world is stepped by just 1/60 s before the shot, so a particle travels less than 0.01
    // units and the burst is still bunched together.
    e.speed = 0.5f;
    e.start_size = 1.5f;
    e.start_color = {1, 0.5f, 0.2f, 1};
    // Equal start and end colours keep the expected orange independent of a particle's age.
    e.end_color = e.start_color;
    e.lifetime = 5;
    const png p = shoot(s.w, "particles");
    const vec3 c = p.centre_mean(6);
    EXPECT_GT(c.x, 80.0f);
    EXPECT_GT(c.x, c.z) << "in the particles' orange";
}

TEST_F(rendering, WidgetsDrawOverTheSceneWithRoundedCornersAndText) {
    scene s(0.0f);
    s.w.add_system<engine::widget_system>();
    auto& root = s.w.create_object("canvas");
    root.add_component<engine::canvas>();
    auto& panel = s.w.create_object("panel", &root);
    panel.add_component<engine::rect_transform>().place({0.5f, 0.5f}, {0, 0}, {1200, 600});
    auto& img = panel.add_component<engine::image>();
    img.color = {0, 0, 1, 1};
    img.corner_radius = 200;
    auto& label = s.w.create_object("label", &panel);
    label.add_component<engine::rect_transform>().stretch();
    auto& text = label.add_component<engine::text_label>();
    text.text = "MMMMMMMM";
    text.font_size = 120;
    text.color = {1, 1, 0, 1};
    auto& fps = s.w.create_object("fps", &root).add_component<engine::frame_rate_counter>();
    const png p = shoot(s.w, "widgets");
    EXPECT_EQ(fps.extra_text, std::to_string(app().stats().draw_calls) + " draw calls")
        << "the frame-rate overlay learns the draw calls";
    // The panel has no red and the text no blue, so red in this block proves glyphs and blue
    // proves panel.
    const vec3 middle = p.centre_mean(40);
    EXPECT_GT(middle.x, 40.0f) << "yellow glyphs over the blue panel";
    EXPECT_GT(middle.z, 40.0f) << "blue shows between the glyphs";
    // The panel spans 1200 x 600 reference pixels of a 1920 x 1080 layout.
    const float scale = static_cast<float>(p.height) / 1080.0f;
    const int left = static_cast<int>(p.width / 2 - 600 * scale),
              top = static_cast<int>(p.height / 2 - 300 * scale);
    EXPECT_GT(p.mean(left + 5, p.height / 2, 3, 3).z, 200.0f) << "the panel's straight edge is filled";
    // With a radius of 200 the arc passes far inside this block next to the corner, so the black
    // background must show there.
    EXPECT_LT(p.mean(left + 1, top + 1, 3, 3).z, 5.0f) << "its rounded corner is not";
}

TEST_F(rendering, CopiesOfOneMeshCostOneDrawCallHoweverMany) {
    auto draw_calls = [&](int copies) {
        scene s(1.0f);
        // Lays the copies out in rows of 40 by integer division: copy 41 is column 1, row 1, at x
        // -19, y -9.5. 2000 copies make 50 rows, up to y 14.5, which at distance 40 stays in view,
        // so none is missing from the instance count.
        for (int i = 0; i < copies; ++i)
            s.add_box({static_cast<float>(i % 40) - 20.0f, static_cast<float>(i / 40) * 0.5f - 10.0f, 40},
                      0.3f);
        shoot(s.w, "copies");
        // The lambda returns by value, so the first result survives when the second shot
        // overwrites the application's stats.
        return app().stats();
    };
    const auto few = draw_calls(10);
    const auto many = draw_calls(2000);
    EXPECT_EQ(many.instances, 2000);
    EXPECT_EQ(many.batches, 1);
    EXPECT_EQ(many.draw_calls, few.draw_calls);
    // Taking the difference cancels whatever else the frame draws and leaves 12 triangles for each
    // of the 1990 extra boxes, 23880 in all.
    EXPECT_EQ(many.triangles - few.triangles, 12 * (2000 - 10));
}

TEST_F(rendering, RenderTestSceneShowsEverything) {
    engine::register_render_test_scene();
    engine::world w;
    app().pump_events(w);
    w.load_scene_now("render_test");
    // Two seconds of scene time in steps of 1/30 s, each one rendered, so that emitters have had
    // time to fill before the particles are counted.
    for (int i = 0; i < 60; ++i) {
        w.advance(1.0f / 30.0f);
        app().render(w);
    }
    const std::string path = std::string(STARWARD_BINARY_DIR) + "/render_test.png";
    app().save_screenshot(path);
    const auto& stats = app().stats();
    EXPECT_GT(stats.particles, 100);
    EXPECT_GT(stats.ui_items, 4);
    EXPECT_LE(stats.draw_calls, 30);
    const png shot = read_png(path);
    EXPECT_EQ(shot.width, app().width());
}

// A window's staged start: the widgets alone over what the composite makes of the clear
// colour, then the scene without bloom, then the whole frame; an image read back is always
// of the whole frame.
TEST_F(rendering, StagedStartShowsTheClearColourFirstThenTheSceneThenItsBloom) {
    engine::render_frame empty;  // no camera: the composite of the cleared scene only
    empty.view.clear_color = {0.35f, 0.2f, 0.6f, 1};
    empty.light.exposure = 1.3f;
    engine::render_frame space = empty;
    space.view.has_camera = true;
    // Bloom is asked for so that a whole frame costs more draw calls than the staged second one;
    // without it the two stages could not be told apart.
    space.light.bloom_intensity = 1.0f;
    const int w = app().width(), h = app().height();
    // Reads the middle pixel of the window's own framebuffer, not of a renderer's image. The
    // renderers here share that window, so it has to be called before the next draw.
    auto window_pixel = [&] {
        unsigned char p[4] = {0, 0, 0, 0};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return vec3(p[0], p[1], p[2]);
    };

    engine::platform::gl_renderer whole("", 0);
    whole.draw(empty, w, h);
    const vec3 composited = window_pixel();
    whole.draw(space, w, h);
    const int whole_calls = whole.counters().draw_calls;

    engine::platform::gl_renderer staged("", 0);
    staged.set_staged_start(true);
    staged.draw(empty, w, h);
    // The clear itself must already carry the exposure, since no composite pass runs to apply it;
    // the channel check below holds it to the composited colour.
    EXPECT_EQ(staged.counters().draw_calls, 0) << "no scene, no composite: a clear";
    const vec3 cleared = window_pixel();
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(cleared[c], composited[c], 1.5f) << "channel " << c;
    staged.draw(space, w, h);
    EXPECT_EQ(staged.counters().draw_calls, 2) << "the sky and the composite, no bloom yet";
    int iw = 0, ih = 0;
    // Reading back draws the frame again with its bloom, although the window was just given the
    // stage without it.
    const auto image = staged.read_pixels(iw, ih);
    EXPECT_EQ(staged.counters().draw_calls, 2) << "reading back leaves the counters";
    staged.draw(space, w, h);
    EXPECT_EQ(staged.counters().draw_calls, whole_calls) << "the third frame is whole";
    EXPECT_GT(whole_calls, 2);
    int ww = 0, wh = 0;
    // The last frame given to the unstaged renderer was also space, so both images are of the same
    // content.
    EXPECT_EQ(image, whole.read_pixels(ww, wh)) << "the second frame read back was whole";
}

// Once its programs and sky are built a renderer lets the driver drop its shader compiler; a larger
// screen later bakes the sky again, which compiles once more, and must look as if the
// renderer had started at that size.
TEST_F(rendering, ShadersCompiledAfterTheCompilerWasReleasedDrawTheSame) {
    engine::render_frame space;
    space.view.has_camera = true;
    space.view.clear_color = {0.1f, 0.1f, 0.2f, 1};
    space.sky.exposure = 1.5f;
    const int w = app().width(), h = app().height();
    engine::platform::gl_renderer grown("", 0);
    // The small draw builds the programs and a sky for 96 x 64; the next one outgrows that sky and
    // forces the second bake.
    grown.draw(space, 96, 64);
    grown.draw(space, w, h);
    int gw = 0, gh = 0;
    const auto after = grown.read_pixels(gw, gh);
    engine::platform::gl_renderer fresh("", 0);
    fresh.draw(space, w, h);
    int fw = 0, fh = 0;
    const auto direct = fresh.read_pixels(fw, fh);
    ASSERT_EQ(gw, w);
    ASSERT_EQ(fw, w);
    EXPECT_EQ(after, direct);
    const std::size_t centre = (static_cast<std::size_t>(h / 2) * w + w / 2) * 4;
    // Two black images would be equal too, so this makes sure that the comparison above was of a
    // real sky.
    EXPECT_GT(int(after[centre]) + after[centre + 1] + after[centre + 2], 0) << "the sky is drawn";
}

// The record of first draws (what a driver may build code for): each state once, with the
// frame it was first drawn in; the same frame drawn again adds nothing; a mirrored copy, a
// frame with no camera and a read-back are states of their own.
TEST_F(rendering, EachDrawStateIsRecordedOnceWithTheFrameItWasFirstDrawnIn) {
    scene s(0.5f);
    s.light.settings.bloom_intensity = 1.0f;
    s.add_box({-1.5f, 0.0f, 6.0f}, 1.0f);
    s.w.flush_pending();
    s.w.advance(1.0f / 60.0f);
    constexpr int width = 160, height = 90;
    engine::frame_extractor frames;
    const engine::render_frame frame = frames.extract(s.w, {float(width), float(height)});
    engine::platform::gl_renderer renderer("", 0);
    // Lists the states first seen in one frame. Frames are numbered from 0 by the draws of this
    // renderer, so the numbers below follow from the order of the draw calls.
    auto states = [&](long long in_frame) {
        std::vector<std::string> out;
        for (const auto& d : renderer.first_draws())
            if (d.frame == in_frame) out.push_back(d.state);
        return out;
    };
    renderer.draw(frame, width, height);
    const std::vector<std::string> first = states(0);
    // Every record so far belongs to frame 0, so the list holds all that the first draw added.
    ASSERT_EQ(first.size(), renderer.first_draws().size());
    EXPECT_NE(
        std::find(first.begin(), first.end(), "mesh > scene, opaque, depth less, cull cw, textures - -"),
        first.end());
    EXPECT_NE(std::find(first.begin(), first.end(),
                        "sky > scene, opaque, depth lequal kept, both faces, textures nebula -"),
              first.end());
    // This is frame 1. It adds no record but still counts, which is why the mirrored box below is
    // looked up under frame 2.
    renderer.draw(frame, width, height);
    EXPECT_EQ(renderer.first_draws().size(), first.size()) << "nothing new in the same frame again";

    s.add_box({1.5f, 0.0f, 6.0f}, 1.0f).transform().local_scale = {-1, 1, 1};
    s.w.flush_pending();
    s.w.advance(1.0f / 60.0f);
    const engine::render_frame with_mirrored = frames.extract(s.w, {float(width), float(height)});
    renderer.draw(with_mirrored, width, height);
    // Comparing the whole list proves that the reversed cull side is the one thing the mirrored
    // copy adds.
    EXPECT_EQ(states(2),
              std::vector<std::string>{"mesh > scene, opaque, depth less, cull ccw, textures - -"});

    const engine::render_frame no_camera;
    renderer.draw(no_camera, width, height);
    EXPECT_EQ(states(3), std::vector<std::string>{
                             "composite > output, opaque, no depth, both faces, textures scene white"});
    EXPECT_EQ(renderer.frames(), 4);
    int w = 0, h = 0;
    // Recorded under 4, one past the four draws numbered 0 to 3.
    renderer.read_pixels(w, h);
    EXPECT_EQ(
        states(4),
        std::vector<std::string>{"composite > image, opaque, no depth, both faces, textures scene white"})
        << "drawn again into an image: a target of its own";
}

TEST_F(rendering, ScreenshotToAnUnwritablePlaceIsAnError) {
    scene s(1.0f);
    // A good shot first, so that there is a rendered frame to save and the error can be put down
    // to the path.
    shoot(s.w, "before_bad_path");
    EXPECT_THROW(app().save_screenshot("/nonexistent/directory/shot.png"), engine::platform::platform_error);
}

}  // namespace
