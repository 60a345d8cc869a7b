// The collision module and Bullet's collision world find the same overlapping pairs on
// the same seeded scene of scaled, turned and parented spheres, boxes and capsules.
#if STARWARD_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace {

using namespace engine;
using index_pair = std::pair<int, int>;

// Writes down each contact once, as (lower index, higher index); objects are named by index.
struct pair_log final : component {
    std::set<index_pair>* out = nullptr;
    void on_contact_begin(scene_object& other) override {
        const int self = std::stoi(object().name), them = std::stoi(other.name);
        if (self < them) out->insert({self, them});
    }
};

// Bullet's shape and pose for a collider, from the transform's own world values and the
// scaling rules of our colliders.
std::unique_ptr<btCollisionShape> bullet_shape(const collider& c, const transform& t) {
    const vec3 s = glm::abs(t.lossy_scale());
    switch (c.shape) {
        case collider_shape::sphere:
            return std::make_unique<btSphereShape>(c.radius * std::max({s.x, s.y, s.z}));
        case collider_shape::box: {
            const vec3 half = c.size * s * 0.5f;
            auto box = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
            box->setMargin(0);  // a sharp box, like ours (Bullet's margin rounds its corners)
            return box;
        }
        case collider_shape::capsule: {
            const int d = c.direction;
            const float r = c.radius * std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
            const float between_caps = std::max(0.0f, c.height * s[d] - 2.0f * r);
            if (d == 0) return std::make_unique<btCapsuleShapeX>(r, between_caps);
            if (d == 1) return std::make_unique<btCapsuleShape>(r, between_caps);
            return std::make_unique<btCapsuleShapeZ>(r, between_caps);
        }
    }
    return nullptr;
}

TEST(BulletAgreement, SameOverlappingPairsOnASeededScene) {
    world w;
    w.add_system<physics_system>();
    random_generator rng(20240612);
    std::set<index_pair> ours;
    auto random_rotation = [&] {
        return glm::angleAxis(rng.range(0.0f, 6.283f),
                              glm::normalize(vec3(rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f), 1.0f)));
    };
    std::vector<scene_object*> parents;
    for (int p = 0; p < 4; ++p) {
        auto& parent = w.create_object("parent");
        parent.transform().local_position = {rng.range(-5.0f, 5.0f), rng.range(-5.0f, 5.0f),
                                             rng.range(-5.0f, 5.0f)};
        parent.transform().local_rotation = random_rotation();
        // Uniform, so that a turned child with its own non-uniform scale is still a true box
        // or capsule in the world (non-uniform parent scale would shear it, which neither
        // side models).
        parent.transform().local_scale = vec3(rng.range(0.7f, 1.4f));
        parents.push_back(&parent);
    }
    constexpr int count = 500;
    std::vector<scene_object*> objects;
    for (int i = 0; i < count; ++i) {
        scene_object* parent = i % 2 ? parents[std::size_t(i / 2) % parents.size()] : nullptr;
        auto& o = w.create_object(std::to_string(i), parent);
        o.transform().local_position = {rng.range(-15.0f, 15.0f), rng.range(-15.0f, 15.0f),
                                        rng.range(-15.0f, 15.0f)};
        o.transform().local_rotation = random_rotation();
        o.transform().local_scale = {rng.range(0.6f, 1.6f), rng.range(0.6f, 1.6f), rng.range(0.6f, 1.6f)};
        auto& c = o.add_component<collider>();
        c.shape = collider_shape(rng.range(0, 3));
        c.radius = rng.range(0.3f, 1.5f);
        c.size = {rng.range(0.5f, 3.0f), rng.range(0.5f, 3.0f), rng.range(0.5f, 3.0f)};
        c.height = rng.range(1.0f, 5.0f);
        c.direction = rng.range(0, 3);
        o.add_component<rigid_body>();
        o.add_component<pair_log>().out = &ours;
        objects.push_back(&o);
    }
    w.advance(0.02f);

    // Bullet, with the world poses the transforms themselves report.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> bodies;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld bullet(&dispatcher, &broadphase, &config);
    for (int i = 0; i < count; ++i) {
        const transform& t = objects[std::size_t(i)]->transform();
        const collider& c = *objects[std::size_t(i)]->get_component<collider>();
        const vec3 center = t.transform_point(c.center);
        const quat q = t.rotation();
        shapes.push_back(bullet_shape(c, t));
        auto body = std::make_unique<btCollisionObject>();
        body->setCollisionShape(shapes.back().get());
        body->setWorldTransform(
            btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(center.x, center.y, center.z)));
        body->setUserIndex(i);
        bullet.addCollisionObject(body.get());
        bodies.push_back(std::move(body));
    }
    bullet.performDiscreteCollisionDetection();

    // Bullet keeps near misses in its manifolds too; a pair whose deepest point is within
    // a hair of zero is left out of the comparison, as floating-point noise.
    constexpr float hair = 1e-3f;
    std::set<index_pair> theirs, borderline;
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        if (manifold->getNumContacts() == 0) continue;
        float deepest = 1e30f;
        for (int k = 0; k < manifold->getNumContacts(); ++k)
            deepest = std::min(deepest, float(manifold->getContactPoint(k).getDistance()));
        const int a = manifold->getBody0()->getUserIndex(), b = manifold->getBody1()->getUserIndex();
        const index_pair key{std::min(a, b), std::max(a, b)};
        if (std::abs(deepest) <= hair)
            borderline.insert(key);
        else if (deepest < 0.0f)
            theirs.insert(key);
    }

    std::map<std::pair<collider_shape, collider_shape>, int> kinds;
    int disagreements = 0;
    for (const auto& p : ours) {
        if (borderline.count(p)) continue;
        if (!theirs.count(p)) {
            ++disagreements;
            ADD_FAILURE() << "only we see " << p.first << " - " << p.second;
        }
        auto ka = objects[std::size_t(p.first)]->get_component<collider>()->shape;
        auto kb = objects[std::size_t(p.second)]->get_component<collider>()->shape;
        ++kinds[{std::min(ka, kb), std::max(ka, kb)}];
    }
    for (const auto& p : theirs)
        if (!ours.count(p)) {
            ++disagreements;
            ADD_FAILURE() << "only Bullet sees " << p.first << " - " << p.second;
        }
    EXPECT_EQ(disagreements, 0);
    EXPECT_GT(ours.size(), 300u) << "the scene should be crowded";
    EXPECT_LT(borderline.size(), ours.size() / 50) << "few pairs may sit on the edge";
    EXPECT_EQ(kinds.size(), 6u) << "every combination of shapes should be compared";
    for (const auto& [k, n] : kinds) EXPECT_GE(n, 10) << int(k.first) << " with " << int(k.second);
}

}  // namespace
#endif
