// Object templates: a stored object tree that is copied into the scene on demand. A
// template is a builder that fills a fresh root object with children, components and
// their designer values, so references inside a copy always point into that copy.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace engine {

class scene_object;

struct object_template {
    std::string name;
    // The template's own stored pose, used when a copy is made without one.
    vec3 position{0.0f};
    quat rotation = identity_rotation;
    vec3 scale{1.0f};
    // Fills the new root (already named, posed and in the scene) with its content.
    std::function<void(scene_object& root)> build;

    explicit operator bool() const { return static_cast<bool>(build); }
};

}  // namespace engine
