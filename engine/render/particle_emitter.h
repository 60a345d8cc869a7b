// A particle effect: explosions, debris, smoke, flares, boost streaks, lightning. Emits
// camera-facing billboards in a burst and/or at a rate, moves them with their velocity,
// drag and gravity, and fades their size and colour over their life. Simulated on the
// game thread in every frame from the scaled frame time, so it runs the same headless.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/random.h"

namespace engine {

struct particle {
    vec3 position{0.0f};  // world space, or the emitter's local space when !world_space
    vec3 velocity{0.0f};
    float age = 0;
    float lifetime = 1;
    float scale = 1;  // the emitter's scale at emission
};

class particle_emitter final : public component {
public:
    // --- Emission -----------------------------------------------------------------
    bool play_on_start = true;
    bool loop = false;
    float duration = 1.0f;        // seconds of one emission cycle
    float rate = 0.0f;            // particles per second during a cycle
    int burst_count = 30;         // particles at once at the start of each cycle
    int max_particles = 1000;     // emission pauses while this many are alive
    float emitter_radius = 0.0f;  // particles start anywhere inside this sphere
    std::uint64_t seed = 0;       // 0: derived from the object's name and the frame

    // --- Each particle ------------------------------------------------------------
    float lifetime = 1.0f;
    float lifetime_variation = 0.3f;  // each lifetime is lifetime × [1 − variation, 1]
    float speed = 5.0f;
    float speed_variation = 0.5f;  // each speed is speed × [1 − variation, 1]
    // Half-angle, in degrees, of the cone around the object's forward axis that particles
    // fly out in; 180 sends them in every direction.
    float spread = 180.0f;
    float start_size = 1.0f;
    float end_size = 0.0f;
    color start_color{1.0f, 0.8f, 0.4f, 1.0f};
    color end_color{1.0f, 0.2f, 0.05f, 0.0f};
    float intensity = 1.0f;  // colour multiplier; above 1 the particles bloom
    float drag = 0.0f;       // fraction of the velocity lost per second
    vec3 gravity{0.0f};
    // Streaks: the billboard is stretched along the velocity by speed × stretch.
    float stretch = 0.0f;
    bool additive = true;     // false: alpha blended (smoke)
    bool world_space = true;  // false: particles move along with the emitter

    // Sizes, speeds and the emitter radius follow the object's scale (its largest axis),
    // so a template copied at scale 2 makes an explosion twice as large.

    // Starts a new cycle (with its burst); live particles stay.
    void play();
    // No new particles; the live ones finish their lives.
    void stop();
    void clear();
    bool emitting() const { return emitting_; }
    // Emitting, or particles still alive.
    bool alive() const { return emitting_ || !particles_.empty(); }
    const std::vector<particle>& particles() const { return particles_; }
    // Hands its particle buffer on to the next emitter made, so copied effects reuse them.
    ~particle_emitter() override;
    // Advances the effect by `dt` seconds. The world calls it through on_frame().
    void simulate(float dt);

private:
    void on_start() override;
    void on_frame() override;
    void emit(int count, float dt, vec3 from, vec3 to);
    void ensure_seeded();

    std::vector<particle> particles_;
    random_generator rng_;
    bool seeded_ = false;
    bool emitting_ = false;
    bool burst_due_ = false;
    float cycle_time_ = 0;
    float rate_carry_ = 0;
    vec3 last_origin_{0.0f};
    bool has_last_origin_ = false;
};

}  // namespace engine
