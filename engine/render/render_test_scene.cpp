/*
 * Builds a demonstration world entirely in code and registers its builder under a name. Meshes go
 * into the library under fixed names, and objects then refer to them by handle. The builder sets
 * sky, camera and light first, then planet, asteroids, ship, explosion and overlay; the asteroid
 * step reads the camera's position, so the camera has to be placed before it. Random numbers come
 * from a generator with a fixed seed, drawn in a fixed order, which keeps the layout repeatable.
 */
#include "engine/render/render_test_scene.h"

#include <cmath>
#include <string>

#include "engine/core/camera.h"
#include "engine/core/portable_math.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/procedural_mesh.h"
#include "engine/render/scene_lighting.h"
#include "engine/widgets/widget_system.h"

namespace engine {

namespace {

// Turns its object steadily, so the scene moves in a window.
class spinner final : public component {
public:
    vec3 degrees_per_second{0.0f, 20.0f, 0.0f};

private:
    // Scaling by the frame time keeps the speed independent of the frame rate: 20 degrees per
    // second is a third of a degree at 60 frames per second.
    void on_frame() override { transform().rotate(degrees_per_second * world().delta_time()); }
};

// The ship is modelled with its nose towards +Z, and its parts overlap slightly so that no gaps
// show at the joints.
mesh_handle test_ship_mesh() {
    return mesh_library::find_or_add("render_test/ship", [] {
        using namespace meshes;
        const color hull{0.62f, 0.66f, 0.72f, 1};
        const color dark{0.22f, 0.24f, 0.28f, 1};
        const color stripe{0.85f, 0.32f, 0.12f, 1};
        const std::vector<vec2> hull_profile = {{-0.9f, -0.25f}, {0.9f, -0.25f}, {1.1f, 0.1f},
                                                {0.45f, 0.5f},   {-0.45f, 0.5f}, {-1.1f, 0.1f}};
        mesh_builder b;
        // The hull runs from z -2 to +2, and its half width narrows from 1.1 to 0.605 at the
        // front.
        b.add(extrude(hull_profile, 4.0f, 0.55f), mat4(1.0f), hull);
        // A quarter turn about X points the tip along +Z. The base sits at 2.75 - 0.8 = 1.95, just
        // inside the hull's front end, and its radius of 0.62 roughly matches the hull there.
        b.add(cone(0.62f, 1.6f, 24), part_transform({0, 0.05f, 2.75f}, {90, 0, 0}), hull);
        // One slab passes through the hull and forms both wings, with tips at x -2.6 and +2.6.
        b.add(box({5.2f, 0.08f, 1.3f}), part_transform({0, -0.05f, -0.6f}), dark);
        // The negative turn about X leans the top of the fin towards the tail.
        b.add(box({0.1f, 0.9f, 1.0f}), part_transform({0, 0.8f, -1.4f}, {-20, 0, 0}), stripe);
        for (float side : {-1.0f, 1.0f}) {
            // The engines reach from z -2.8 to -1.2, so they stick out 0.8 behind the hull.
            b.add(cylinder(0.3f, 1.6f, 20), part_transform({side * 0.75f, -0.05f, -2.0f}, {90, 0, 0}), dark);
            // The end plates span 2.49 to 2.61 from the centre and so cover the wing tips at 2.6.
            b.add(box({0.12f, 0.3f, 1.1f}), part_transform({side * 2.55f, 0.0f, -0.6f}), stripe);
        }
        return b.take();
    });
}

mesh_handle test_flame_mesh() {
    return mesh_library::find_or_add("render_test/flame", [] { return meshes::cone(0.26f, 1.2f, 16); });
}

void build_render_test(world& w) {
    // Adds the widget system only when the world lacks one, as the overlay needs it.
    if (!w.system<widget_system>()) w.add_system<widget_system>();
    w.sky().set_float("_Exposure", 2.1f);
    w.sky().set_color("_Tint", {0.5f, 0.5f, 0.5f, 1.0f});

    auto& cam_object = w.create_object("Main Camera");
    cam_object.tag = "MainCamera";
    auto& cam = cam_object.add_component<camera>();
    cam.field_of_view = 55.0f;
    cam_object.transform().local_position = {-3.0f, 2.6f, -11.0f};
    // Aimed after the position is set, because the direction depends on where the camera stands.
    cam_object.transform().look_at({0.5f, 0.0f, 2.0f});

    auto& light = w.create_object("Lighting").add_component<scene_lighting>();
    // The light travels towards -X, down and +Z, so it falls on the sides facing the camera.
    light.settings.key_direction = glm::normalize(vec3(-0.75f, -0.35f, 0.55f));

    // A planet far off, smooth with faint relief.
    auto& planet = w.create_object("Planet");
    auto& planet_r = planet.add_component<mesh_renderer>();
    planet_r.mesh = mesh_library::find_or_add("render_test/planet", [] {
        mesh_data m = meshes::noisy_sphere(
            5, 1.0f, {.seed = 7, .amplitude = 0.02f, .frequency = 2.5f, .octaves = 5}, false);
        // Oceans below the mean height, land and ice above it.
        for (auto& v : m.vertices) {
            // Height in units of the noise amplitude, about -1 to 1: a vertex at length 1.01 gives
            // 0.5, which is fully land and about 65% of the way to rock.
            const float h = (glm::length(v.position) - 1.0f) / 0.02f;
            // The sine of the latitude, so ice starts near 53 degrees and is complete near 64.
            const float polar = std::abs(glm::normalize(v.position).y);
            const color ocean{0.1f, 0.25f, 0.6f, 1}, land{0.3f, 0.5f, 0.28f, 1}, rock{0.6f, 0.52f, 0.42f, 1},
                ice{0.92f, 0.95f, 1.0f, 1};
            color c = lerp(ocean, land, glm::smoothstep(-0.05f, 0.1f, h));
            c = lerp(c, rock, glm::smoothstep(0.35f, 0.6f, h));
            // Blended last, so the caps cover ocean, land and rock alike.
            v.tint = lerp(c, ice, glm::smoothstep(0.8f, 0.9f, polar));
        }
        return m;
    });
    planet_r.material.base_color = {1, 1, 1, 1};
    planet_r.material.roughness = 0.85f;
    planet.transform().local_position = {30.0f, 9.0f, 70.0f};
    // The mesh has a radius of about 1, so the scale is the planet's radius in world units.
    planet.transform().local_scale = vec3(22.0f);
    planet.add_component<spinner>().degrees_per_second = {0, 3, 0};

    // An asteroid belt: three rock shapes, many copies each, one draw call per shape.
    random_generator rng(42);
    mesh_handle rocks[3];
    for (int i = 0; i < 3; ++i)
        rocks[i] = mesh_library::find_or_add(
            std::string("render_test/rock").append(1, static_cast<char>('0' + i)), [i] {
                // Seeds 100, 101 and 102 give the three shapes; the other settings are shared.
                return meshes::noisy_sphere(2, 1.0f,
                                            {.seed = 100u + static_cast<std::uint64_t>(i),
                                             .amplitude = 0.35f,
                                             .frequency = 1.4f,
                                             .octaves = 3},
                                            true);
            });
    const vec3 camera_at = cam_object.transform().local_position;
    // These repeat the positions given to the ship and the explosion further down and must be
    // changed along with them.
    const vec3 keep_clear[] = {{0.5f, 0.0f, 1.5f}, {-4.5f, 1.8f, 6.0f}};
    // A rejected place is not tried again, so 90 is the upper limit. It also skips the draws for
    // turn, size and spin, so changing a clearance rearranges the rocks that follow.
    for (int i = 0; i < 90; ++i) {
        const float a = rng.range(0.0f, 6.2831853f);
        const float d = rng.range(10.0f, 28.0f);
        // The belt is a ring around x 4, z 24, with radii from 10 to 28.
        const vec3 at{portable::cos(a) * d + 4.0f, rng.range(-4.0f, 4.0f), portable::sin(a) * d + 24.0f};
        // Nothing right in front of the camera or on top of the ship and the explosion.
        if (distance(at, camera_at) < 12.0f || distance(at, keep_clear[0]) < 6.0f ||
            distance(at, keep_clear[1]) < 5.0f)
            continue;
        auto& rock = w.create_object("Asteroid");
        auto& r = rock.add_component<mesh_renderer>();
        // Rocks of one shape share a batch only while their materials are equal; a colour that
        // differs per rock belongs in the renderer's tint, which is stored per instance.
        r.mesh = rocks[i % 3];
        r.material.base_color = {0.55f, 0.5f, 0.46f, 1};
        r.material.roughness = 0.9f;
        rock.transform().local_position = at;
        // Braces evaluate their values from left to right, so each random draw reaches the same
        // axis with every compiler.
        rock.transform().local_rotation = euler(vec3{rng.range(0.0f, 360.0f), rng.range(0.0f, 360.0f), 0.0f});
        rock.transform().local_scale = vec3(rng.range(0.3f, 1.4f));
        rock.add_component<spinner>().degrees_per_second = {rng.range(-30.0f, 30.0f),
                                                            rng.range(-30.0f, 30.0f), 0};
    }

    // The ship, metallic, with glowing engine flames and exhaust streaks.
    auto& ship = w.create_object("Ship");
    ship.transform().local_position = {0.5f, 0.0f, 1.5f};
    ship.transform().local_rotation = euler(-8.0f, 35.0f, 12.0f);
    auto& hull = ship.add_component<mesh_renderer>();
    hull.mesh = test_ship_mesh();
    hull.material.metallic = 0.6f;
    hull.material.roughness = 0.35f;
    for (float side : {-1.0f, 1.0f}) {
        auto& flame = w.create_object("Flame", &ship);
        // The flame is 1.2 long, so its base lies at z -2.7, inside the engine that ends at -2.8,
        // and its tip at -3.9.
        flame.transform().local_position = {side * 0.75f, -0.05f, -3.3f};
        // Turns the cone's tip from +Y to -Z, away from the ship.
        flame.transform().local_rotation = euler(-90.0f, 0.0f, 0.0f);
        auto& f = flame.add_component<mesh_renderer>();
        f.mesh = test_flame_mesh();
        f.material.base_color = {0.3f, 0.6f, 1.0f, 0.8f};
        f.material.emissive = {0.35f, 0.65f, 1.0f, 1};
        f.material.emissive_intensity = 4.0f;
        // Additive blending puts the flames in the blended list; both share one mesh and material
        // and so form a single batch.
        f.material.blend = blend_mode::additive;

        auto& exhaust = w.create_object("Exhaust", &ship);
        exhaust.transform().local_position = {side * 0.75f, -0.05f, -3.4f};
        // Half a turn about Y makes the emitter's +Z point backwards.
        exhaust.transform().local_rotation = euler(0.0f, 180.0f, 0.0f);
        auto& e = exhaust.add_component<particle_emitter>();
        e.loop = true;
        e.burst_count = 0;
        // At 90 particles per second living 0.6 seconds, about 54 are alive behind each engine.
        e.rate = 90;
        e.spread = 6;
        e.speed = 7;
        e.lifetime = 0.6f;
        e.start_size = 0.35f;
        e.end_size = 0.05f;
        e.start_color = {0.5f, 0.75f, 1.0f, 1};
        e.end_color = {0.2f, 0.3f, 1.0f, 0};
        e.intensity = 3.0f;
        e.stretch = 0.06f;
    }

    // An explosion that goes off again and again, and the smoke it leaves.
    auto& blast = w.create_object("Explosion");
    blast.transform().local_position = {-4.5f, 1.8f, 6.0f};
    auto& fire = blast.add_component<particle_emitter>();
    fire.loop = true;
    fire.duration = 1.6f;
    fire.burst_count = 90;
    fire.speed = 9.0f;
    fire.speed_variation = 0.8f;
    fire.drag = 1.2f;
    fire.lifetime = 1.4f;
    fire.start_size = 0.7f;
    fire.end_size = 0.15f;
    fire.start_color = {1.0f, 0.8f, 0.4f, 1};
    // Fading alpha to zero lets particles disappear smoothly; extraction drops a sprite once its
    // alpha reaches zero.
    fire.end_color = {1.0f, 0.2f, 0.05f, 0};
    fire.intensity = 2.5f;
    fire.stretch = 0.08f;
    auto& smoke = w.create_object("Smoke", &blast).add_component<particle_emitter>();
    smoke.loop = true;
    smoke.burst_count = 0;
    smoke.rate = 25;
    smoke.speed = 1.5f;
    smoke.emitter_radius = 1.0f;
    smoke.lifetime = 3.0f;
    smoke.start_size = 1.2f;
    smoke.end_size = 3.5f;
    smoke.start_color = {0.35f, 0.33f, 0.32f, 0.5f};
    smoke.end_color = {0.2f, 0.2f, 0.22f, 0};
    // Sends the smoke to the alpha-blended list, which is sorted by depth, so it can veil what
    // lies behind it instead of brightening it.
    smoke.additive = false;

    // The overlay: a title panel, a status bar and a caption.
    auto& overlay = w.create_object("Overlay");
    overlay.add_component<canvas>();
    auto& panel = w.create_object("Title", &overlay);
    panel.add_component<rect_transform>().place({0, 1}, {40, -40}, {720, 120}, {0, 1});
    auto& panel_image = panel.add_component<image>();
    panel_image.color = {0.05f, 0.08f, 0.16f, 0.7f};
    panel_image.corner_radius = 24;
    auto& title = w.create_object("Title Text", &panel);
    title.add_component<rect_transform>().stretch({0, 0}, {1, 1}, {32, 0}, {32, 0});
    auto& title_label = title.add_component<text_label>();
    title_label.text = "Starward render test\nlit meshes, sky, particles, bloom";
    title_label.font_size = 38;
    title_label.align = text_label::alignment::middle_left;

    auto& bar = w.create_object("Bar", &overlay);
    bar.add_component<rect_transform>().place({0.5f, 0}, {0, 60}, {640, 36}, {0.5f, 0});
    auto& bar_back = bar.add_component<image>();
    bar_back.color = {0.1f, 0.1f, 0.12f, 0.75f};
    // Half the bar's height of 36, which gives round ends. The fill is inset by 4 on each side,
    // leaving 28, so its radius is 14.
    bar_back.corner_radius = 18;
    auto& fill = w.create_object("Fill", &bar);
    fill.add_component<rect_transform>().stretch({0, 0}, {1, 1}, {4, 4}, {4, 4});
    auto& fill_image = fill.add_component<image>();
    fill_image.color = {0.2f, 0.85f, 0.45f, 1};
    fill_image.corner_radius = 14;
    fill_image.fill_method = image::fill::horizontal;
    // The caption below is fixed text and has to be changed together with this amount.
    fill_image.fill_amount = 0.7f;
    auto& caption = w.create_object("Caption", &bar);
    caption.add_component<rect_transform>().stretch();
    auto& caption_label = caption.add_component<text_label>();
    caption_label.text = "SHIELD 70%";
    caption_label.font_size = 24;
}

}  // namespace

// Call this before the scene is requested by name.
void register_render_test_scene() {
    scene_registry::add("render_test", build_render_test);
}

}  // namespace engine
