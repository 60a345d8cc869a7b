/*
 * Each frame starts with the camera, because culling, detail choice, depth sorting and widget
 * projection all read the view stored in frame_. Meshes then pass through bounds lookup, optional
 * growth, culling and detail choice before they join a batch keyed by mesh, material and
 * mirroring. Particles are evaluated at their current age and split by blend type. Without a main
 * camera the mesh and particle lists come out empty, while light and sky are still filled. The
 * extractor owns the returned frame and reuses its storage, so the next extract() overwrites what
 * a caller still refers to.
 */
#include "engine/render/render_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/render/particle_emitter.h"

namespace engine {

frustum frustum::from_view_projection(const mat4& m) {
    // Gribb & Hartmann: each clip-space bound (-w <= x <= w, ...) is a plane in world space.
    auto row = [&](int i) { return vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    // glm indexes matrices column first, so a row has to be gathered from all four columns.
    const vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    frustum f;
    f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (vec4& p : f.planes) {
        // Dividing by the normal's length turns the plane equation into a distance in world units,
        // which the sphere test compares directly with a radius.
        const float len = glm::length(vec3(p));
        if (len > 0) p /= len;
    }
    return f;
}

// Conservative: a sphere near a corner of the volume can lie outside yet pass every plane. At a
// signed distance of -2 from a plane, radius 1 is rejected and radius 3 is kept.
bool frustum::intersects_sphere(vec3 center, float radius) const {
    for (const vec4& p : planes)
        if (glm::dot(vec3(p), center) + p.w < -radius) return false;
    return true;
}

sky_state read_sky(world& w) {
    sky_state s;
    const sky_material& sky = w.sky();
    if (sky.has("_Exposure")) s.exposure = sky.get_float("_Exposure");
    if (sky.has("_Tint")) s.tint = sky.get_color("_Tint");
    return s;
}

namespace {

std::size_t mix_hash(std::size_t h, std::size_t v) {
    return h ^ (v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2));
}

std::size_t float_bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The distance along the view axis, for sorting blended things.
float view_depth(const mat4& view, vec3 p) {
    // Positive in front of the eye and growing with distance; the callers below treat zero or less
    // as not in front.
    return (view * vec4(p, 1.0f)).z;
}

}  // namespace

std::size_t frame_extractor::batch_key_hash::operator()(const batch_key& k) const {
    const material& m = k.material;
    std::size_t h = k.mesh;
    for (float f : {m.base_color.r, m.base_color.g, m.base_color.b, m.base_color.a, m.emissive.r,
                    m.emissive.g, m.emissive.b, m.emissive.a, m.emissive_intensity, m.metallic, m.roughness})
        h = mix_hash(h, float_bits(f));
    return mix_hash(mix_hash(h, static_cast<std::size_t>(m.blend)), k.mirrored ? 1u : 0u);
}

const render_frame& frame_extractor::extract(world& w, vec2 viewport) {
    frame_.counts = {};
    frame_.view = {};
    frame_.view.viewport = viewport;
    if (camera* cam = w.main_camera()) {
        view_state& v = frame_.view;
        v.has_camera = true;
        v.view = cam->view_matrix();
        v.projection = cam->projection_matrix(viewport);
        v.view_projection = v.projection * v.view;
        v.eye = cam->transform().position();
        v.clear_color = cam->clear_color;
    }
    frame_.light = {};
    if (auto* lighting = w.find_component<scene_lighting>()) frame_.light = lighting->settings;
    frame_.light.key_direction = normalized(frame_.light.key_direction);
    // A direction that normalizes to zero falls back to the default, so the key light has a
    // direction to shine in.
    if (frame_.light.key_direction == vec3(0.0f)) frame_.light.key_direction = light_settings{}.key_direction;
    frame_.sky = read_sky(w);

    extract_meshes(w);
    extract_particles(w);
    collect_widgets(w, frame_.view, frame_.ui);
    return frame_;
}

// How much larger than its transform a renderer with a screen floor must be drawn: its
// extent at its depth in front of the eye against the floor's share of the view height
// (the projection's [1][1] is 1 / tan(half the vertical field of view)).
float frame_extractor::screen_floor_growth(const mesh_renderer& r, vec3 origin, float world_scale) const {
    const float depth = view_depth(frame_.view.view, origin);
    if (depth <= 0.0f) return 1.0f;
    // With extent 1, scale 2, projection [1][1] of 1 and depth 100, covered is 0.01; a floor of
    // 0.02 then gives a growth of 2.
    const float covered = r.screen_floor_extent * world_scale * frame_.view.projection[1][1] / (2.0f * depth);
    if (covered <= 0.0f) return 1.0f;
    return std::max(1.0f, r.screen_floor / covered);
}

// The mesh a renderer draws this frame: its own, or the coarsest of its stand-ins for the
// pixels its bounding sphere spans (an eye inside or behind the sphere keeps the finest).
std::uint32_t frame_extractor::detail_for(const mesh_renderer& r, vec3 center, float radius) const {
    const float depth = view_depth(frame_.view.view, center);
    if (depth <= radius) return r.mesh.id;
    // The diameter's share of the view's height at that depth, in pixels.
    const float pixels = radius * frame_.view.projection[1][1] / depth * frame_.view.viewport.y;
    std::uint32_t drawn = r.mesh.id;
    // The last matching level wins, so levels must run from finer to coarser. At 20 pixels, levels
    // with limits 40 and 25 both match and the second is drawn.
    for (const mesh_detail& level : r.coarser)
        if (level.mesh && level.mesh.id <= mesh_library::size() && pixels < level.below_pixels)
            drawn = level.mesh.id;
    return drawn;
}

void frame_extractor::extract_meshes(world& w) {
    // Old batches are parked for the capacity of their instance vectors, before the clear below
    // would free it.
    for (auto& b : frame_.opaque) spare_.push_back(std::move(b));
    for (auto& b : frame_.blended) spare_.push_back(std::move(b));
    frame_.opaque.clear();
    frame_.blended.clear();
    batch_index_.clear();
    if (!frame_.view.has_camera) return;

    const frustum view_volume = frustum::from_view_projection(frame_.view.view_projection);
    // Batches are collected in one list first, then split by blending.
    std::vector<mesh_batch>& all = frame_.opaque;
    for (mesh_renderer* r : w.find_components<mesh_renderer>()) {
        if (!r->mesh) continue;
        const std::uint32_t id = r->mesh.id;
        // The cache is indexed by mesh id, and a radius of -1 marks a slot not yet fetched. A
        // fetched slot is never refreshed, so a mesh's bounds must not change under the same id.
        if (id >= bounds_cache_.size()) bounds_cache_.resize(id + 1, bounding_sphere{vec3(0.0f), -1.0f});
        if (bounds_cache_[id].radius < 0) {
            if (id > mesh_library::size()) continue;  // a handle from nowhere: nothing to draw
            bounds_cache_[id] = mesh_library::bounds(r->mesh);
        }
        ++frame_.counts.renderers;
        const bounding_sphere& local = bounds_cache_[id];
        mat4 model = r->transform().local_to_world();
        // Taken before any growth: a uniform positive factor changes neither the directions of
        // normals nor the sign of the determinant.
        const glm::mat3 linear(model);
        // The longest column is the largest axis scale: scales of 1, 3 and 2 give 3, which the
        // bounding radius is multiplied by.
        float max_scale = std::sqrt(std::max({glm::dot(linear[0], linear[0]), glm::dot(linear[1], linear[1]),
                                              glm::dot(linear[2], linear[2])}));
        if (r->screen_floor > 0.0f) {
            const float grow = screen_floor_growth(*r, vec3(model[3]), max_scale);
            if (grow > 1.0f) {
                // The translation column is left alone, so the mesh grows about its own origin.
                for (int c = 0; c < 3; ++c) model[c] *= grow;
                max_scale *= grow;
            }
        }
        // Computed after growth, which also shifts a sphere that is not centred on the mesh's
        // origin.
        const vec3 center = vec3(model * vec4(local.center, 1.0f));
        if (!view_volume.intersects_sphere(center, local.radius * max_scale)) {
            ++frame_.counts.culled;
            continue;
        }
        const std::uint32_t drawn =
            r->coarser[0].mesh ? detail_for(*r, center, local.radius * max_scale) : id;
        // Negative when an odd number of axes is mirrored: scale (-1, 1, 1) gives -1, but (-1, -1,
        // 1) gives 1 and keeps the usual winding.
        const float det = glm::determinant(linear);
        const batch_key key{drawn, r->material, det < 0};
        // Stores the position the new batch is about to take; for a key already present, the
        // stored index stays as it was.
        auto [it, inserted] = batch_index_.try_emplace(key, all.size());
        if (inserted) {
            mesh_batch b;
            if (!spare_.empty()) {
                b = std::move(spare_.back());
                spare_.pop_back();
                b.instances.clear();
            }
            // A reused batch still carries values from an earlier frame, so each field besides the
            // cleared instances must be set here.
            b.mesh = mesh_handle{drawn};
            b.material = r->material;
            b.mirrored = key.mirrored;
            b.view_depth = 0;
            all.push_back(std::move(b));
        }
        // Looked up by index because push_back may move the batches; this reference must not
        // outlive the iteration.
        mesh_batch& batch = all[it->second];
        // A flattened transform has no inverse, so a determinant near zero falls back to the plain
        // linear part.
        const glm::mat3 normal = std::abs(det) > 1e-20f ? glm::transpose(glm::inverse(linear)) : linear;
        batch.instances.push_back({model, normal, r->tint});
        // The batch sorts by its farthest copy: copies at depths 5 and 12 give it 12.
        if (r->material.blend != blend_mode::opaque)
            batch.view_depth = std::max(batch.view_depth, view_depth(frame_.view.view, center));
        ++frame_.counts.instances;
    }

    // Blended batches go to their own list, far to near; a transparent batch also sorts
    // its own copies far to near.
    auto first_blended = std::stable_partition(
        all.begin(), all.end(), [](const mesh_batch& b) { return b.material.blend == blend_mode::opaque; });
    // Partitioning has moved batches around, so the positions in batch_index_ are stale from here
    // until the next frame clears them.
    frame_.blended.assign(std::make_move_iterator(first_blended), std::make_move_iterator(all.end()));
    all.erase(first_blended, all.end());
    const mat4& view = frame_.view.view;
    for (mesh_batch& b : frame_.blended)
        if (b.material.blend == blend_mode::transparent)
            std::sort(b.instances.begin(), b.instances.end(),
                      [&](const mesh_instance& x, const mesh_instance& y) {
                          return view_depth(view, vec3(x.model[3])) > view_depth(view, vec3(y.model[3]));
                      });
    // Stable, so batches at equal depth keep the order in which they were first met.
    std::stable_sort(frame_.blended.begin(), frame_.blended.end(),
                     [](const mesh_batch& a, const mesh_batch& b) { return a.view_depth > b.view_depth; });
    frame_.counts.batches = static_cast<int>(frame_.opaque.size() + frame_.blended.size());
    // Caps what is kept for reuse, so one crowded frame does not hold its buffers forever.
    if (spare_.size() > 64) spare_.resize(64);
}

void frame_extractor::extract_particles(world& w) {
    frame_.additive_particles.clear();
    frame_.alpha_particles.clear();
    if (!frame_.view.has_camera) return;
    for (particle_emitter* e : w.find_components<particle_emitter>()) {
        if (e->particles().empty()) continue;
        ++frame_.counts.emitters;
        auto& out = e->additive ? frame_.additive_particles : frame_.alpha_particles;
        const bool local = !e->world_space;
        const mat4 model = local ? e->transform().local_to_world() : mat4(1.0f);
        for (const particle& p : e->particles()) {
            // Fraction of life spent: age 1.5 of lifetime 2 gives 0.75, so a size going from 4 to
            // 0 is 1 before the particle's own scale.
            const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
            const color c = lerp(e->start_color, e->end_color, t);
            particle_sprite s;
            s.position = local ? vec3(model * vec4(p.position, 1.0f)) : p.position;
            s.size = lerp(e->start_size, e->end_size, t) * p.scale;
            // Intensity scales the colour but not alpha, so a sprite can glow brighter without
            // becoming more opaque.
            s.colour = vec4(c.r * e->intensity, c.g * e->intensity, c.b * e->intensity, c.a);
            // A w of 0 leaves out the translation: a velocity is rotated and scaled by the
            // emitter, not moved.
            const vec3 v = local ? vec3(model * vec4(p.velocity, 0.0f)) : p.velocity;
            s.stretch = v * e->stretch;
            if (s.size <= 0 || s.colour.w <= 0) continue;
            out.push_back(s);
        }
    }
    const mat4& view = frame_.view.view;
    // Additive sprites need no sorting, since a sum does not depend on its order; alpha blending
    // does.
    std::sort(frame_.alpha_particles.begin(), frame_.alpha_particles.end(),
              [&](const particle_sprite& a, const particle_sprite& b) {
                  return view_depth(view, a.position) > view_depth(view, b.position);
              });
    frame_.counts.particles =
        static_cast<int>(frame_.additive_particles.size() + frame_.alpha_particles.size());
}

}  // namespace engine
