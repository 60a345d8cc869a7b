// Typed tables for the art: a particle effect is an emitter_preset, written with designated
// initialisers next to the builder that places it, and made real by one function, apply().
#pragma once
#include <cstdint>
#include <string_view>

#include "engine/core/math.h"
#include "engine/render/particle_emitter.h"

namespace game::art::detail {

// How an effect takes the colour it is handed (a shot's, an engine's, a glow's).
enum class tinting {
    none,            // the preset's own colours
    fade_to_colour,  // ends in the colour, fully transparent
    pale_then_fade,  // starts `paleness` of the way from the colour to white, then fades
    solid,           // the colour from start to end
};

// One emitter's settings. Lengths — speed, emitter radius, start and end size — are per
// unit of the effect's size and are multiplied by it when applied; everything else is
// taken as it is. The defaults are the emitter's own.
struct emitter_preset {
    // >0: a one-off burst of this many particles, all at once and nothing after (it sets
    // loop, rate, burst_count, duration and max_particles).
    int burst = 0;
    bool play_on_start = true;
    bool loop = false;
    float duration = 1.0f;
    float rate = 0.0f;
    int burst_count = 30;
    int max_particles = 1000;
    float emitter_radius = 0.0f;
    std::uint64_t seed = 0;
    float lifetime = 1.0f;
    float lifetime_variation = 0.3f;
    float speed = 5.0f;
    float speed_variation = 0.5f;
    float spread = 180.0f;
    float start_size = 1.0f;
    float end_size = 0.0f;
    engine::color start_color{1.0f, 0.8f, 0.4f, 1.0f};
    engine::color end_color{1.0f, 0.2f, 0.05f, 0.0f};
    tinting tint = tinting::none;
    float paleness = 0.5f;
    float intensity = 1.0f;
    float drag = 0.0f;
    float stretch = 0.0f;
    bool additive = true;
    bool world_space = true;
};

// Sets every field of `e` from the preset at `size`, in the given colour.
inline void apply(engine::particle_emitter& e, const emitter_preset& p, float size = 1.0f,
                  engine::color colour = {}) {
    e.play_on_start = p.play_on_start;
    e.loop = p.burst > 0 ? false : p.loop;
    e.rate = p.burst > 0 ? 0.0f : p.rate;
    e.burst_count = p.burst > 0 ? p.burst : p.burst_count;
    e.duration = p.burst > 0 ? 0.05f : p.duration;
    e.max_particles = p.burst > 0 ? p.burst : p.max_particles;
    e.emitter_radius = p.emitter_radius * size;
    e.seed = p.seed;
    e.lifetime = p.lifetime;
    e.lifetime_variation = p.lifetime_variation;
    e.speed = p.speed * size;
    e.speed_variation = p.speed_variation;
    e.spread = p.spread;
    e.start_size = p.start_size * size;
    e.end_size = p.end_size * size;
    const engine::color faded{colour.r, colour.g, colour.b, 0};
    const float white = p.paleness, own = 1.0f - p.paleness;
    switch (p.tint) {
        case tinting::none:
            e.start_color = p.start_color;
            e.end_color = p.end_color;
            break;
        case tinting::fade_to_colour:
            e.start_color = p.start_color;
            e.end_color = faded;
            break;
        case tinting::pale_then_fade:
            e.start_color = {white + own * colour.r, white + own * colour.g, white + own * colour.b, 1};
            e.end_color = faded;
            break;
        case tinting::solid:
            e.start_color = colour;
            e.end_color = colour;
            break;
    }
    e.intensity = p.intensity;
    e.drag = p.drag;
    e.stretch = p.stretch;
    e.additive = p.additive;
    e.world_space = p.world_space;
}

}  // namespace game::art::detail
