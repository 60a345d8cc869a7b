#include "game/scenes/art/models.h"

#include <vector>

#include "engine/core/portable_math.h"
#include "engine/render/procedural_mesh.h"
#include "game/scenes/art/art_parts.h"

namespace game::art::detail {

namespace {

std::vector<vec2> outline_of(const shape& s) {
    std::vector<vec2> out(s.outline.begin(), s.outline.end());
    for (auto& p : out) p *= s.outline_scale;
    return out;
}

// Where one copy of a part goes, `copy` steps round its ring. The arithmetic is kept in this
// order on purpose: every model comes out bit for bit as it was designed (the art tests
// hold a checksum of each family).
void place(parts& into, const mesh_part& p, int copy) {
    const mesh_data mesh = make(p.form);
    const float bearing = p.bearing + p.step * static_cast<float>(copy);
    vec3 at = p.at;
    vec3 turn = p.turn;
    if (p.orbit != 0.0f) {
        const float a = bearing * engine::pi / 180.0f + p.lead;
        at.x = at.x + engine::portable::cos(a) * p.orbit;
        at.y = at.y + engine::portable::sin(a) * p.orbit;
    }
    if (p.faces_out) turn.z = turn.z + bearing;
    if (p.inset != vec3(0.0f)) at = at + engine::euler(turn) * p.inset;
    if (p.mirrored)
        into.add_pair(mesh, at, turn, p.size, p.tint);
    else
        into.add(mesh, at, turn, p.size, p.tint);
}

bool same_ring(const mesh_part& a, const mesh_part& b) {
    return a.copies > 1 && a.copies == b.copies && a.step == b.step;
}

}  // namespace

mesh_data make(const shape& s) {
    namespace m = engine::meshes;
    switch (s.kind) {
        case shape_kind::box:
            return m::box(s.box);
        case shape_kind::cylinder:
            return m::cylinder(s.radius, s.height, s.segments);
        case shape_kind::cone:
            return m::cone(s.radius, s.height, s.segments);
        case shape_kind::extrude:
            return m::extrude(outline_of(s), s.height, s.front_scale);
        case shape_kind::plate:
            return plate(outline_of(s), s.depth);
        case shape_kind::fin:
            return fin(outline_of(s), s.depth);
        case shape_kind::gem:
            return scaled(gem(s.segments), s.radius);
        case shape_kind::ring:
            return ring(s.radius, s.width, s.depth, s.segments);
        case shape_kind::octahedron:
            return octahedron(s.radius);
    }
    return {};
}

mesh_data build(const mesh_model& model) {
    parts merged(model.scale);
    const std::span<const mesh_part> all = model.parts;
    for (std::size_t first = 0; first < all.size();) {
        // A run of parts that go round together, or a single part.
        std::size_t end = first + 1;
        while (end < all.size() && same_ring(all[first], all[end])) ++end;
        for (int copy = 0; copy < all[first].copies; ++copy)
            for (std::size_t i = first; i < end; ++i) place(merged, all[i], copy);
        first = end;
    }
    return merged.take();
}

}  // namespace game::art::detail
