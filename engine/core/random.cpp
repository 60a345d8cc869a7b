/*
 * Deterministic PCG32 generator: integer and float draws advance one 64-bit state through
 * next_u32, so the same seed, stream and call order repeat the same sequence.
 */
#include "engine/core/random.h"

namespace engine {

void random_generator::reseed(std::uint64_t seed, std::uint64_t stream) {
    state_ = 0;
    // An odd increment gives the state its full 2^64 period.
    inc_ = (stream << 1u) | 1u;
    next_u32();
    state_ += seed;
    next_u32();
}

std::uint32_t random_generator::next_u32() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

int random_generator::range(int low, int high) {
    // Returns without drawing, so the state does not advance.
    if (high <= low) return low;
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(high) - low);
    // Rejection sampling removes the modulo bias.
    const std::uint32_t threshold = (-span) % span;
    // For span 6 the threshold is 4: r from 0 to 3 is redrawn, leaving a multiple of 6 values.
    for (;;) {
        const std::uint32_t r = next_u32();
        if (r >= threshold) return static_cast<int>(low + static_cast<std::int64_t>(r % span));
    }
}

float random_generator::value() {
    // 24 random bits over 2^24 - 1 so that both 0 and 1 can come out.
    return static_cast<float>(next_u32() >> 8) / static_cast<float>((1u << 24) - 1u);
}

float random_generator::range(float low, float high) {
    const float t = value();
    // Unlike the integer range, high itself can come out.
    return low + (high - low) * t;
}

}  // namespace engine
