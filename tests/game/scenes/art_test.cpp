/*
 * Builds every model and effect the art code offers and checks the results as data, without
 * drawing anything. One shared list of model cases feeds two tests: one for drawable meshes that
 * are reused, one for checksums over meshes and materials. Further tests cover the coarser planet
 * levels, the part builder, the ship layouts and the mission looks. The effects are run on a world
 * clock in steps of 0.02 s, and their live particles are counted. Meshes are compared by handle
 * where sharing matters and by content where shape matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/store/store.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/models.h"

namespace {

namespace art = game::art;
using engine::mesh_handle;
using engine::scene_object;
using engine::vec3;

// Every mesh under an object, in hierarchy order, inactive parts included.
std::vector<mesh_handle> meshes_under(const scene_object& o) {
    std::vector<mesh_handle> out;
    for (auto* r : o.get_components_in_children<engine::mesh_renderer>(true)) out.push_back(r->mesh);
    return out;
}

bool finite(vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A mesh the renderer can draw: triangles, indices in range, finite positions and unit normals.
testing::AssertionResult drawable(mesh_handle h) {
    // The checks go from coarse to fine: the handle, then the counts, then the indices, then each
    // vertex. The first failure is returned, with the mesh's id in its message.
    const engine::mesh_data* m = engine::mesh_library::get(h);
    if (!m) return testing::AssertionFailure() << "handle " << h.id << " is not registered";
    if (m->vertices.empty() || m->indices.empty() || m->indices.size() % 3 != 0)
        return testing::AssertionFailure() << "mesh " << h.id << " has " << m->vertices.size()
                                           << " vertices and " << m->indices.size() << " indices";
    // Indices count from zero, so one equal to the vertex count is already out of range: with 24
    // vertices the last valid index is 23.
    for (auto i : m->indices)
        if (i >= m->vertices.size()) return testing::AssertionFailure() << "mesh " << h.id << " index " << i;
    for (const auto& v : m->vertices) {
        // The finite checks are needed beside the length check: the length of a normal with a NaN
        // in it is NaN, and NaN > 1e-3 is false, so such a normal would pass on length alone.
        if (!finite(v.position) || !finite(v.normal) || std::abs(glm::length(v.normal) - 1.0f) > 1e-3f)
            return testing::AssertionFailure() << "mesh " << h.id << " has a bad vertex";
    }
    return testing::AssertionSuccess();
}

// The name stands for a family, not a single model: all player ships share one, for instance. The
// checksum test merges the cases of equal name, so a new family needs a new name here and a row in
// its table.
struct model_case {
    const char* name;
    std::function<void(scene_object&)> add;
};

const std::vector<model_case>& model_cases() {
    // Built once, on the first call. The order within a family is part of its checksum, so
    // swapping or inserting cases there changes the sum even when no model has changed. Each
    // lambda captures its index by value, since it runs long after the loop has ended.
    static const std::vector<model_case> cases = [] {
        std::vector<model_case> c;
        for (int i = 0; i < art::player_ship_count; ++i)
            c.push_back({"player ship", [i](scene_object& p) { art::add_player_ship_model(p, i); }});
        c.push_back({"engine flames", [](scene_object& p) { art::add_engine_flames(p, 3); }});
        for (int i = 0; i < art::pirate_look_count; ++i)
            c.push_back(
                {"pirate", [i](scene_object& p) { art::add_pirate_ship_model(p, i, "pirate_drone_a"); }});
        for (int i = 0; i < art::boss_look_count; ++i)
            c.push_back({"boss", [i](scene_object& p) { art::add_boss_model(p, i, "pirate_drone_boss"); }});
        for (int i = 0; i < art::drone_look_count; ++i)
            c.push_back({"drone", [i](scene_object& p) { art::add_drone_model(p, i); }});
        for (int i = 0; i < art::satellite_look_count; ++i)
            c.push_back({"satellite", [i](scene_object& p) { art::add_satellite_model(p, i); }});
        for (int i = 0; i < art::asteroid_variant_count; ++i)
            c.push_back({"asteroid", [i](scene_object& p) { art::add_asteroid_model(p, i, 2.0f); }});
        for (int i = 0; i < art::planet_style_count; ++i)
            c.push_back({"planet", [i](scene_object& p) { art::add_planet_model(p, i, 30.0f, true); }});
        // Two families are added in turn here. That does not disturb the checksums, because each
        // name keeps a running sum of its own.
        for (int i = 0; i < art::weapon_look_count; ++i) {
            c.push_back({"player shot", [i](scene_object& p) { art::add_player_shot_model(p, i); }});
            c.push_back({"weapon power-up", [i](scene_object& p) { art::add_weapon_powerup_model(p, i); }});
        }
        // The count is written out here, so a further enemy shot look is only covered once this
        // number is raised.
        for (int i = 0; i < 3; ++i)
            c.push_back({"enemy shot", [i](scene_object& p) { art::add_enemy_shot_model(p, i); }});
        c.push_back({"health power-up", [](scene_object& p) { art::add_health_powerup_model(p); }});
        c.push_back({"way-point marker", [](scene_object& p) { art::add_waypoint_marker(p); }});
        c.push_back({"way-point tracker", [](scene_object& p) { art::add_waypoint_tracker(p); }});
        c.push_back({"way-point arrow", [](scene_object& p) { art::add_waypoint_arrow_model(p); }});
        c.push_back({"jump gate", [](scene_object& p) { art::add_jump_gate_model(p); }});
        c.push_back({"lightning", [](scene_object& p) { art::add_lightning(p, 3.0f); }});
        return c;
    }();
    return cases;
}

TEST(Art, EveryModelAddsDrawableMeshesAndReusesThemOnTheNextCall) {
    engine::world w;
    for (const model_case& c : model_cases()) {
        SCOPED_TRACE(c.name);
        scene_object& first = w.create_object("first");
        scene_object& second = w.create_object("second");
        c.add(first);
        c.add(second);
        const auto meshes = meshes_under(first);
        // Two empty lists would compare equal below, so a model without any mesh has to be stopped
        // here.
        ASSERT_FALSE(meshes.empty()) << "no mesh renderer was added";
        for (mesh_handle h : meshes) EXPECT_TRUE(drawable(h));
        // Compares handles, not contents: building an identical mesh a second time under a new
        // handle fails too.
        EXPECT_EQ(meshes, meshes_under(second)) << "a second copy must share the first copy's meshes";
    }
}

// Every model family's meshes and materials, bit for bit: the art is code, and nothing else
// (the state hash included) notices when a table edit or a change to the part builder moves
// a vertex. A change that is meant gets its new checksum written here.
TEST(Art, ModelsKeepTheirMeshesBitForBit) {
    // Each byte is xored in and the sum is then multiplied, so the order of the bytes counts as
    // well as their values. The state carries over between calls, which joins all the pieces of a
    // family into one stream. The start value and the factor are part of every checksum in the
    // table below; changing either changes them all.
    struct fnv {
        std::uint64_t h = 1469598103934665603ull;
        void bytes(const void* p, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i)
                h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
        }
    };
    std::map<std::string, fnv> families;
    engine::world w;
    for (const model_case& c : model_cases()) {
        scene_object& holder = w.create_object("holder");
        c.add(holder);
        fnv& f = families[c.name];
        // The renderers are hashed in the order they are returned, so moving a part within the
        // hierarchy can change the sum although no vertex has moved.
        for (auto* r : holder.get_components_in_children<engine::mesh_renderer>(true)) {
            const engine::mesh_data* m = engine::mesh_library::get(r->mesh);
            ASSERT_NE(m, nullptr) << c.name;
            // Hashes the vertices as raw memory, so the layout of mesh_vertex counts too: adding
            // or reordering a field changes the sum of every family.
            f.bytes(m->vertices.data(), m->vertices.size() * sizeof(engine::mesh_vertex));
            f.bytes(m->indices.data(), m->indices.size() * sizeof(std::uint32_t));
            const engine::material& mat = r->material;
            // The material goes in value by value, so only the ones listed count, and a new
            // material field goes unnoticed until it is added here. The bits are hashed, not the
            // numbers: 0.0 and -0.0 compare equal but give different sums.
            for (float v : {mat.base_color.r, mat.base_color.g, mat.base_color.b, mat.base_color.a,
                            mat.emissive.r, mat.emissive.g, mat.emissive.b, mat.emissive.a,
                            mat.emissive_intensity, mat.metallic, mat.roughness})
                f.bytes(&v, sizeof v);
            f.bytes(&mat.blend, sizeof mat.blend);
        }
    }
    const std::map<std::string, std::uint64_t> expected = {
        {"asteroid", 0x703f248862cd2ba7ull},
        {"boss", 0xc056ac8c14f04280ull},
        {"drone", 0x45eb12ad9f416a99ull},
        {"enemy shot", 0x23b138590ccfbd1bull},
        {"engine flames", 0x900a66e96190fcb3ull},
        {"health power-up", 0x75d7fafdcfcc5bffull},
        {"jump gate", 0xb0cf0a5c3ab5b5d4ull},
        {"lightning", 0x48db6a39ebbb0ab4ull},
        {"pirate", 0xcde31ad2ee5e8801ull},
        {"planet", 0xfd2403b0ba7201e3ull},
        {"player ship", 0x38279dc7bab48781ull},
        {"player shot", 0x389815e5547727caull},
        {"satellite", 0x6b64c76a64be3b67ull},
        {"way-point arrow", 0x30c48db894a7904aull},
        {"way-point marker", 0x240dd4f122feed23ull},
        {"way-point tracker", 0x76bc6a7bb648950eull},
        {"weapon power-up", 0x6e138f137d392ca5ull},
    };
    // Catches a family that is in the table but no longer built. The loop below looks from the
    // other side and catches a family that is built but has no row.
    EXPECT_EQ(families.size(), expected.size());
    for (const auto& [name, f] : families) {
        char text[24];
        // Prints the sum in the table's own form, zero-padded to 16 digits, so that it can be
        // copied over; the text takes 18 characters and the closing zero, which fits the 24.
        std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(f.h));
        const auto it = expected.find(name);
        EXPECT_TRUE(it != expected.end() && it->second == f.h)
            << name << ": the meshes or materials changed (now " << text << ")";
    }
}

// A planet far off draws a coarser sphere (and rings with fewer sides). Each level must look
// like the finest where it is used: its vertices are some of the finest's, with the same
// colour, and each is coarser and used at smaller sizes than the one above it.
TEST(Art, PlanetLevelsAreCoarserCopiesOfTheFinestSphere) {
    engine::world w;
    for (int style = 0; style < art::planet_style_count; ++style) {
        SCOPED_TRACE("style " + std::to_string(style));
        scene_object& holder = w.create_object("holder");
        // Made ahead of the model, so that the check on built() below can tell whether the coarser
        // levels came along with the planet's own meshes.
        art::make_planet_meshes(style, true);
        art::add_planet_model(holder, style, 30.0f, true);
        int with_levels = 0;
        for (auto* r : holder.get_components_in_children<engine::mesh_renderer>(true)) {
            const engine::mesh_data* finest = engine::mesh_library::get(r->mesh);
            ASSERT_NE(finest, nullptr);
            // Position and colour together make the key and are compared exactly, without a
            // tolerance. A coarser level therefore has to pick its vertices from the finest one;
            // recomputing them with another rounding would fail. Normals are not part of the key.
            std::set<std::vector<float>> finest_vertices;
            for (const auto& v : finest->vertices)
                finest_vertices.insert(
                    {v.position.x, v.position.y, v.position.z, v.tint.r, v.tint.g, v.tint.b, v.tint.a});
            // The two limits move down with each level. They start at the finest mesh's triangle
            // count and at a size no level reaches, so the first level only has to be coarser than
            // the finest and have a size above zero.
            std::size_t triangles_above = finest->indices.size() / 3;
            float below_above = 1e9f;
            for (const engine::mesh_detail& level : r->coarser) {
                // An empty slot is passed over and leaves both limits as they are, so the next
                // level is still measured against the last real one.
                if (!level.mesh) continue;
                ++with_levels;
                // Asked before the get below, so that fetching this level cannot be what built it.
                EXPECT_TRUE(engine::mesh_library::built(level.mesh)) << "made with the planet's meshes";
                const engine::mesh_data* m = engine::mesh_library::get(level.mesh);
                ASSERT_NE(m, nullptr);
                EXPECT_LT(m->indices.size() / 3, triangles_above);
                EXPECT_LT(level.below_pixels, below_above);
                EXPECT_GT(level.below_pixels, 0.0f);
                triangles_above = m->indices.size() / 3;
                below_above = level.below_pixels;
                for (const auto& v : m->vertices)
                    ASSERT_TRUE(finest_vertices.count(
                        {v.position.x, v.position.y, v.position.z, v.tint.r, v.tint.g, v.tint.b, v.tint.a}))
                        << "a vertex the finest level does not have, or has in another colour";
            }
        }
        // Counted over all renderers of one style, the body and the rings together, and started
        // afresh for each style.
        EXPECT_GE(with_levels, 5) << "the body and the rings have coarser levels";
    }
}

// The part builder: copies go round the Z axis from their bearing, neighbouring parts with
// the same ring go round together, an inset turns with its part, and a mirrored part is
// followed by its image across x = 0; all of it at the model's scale.
TEST(Art, PartTablesPlaceEveryCopy) {
    namespace d = game::art::detail;
    constexpr d::shape cube = d::shapes::box(vec3(0.1f));
    // The first two parts have the same number of copies and the same step, so they go round
    // together: copy 0 of both, then copy 1 of both, and so on. The third sits at bearing 90 on a
    // ring of radius 1; its inset of 0.5 along x turns with it to point along y, which puts it at
    // y = 1.5. The last gives a piece at x = 1 and its image at x = -1.
    constexpr d::mesh_part parts[] = {
        {.form = cube, .at = {0, 0, 1}, .orbit = 2, .copies = 4, .step = 90},
        {.form = d::shapes::octahedron(0.1f), .orbit = 1, .bearing = 45, .copies = 4, .step = 90},
        {.form = cube, .orbit = 1, .bearing = 90, .faces_out = true, .inset = {0.5f, 0, 0}},
        {.form = cube, .at = {1, 0.5f, 0}, .mirrored = true},
    };
    // The sine and the cosine of 45 degrees, for the second part's ring of radius 1.
    const float h = std::sqrt(0.5f);
    // The order matters as much as the places, since piece k of the mesh is compared with centre
    // k. There are 4 + 4 copies on the two rings, one inset piece and a mirrored pair: 11 in all.
    // The centres are written before scaling.
    const vec3 centres[] = {{2, 0, 1},  {h, h, 0},  {0, 2, 1},    {-h, h, 0},   {-2, 0, 1},   {-h, -h, 0},
                            {0, -2, 1}, {h, -h, 0}, {0, 1.5f, 0}, {1, 0.5f, 0}, {-1, 0.5f, 0}};
    const engine::mesh_data m = d::build({.scale = 2, .parts = parts});
    constexpr std::size_t per_piece = 24;  // a flat-faced box and an octahedron alike
    // 11 pieces of 24 vertices make 264. This has to stop the test on a mismatch, because the loop
    // below indexes the vertices by these numbers.
    ASSERT_EQ(m.vertices.size(), std::size(centres) * per_piece);
    for (std::size_t k = 0; k < std::size(centres); ++k) {
        // Both shapes are symmetric, so the mean of a piece's vertices is its centre. With a scale
        // of 2 the first piece, at (2, 0, 1), must come out at (4, 0, 2).
        vec3 sum(0.0f);
        for (std::size_t i = 0; i < per_piece; ++i) sum += m.vertices[k * per_piece + i].position;
        EXPECT_LT(engine::distance(sum / float(per_piece), centres[k] * 2.0f), 1e-5f) << "piece " << k;
    }
}

TEST(Art, ModelsOfOneFamilyLookDifferent) {
    engine::world w;
    // Identifies a model by the handle of its body mesh. This works because a repeated call for
    // the same model returns the same mesh, so equal ids mean the same hull and different ids mean
    // meshes registered separately.
    auto hull_of = [&](const std::function<art::model(scene_object&)>& add) {
        art::model m = add(w.create_object("holder"));
        return m.body->mesh.id;
    };
    struct family {
        const char* name;
        int count;
        std::function<art::model(scene_object&, int)> add;
    };
    const family families[] = {
        {"player ships", art::player_ship_count,
         [](scene_object& p, int i) { return art::add_player_ship_model(p, i); }},
        {"pirates", art::pirate_look_count,
         [](scene_object& p, int i) { return art::add_pirate_ship_model(p, i, "pirate_drone_x"); }},
        {"bosses", art::boss_look_count,
         [](scene_object& p, int i) { return art::add_boss_model(p, i, "pirate_drone_x"); }},
        {"asteroids", art::asteroid_variant_count,
         [](scene_object& p, int i) { return art::add_asteroid_model(p, i, 1); }},
        {"planets", art::planet_style_count,
         [](scene_object& p, int i) { return art::add_planet_model(p, i, 30, false); }},
        {"player shots", art::weapon_look_count,
         [](scene_object& p, int i) { return art::add_player_shot_model(p, i); }},
    };
    for (const family& f : families) {
        std::set<std::uint32_t> hulls;
        // A set drops duplicates, so its size equals the count only when no two models of the
        // family share a hull.
        for (int i = 0; i < f.count; ++i) hulls.insert(hull_of([&](scene_object& p) { return f.add(p, i); }));
        EXPECT_EQ(hulls.size(), static_cast<std::size_t>(f.count)) << f.name << " share a mesh";
        // Indices wrap: one past the end is the first model again, -1 the last.
        EXPECT_EQ(hull_of([&](scene_object& p) { return f.add(p, f.count); }),
                  hull_of([&](scene_object& p) { return f.add(p, 0); }))
            << f.name;
        EXPECT_EQ(hull_of([&](scene_object& p) { return f.add(p, -1); }),
                  hull_of([&](scene_object& p) { return f.add(p, f.count - 1); }))
            << f.name;
    }
}

TEST(Art, PirateBodiesCarryTheLockOnPrefix) {
    engine::world w;
    scene_object& pirate = w.create_object("pirate");
    const art::model m = art::add_pirate_ship_model(pirate, 2, "pirate_drone_7");
    ASSERT_NE(m.root, nullptr);
    EXPECT_EQ(m.root->name, "pirate_drone_7");
    // The parent is compared directly, so a body placed under a helper object in between would
    // fail.
    EXPECT_EQ(m.root->transform().parent(), &pirate) << "the body must be a direct child of the pirate";
    // A name without the prefix has to be refused when the model is built, for a boss as well as
    // for a pirate.
    EXPECT_THROW(art::add_pirate_ship_model(pirate, 0, "raider_1"), std::invalid_argument);
    EXPECT_THROW(art::add_boss_model(pirate, 0, ""), std::invalid_argument);
}

TEST(Art, ShipLayoutsMatchTheirModels) {
    engine::world w;
    for (int i = 0; i < art::player_ship_count; ++i) {
        const art::ship_layout& l = art::player_ship_layout(i);
        SCOPED_TRACE(std::string(l.name));
        const art::model m = art::add_player_ship_model(w.create_object("ship"), i);
        const engine::bounding_sphere b = engine::mesh_library::bounds(m.body->mesh);
        // Twice the bounding radius stands for the ship's length. For a length of 1, anything from
        // 0.55 to 1.45 passes.
        EXPECT_NEAR(b.radius * 2.0f, art::player_ship_length, 0.45f) << "the ship is not about one unit long";
        // Leaves 15 percent of room, since a muzzle or an engine may sit a little outside the
        // hull: a radius of 0.5 allows 0.575 from the centre.
        const auto inside = [&](vec3 p) { return engine::distance(p, b.center) <= b.radius * 1.15f; };
        EXPECT_TRUE(inside(l.nose_muzzle) && inside(l.left_muzzle) && inside(l.right_muzzle));
        // These signs fix the axes of a ship: the nose points along +z, left is -x and right is
        // +x.
        EXPECT_GT(l.nose_muzzle.z, 0.0f) << "the nose muzzle must be at the front";
        EXPECT_LT(l.left_muzzle.x, 0.0f);
        EXPECT_GT(l.right_muzzle.x, 0.0f);
        EXPECT_GE(l.heavy_muzzles.size(), 3u);
        // Without an engine the loop below would check nothing and pass.
        ASSERT_FALSE(l.engines.empty());
        for (vec3 e : l.engines) {
            EXPECT_TRUE(inside(e));
            EXPECT_LT(e.z, 0.0f) << "engines must be at the back";
        }
        // The flames are chosen by the same ship index as the layout and must give one emitter per
        // engine.
        EXPECT_EQ(art::add_engine_flames(w.create_object("flames"), i).size(), l.engines.size());
    }
}

struct ArtEffects : ::testing::Test {
    engine::world w;
    // Steps until the time is covered: 0.04 s makes two steps. Over longer spans the rounding of t
    // may add a step, so the tests leave room around their times.
    void run(float seconds) {
        for (float t = 0; t < seconds; t += 0.02f) w.advance(0.02f);
    }
    static std::size_t live(const std::vector<engine::particle_emitter*>& es) {
        std::size_t n = 0;
        for (auto* e : es) n += e->particles().size();
        return n;
    }
};

TEST_F(ArtEffects, OneShotEffectsBurstAndDieDown) {
    // The last field is how many seconds the effect may take until no particle is left, counted
    // from just after the burst has been checked.
    struct effect_case {
        const char* name;
        std::function<void(scene_object&)> add;
        float settles_within;
    };
    const effect_case cases[] = {
        {"explosion", [](scene_object& p) { art::add_explosion(p, 1.0f); }, 5.0f},
        {"big explosion", [](scene_object& p) { art::add_explosion(p, 6.0f); }, 5.0f},
        {"muzzle flash",
         [](scene_object& p) {
             art::add_muzzle_flash(p, {0, 1, 0, 1});
         },
         0.5f},
        {"hit sparks",
         [](scene_object& p) {
             art::add_hit_sparks(p, {1, 0, 0, 1});
         },
         0.5f},
        {"point flare", [](scene_object& p) { art::add_point_flare(p); }, 2.0f},
        {"rock debris", [](scene_object& p) { art::add_rock_debris(p, 2.0f); }, 8.0f},
    };
    for (const effect_case& c : cases) {
        SCOPED_TRACE(c.name);
        // All effects run in one world and the earlier holders stay in it, so the particles are
        // counted only over this holder's emitters.
        scene_object& holder = w.create_object("effect");
        c.add(holder);
        // Collected once and read again after the effect has died down, so an effect must not
        // destroy its emitters when it ends.
        const auto emitters = holder.get_components_in_children<engine::particle_emitter>();
        ASSERT_FALSE(emitters.empty());
        run(0.04f);
        EXPECT_GT(live(emitters), 0u) << "nothing was emitted on start";
        run(c.settles_within);
        EXPECT_EQ(live(emitters), 0u) << "the effect is still going";
        // Having no particles left is not enough: an emitter that could still emit later would
        // also count zero at this moment.
        for (auto* e : emitters) EXPECT_FALSE(e->alive());
    }
}

TEST_F(ArtEffects, BoostStreaksRunOnlyWhilePlayed) {
    scene_object& ship = w.create_object("ship");
    engine::particle_emitter& streaks = art::add_boost_streaks(ship);
    run(0.5f);
    EXPECT_TRUE(streaks.particles().empty()) << "streaks must wait for the boost";
    streaks.play();
    run(0.5f);
    EXPECT_FALSE(streaks.particles().empty());
    streaks.stop();
    // Stopping need not clear the streaks at once; the particles already out have a second to
    // fade.
    run(1.0f);
    EXPECT_TRUE(streaks.particles().empty());
}

// With "reduce_motion" on, the boost streaks are fewer, slower and fainter; off, as before.
TEST_F(ArtEffects, ReducedMotionGivesGentlerBoostStreaks) {
    struct streak_look {
        std::size_t live = 0;
        float speed = 0;
        float alpha = 0;
    };
    auto streaks_with = [](int reduce_motion) {
        // Each setting gets a world of its own, apart from the fixture's, so the two runs share
        // neither store nor particles. The setting is written before the streaks are added, so it
        // is in place whenever they read it.
        engine::world w;
        w.store().write_int("reduce_motion", reduce_motion);
        engine::particle_emitter& e = art::add_boost_streaks(w.create_object("ship"));
        e.play();
        // 25 steps of 0.02 s: half a second of boost for both looks.
        for (int i = 0; i < 25; ++i) w.advance(0.02f);
        // Alpha times intensity is compared, so the streaks may be made fainter through either of
        // the two.
        return streak_look{e.particles().size(), e.speed, e.start_color.a * e.intensity};
    };
    const streak_look full = streaks_with(0);
    const streak_look gentle = streaks_with(1);
    // Zero streaks would pass the comparison below, yet the boost must stay visible.
    ASSERT_GT(gentle.live, 0u) << "the streaks still show the boost";
    // Doubling the gentle side asks for less than half: 10 against 21 passes, 10 against 20 does
    // not. It also avoids a whole-number division, which would round.
    EXPECT_LT(gentle.live * 2, full.live);
    EXPECT_LT(gentle.speed * 2, full.speed);
    EXPECT_LT(gentle.alpha * 2, full.alpha);
}

TEST_F(ArtEffects, EngineFlamesAndGlowsKeepBurning) {
    scene_object& ship = w.create_object("ship");
    const auto flames = art::add_engine_flames(ship, 0);
    engine::particle_emitter& marker = art::add_chase_point_marker(w.create_object("chase point"));
    run(30.0f);
    EXPECT_GT(live(flames), 0u);
    // Exactly one particle after 30 s: the glow has to be kept up without a gap and without piling
    // up.
    EXPECT_EQ(marker.particles().size(), 1u) << "the marker's glow must not go out";
}

TEST(ArtLooks, MissionsHaveTheirOwnLightAndSky) {
    std::set<std::vector<float>> seen;
    for (int mission = 1; mission <= art::mission_count; ++mission) {
        const art::mission_look& l = art::mission_art(mission);
        EXPECT_NEAR(glm::length(l.light.key_direction), 1.0f, 1e-4f) << "mission " << mission;
        // Two missions count as alike only if all seven numbers agree, so missions may share a sky
        // tint or a light direction as long as something else here differs.
        seen.insert({l.sky_tint_start.r, l.sky_tint_start.g, l.sky_tint_start.b, l.light.key_direction.x,
                     l.nebula_a.r, l.nebula_a.g, l.nebula_a.b});
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(art::mission_count)) << "two missions look the same";
    // Missions count from 1 and wrap at both ends: one past the last is mission 1, and 0 is the
    // last. The addresses are compared, so each look has to live in one fixed place and not be
    // made anew for each call.
    EXPECT_EQ(&art::mission_art(art::mission_count + 1), &art::mission_art(1));
    EXPECT_EQ(&art::mission_art(0), &art::mission_art(art::mission_count));

    engine::world w;
    scene_object& holder = w.create_object("lighting");
    art::apply_look(holder, art::mission_art(7));
    art::apply_look(holder, art::mission_art(8));
    EXPECT_EQ(holder.get_components<engine::scene_lighting>().size(), 1u)
        << "a second look must replace the first";
    EXPECT_EQ(holder.get_component<engine::scene_lighting>()->settings, art::mission_art(8).light);
    // The sky belongs to the world and not to the holder, so it is checked separately: the second
    // look must have replaced its tint too.
    EXPECT_EQ(w.sky().get_color("_Tint"), art::mission_art(8).sky_tint_start);
}

}  // namespace
