// The light of a scene: one directional key light, an ambient fill, a rim light on the
// silhouettes, and how the bright parts bloom and the image is exposed. A scene puts one
// on any object; without one the renderer uses these defaults. Colours are as seen (sRGB),
// like every colour a designer picks.
#pragma once
#include "engine/core/object.h"

namespace engine {

struct light_settings {
    // The direction the key light shines in (from the light towards the scene).
    vec3 key_direction = glm::normalize(vec3(-0.45f, -0.55f, 0.7f));
    color key_color{1.0f, 0.95f, 0.88f, 1};
    float key_intensity = 2.2f;
    color ambient{0.3f, 0.32f, 0.4f, 1};
    color rim_color{0.45f, 0.6f, 1.0f, 1};
    float rim_intensity = 0.6f;
    float rim_power = 3.0f;  // higher: thinner rim
    // Post-processing: HDR values above the threshold bloom; exposure scales the image
    // before tone mapping.
    float bloom_threshold = 1.0f;
    float bloom_intensity = 0.7f;
    float exposure = 1.0f;
    bool operator==(const light_settings&) const = default;
};

class scene_lighting final : public component {
public:
    light_settings settings;
};

}  // namespace engine
