// Small movers for the procedural art: spinning props, pulsing beacons and the flicker of
// the lightning. They touch only transforms, renderer tints and which bolt is shown, never
// game state, so a scene looks alive without changing how it plays.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/object.h"
#include "engine/render/mesh_renderer.h"

namespace game::art {

// Turns its object steadily about its own axes.
class art_spin final : public engine::component {
public:
    engine::vec3 degrees_per_second{0.0f, 45.0f, 0.0f};

private:
    void on_frame() override;
};

// Swings the tint alpha of the renderers on its object (additive glows brighten and dim)
// and, with scale_depth, the object's size.
class art_pulse final : public engine::component {
public:
    float period = 1.5f;       // seconds of one swing
    float alpha_low = 0.35f;   // tint alpha at the dim end; 1 at the bright end
    float scale_depth = 0.0f;  // 0.1: the size swings by ±10 %
    float phase = 0.0f;        // seconds; copies with different phases do not pulse in step

private:
    void on_start() override;
    void on_frame() override;
    engine::vec3 base_scale_{1.0f};
};

// Shows one child at a time, switching every `interval` seconds, so a set of jagged bolt
// meshes reads as a crackling discharge.
class art_flicker final : public engine::component {
public:
    float interval = 0.06f;

private:
    void on_start() override;
    void on_frame() override;
    float clock_ = 0;
    std::size_t shown_ = 0;
    std::uint32_t state_ = 0x9E3779B9u;
};

}  // namespace game::art
