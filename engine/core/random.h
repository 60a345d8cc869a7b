// The game's one random generator: PCG32 (O'Neill), so that the same seed gives the
// same game on every compiler and standard library. No std:: distributions.
#pragma once
#include <cstdint>

namespace engine {

class random_generator {
public:
    explicit random_generator(std::uint64_t seed = 0x853c49e6748fea9bULL) { reseed(seed); }

    void reseed(std::uint64_t seed, std::uint64_t stream = 0xda3e39cb94b95bdbULL);
    std::uint32_t next_u32();
    // Integer in [low, high): the upper bound is excluded. Returns low when high <= low.
    int range(int low, int high);
    // Float in [low, high]: both ends included.
    float range(float low, float high);
    // Float in [0, 1].
    float value();

    std::uint64_t state() const { return state_; }
    std::uint64_t increment() const { return inc_; }

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 0;
};

}  // namespace engine
