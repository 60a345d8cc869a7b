// A small test scene for the physics system: objects with one collider each, an optional
// rigid body, and a recorder that writes every event it receives as "self what other".
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace physics_test {

using namespace engine;

struct recorder final : component {
    // Has to be set before the first event arrives, since note() writes through it unchecked.
    // scene::add points it at scene::events, so all recorders share one list in order of arrival.
    std::vector<std::string>* out = nullptr;
    // Optional reactions, run after the event is written down.
    std::function<void(recorder&, scene_object& other)> on_begin;
    // Serves the 3D and the 2D exit alike, as on_begin serves contacts and both kinds of enter; a
    // reaction that must tell them apart can read the last line of *out.
    std::function<void(recorder&, scene_object& other)> on_end;

    void note(const char* what, scene_object& other) {
        out->push_back(object().name + " " + what + " " + other.name);
    }
    void on_contact_begin(scene_object& o) override {
        note("contact", o);
        if (on_begin) on_begin(*this, o);
    }
    void on_trigger_enter(scene_object& o) override {
        note("enter", o);
        if (on_begin) on_begin(*this, o);
    }
    void on_trigger_exit(scene_object& o) override {
        note("exit", o);
        if (on_end) on_end(*this, o);
    }
    void on_trigger_enter_2d(scene_object& o) override {
        note("enter2d", o);
        if (on_begin) on_begin(*this, o);
    }
    void on_trigger_exit_2d(scene_object& o) override {
        note("exit2d", o);
        if (on_end) on_end(*this, o);
    }
};

struct scene {
    // Declared before physics, whose initialiser calls into it. Recorders keep the address of
    // events, so a scene has to stay where it was built once objects are added.
    world w;
    physics_system& physics = w.add_system<physics_system>();
    std::vector<std::string> events;

    struct options {
        collider_shape shape = collider_shape::sphere;
        float radius = 0.5f;
        vec3 size{1.0f};
        bool trigger = false;
        bool body = false;
        int layer = 0;
        scene_object* parent = nullptr;
    };

    scene_object& add(const std::string& name, const vec3& at, options o) {
        scene_object& obj = w.create_object(name, o.parent);
        obj.transform().local_position = at;
        auto& c = obj.add_component<collider>();
        c.shape = o.shape;
        // Radius and size are both copied whatever the shape, so an option the shape does not need
        // does no harm.
        c.radius = o.radius;
        c.size = o.size;
        c.is_trigger = o.trigger;
        c.layer = o.layer;
        if (o.body) obj.add_component<rigid_body>();
        obj.add_component<recorder>().out = &events;
        return obj;
    }
    scene_object& add(const std::string& name, const vec3& at) { return add(name, at, options{}); }

    void step(int n = 1) {
        for (int i = 0; i < n; ++i) w.advance(0.02f);
    }
    // The events since the last call.
    std::vector<std::string> take() {
        // A moved-from vector holds unspecified contents, hence the clear(). The member itself
        // stays in place, so the recorders' pointers remain valid.
        auto out = std::move(events);
        events.clear();
        return out;
    }
};

// The object must own a collider, because the result is dereferenced without a check.
inline collider& collider_of(scene_object& o) {
    return *o.get_component<collider>();
}
inline recorder& recorder_of(scene_object& o) {
    return *o.get_component<recorder>();
}

}  // namespace physics_test
