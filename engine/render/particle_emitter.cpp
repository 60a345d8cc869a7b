/*
 * Simulates one particle effect on the CPU. Each frame first ages and moves the live particles,
 * then adds new ones from a pending burst and from a rate counter that keeps its fraction. play()
 * and stop() only set state; the next simulate() acts on it and passes counts to emit(), which
 * draws the random values. Destroyed emitters leave their buffers in a shared list without a lock,
 * from which emit() takes one for an emitter that has none.
 */
#include "engine/render/particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

#include "engine/core/portable_math.h"
#include "engine/core/world.h"

namespace engine {

namespace {

float largest(vec3 v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}
}  // namespace

void particle_emitter::on_start() {
    if (play_on_start) play();
}

void particle_emitter::on_frame() {
    simulate(world().delta_time());
}

// Called from emit(), so the frame and object counts mixed in are those of the first emission. It
// runs once: a `seed` changed later has no effect.
void particle_emitter::ensure_seeded() {
    if (seeded_) return;
    seeded_ = true;
    std::uint64_t s = seed;
    if (s == 0) {
        // Different for every effect, yet the same on every run of the same game.
        s = std::hash<std::string_view>{}(object().name) ^ (world().frame_count() * 0x9E3779B97F4A7C15ULL) ^
            (static_cast<std::uint64_t>(world().objects().size()) << 17);
    }
    rng_.reseed(s);
}

namespace {
// Particle buffers of destroyed emitters (main thread only, like the components).
std::vector<std::vector<particle>>& spare_particle_buffers() {
    static auto* spares = new std::vector<std::vector<particle>>();  // lives to the very end
    return *spares;
}
constexpr std::size_t max_spare_buffers = 512;
}  // namespace

particle_emitter::~particle_emitter() {
    auto& spares = spare_particle_buffers();
    if (particles_.capacity() == 0 || spares.size() >= max_spare_buffers) return;
    // Clearing keeps the capacity, which is the part worth handing on.
    particles_.clear();
    spares.push_back(std::move(particles_));
}

void particle_emitter::play() {
    emitting_ = true;
    burst_due_ = true;
    cycle_time_ = 0;
    rate_carry_ = 0;
}

void particle_emitter::stop() {
    emitting_ = false;
}

void particle_emitter::clear() {
    particles_.clear();
}

void particle_emitter::simulate(float dt) {
    if (dt < 0) dt = 0;
    for (std::size_t i = 0; i < particles_.size();) {
        particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle takes the dead one's slot and is checked next, as `i` stays put;
            // removal is cheap but does not keep the order.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        // The clamp stops a long frame from reversing the motion: drag 5 over 0.3 s would give a
        // factor of -0.5.
        p.velocity *= std::max(0.0f, 1.0f - drag * dt);
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }

    const vec3 origin = world_space ? transform().position() : vec3(0.0f);
    const vec3 from = has_last_origin_ ? last_origin_ : origin;
    // Kept up to date even when not emitting, so a later play() leaves no trail from the place
    // where emission stopped.
    last_origin_ = origin;
    has_last_origin_ = true;
    if (!emitting_) return;

    if (burst_due_) {
        burst_due_ = false;
        emit(burst_count, 0.0f, origin, origin);
    }
    // One frame may cover the end of a cycle and the start of the next.
    float left = dt;
    while (emitting_ && left > 0) {
        const float step = std::min(left, std::max(duration - cycle_time_, 0.0f));
        // At rate 20, a frame of 0.016 s adds 0.32: the fourth frame reaches 1.28, emits one
        // particle and carries 0.28 on.
        rate_carry_ += rate * step;
        const int count = static_cast<int>(rate_carry_);
        rate_carry_ -= static_cast<float>(count);
        emit(count, step, from, origin);
        cycle_time_ += step;
        left -= step;
        if (cycle_time_ >= duration) {
            if (loop && duration > 0) {
                cycle_time_ -= duration;
                emit(burst_count, 0.0f, origin, origin);
            } else {
                emitting_ = false;
            }
        }
        if (step <= 0) break;
    }
}

void particle_emitter::emit(int count, float dt, vec3 from, vec3 to) {
    if (count <= 0) return;
    if (particles_.capacity() == 0 && !spare_particle_buffers().empty()) {
        particles_.swap(spare_particle_buffers().back());
        spare_particle_buffers().pop_back();
    }
    ensure_seeded();
    const float scale = largest(transform().lossy_scale());
    const quat rotation = world_space ? transform().rotation() : identity_rotation;
    const float cos_spread = portable::cos(std::clamp(spread, 0.0f, 180.0f) * pi / 180.0f);
    // In local space the transform applies the scale when drawn.
    const float motion_scale = world_space ? scale : 1.0f;
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < max_particles; ++i) {
        // Spread over the frame: a moving emitter leaves a trail, not clumps.
        const float f = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        particle p;
        // An even draw of the cosine covers the cone's directions evenly by area. Spread 180 gives
        // -1 to 1, the whole sphere; spread 0 leaves only local +z.
        const float cz = rng_.range(cos_spread, 1.0f);
        const float phi = rng_.range(0.0f, 2.0f * pi);
        const float sz = std::sqrt(std::max(0.0f, 1.0f - cz * cz));
        const vec3 dir = rotation * vec3(sz * portable::cos(phi), sz * portable::sin(phi), cz);
        vec3 offset(0.0f);
        if (emitter_radius > 0) {
            // Braces: the three draws happen in order, whatever the compiler.
            const vec3 r{rng_.range(-1.0f, 1.0f), rng_.range(-1.0f, 1.0f), rng_.range(-1.0f, 1.0f)};
            // The cube root evens out the density by volume: a draw of 0.125 lands at half the
            // radius, which encloses an eighth of the sphere.
            offset = normalized(r) * (emitter_radius * std::cbrt(rng_.value()) * motion_scale);
        }
        const float s = speed * (1.0f - speed_variation * rng_.value()) * motion_scale;
        p.velocity = dir * s;
        p.lifetime = std::max(lifetime * (1.0f - lifetime_variation * rng_.value()), 1e-4f);
        // For 4 particles in 0.1 s, the first has f = 0.125 and starts 0.0875 s old, already moved
        // by that much flight. Bursts pass 0 and start at age 0.
        p.age = dt * (1.0f - f);
        p.position = lerp(from, to, f) + offset + p.velocity * p.age;
        p.scale = scale;
        if (p.age < p.lifetime) particles_.push_back(p);
    }
}

}  // namespace engine
