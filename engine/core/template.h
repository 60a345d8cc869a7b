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

// A template that many holders share (every shot in flight holds its effects): copying one
// copies a reference, where copying an object_template copies its name and builder, which
// may need memory of their own. Reads as the template it holds, or as an empty one.
class shared_template {
public:
    shared_template() = default;
    // Implicit both ways: a holder is set from a template and read as one.
    shared_template(object_template tpl) : tpl_(std::make_shared<const object_template>(std::move(tpl))) {}
    const object_template& get() const { return tpl_ ? *tpl_ : none(); }
    operator const object_template&() const { return get(); }
    explicit operator bool() const { return static_cast<bool>(get()); }

private:
    static const object_template& none() {
        static const object_template empty;
        return empty;
    }
    std::shared_ptr<const object_template> tpl_;
};

}  // namespace engine
