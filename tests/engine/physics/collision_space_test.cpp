/*
 * Compares the pairs that collision_space reports with those from a plain loop over every two
 * proxies, on seeded random scenes. The fixture keeps its own list of what it placed, because the
 * loop needs the shapes and sweeps; a change to the space must go into that list too, or the two
 * answers drift apart. Both answers are lists of order numbers and are compared as whole vectors.
 * A last test checks the rules on bodies, layers and non-finite shapes against pairs listed by
 * hand.
 */
#include "engine/physics/collision_space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/random.h"

namespace {

using engine::collision_space;
using engine::vec3;
using engine::world_shape;

// The test's own copy of the values passed to place. A removed proxy keeps its record so that it
// can be placed again; a destroyed one must be erased, since its id may be handed out anew.
struct proxy {
    collision_space::proxy_id id;
    world_shape shape;
    vec3 sweep{0.0f};
    int layer = 0;
    std::uint32_t body = collision_space::no_body;
};

struct scene_recipe {
    std::string name;
    int small_count;
    float small_min, small_max;  // size range of the ordinary proxies
    int large_count;
    float large_min, large_max;
    float spread;  // edge of the cube they are spread over
    int layers;    // proxies use layers 0 … layers-1
};

// One draw per statement: the order in which a call's arguments are evaluated differs
// between compilers, and the test must make the same shapes on every build.
vec3 random_vec3(engine::random_generator& rng, float lo, float hi) {
    const float x = rng.range(lo, hi);
    const float y = rng.range(lo, hi);
    const float z = rng.range(lo, hi);
    return {x, y, z};
}

// The small push along z keeps a draw of three zeros from being normalized, which would divide by
// zero and give a rotation of NaNs.
engine::quat random_rotation(engine::random_generator& rng) {
    const vec3 axis = random_vec3(rng, -1.0f, 1.0f) + vec3(0, 0, 0.01f);
    const float degrees = rng.range(0.0f, 360.0f);
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

// The size bounds the shape along its own axes: it is a sphere's diameter, the upper limit of a
// box's edges, and a capsule's whole length, 2 * 0.3 + 2 * 0.2 = 1 times the size. A size of 0
// shrinks all three kinds to a point.
world_shape random_shape(engine::random_generator& rng, const vec3& at, float size) {
    switch (rng.range(0, 3)) {
        case 0:
            return engine::make_sphere(at, size * 0.5f);
        case 1: {
            const engine::quat rotation = random_rotation(rng);
            const vec3 half = random_vec3(rng, 0.2f, 1.0f) * size * 0.5f;
            return engine::make_box(at, rotation, half);
        }
        default: {
            const vec3 half = random_rotation(rng) * vec3(0, size * 0.3f, 0);
            return engine::make_capsule(at - half, at + half, size * 0.2f);
        }
    }
}

// Scenes with every kind of proxy: shapes, swept spheres, layers, proxies with no body,
// several proxies sharing one body.
class space_fixture : public ::testing::Test {
protected:
    collision_space space;
    std::vector<proxy> proxies;
    engine::random_generator rng{20240611};
    std::uint64_t next_order = 100;

    // Orders rise by 1 to 5 with each proxy, so no two are equal, and a proxy that reuses a
    // destroyed one's id still has a higher order than those before it.
    void add(const world_shape& shape, int layer, std::uint32_t body, const vec3& sweep = vec3(0.0f)) {
        // Orders are not in id order, so sorting by order is really tested.
        next_order += 1 + rng.range(0, 5);
        proxy p{space.create(next_order), shape, sweep, layer, body};
        space.place(p.id, shape, sweep, layer, body);
        proxies.push_back(p);
    }

    void populate(const scene_recipe& r) {
        auto place_some = [&](int count, float lo, float hi) {
            for (int i = 0; i < count; ++i) {
                const vec3 at = random_vec3(rng, -r.spread, r.spread);
                const float size = rng.range(lo, hi);
                // The draw covers -spread to spread, so halving it leaves a cube whose edge is
                // spread.
                world_shape s = random_shape(rng, at * 0.5f, size);
                vec3 sweep(0.0f);
                if (s.kind == engine::collider_shape::sphere && rng.range(0, 3) == 0)
                    sweep = random_vec3(rng, -2.0f, 2.0f);
                // Rolls 0 to 3 give no body, 4 and 5 one of five shared bodies, and 6 to 9 a
                // number from 1000 up, clear of the shared ones.
                const int body_roll = rng.range(0, 10);
                const std::uint32_t body = body_roll < 4   ? collision_space::no_body
                                           : body_roll < 6 ? std::uint32_t(rng.range(0, 5))  // shared bodies
                                                           : std::uint32_t(1000 + proxies.size());
                add(s, rng.range(0, r.layers), body, sweep);
            }
        };
        place_some(r.small_count, r.small_min, r.small_max);
        place_some(r.large_count, r.large_min, r.large_max);
    }

    std::vector<std::pair<std::uint64_t, std::uint64_t>> brute_force() const {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
        for (std::size_t i = 0; i < proxies.size(); ++i)
            for (std::size_t j = i + 1; j < proxies.size(); ++j) {
                const proxy& a = proxies[i];
                const proxy& b = proxies[j];
                // One comparison covers two rules: proxies of the same body are skipped, and so
                // are two without a body, since both hold no_body.
                if (!space.in_world(a.id) || !space.in_world(b.id) || a.body == b.body) continue;
                if (!space.layers_interact(a.layer, b.layer)) continue;
                if (!engine::shapes_overlap(a.shape, a.sweep, b.shape, b.sweep)) continue;
                const auto oa = space.order(a.id), ob = space.order(b.id);
                out.emplace_back(std::min(oa, ob), std::max(oa, ob));
            }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Keeps the pairs as find_pairs ordered them. Since brute_force sorts its list, equal results
    // also prove the order: by the older proxy, then by the younger.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> found() {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
        for (const auto& p : space.find_pairs()) {
            EXPECT_LT(space.order(p.a), space.order(p.b)) << "a pair names the older proxy first";
            out.emplace_back(space.order(p.a), space.order(p.b));
        }
        return out;
    }
};

TEST_F(space_fixture, GridFindsExactlyTheBruteForcePairs) {
    const scene_recipe recipes[] = {
        {"dense, similar sizes", 500, 0.5f, 3.0f, 0, 0, 0, 30.0f, 1},
        {"a few giants among small ones", 600, 0.5f, 4.0f, 3, 60.0f, 100.0f, 150.0f, 2},
        {"many giants (several grid levels)", 400, 0.2f, 2.0f, 40, 30.0f, 400.0f, 500.0f, 3},
        {"tiny and far apart", 300, 0.01f, 0.05f, 2, 1.0e5f, 3.0e5f, 2.0e6f, 1},
        {"points", 200, 0.0f, 0.0f, 0, 0, 0, 3.0f, 1},
    };
    for (const auto& r : recipes) {
        // A fresh space also drops the layer rules set for an earlier recipe. The generator runs
        // on, so each scene depends on the draws made before it.
        space = collision_space();
        proxies.clear();
        populate(r);
        if (r.layers > 2) {
            space.set_layers_interact(0, 1, false);
            space.set_layers_interact(2, 2, false);
        }
        const auto expected = brute_force();
        EXPECT_EQ(found(), expected) << r.name;
        if (r.large_count > 0) {
            float largest = 0.0f;
            for (const auto& p : proxies) {
                const auto b = space.bounds(p.id);
                largest = std::max({largest, b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
            }
            EXPECT_LT(space.base_cell(), largest) << r.name << ": the giants should sit on coarser levels";
        }
        if (r.small_max > 0.5f) {
            // Tens of overlaps, so that the comparison above means something (the giants'
            // scene has 20 with this generator's draws).
            EXPECT_GE(expected.size(), 10u) << r.name << ": the scene should have overlaps";
        }
    }
}

TEST_F(space_fixture, PairsFollowMovesRemovalsAndReusedProxies) {
    populate({"dense", 400, 0.5f, 3.0f, 2, 40.0f, 60.0f, 40.0f, 2});
    ASSERT_EQ(found(), brute_force());
    for (int round = 0; round < 5; ++round) {
        // About a quarter of the proxies move, which also brings a removed one back. Of the rest,
        // one in twenty is taken out, and half of those already out return where they were.
        for (auto& p : proxies) {
            if (rng.range(0, 4) == 0) {
                p.shape.center += random_vec3(rng, -3.0f, 3.0f);
                space.place(p.id, p.shape, p.sweep, p.layer, p.body);
            } else if (rng.range(0, 20) == 0) {
                space.remove(p.id);
            } else if (!space.in_world(p.id) && rng.range(0, 2) == 0) {
                space.place(p.id, p.shape, p.sweep, p.layer, p.body);
            }
        }
        // Destroy some proxies and make new ones that reuse their ids.
        for (int k = 0; k < 10; ++k) {
            const std::size_t victim = std::size_t(rng.range(0, int(proxies.size())));
            space.destroy(proxies[victim].id);
            proxies.erase(proxies.begin() + std::ptrdiff_t(victim));
        }
        populate({"new", 10, 0.5f, 3.0f, 0, 0, 0, 40.0f, 2});
        EXPECT_EQ(found(), brute_force()) << "round " << round;
    }
}

// All the spheres lie in one place, so every two of them overlap and the rules alone decide which
// pairs are left.
TEST_F(space_fixture, RulesOnBodiesLayersAndBadValues) {
    const world_shape s = engine::make_sphere(vec3(0.0f), 1.0f);
    add(s, 0, collision_space::no_body);  // 0
    add(s, 0, collision_space::no_body);  // 1: neither has a body
    add(s, 1, 7);                         // 2
    add(s, 1, 7);                         // 3: same body as 2
    add(s, 2, 8);                         // 4
    space.set_layers_interact(1, 2, false);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> expected;
    auto order = [&](int i) { return space.order(proxies[std::size_t(i)].id); };
    // 0-2, 0-3, 0-4, 1-2, 1-3, 1-4 remain; 0-1 (no body), 2-3 (one body), 2-4 and 3-4
    // (layers apart) do not.
    for (int a : {0, 1})
        for (int b : {2, 3, 4}) expected.emplace_back(order(a), order(b));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found(), expected);

    // A non-finite shape stays out of the world instead of poisoning the grid.
    world_shape broken = s;
    broken.center.x = std::numeric_limits<float>::quiet_NaN();
    // Proxy 4 was in the world until now. Placing it with a NaN centre takes it out together with
    // pairs 0-4 and 1-4, which leaves 6 - 2 = 4.
    space.place(proxies[4].id, broken, vec3(0.0f), 2, 8);
    EXPECT_FALSE(space.in_world(proxies[4].id));
    EXPECT_EQ(found().size(), 4u);
}

}  // namespace
