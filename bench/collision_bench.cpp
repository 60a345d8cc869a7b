// One collision step of a space scene, our collision core against Bullet's collision world
// on identical seeded scenes: N bodies in a 2,000-unit cube around the player, 70 % rocks
// (half of them still, half drifting and turning slowly; spheres and boxes of 0.5 to 7
// units), 20 % shots (spheres of 1 unit at 53 units/s), 10 % ships (turning boxes at 15 to
// 40 units/s). Each step moves the movers, then reports the overlapping pairs.
//
//   BM_collision_step/own/N      collision_space, the core under physics_system
//   BM_collision_step/bullet/N   btCollisionWorld + btDbvtBroadphase, discrete detection
//   BM_physics_system_step/N     the whole physics step on scene objects (bodies, transforms,
//                                events), for the cost above the core
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collision_space.h"
#include "engine/physics/physics.h"

#if STARWARD_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace {

using namespace engine;

constexpr float step_seconds = 0.02f;
constexpr float half_cube = 1000.0f;
constexpr std::uint64_t scene_seed = 0x5eedu;
constexpr int census_steps = 100;

struct body_spec {
    bool moves = false;
    collider_shape shape = collider_shape::sphere;
    float radius = 0.5f;
    vec3 half_size{0.5f};
    vec3 position{0.0f};
    quat rotation = identity_rotation;
    vec3 velocity{0.0f};
    quat turn_per_step = identity_rotation;
};

std::vector<body_spec> make_scene(int n) {
    random_generator rng(scene_seed + std::uint64_t(n));
    auto direction = [&] {
        const vec3 v(rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f));
        return magnitude(v) > 1e-3f ? normalized(v) : vec3(0, 0, 1);
    };
    auto turning = [&](float min_degrees, float max_degrees) {
        return glm::angleAxis(glm::radians(rng.range(min_degrees, max_degrees) * step_seconds), direction());
    };
    std::vector<body_spec> scene(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        body_spec& b = scene[std::size_t(i)];
        b.position = {rng.range(-half_cube, half_cube), rng.range(-half_cube, half_cube),
                      rng.range(-half_cube, half_cube)};
        b.rotation = glm::angleAxis(rng.range(0.0f, 6.283f), direction());
        const int roll = i % 10;
        if (roll < 7) {  // rocks
            const float size = rng.range(0.5f, 7.0f);
            if (rng.range(0, 2) == 0) {
                b.shape = collider_shape::sphere;
                b.radius = size * 0.5f;
            } else {
                b.shape = collider_shape::box;
                b.half_size =
                    vec3(rng.range(0.6f, 1.0f), rng.range(0.6f, 1.0f), rng.range(0.6f, 1.0f)) * size * 0.5f;
            }
            b.moves = roll % 2 == 1;
            if (b.moves) {
                b.velocity = direction() * rng.range(0.5f, 3.0f);
                b.turn_per_step = turning(5.0f, 30.0f);
            }
        } else if (roll < 9) {  // shots
            b.shape = collider_shape::sphere;
            b.radius = 0.5f;
            b.moves = true;
            b.velocity = direction() * 53.0f;
        } else {  // ships
            b.shape = collider_shape::box;
            b.half_size = vec3(rng.range(1.0f, 2.0f), rng.range(0.6f, 1.0f), rng.range(1.5f, 4.0f));
            b.moves = true;
            b.velocity = direction() * rng.range(15.0f, 40.0f);
            b.turn_per_step = turning(20.0f, 90.0f);
        }
    }
    return scene;
}

// Moves a body by one step, wrapping it round the cube so the scene keeps its density.
void advance(body_spec& b) {
    b.position += b.velocity * step_seconds;
    for (int axis = 0; axis < 3; ++axis) {
        if (b.position[axis] > half_cube) b.position[axis] -= 2.0f * half_cube;
        if (b.position[axis] < -half_cube) b.position[axis] += 2.0f * half_cube;
    }
    b.rotation = glm::normalize(b.turn_per_step * b.rotation);
}

world_shape shape_of(const body_spec& b) {
    return b.shape == collider_shape::sphere ? make_sphere(b.position, b.radius)
                                             : make_box(b.position, b.rotation, b.half_size);
}

// Still rocks have no body: pairs of two of them are never reported, on either side.
std::uint32_t body_of(const body_spec& b, std::size_t index) {
    return b.moves ? std::uint32_t(index) : collision_space::no_body;
}

void BM_collision_step_own(benchmark::State& state) {
    std::vector<body_spec> scene = make_scene(int(state.range(0)));
    collision_space space;
    std::vector<collision_space::proxy_id> ids;
    for (std::size_t i = 0; i < scene.size(); ++i) {
        ids.push_back(space.create(i));
        space.place(ids.back(), shape_of(scene[i]), vec3(0.0f), 0, body_of(scene[i], i));
    }
    auto step = [&] {
        for (std::size_t i = 0; i < scene.size(); ++i) {
            body_spec& b = scene[i];
            if (!b.moves) continue;
            advance(b);
            space.place(ids[i], shape_of(b), b.velocity * step_seconds, 0, body_of(b, i));
        }
        return space.find_pairs().size();
    };
    // The pair count of the same first steps on both sides (ours adds the passes of swept
    // spheres between two step ends).
    std::size_t pairs = 0;
    for (int k = 0; k < census_steps; ++k) pairs += step();
    for (auto _ : state) {
        step();
        benchmark::ClobberMemory();
    }
    state.counters["pairs_per_step"] = double(pairs) / census_steps;
    state.counters["base_cell"] = space.base_cell();
}

#if STARWARD_HAVE_BULLET
void BM_collision_step_bullet(benchmark::State& state) {
    std::vector<body_spec> scene = make_scene(int(state.range(0)));
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    auto pose = [](const body_spec& b) {
        return btTransform(btQuaternion(b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w),
                           btVector3(b.position.x, b.position.y, b.position.z));
    };
    {
        btCollisionWorld bullet(&dispatcher, &broadphase, &config);
        // Bullet at its best: still rocks are static objects that are never updated and
        // never paired with each other.
        bullet.setForceUpdateAllAabbs(false);
        for (const body_spec& b : scene) {
            if (b.shape == collider_shape::sphere) {
                shapes.push_back(std::make_unique<btSphereShape>(b.radius));
            } else {
                auto box =
                    std::make_unique<btBoxShape>(btVector3(b.half_size.x, b.half_size.y, b.half_size.z));
                box->setMargin(0);  // the same sharp box as ours
                shapes.push_back(std::move(box));
            }
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shapes.back().get());
            o->setWorldTransform(pose(b));
            if (b.moves) {
                bullet.addCollisionObject(o.get(), btBroadphaseProxy::DefaultFilter,
                                          btBroadphaseProxy::AllFilter);
            } else {
                o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
                o->setActivationState(ISLAND_SLEEPING);
                bullet.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                          btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            }
            objects.push_back(std::move(o));
        }
        auto step = [&] {
            for (std::size_t i = 0; i < scene.size(); ++i) {
                body_spec& b = scene[i];
                if (!b.moves) continue;
                advance(b);
                objects[i]->setWorldTransform(pose(b));
            }
            bullet.performDiscreteCollisionDetection();
            std::size_t pairs = 0;
            for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
                const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
                for (int k = 0; k < manifold->getNumContacts(); ++k)
                    if (manifold->getContactPoint(k).getDistance() < 0) {
                        ++pairs;
                        break;
                    }
            }
            return pairs;
        };
        std::size_t pairs = 0;
        for (int k = 0; k < census_steps; ++k) pairs += step();
        for (auto _ : state) {
            step();
            benchmark::ClobberMemory();
        }
        state.counters["pairs_per_step"] = double(pairs) / census_steps;
        for (auto& o : objects) bullet.removeCollisionObject(o.get());
    }
}
#endif

// The same scene as scene objects: rigid bodies move the movers, the system syncs every
// collider from its transform, finds the pairs and delivers the events.
void BM_physics_system_step(benchmark::State& state) {
    const std::vector<body_spec> scene = make_scene(int(state.range(0)));
    world w;
    auto& physics = w.add_system<physics_system>();
    std::vector<rigid_body*> bodies;
    for (const body_spec& b : scene) {
        auto& o = w.create_object("body");
        o.transform().local_position = b.position;
        o.transform().local_rotation = b.rotation;
        auto& c = o.add_component<collider>();
        c.shape = b.shape;
        c.radius = b.radius;
        c.size = b.half_size * 2.0f;
        if (b.moves) {
            auto& rb = o.add_component<rigid_body>();
            rb.velocity = b.velocity;
            const float degrees = glm::degrees(glm::angle(b.turn_per_step)) / step_seconds;
            rb.angular_velocity = glm::axis(b.turn_per_step) * degrees;
            bodies.push_back(&rb);
        }
    }
    w.flush_pending();
    std::size_t steps = 0, pairs = 0;
    for (int k = 0; k < census_steps; ++k, ++steps) {
        physics.on_physics_step(w, step_seconds);
        pairs += physics.overlapping_pairs();
    }
    for (auto _ : state) {
        // Swing back now and then, so the movers stay in the cube without being teleported.
        if (++steps % 500 == 0)
            for (auto* rb : bodies) rb->velocity = -rb->velocity;
        physics.on_physics_step(w, step_seconds);
    }
    state.counters["pairs_per_step"] = double(pairs) / census_steps;
}

}  // namespace

int main(int argc, char** argv) {
    for (int n : {500, 2000, 10000}) {
        benchmark::RegisterBenchmark("BM_collision_step/own", BM_collision_step_own)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond);
#if STARWARD_HAVE_BULLET
        benchmark::RegisterBenchmark("BM_collision_step/bullet", BM_collision_step_bullet)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond);
#endif
    }
    for (int n : {500, 2000, 10000})
        benchmark::RegisterBenchmark("BM_physics_system_step", BM_physics_system_step)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
