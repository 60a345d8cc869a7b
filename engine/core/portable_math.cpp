#include "engine/core/portable_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Only exact operations come from <cmath> here (sqrt, floor, ldexp, signbit, isnan, isinf,
// copysign, fabs): IEEE fixes their results, so every platform agrees on them.

namespace engine::portable {

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// pi/2 in three 33-bit pieces and a tail: k * piece is exact for |k| < 2^20.
constexpr double pio2_1 = 0x1.921fb544p+0;
constexpr double pio2_2 = 0x1.0b4611a6p-34;
constexpr double pio2_3 = 0x1.3198a2ep-69;
constexpr double pio2_3t = 0x1.b839a252049c1p-104;
constexpr double pio2_hi = 1.5707963267948966;
constexpr double pio2_lo = 6.123233995736766e-17;
constexpr double pi_hi = 3.141592653589793;
constexpr double pi_lo = 1.2246467991473532e-16;
constexpr double two_over_pi = 0.6366197723675814;
// Below this the remainder comes from the Cody-Waite pieces above, beyond it from the bits
// of 2/pi.
constexpr double medium_limit = 0x1p20;

// The first 1280 bits of 2/pi, for reducing huge arguments.
constexpr std::uint32_t two_over_pi_bits[] = {
    0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561,
    0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c, 0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484,
    0xe99c7026, 0xb45f7e41, 0x3991d639, 0x835339f4, 0x9c845f8b, 0xbdf9283b, 0x1ff897ff, 0xde05980f,
    0xef2f118b, 0x5a0a6d1f, 0x6d367ecf, 0x27cb09b7, 0x4f463f66, 0x9e5fea2d, 0x7527bac7, 0xebe5f17b,
    0x3d0739f7, 0x8a5292ea, 0x6bfb5fb1, 0x1f8d5d08, 0x56033046, 0xfc7b6bab, 0xf0cfbc20, 0x9af4361d,
};

// Sums and products carried in two doubles (hi + lo), without fused operations.
struct pair {
    double hi, lo;
};

pair two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

pair fast_two_sum(double a, double b) {  // |a| >= |b|
    const double s = a + b;
    return {s, b - (s - a)};
}

pair split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

pair two_product(double a, double b) {
    const double p = a * b;
    const pair x = split(a), y = split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// A reduced argument r = hi + lo in about [-pi/4, pi/4] and the quadrant x lies in.
struct reduced {
    pair r;
    int quadrant;  // 0..3
};

// x = m * 2^e with m a 53-bit integer: x * 2/pi modulo 4 from the bits of 2/pi that matter,
// multiplied out exactly in integers.
reduced reduce_huge(double ax) {
    std::uint64_t bits;
    std::memcpy(&bits, &ax, sizeof bits);
    const int e = static_cast<int>((bits >> 52) & 0x7ff) - 1075;
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    // Bits of 2/pi before index `first` (counting from 1 after the point) only add
    // multiples of 4 to x * 2/pi.
    const int first = e - 1 > 1 ? e - 1 : 1;
    const int offset = first - 1, word = offset / 32, shift = offset % 32;
    std::uint32_t w[6];  // 192 bits of 2/pi from `first` on, most significant first
    for (int q = 0; q < 6; ++q) {
        const std::uint32_t a = two_over_pi_bits[word + q], b = two_over_pi_bits[word + q + 1];
        w[q] = shift == 0 ? a : (a << shift) | (b >> (32 - shift));
    }
    // p = m * w, little-endian 32-bit limbs.
    std::uint32_t p[8] = {};
    const std::uint64_t mlimb[2] = {m & 0xffffffffu, m >> 32};
    for (int j = 0; j < 2; ++j) {
        std::uint64_t carry = 0;
        for (int i = 0; i < 6; ++i) {
            const std::uint64_t t = mlimb[j] * w[5 - i] + p[i + j] + carry;
            p[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        p[6 + j] = static_cast<std::uint32_t>(carry);
    }
    // x * 2/pi = p * 2^-fraction_bits (mod 4).
    const int fraction_bits = first + 191 - e;
    auto bit = [&](int i) -> std::uint32_t { return i < 0 ? 0u : (p[i / 32] >> (i % 32)) & 1u; };
    int quadrant = static_cast<int>(bit(fraction_bits) | (bit(fraction_bits + 1) << 1));
    // The top 128 bits of the fraction, most significant word first.
    std::uint32_t f[4] = {};
    for (int q = 0; q < 4; ++q)
        for (int b = 0; b < 32; ++b) f[q] = (f[q] << 1) | bit(fraction_bits - 1 - 32 * q - b);
    double sign = 1.0;
    if (f[0] & 0x80000000u) {
        // Round to the nearest quadrant: the fraction becomes -(1 - f).
        quadrant = (quadrant + 1) & 3;
        sign = -1.0;
        std::uint64_t borrow = 1;
        for (int q = 3; q >= 0; --q) {
            const std::uint64_t t = std::uint64_t{static_cast<std::uint32_t>(~f[q])} + borrow;
            f[q] = static_cast<std::uint32_t>(t);
            borrow = t >> 32;
        }
    }
    pair frac{std::ldexp(static_cast<double>(f[0]), -32), 0.0};
    for (int q = 1; q < 4; ++q) {
        const pair s = two_sum(frac.hi, std::ldexp(static_cast<double>(f[q]), -32 * (q + 1)));
        frac = {s.hi, frac.lo + s.lo};
    }
    frac = fast_two_sum(frac.hi, frac.lo);
    pair r = two_product(frac.hi, pio2_hi);
    r.lo += frac.hi * pio2_lo + frac.lo * pio2_hi;
    r = fast_two_sum(r.hi, r.lo);
    return {{sign * r.hi, sign * r.lo}, quadrant};
}

// x in quadrant k: x - k * pi/2 = r.
reduced reduce(double x) {
    const double ax = std::fabs(x);
    if (ax >= medium_limit) {
        reduced big = reduce_huge(ax);
        if (x < 0) big = {{-big.r.hi, -big.r.lo}, (4 - big.quadrant) & 3};
        return big;
    }
    const double kd = std::floor(x * two_over_pi + 0.5);
    const double r1 = x - kd * pio2_1;  // exact: x and kd * pio2_1 are close
    pair r = two_sum(r1, -(kd * pio2_2));
    const pair r3 = two_sum(r.hi, -(kd * pio2_3));
    r = fast_two_sum(r3.hi, (r.lo + r3.lo) - kd * pio2_3t);
    const int k = static_cast<int>(kd);
    return {r, k & 3};
}

// Taylor series on |x| <= pi/4 (plus a little); the first dropped term is below 2^-60 of the
// result. y is the low part of the argument.
double sin_kernel(double x, double y) {
    const double z = x * x;
    const double v = z * x;
    const double tail =
        -1.6666666666666666e-01 +
        z * (8.333333333333333e-03 +
             z * (-1.984126984126984e-04 +
                  z * (2.7557319223985893e-06 +
                       z * (-2.505210838544172e-08 +
                            z * (1.6059043836821613e-10 +
                                 z * (-7.647163731819816e-13 + z * 2.8114572543455206e-15))))));
    return x + (v * tail + y * (1.0 - 0.5 * z));
}

double cos_kernel(double x, double y) {
    const double z = x * x;
    const double tail =
        4.1666666666666664e-02 +
        z * (-1.388888888888889e-03 +
             z * (2.48015873015873e-05 + z * (-2.755731922398589e-07 +
                                              z * (2.08767569878681e-09 + z * (-1.1470745597729725e-11 +
                                                                               z * 4.779477332387385e-14)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * z * tail - x * y));
}

// atan(k/8) for k = 0..8, as hi + lo.
constexpr double atan_hi[] = {0.0,
                              0.12435499454676144,
                              0.24497866312686414,
                              0.35877067027057225,
                              0.4636476090008061,
                              0.5585993153435624,
                              0.6435011087932844,
                              0.7188299996216245,
                              0.7853981633974483};
constexpr double atan_lo[] = {0.0,
                              -3.1253241424539383e-18,
                              1.0698755618734451e-17,
                              -2.4623815582638635e-17,
                              2.2698777452961687e-17,
                              -5.4556305485916264e-18,
                              1.5834785051444286e-17,
                              -2.1478388444456983e-17,
                              3.061616997868383e-17};

// atan of a in [0, 1], as hi + lo: atan(a) = atan(c) + atan((a - c) / (1 + a c)) for c the
// nearest eighth, and the series for |t| <= 1/16.
pair atan_unit(double a) {
    const int k = static_cast<int>(std::floor(a * 8.0 + 0.5));
    const double c = k * 0.125;
    const double t = (a - c) / (1.0 + a * c);
    const double z = t * t;
    const double series = t * z *
                          (-3.3333333333333331e-01 +
                           z * (0.2 + z * (-1.4285714285714285e-01 +
                                           z * (1.1111111111111110e-01 + z * (-9.0909090909090912e-02 +
                                                                              z * 7.6923076923076927e-02)))));
    return {atan_hi[k], atan_lo[k] + series + t};
}

}  // namespace

double sin(double x) {
    const double ax = std::fabs(x);
    if (!(ax < std::numeric_limits<double>::infinity())) return nan_value;  // NaN, ±inf
    if (ax < 0x1p-26) return x;
    if (ax <= 0.7853981633974483) return sin_kernel(x, 0.0);
    const reduced d = reduce(x);
    switch (d.quadrant) {
        case 0:
            return sin_kernel(d.r.hi, d.r.lo);
        case 1:
            return cos_kernel(d.r.hi, d.r.lo);
        case 2:
            return -sin_kernel(d.r.hi, d.r.lo);
        default:
            return -cos_kernel(d.r.hi, d.r.lo);
    }
}

double cos(double x) {
    const double ax = std::fabs(x);
    if (!(ax < std::numeric_limits<double>::infinity())) return nan_value;
    if (ax < 0x1p-27) return 1.0;
    if (ax <= 0.7853981633974483) return cos_kernel(x, 0.0);
    const reduced d = reduce(x);
    switch (d.quadrant) {
        case 0:
            return cos_kernel(d.r.hi, d.r.lo);
        case 1:
            return -sin_kernel(d.r.hi, d.r.lo);
        case 2:
            return -cos_kernel(d.r.hi, d.r.lo);
        default:
            return sin_kernel(d.r.hi, d.r.lo);
    }
}

double tan(double x) {
    const double ax = std::fabs(x);
    if (!(ax < std::numeric_limits<double>::infinity())) return nan_value;
    if (ax < 0x1p-27) return x;
    const reduced d = ax <= 0.7853981633974483 ? reduced{{x, 0.0}, 0} : reduce(x);
    const double s = sin_kernel(d.r.hi, d.r.lo), c = cos_kernel(d.r.hi, d.r.lo);
    return (d.quadrant & 1) ? -c / s : s / c;
}

double atan(double x) {
    if (std::isnan(x)) return x;
    const double ax = std::fabs(x);
    double result;
    if (ax >= 0x1p66) {
        result = pio2_hi;
    } else if (ax <= 1.0) {
        const pair a = atan_unit(ax);
        result = a.hi + a.lo;
    } else {
        // atan(a) = pi/2 - atan(1/a).
        const pair a = atan_unit(1.0 / ax);
        result = (pio2_hi - a.hi) + (pio2_lo - a.lo);
    }
    return std::signbit(x) ? -result : result;
}

double asin(double x) {
    if (std::isnan(x)) return x;
    const double ax = std::fabs(x);
    if (ax > 1.0) return nan_value;
    double result;
    if (ax == 1.0) {
        result = pio2_hi;
    } else if (ax < 0x1p-26) {
        return x;
    } else {
        result = atan(ax / std::sqrt((1.0 - ax) * (1.0 + ax)));
    }
    return std::signbit(x) ? -result : result;
}

double acos(double x) {
    if (std::isnan(x)) return x;
    if (std::fabs(x) > 1.0) return nan_value;
    if (x == -1.0) return pi_hi;
    // acos(x) = 2 atan(sqrt((1 - x) / (1 + x))): no cancellation anywhere in [-1, 1].
    return 2.0 * atan(std::sqrt((1.0 - x) / (1.0 + x)));
}

double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const bool negative_y = std::signbit(y);
    const double ay = std::fabs(y), ax = std::fabs(x);
    const double inf = std::numeric_limits<double>::infinity();
    double result;  // for y >= 0
    if (ay == 0.0) {
        result = std::signbit(x) ? pi_hi : 0.0;
    } else if (ax == inf) {
        if (ay == inf)
            result = x > 0 ? atan_hi[8] : 3.0 * atan_hi[8];
        else
            result = x > 0 ? 0.0 : pi_hi;
    } else if (ay == inf || ay > ax * 0x1p60) {
        // Also x == 0 (straight up), as ay > 0 here.
        result = pio2_hi;
    } else if (ay < ax * 0x1p-60) {
        result = x > 0 ? ay / ax : pi_hi;
    } else {
        const double t = atan(ay / ax);
        result = x > 0 ? t : pi_hi - (t - pi_lo);
    }
    return negative_y ? -result : result;
}

glm::quat angle_axis(float radians, const glm::vec3& axis) {
    const float half = radians * 0.5f;
    const float s = sin(half);
    return glm::quat(cos(half), axis * s);
}

glm::quat slerp(const glm::quat& a, const glm::quat& b, float t) {
    glm::quat z = b;
    float cos_theta = glm::dot(a, b);
    if (cos_theta < 0.0f) {
        z = -b;
        cos_theta = -cos_theta;
    }
    if (cos_theta > 1.0f - std::numeric_limits<float>::epsilon()) {
        const auto mix = [t](float p, float q) { return p * (1.0f - t) + q * t; };
        return glm::quat(mix(a.w, z.w), mix(a.x, z.x), mix(a.y, z.y), mix(a.z, z.z));
    }
    const float angle = acos(cos_theta);
    return (sin((1.0f - t) * angle) * a + sin(t * angle) * z) / sin(angle);
}

}  // namespace engine::portable
