// The engine's own trigonometry: the C library's answers at the edges, within an ulp or two
// of it everywhere else, consistent with itself, and the same bits on every platform (the
// pinned checksums below hold under g++, clang++ and em++ alike).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

#include "engine/core/portable_math.h"

namespace {

namespace pm = engine::portable;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
// The double nearest to pi, not pi itself: its sine is a tiny non-zero number, and expected values
// built from it carry its rounding.
constexpr double pi = std::numbers::pi;

// Copies the bytes because reading a double through an integer pointer is undefined behaviour. The
// sign of zero survives, which == would hide.
std::uint64_t bits_of(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The 32-bit overload makes ulps count in float steps when it is given floats.
std::uint32_t bits_of(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Distance in representable values; 0 for two NaNs, huge across a sign change.
template <typename T>
double ulps(T a, T b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : 1e30;
    // Must come before the sign test: +0 and -0 compare equal and count as 0 apart, although their
    // signs differ.
    if (a == b) return 0;
    if (std::signbit(a) != std::signbit(b)) return 1e30;
    const auto ia = bits_of(a), ib = bits_of(b);
    // For two values of one sign, neighbouring numbers have neighbouring bit patterns, so the
    // difference counts the steps: 1.0 and the next double are 1 apart. The integers are unsigned,
    // hence larger minus smaller.
    return static_cast<double>(ia > ib ? ia - ib : ib - ia);
}

// A result that must be this exact value, sign of zero included (NaN matches any NaN).
void expect_same(double actual, double expected, const std::string& what) {
    // NaN has many bit patterns and equals nothing, itself included, so it is tested by kind and
    // returns before the bit comparison.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << " gave " << actual << ", not NaN";
        return;
    }
    EXPECT_EQ(bits_of(actual), bits_of(expected)) << what << " gave " << actual << ", expected " << expected;
}

TEST(PortableMath, EdgeCasesGiveTheCLibrarysResults) {
    struct one_case {
        const char* name;
        // The pointer type selects the double overload of each pm function.
        double (*f)(double);
        double x, expected;
    };
    // Halving only changes the exponent, so no further rounding is added to pi. That lets the
    // table demand exact bits.
    const double pio2 = pi / 2;
    // For tiny x the next term of the sine, x³/6, lies far below the last digit, so 1e-300 must
    // come back unchanged. nextafter(1.0, 2.0) is the first double above 1, where asin and acos
    // have to start giving NaN.
    const one_case cases[] = {
        {"sin", pm::sin, 0.0, 0.0},
        {"sin", pm::sin, -0.0, -0.0},
        {"sin", pm::sin, 1e-300, 1e-300},
        {"sin", pm::sin, -5e-324, -5e-324},
        {"sin", pm::sin, inf, nan_value},
        {"sin", pm::sin, -inf, nan_value},
        {"sin", pm::sin, nan_value, nan_value},
        {"cos", pm::cos, 0.0, 1.0},
        {"cos", pm::cos, -0.0, 1.0},
        {"cos", pm::cos, inf, nan_value},
        {"cos", pm::cos, nan_value, nan_value},
        {"tan", pm::tan, 0.0, 0.0},
        {"tan", pm::tan, -0.0, -0.0},
        {"tan", pm::tan, -inf, nan_value},
        {"asin", pm::asin, 0.0, 0.0},
        {"asin", pm::asin, -0.0, -0.0},
        {"asin", pm::asin, 1.0, pio2},
        {"asin", pm::asin, -1.0, -pio2},
        {"asin", pm::asin, std::nextafter(1.0, 2.0), nan_value},
        {"asin", pm::asin, -std::nextafter(1.0, 2.0), nan_value},
        {"asin", pm::asin, inf, nan_value},
        {"asin", pm::asin, nan_value, nan_value},
        {"acos", pm::acos, 1.0, 0.0},
        {"acos", pm::acos, -1.0, pi},
        {"acos", pm::acos, 0.0, pio2},
        {"acos", pm::acos, -0.0, pio2},
        {"acos", pm::acos, std::nextafter(1.0, 2.0), nan_value},
        {"acos", pm::acos, -std::nextafter(1.0, 2.0), nan_value},
        {"acos", pm::acos, -inf, nan_value},
        {"atan", pm::atan, 0.0, 0.0},
        {"atan", pm::atan, -0.0, -0.0},
        {"atan", pm::atan, 1.0, pi / 4},
        {"atan", pm::atan, inf, pio2},
        {"atan", pm::atan, -inf, -pio2},
        {"atan", pm::atan, 1e300, pio2},
        {"atan", pm::atan, 1e-300, 1e-300},
        {"atan", pm::atan, nan_value, nan_value},
    };
    for (const auto& c : cases)
        expect_same(c.f(c.x), c.expected, std::string(c.name) + "(" + std::to_string(c.x) + ")");
}

TEST(PortableMath, Atan2FollowsTheCLibraryInEveryQuadrantAndAtZerosAndInfinities) {
    struct atan2_case {
        double y, x, expected;
    };
    // The sign of y carries over to the result even when y is zero, and the sign of x chooses
    // between 0 and pi: (-0.0, -0.0) gives -pi. Two infinities count as a diagonal, so (inf, -inf)
    // gives 3 * pi / 4.
    const atan2_case cases[] = {
        {0.0, 1.0, 0.0},
        {-0.0, 1.0, -0.0},
        {0.0, -1.0, pi},
        {-0.0, -1.0, -pi},
        {0.0, 0.0, 0.0},
        {-0.0, 0.0, -0.0},
        {0.0, -0.0, pi},
        {-0.0, -0.0, -pi},
        {1.0, 0.0, pi / 2},
        {1.0, -0.0, pi / 2},
        {-1.0, 0.0, -pi / 2},
        {-1.0, -0.0, -pi / 2},
        {1.0, 1.0, pi / 4},
        {1.0, -1.0, 3 * pi / 4},
        {-1.0, -1.0, -3 * pi / 4},
        {-1.0, 1.0, -pi / 4},
        {inf, inf, pi / 4},
        {inf, -inf, 3 * pi / 4},
        {-inf, inf, -pi / 4},
        {-inf, -inf, -3 * pi / 4},
        {1.0, inf, 0.0},
        {-1.0, inf, -0.0},
        {1.0, -inf, pi},
        {-1.0, -inf, -pi},
        {inf, 1.0, pi / 2},
        {-inf, -1.0, -pi / 2},
        {1e300, 1e-300, pi / 2},
        {1e-300, -1e300, pi},
        {nan_value, 1.0, nan_value},
        {1.0, nan_value, nan_value},
    };
    for (const auto& c : cases) {
        const std::string what = "atan2(" + std::to_string(c.y) + ", " + std::to_string(c.x) + ")";
        expect_same(pm::atan2(c.y, c.x), c.expected, what);
        // Holds libm to the same bits, which also checks the table itself.
        expect_same(pm::atan2(c.y, c.x), std::atan2(c.y, c.x), what + " against libm");
    }
}

// Every function against libm over the ranges the game uses and well beyond: the float
// versions within one ulp, the double versions within two.
TEST(PortableMath, SweepsAgreeWithTheCLibraryWithinAnUlpOrTwo) {
    // Each row pairs the double and float overloads with their C counterparts; f, ff, libm and
    // libmf must all name the same function.
    struct range {
        const char* name;
        double (*f)(double);
        float (*ff)(float);
        double (*libm)(double);
        float (*libmf)(float);
        double from, to;
    };
    // The rows from 1e6 to 1e22 put nearly all the work on reducing the argument. The first tan
    // row runs slightly beyond pi/2 on both sides and so passes both poles.
    const range ranges[] = {
        {"sin", pm::sin, pm::sin, ::sin, ::sinf, -10.0, 10.0},
        {"sin", pm::sin, pm::sin, ::sin, ::sinf, -2e5, 2e5},
        {"sin", pm::sin, pm::sin, ::sin, ::sinf, 1e6, 1e22},
        {"cos", pm::cos, pm::cos, ::cos, ::cosf, -10.0, 10.0},
        {"cos", pm::cos, pm::cos, ::cos, ::cosf, -2e5, 2e5},
        {"cos", pm::cos, pm::cos, ::cos, ::cosf, 1e6, 1e22},
        {"tan", pm::tan, pm::tan, ::tan, ::tanf, -1.6, 1.6},
        {"tan", pm::tan, pm::tan, ::tan, ::tanf, -1e4, 1e4},
        {"asin", pm::asin, pm::asin, ::asin, ::asinf, -1.0, 1.0},
        {"acos", pm::acos, pm::acos, ::acos, ::acosf, -1.0, 1.0},
        {"atan", pm::atan, pm::atan, ::atan, ::atanf, -4.0, 4.0},
        {"atan", pm::atan, pm::atan, ::atan, ::atanf, -1e8, 1e8},
    };
    constexpr int steps = 200001;
    for (const auto& r : ranges) {
        double worst = 0, worst_f = 0, at = 0, at_f = 0;
        // Adds up to 0.27 of a step to i. The last i, 200000, leaves remainder 3 and lands about
        // 0.14 of a step past r.to, so asin and acos get an argument just above 1. Both sides then
        // return NaN, which ulps counts as agreement.
        for (int i = 0; i < steps; ++i) {
            // Evenly spread, nudged off the grid so that the steps hit no special values.
            const double x =
                r.from + (r.to - r.from) * (i + 0.3183098861837907 * (i % 7) / 7.0) / (steps - 1);
            const double e = ulps(r.f(x), r.libm(x));
            if (e > worst) worst = e, at = x;
            // Narrowed once, before both calls, so that the two float functions see the same
            // argument.
            const float xf = static_cast<float>(x);
            const double ef = ulps(r.ff(xf), r.libmf(xf));
            if (ef > worst_f) worst_f = ef, at_f = xf;
        }
        EXPECT_LE(worst, 2) << r.name << " (double) on [" << r.from << ", " << r.to << "] at " << at;
        EXPECT_LE(worst_f, 1) << r.name << " (float) on [" << r.from << ", " << r.to << "] at " << at_f;
    }
    double worst = 0;
    for (int i = 0; i < 400; ++i)
        for (int j = 0; j < 400; ++j) {
            // 400 by 400 points from -7 to 7. The small shift of x keeps y and x from being equal
            // along the diagonal.
            const float y = -7.0f + 14.0f * i / 399.0f, x = -7.0f + 14.0f * j / 399.0f + 1e-3f;
            worst = std::max(worst, ulps(pm::atan2(y, x), ::atan2f(y, x)));
            // The double results are narrowed to float before the comparison, so the limit of 1
            // below is in float steps for both overloads.
            worst = std::max(worst, ulps(static_cast<float>(pm::atan2(double(y), double(x))),
                                         static_cast<float>(::atan2(double(y), double(x)))));
        }
    EXPECT_LE(worst, 1) << "atan2 over a grid of points around the origin";
}

TEST(PortableMath, ArgumentsNearMultiplesOfHalfPiAndHugeOnesReduceExactly) {
    // Correctly rounded results (worked out in 4000-bit arithmetic) at huge arguments; the
    // first is the double closest to a multiple of pi/2, where a sloppy reduction loses
    // every digit (glibc's cos is 8 ulps off there).
    struct exact_case {
        double x, sin, cos, tan;
    };
    // Hexadecimal literals state every bit, with no decimal rounding. In the first row the sine
    // rounds to 1 and the cosine is about -2^-61, so the tangent is its reciprocal, near -2^61.
    const exact_case exact[] = {
        {0x1.6ac5b262ca1ffp+849, 0x1p+0, -0x1.14ae72e6ba22fp-61, -0x1.d9ba9a7975636p+60},
        {0x1.0f0cf064dd592p+73, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1, -0x1.a0f79c1b6b257p+0},
        {0x1p1023, 0x1.205248cbdb760p-1, -0x1.a719f26c232bfp-1, -0x1.5ce6b4c0d02a3p-1},
        {0x1.7e43c8800759cp+996, -0x1.a2c16b010e385p-1, -0x1.2699022adc4c1p-1, 0x1.6be411f37ac77p+0},
    };
    for (const auto& c : exact) {
        // Sine and cosine must equal the correctly rounded value; tan is allowed one step.
        EXPECT_EQ(pm::sin(c.x), c.sin) << "sin(" << c.x << ")";
        EXPECT_EQ(pm::cos(c.x), c.cos) << "cos(" << c.x << ")";
        EXPECT_LE(ulps(pm::tan(c.x), c.tan), 1) << "tan(" << c.x << ")";
        // Negating the argument must flip the sine and leave the cosine as it was, to the last
        // bit.
        EXPECT_EQ(pm::sin(-c.x), -c.sin) << "sin(" << -c.x << ")";
        EXPECT_EQ(pm::cos(-c.x), c.cos) << "cos(" << -c.x << ")";
    }
    // At the double nearest to pi/2 the cosine is about 6e-17: nothing but the rounding error of
    // the argument, so any loss in the reduction shows at once. 1048576 is 2^20, and the last
    // entry is the double just below it.
    const double hard[] = {pi / 2, pi,        3 * pi / 2,        2 * pi, 100 * pi, 1e5 * pi,
                           1e308,  1048576.0, 1048575.9999999999};
    for (double x : hard)
        for (double s : {x, -x}) {
            EXPECT_LE(ulps(pm::sin(s), ::sin(s)), 1) << "sin(" << s << ")";
            EXPECT_LE(ulps(pm::cos(s), ::cos(s)), 1) << "cos(" << s << ")";
            EXPECT_LE(ulps(pm::tan(s), ::tan(s)), 2) << "tan(" << s << ")";
        }
    // Starts with the floats nearest to pi/2, pi and 3 * pi / 2, and includes the largest finite
    // float.
    const float hard_f[] = {1.5707964f, 3.1415927f, 4.712389f, 1e5f, 1e20f, 3.4028235e38f, 13176794.0f};
    for (float x : hard_f)
        for (float s : {x, -x}) {
            EXPECT_LE(ulps(pm::sin(s), ::sinf(s)), 1) << "sinf(" << s << ")";
            EXPECT_LE(ulps(pm::cos(s), ::cosf(s)), 1) << "cosf(" << s << ")";
        }
}

TEST(PortableMath, FunctionsAgreeWithEachOther) {
    double worst_unit = 0, worst_atan = 0, worst_inverse = 0;
    for (int i = 0; i < 20000; ++i) {
        const double a = -50.0 + 100.0 * i / 19999.0;
        const double s = pm::sin(a), c = pm::cos(a);
        worst_unit = std::max(worst_unit, std::fabs(s * s + c * c - 1.0));
        // atan2 of a point on the unit circle gives the angle back, wrapped into (-pi, pi].
        const double wrapped = a - 2 * pi * std::floor((a + pi) / (2 * pi));
        // For a = 4 the floor is 1, so the wrapped angle is 4 - 6.28319 = -2.28319, the value
        // atan2 must return for that point.
        worst_atan = std::max(worst_atan, std::fabs(pm::atan2(s, c) - wrapped));
        const double u = -1.0 + 2.0 * i / 19999.0;
        worst_inverse = std::max(worst_inverse, std::fabs(pm::asin(u) + pm::acos(u) - pi / 2));
        // atan sees only the quotient and answers within (-pi/2, pi/2), so the two agree only
        // where the cosine is positive. In the left half they would differ by pi. The condition
        // also rules out a zero divisor.
        if (c > 0) worst_atan = std::max(worst_atan, std::fabs(pm::atan2(s, c) - pm::atan(s / c)));
    }
    EXPECT_LT(worst_unit, 4e-16) << "sin² + cos² strays from 1";
    // Looser than the other two limits because doubles near 50 are already 7e-15 apart, and
    // wrapping the angle brings that rounding in.
    EXPECT_LT(worst_atan, 2e-14) << "atan2 of (sin a, cos a) strays from a, or from atan(tan a)";
    EXPECT_LT(worst_inverse, 5e-16) << "asin + acos strays from pi/2";
    // The quotient is rounded three times, in the sine, the cosine and the division, so it cannot
    // be expected to match tan exactly.
    for (float x : {0.1f, 0.7f, 1.2f, 2.9f})
        EXPECT_LE(ulps(pm::tan(x), pm::sin(x) / pm::cos(x)), 2) << "tan(" << x << ") is not sin / cos";
}

TEST(PortableMath, GlmRotationsMatchGlmToRounding) {
    // glm::angleAxis scales the axis by sin(a / 2) and does not normalize it, so the axis must
    // have length 1 to give a rotation.
    const glm::vec3 axis = glm::normalize(glm::vec3(0.3f, -1.0f, 0.5f));
    for (float a : {0.0f, 0.4f, -2.0f, 3.1f, 7.5f}) {
        const glm::quat mine = pm::angle_axis(a, axis), theirs = glm::angleAxis(a, axis);
        EXPECT_LT(std::fabs(glm::dot(mine, theirs)) - 1.0f, 1e-6f);
        // w holds cos(a / 2) and y holds axis.y * sin(a / 2), so the two checks cover both the
        // cosine and the sine.
        EXPECT_NEAR(mine.w, theirs.w, 2e-7f) << a;
        EXPECT_NEAR(mine.y, theirs.y, 2e-7f) << a;
    }
    const glm::quat p = glm::angleAxis(0.3f, axis), q = glm::angleAxis(-2.4f, glm::vec3(0, 1, 0));
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        const glm::quat mine = pm::slerp(p, q, t), theirs = glm::slerp(p, q, t);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(mine[i], theirs[i], 1e-6f) << "slerp at " << t;
    }
    // Nearly equal rotations fall back to linear interpolation, as glm's does, and
    // opposite signs take the short way round.
    const glm::quat near_p = glm::angleAxis(0.3f + 1e-5f, axis);
    EXPECT_EQ(pm::slerp(p, near_p, 0.5f), glm::slerp(p, near_p, 0.5f));
    // The dot product of p and q is about 0.48, so p with -q gives -0.48 and the second end has to
    // be negated back to q. Comparing components, not just rotations, shows that p keeps its sign.
    const glm::quat flipped = pm::slerp(p, -q, 0.5f), short_way = pm::slerp(p, q, 0.5f);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(flipped[i], short_way[i]);
}

// A checksum of every result bit over fixed inputs. The same values come out of every
// compiler and C library; a change here changes every recording's state hashes.
TEST(PortableMath, ResultsArePinnedBitForBit) {
    // Unsigned arithmetic wraps modulo 2^64 by definition. Each step feeds on the one before, so
    // the order of the values counts: adding, removing or swapping a call changes the checksum
    // even if no result does.
    auto mix = [](std::uint64_t h, std::uint64_t v) { return (h ^ v) * 0x100000001b3ull; };
    std::uint64_t h = 0xcbf29ce484222325ull, hf = h;
    for (int i = 0; i < 5000; ++i) {
        const double x = -40.0 + 80.0 * i / 4999.0 + 1e-7 * i;
        // Runs from exactly -1 to exactly 1, which keeps asin and acos inside their domain.
        const double u = -1.0 + 2.0 * i / 4999.0;
        for (double v : {pm::sin(x), pm::cos(x), pm::tan(x), pm::atan(x), pm::atan2(x, 3.0 - x), pm::asin(u),
                         pm::acos(u), pm::sin(x * 1e9)})
            h = mix(h, bits_of(v));
        const float xf = static_cast<float>(x), uf = static_cast<float>(u);
        // Hashed apart from the doubles, so a failure tells which set of overloads moved.
        for (float v : {pm::sin(xf), pm::cos(xf), pm::tan(xf), pm::atan(xf), pm::atan2(xf, 3.0f - xf),
                        pm::asin(uf), pm::acos(uf)})
            hf = mix(hf, bits_of(v));
    }
    // Prints the new checksum in hexadecimal, in the form of the pinned literal.
    EXPECT_EQ(h, 0xb62d37a6be0b003eull) << std::hex << "double results changed: 0x" << h;
    EXPECT_EQ(hf, 0x0ec9237a37031250ull) << std::hex << "float results changed: 0x" << hf;
}

}  // namespace
