/*
 * Checks what a frame extractor makes of a world: which renderers it culls, how it batches the
 * rest, and which particles, sky, light and widget items end up in the frame. Most tests fill a
 * render_scene through add(), adjust the renderer it returns, then call extract() and read the
 * frame. The frustum test and the first widget test skip the extractor and call the frustum and
 * collect_widgets() directly. Expected sizes are worked out by hand from the field of view, depth
 * and scale.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/procedural_mesh.h"
#include "engine/render/render_frame.h"
#include "engine/widgets/widget_system.h"

namespace {

using engine::blend_mode;
using engine::mesh_renderer;
using engine::vec2;
using engine::vec3;

constexpr vec2 screen{1280, 720};

// A world with a camera at the origin looking along +Z.
struct render_scene {
    // Must stay the first member: members are initialised in declaration order, and cam is bound
    // to a component created inside w.
    engine::world w;
    engine::camera& cam;
    // extract() hands out a reference to a frame, so tests finish with one frame before they ask
    // this extractor for the next.
    engine::frame_extractor extractor;
    // The name is the key. Scenes built one after another get equal handles for the same name,
    // which the detail-level test relies on when it compares a mesh drawn in one scene with the
    // handle held by another.
    engine::mesh_handle cube =
        engine::mesh_library::find_or_add("test/unit cube", [] { return engine::meshes::box(); });
    engine::mesh_handle ball =
        engine::mesh_library::find_or_add("test/ball", [] { return engine::meshes::icosphere(1, 0.5f); });

    render_scene() : cam(w.create_object("Main Camera").add_component<engine::camera>()) {
        cam.object().tag = "MainCamera";
        // The field of view keeps its default here. Tests that work out sizes on screen set it to
        // 60 themselves, since their numbers depend on it.
        cam.near_plane = 0.3f;
        cam.far_plane = 1000.0f;
    }
    // Returns the renderer so that the caller can still scale, rotate, disable or re-parent the
    // copy. Such changes must come before extract(), which builds the frame from the world as it
    // then is.
    mesh_renderer& add(vec3 position, engine::mesh_handle mesh, engine::material m = {}) {
        auto& o = w.create_object("thing");
        o.transform().local_position = position;
        auto& r = o.add_component<mesh_renderer>();
        r.mesh = mesh;
        r.material = m;
        return r;
    }
    // Flushes the world's pending work before the extractor reads it. The particle test does both
    // steps itself because it has to advance time between them.
    const engine::render_frame& extract() {
        w.flush_pending();
        return extractor.extract(w, screen);
    }
};

TEST(Frustum, SpheresInsideOutsideAndAcrossThePlanes) {
    engine::world w;
    auto& cam = w.create_object("cam").add_component<engine::camera>();
    cam.field_of_view = 60;
    cam.near_plane = 1;
    cam.far_plane = 100;
    // A square screen gives an aspect ratio of 1, so the 30° half-angle holds sideways as well as
    // up and down. Projection times view maps world space to clip space, so the planes and the
    // sphere centres below are in world space.
    const auto f =
        engine::frustum::from_view_projection(cam.projection_matrix({1000, 1000}) * cam.view_matrix());
    struct sphere_case {
        vec3 center;
        float radius;
        bool visible;
        const char* what;
    };
    // Half-angle 30°: at distance 10 the view is ±5.77 wide.
    const sphere_case cases[] = {
        {{0, 0, 10}, 0.5f, true, "straight ahead"},
        {{0, 0, -10}, 0.5f, false, "behind"},
        {{0, 0, 0.5f}, 0.2f, false, "before the near plane"},
        {{0, 0, 0.5f}, 0.6f, true, "reaching over the near plane"},
        {{0, 0, 101}, 0.5f, false, "past the far plane"},
        {{0, 0, 100.2f}, 0.5f, true, "across the far plane"},
        {{7, 0, 10}, 0.5f, false, "off to the right"},
        {{-7, 0, 10}, 0.5f, false, "off to the left"},
        {{6.2f, 0, 10}, 0.5f, true, "across the right edge"},
        {{0, 7, 10}, 0.5f, false, "above"},
        {{0, -6.2f, 10}, 0.5f, true, "across the bottom edge"},
    };
    // A sphere is out only when its centre lies further outside a plane than its radius. For the
    // right edge that distance is x cos 30° - z sin 30°: at x = 6.2 it is 5.37 - 5 = 0.37, less
    // than 0.5, so visible; at x = 7 it is 6.06 - 5 = 1.06, so not.
    for (const auto& c : cases) EXPECT_EQ(f.intersects_sphere(c.center, c.radius), c.visible) << c.what;
}

TEST(FrameExtraction, CullsWhatTheCameraCannotSeeUsingScaledBounds) {
    render_scene s;
    s.add({0, 0, 10}, s.cube);
    s.add({0, 0, -10}, s.cube);
    s.add({40, 0, 10}, s.cube);
    // Far to the side but large enough to reach into the view.
    s.add({40, 0, 10}, s.cube).transform().local_scale = vec3(80.0f);
    // Under a parent: the world position counts.
    auto& parent = s.w.create_object("parent");
    parent.transform().local_position = {0, 0, 50};
    s.add({0, 0, -100}, s.cube).transform().set_parent(&parent, false);
    const auto& f = s.extract();
    // Every renderer is either culled or drawn. Culled are the cube behind the camera, the
    // unscaled one 40 to the side and the child of the parent; drawn are the cube ahead and the
    // one scaled by 80, which shares its position with a culled one.
    EXPECT_EQ(f.counts.renderers, 5);
    EXPECT_EQ(f.counts.culled, 3);
    EXPECT_EQ(f.counts.instances, 2);
}

TEST(FrameExtraction, CopiesSharingMeshAndMaterialBatchTogether) {
    render_scene s;
    engine::material red;
    red.base_color = {1, 0, 0, 1};
    engine::material glow;
    glow.emissive_intensity = 3;
    // Mesh changes every copy and material every third, so all four pairs appear within six copies
    // and neighbours rarely match: i = 0 is ball and glow, 1 cube and red, 2 ball and red, 3 cube
    // and glow. Batching must therefore gather copies from all over the world, not just runs of
    // equal ones.
    for (int i = 0; i < 2000; ++i) {
        // Lays the copies out in five layers of 40 by 10, all inside the view so that none is
        // culled. The last one, i = 1999, lands at x = 19, y = 4, z = 50.
        const vec3 p(static_cast<float>(i % 40) - 20.0f, static_cast<float>(i / 40 % 10) - 5.0f,
                     30.0f + static_cast<float>(i / 400) * 5.0f);
        s.add(p, i % 2 ? s.cube : s.ball, i % 3 ? red : glow);
    }
    // A mirrored copy winds its faces the other way: a batch of its own.
    s.add({0, 0, 10}, s.cube, red).transform().local_scale = {-1, 1, 1};
    // Objects that are switched off are not drawn.
    s.add({0, 0, 10}, s.cube, red).object().set_active(false);
    s.add({0, 0, 10}, s.cube, red).enabled = false;
    // A renderer with an empty mesh handle leaves no trace: it adds neither an instance nor a
    // culled copy. The 2001 instances are the 2000 of the loop plus the mirrored one.
    s.add({0, 0, 10}, engine::mesh_handle{}, red);
    const auto& f = s.extract();
    EXPECT_EQ(f.counts.culled, 0);
    EXPECT_EQ(f.counts.instances, 2001);
    ASSERT_EQ(f.opaque.size(), 5u) << "two meshes times two materials, and the mirrored copy";
    EXPECT_TRUE(f.blended.empty());
    // Summing over the batches shows that each copy counted is really stored in one, so the
    // counter and the lists cannot drift apart.
    std::size_t total = 0;
    for (const auto& b : f.opaque) total += b.instances.size();
    EXPECT_EQ(total, 2001u);
    EXPECT_EQ(std::count_if(f.opaque.begin(), f.opaque.end(), [](const auto& b) { return b.mirrored; }), 1);

    // A steady scene extracts the same batches frame after frame.
    const auto& again = s.extractor.extract(s.w, screen);
    EXPECT_EQ(again.opaque.size(), 5u);
    EXPECT_EQ(again.counts.instances, 2001);
}

TEST(FrameExtraction, BlendedBatchesComeLastFarToNear) {
    render_scene s;
    engine::material additive;
    additive.blend = blend_mode::additive;
    engine::material glass;
    glass.blend = blend_mode::transparent;
    glass.base_color.a = 0.5f;
    // The opaque cube is nearest and the glass goes in at 20, 12, 30, so neither insertion order
    // nor plain near-to-far order passes. Blending mixes with what is already drawn, so far things
    // must come first. Batches go by their furthest copy: glass reaches 30, the additive ball only
    // 8.
    s.add({0, 0, 5}, s.cube);
    s.add({0, 0, 8}, s.ball, additive);
    s.add({0, 0, 20}, s.cube, glass);
    s.add({0, 0, 12}, s.cube, glass);
    s.add({1, 0, 30}, s.cube, glass);
    const auto& f = s.extract();
    // The sizes are asserted, not just expected, because the lines below index into these lists.
    ASSERT_EQ(f.opaque.size(), 1u);
    ASSERT_EQ(f.blended.size(), 2u);
    EXPECT_EQ(f.blended[0].material, glass) << "the glass batch reaches furthest";
    EXPECT_EQ(f.blended[1].material, additive);
    const auto& panes = f.blended[0].instances;
    ASSERT_EQ(panes.size(), 3u);
    // Column 3 of a glm matrix is its translation, so this reads the depth of each pane.
    EXPECT_FLOAT_EQ(panes[0].model[3].z, 30.0f);
    EXPECT_FLOAT_EQ(panes[1].model[3].z, 20.0f);
    EXPECT_FLOAT_EQ(panes[2].model[3].z, 12.0f);
}

TEST(FrameExtraction, NormalMatrixUndoesNonUniformScale) {
    render_scene s;
    auto& r = s.add({0, 0, 10}, s.cube);
    r.transform().local_scale = {4, 1, 1};
    r.transform().local_rotation = engine::euler(0, 0, 30);
    const auto& f = s.extract();
    ASSERT_EQ(f.opaque.size(), 1u);
    const auto& inst = f.opaque[0].instances[0];
    // A surface tangent moved by the model stays perpendicular to the normal moved by the
    // normal matrix.
    const vec3 n = inst.normal * glm::normalize(vec3(1, 1, 0));
    const vec3 t = glm::mat3(inst.model) * vec3(1, -1, 0);
    // Worked without the rotation, which changes no angle: scale 4 turns the tangent (1, -1) into
    // (4, -1), and the inverse scale turns the normal (1, 1) into (0.25, 1), whose dot product is
    // 1 - 1 = 0. Moving the normal by the model matrix instead would give (4, 1) and a product of
    // 15.
    EXPECT_NEAR(glm::dot(n, t), 0.0f, 1e-4f);
}

TEST(FrameExtraction, ParticlesBecomeSpritesByBlendAndFade) {
    render_scene s;
    auto& o = s.w.create_object("fx");
    o.transform().local_position = {0, 0, 10};
    auto& fire = o.add_component<engine::particle_emitter>();
    fire.burst_count = 20;
    fire.lifetime = 1;
    // Without variation all 20 particles age alike, so one expected size and alpha fits each of
    // them.
    fire.lifetime_variation = 0;
    fire.start_size = 2;
    fire.end_size = 0;
    fire.start_color = {1, 1, 1, 1};
    fire.end_color = {1, 1, 1, 0};
    fire.intensity = 4;
    auto& smoke = s.w.create_object("smoke").add_component<engine::particle_emitter>();
    smoke.burst_count = 7;
    // Sends these particles to the alpha list. The fire leaves the flag alone and lands in the
    // additive list.
    smoke.additive = false;
    s.w.flush_pending();
    s.w.advance(0.02f);
    // With the step before the loop, 26 steps make 0.52 seconds. The tolerances below allow for
    // that extra step: at age 0.52 the size is 0.96 and the alpha 0.48.
    for (int i = 0; i < 25; ++i) s.w.advance(0.02f);  // half their life
    const auto& f = s.extractor.extract(s.w, screen);
    EXPECT_EQ(f.additive_particles.size(), 20u);
    EXPECT_EQ(f.alpha_particles.size(), 7u);
    EXPECT_EQ(f.counts.particles, 27);
    EXPECT_EQ(f.counts.emitters, 2);
    for (const auto& p : f.additive_particles) {
        EXPECT_NEAR(p.size, 1.0f, 0.05f) << "half-way from size 2 to 0";
        EXPECT_NEAR(p.colour.x, 4.0f, 1e-4f) << "intensity multiplies the colour";
        // Intensity must not reach alpha, which would otherwise be about 2 here.
        EXPECT_NEAR(p.colour.w, 0.5f, 0.03f);
    }
}

TEST(FrameExtraction, SkyLightAndCameraFallBackToDefaults) {
    engine::world w;
    engine::frame_extractor extractor;
    // A world without a camera, sky values or lighting still yields a frame, filled with defaults.
    const auto& none = extractor.extract(w, screen);
    EXPECT_FALSE(none.view.has_camera);
    EXPECT_EQ(none.sky.exposure, 1.0f);
    EXPECT_EQ(none.sky.tint, (engine::color{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(none.light, engine::light_settings{});

    w.sky().set_float("_Exposure", 2.1f);
    w.sky().set_color("_Tint", {0, 0, 1, 1});
    auto& lighting = w.create_object("light").add_component<engine::scene_lighting>();
    lighting.settings.key_direction = {0, -2, 0};
    lighting.settings.bloom_intensity = 0.25f;
    const auto& set = extractor.extract(w, screen);
    EXPECT_FLOAT_EQ(set.sky.exposure, 2.1f);
    EXPECT_EQ(set.sky.tint, (engine::color{0, 0, 1, 1}));
    EXPECT_EQ(set.light.key_direction, vec3(0, -1, 0)) << "the direction is normalised";
    EXPECT_FLOAT_EQ(set.light.bloom_intensity, 0.25f);
}

TEST(WidgetExtraction, ImagesAndTextInDrawOrderWithScaleAndFill) {
    engine::world w({.screen_size = {3840, 2160}});  // twice the reference size
    w.add_system<engine::widget_system>();
    auto& root = w.create_object("canvas");
    root.add_component<engine::canvas>();
    auto& bar = w.create_object("bar", &root);
    // In reference units the bar starts at (100, 50) and is 200 by 40. At scale 2 that is pixels
    // (200, 100) to (600, 180), and the corner radius and font size double as well.
    bar.add_component<engine::rect_transform>().place({0, 0}, {100, 50}, {200, 40}, {0, 0});
    auto& img = bar.add_component<engine::image>();
    img.color = {1, 0, 0, 1};
    img.corner_radius = 10;
    img.fill_method = engine::image::fill::horizontal;
    img.fill_amount = 0.25f;
    img.texture = "no such texture";
    auto& label = bar.add_component<engine::text_label>();
    label.text = "HP";
    label.font_size = 20;
    label.align = engine::text_label::alignment::upper_right;
    auto& hidden = w.create_object("hidden", &root);
    hidden.add_component<engine::rect_transform>();
    hidden.add_component<engine::image>().color.a = 0;  // invisible: nothing to draw
    w.flush_pending();
    w.advance(0.02f);

    engine::ui_draw_list ui;
    engine::collect_widgets(w, {}, ui);
    ASSERT_EQ(ui.items.size(), 2u);
    const auto& r = ui.items[0];
    EXPECT_EQ(r.type, engine::ui_item::kind::rect);
    EXPECT_EQ(r.rect.min, vec2(200, 100));
    EXPECT_EQ(r.rect.max, vec2(200 + 400 * 0.25f, 180)) << "a quarter filled, in pixels at scale 2";
    // The fill cuts the texture coordinates along with the rectangle, so a partly filled image
    // shows a part of its texture rather than all of it squeezed.
    EXPECT_FLOAT_EQ(r.uv.max.x, 0.25f);
    EXPECT_FLOAT_EQ(r.corner_radius, 20.0f);
    EXPECT_EQ(r.texture, 0u) << "an unknown texture draws the plain colour";
    // The image comes before the label of the same object, so the text is drawn over it.
    const auto& t = ui.items[1];
    EXPECT_EQ(t.type, engine::ui_item::kind::text);
    EXPECT_EQ(t.text, "HP");
    EXPECT_FLOAT_EQ(t.font_size, 40.0f);
    EXPECT_EQ(t.rect.max, vec2(600, 180)) << "text boxes are not cut by the image's fill";
    // The single upper_right setting is split into a horizontal and a vertical alignment.
    EXPECT_EQ(t.align, engine::text_align::right);
    EXPECT_EQ(t.valign, engine::text_valign::top);
}

TEST(WidgetExtraction, WorldCanvasesAreProjectedThroughTheCamera) {
    engine::world w({.screen_size = {1280, 720}});
    w.add_system<engine::widget_system>();
    auto& cam = w.create_object("Main Camera");
    cam.tag = "MainCamera";
    cam.add_component<engine::camera>().field_of_view = 60;
    auto& board = w.create_object("board");
    board.transform().local_position = {0, 0, 10};
    board.transform().local_scale = vec3(0.01f);
    auto& c = board.add_component<engine::canvas>();
    c.render_mode = engine::canvas::mode::world;
    // Scaled by 0.01, the board is 1 by 0.5 world units, hence the half sizes 0.5 and 0.25 in the
    // checks below.
    c.world_size = {100, 50};
    auto& fill = w.create_object("fill", &board);
    fill.add_component<engine::rect_transform>().stretch();
    fill.add_component<engine::image>();
    auto& label = fill.add_component<engine::text_label>();
    label.text = "7";
    label.font_size = 20;
    // Behind the camera: not drawn.
    auto& behind = w.create_object("behind");
    behind.transform().local_position = {0, 0, -10};
    behind.add_component<engine::canvas>().render_mode = engine::canvas::mode::world;
    behind.add_component<engine::image>();
    w.flush_pending();
    w.advance(0.02f);

    engine::frame_extractor extractor;
    const auto& f = extractor.extract(w, {1280, 720});
    ASSERT_EQ(f.ui.items.size(), 2u);
    // 720 pixels span 2 × 10 × tan 30° world units at that distance.
    const float pixels_per_unit = 720.0f / (20.0f * std::tan(glm::radians(30.0f)));
    // One world unit at depth 10 is 720 / 11.55 = 62.35 pixels. The left edge is thus near 640 -
    // 31.2 = 608.8, the bottom near 360 + 15.6 = 375.6, and the font size near 12.5.
    const auto& r = f.ui.items[0].rect;
    EXPECT_NEAR(r.min.x, 640.0f - 0.5f * pixels_per_unit, 0.5f);
    EXPECT_NEAR(r.max.y, 360.0f + 0.25f * pixels_per_unit, 0.5f);
    EXPECT_NEAR(f.ui.items[1].font_size, 20.0f * 0.01f * pixels_per_unit, 0.05f);
}

}  // namespace

namespace {

// A copy with a screen floor is drawn just large enough to cover its share of the view's
// height, about its own origin, and only when it would be smaller; its transform stays.
TEST(FrameExtraction, AScreenFloorDrawsFarCopiesLargerWithoutTouchingTheirTransform) {
    struct placing {
        const char* what;
        float depth;
        float expected_growth;  // 0: worked out from the floor
    };
    // Focal is 1 / tan 30° = 1.732. Something h units tall at depth d covers h * focal / (2 d) of
    // the view's height.
    const float focal = 1.0f / std::tan(glm::radians(60.0f) / 2.0f);
    for (const placing& p : {placing{"near: already larger than the floor", 5.0f, 1.0f},
                             placing{"far: grown to the floor", 200.0f, 0.0f}}) {
        SCOPED_TRACE(p.what);
        render_scene s;
        s.cam.field_of_view = 60.0f;
        s.cam.far_plane = 1000.0f;
        auto& r = s.add({3, 0, p.depth}, s.cube);
        r.transform().local_scale = vec3(2.0f);
        // The floor is a share of the view's height. The extent of 0.5 is in the mesh's own units,
        // so scale 2 makes it 1 unit: at depth 5 it covers 0.173, above 0.05, and stays as it is;
        // at depth 200 it covers 0.0043 and must grow about 11.5 times.
        r.screen_floor = 0.05f;
        r.screen_floor_extent = 0.5f;
        const auto& f = s.extract();
        ASSERT_EQ(f.opaque.size(), 1u);
        const auto& inst = f.opaque[0].instances[0];
        // The length of column 0 is the drawn scale along x. Dividing by the transform's own scale
        // of 2 leaves the growth alone.
        const float growth = glm::length(vec3(inst.model[0])) / 2.0f;
        const float expected =
            p.expected_growth > 0 ? p.expected_growth : 0.05f / (0.5f * 2.0f * focal / (2.0f * p.depth));
        EXPECT_NEAR(growth, expected, 1e-3f * expected);
        EXPECT_NEAR(glm::length(vec3(inst.model[1])), glm::length(vec3(inst.model[0])), 1e-3f) << "uniformly";
        // The copy stands 3 to the side, so growing it about the camera or the world's origin
        // would move it and fail here.
        EXPECT_EQ(vec3(inst.model[3]), vec3(3, 0, p.depth)) << "about its origin";
        EXPECT_EQ(r.transform().local_scale, vec3(2.0f));
    }
}

}  // namespace

namespace {

// A renderer with coarser levels draws the coarsest one whose pixel limit its bounding
// sphere is under; copies at different sizes land in different batches, copies at the same
// level share one.
TEST(FrameExtraction, CoarserLevelsAreDrawnWhileACopyIsSmallOnScreen) {
    render_scene s;
    s.cam.field_of_view = 60.0f;
    s.cam.far_plane = 5000.0f;
    // Has the same shape as the ball but its own name, and so its own handle. The test tells
    // levels apart by handle, not by geometry.
    const engine::mesh_handle medium = engine::mesh_library::find_or_add(
        "test/ball medium", [] { return engine::meshes::icosphere(1, 0.5f); });
    const engine::mesh_handle coarse = engine::mesh_library::find_or_add(
        "test/ball coarse", [] { return engine::meshes::icosphere(0, 0.5f); });
    // A ball of radius 5: at depth d its sphere spans 10 * focal / (2 d) * 720 pixels.
    const float focal = 1.0f / std::tan(glm::radians(30.0f));
    // Comes to about 6235 / depth pixels: 312 at 20, 62 at 100 and 10.4 at 600. The asserts below
    // pin these to the right sides of the limits 100 and 20, so a changed screen size or field of
    // view fails there first.
    auto pixels_at = [&](float depth) { return 10.0f * focal / (2.0f * depth) * screen.y; };
    struct placing {
        const char* what;
        vec3 at;
        engine::mesh_handle drawn;
    };
    const placing cases[] = {
        {"near: the finest", {0, 0, 20}, s.ball},
        {"mid: under the first limit", {0, 0, 100}, medium},
        {"far: under both limits, the coarsest", {0, 0, 600}, coarse},
        {"the eye inside the sphere keeps the finest", {0, 0, 3}, s.ball},
        {"behind the eye: culled by the finest bounds", {0, 0, -600}, {}},
    };
    ASSERT_GT(pixels_at(20), 100.0f);
    ASSERT_LT(pixels_at(100), 100.0f);
    ASSERT_GT(pixels_at(100), 20.0f);
    ASSERT_LT(pixels_at(600), 20.0f);
    for (const placing& p : cases) {
        SCOPED_TRACE(p.what);
        render_scene one;
        one.cam.field_of_view = 60.0f;
        one.cam.far_plane = 5000.0f;
        auto& r = one.add(p.at, one.ball);
        r.transform().local_scale = vec3(10.0f);
        // Levels are listed from finer to coarser with falling limits. At depth 600 the ball's
        // 10.4 pixels are under both limits and the last, coarsest one wins; at depth 100 its 62
        // pixels are under the first only.
        r.coarser = {engine::mesh_detail{medium, 100.0f}, engine::mesh_detail{coarse, 20.0f}};
        const auto& f = one.extract();
        // An empty handle marks the case that is culled. It has no batch to look at, so the loop
        // moves on before indexing.
        if (!p.drawn) {
            EXPECT_TRUE(f.opaque.empty());
            EXPECT_EQ(f.counts.culled, 1);
            continue;
        }
        ASSERT_EQ(f.opaque.size(), 1u);
        EXPECT_EQ(f.opaque[0].mesh, p.drawn);
    }

    // Depths 20 and 25 stay above 100 pixels and share the ball, 100 takes the medium mesh, and
    // 600 and 700 share the coarse one: five copies in three batches.
    for (float depth : {20.0f, 25.0f, 100.0f, 600.0f, 700.0f}) {
        auto& r = s.add({0, 0, depth}, s.ball);
        r.transform().local_scale = vec3(10.0f);
        r.coarser = {engine::mesh_detail{medium, 100.0f}, engine::mesh_detail{coarse, 20.0f}};
    }
    const auto& f = s.extract();
    ASSERT_EQ(f.opaque.size(), 3u);
    struct drawn {
        engine::mesh_handle mesh;
        std::size_t copies;
    };
    for (const drawn& d : {drawn{s.ball, 2}, drawn{medium, 1}, drawn{coarse, 2}}) {
        // Looks batches up by mesh because the test assumes no order among opaque batches. The
        // assert on the iterator guards the dereference after it.
        const auto it = std::find_if(f.opaque.begin(), f.opaque.end(),
                                     [&](const engine::mesh_batch& b) { return b.mesh == d.mesh; });
        ASSERT_NE(it, f.opaque.end());
        EXPECT_EQ(it->instances.size(), d.copies);
    }
}

}  // namespace
