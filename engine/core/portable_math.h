// The engine's own trigonometry, so that the game computes the same bits with every
// compiler and C library (g++ and glibc, clang++, em++ and its musl in the browser). A
// recording replays to the same state hash only if every sine in the simulation agrees to
// the last bit, and the platforms' libm do not. Everything here is plain IEEE double
// arithmetic (the tree builds with -ffp-contract=off, so nothing is fused) and is within
// about one ulp of the exact result; the float versions round the double result once.
// Simulation code calls these instead of std::sin & co. and glm's angleAxis and slerp
// (a source check in the tests keeps it that way).
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::portable {

// Angles in radians. Any finite argument works (huge ones are reduced exactly); NaN gives
// NaN, infinities give NaN for sin, cos and tan, and ±0 keeps its sign where libm keeps it.
double sin(double x);
double cos(double x);
double tan(double x);
// NaN outside [-1, 1].
double asin(double x);
double acos(double x);
double atan(double x);
// The angle of the point (x, y) in (-pi, pi], with the C library's rules for zeros and
// infinities (atan2(±0, -0) is ±pi, atan2(±0, +0) is ±0).
double atan2(double y, double x);

inline float sin(float x) {
    return static_cast<float>(sin(static_cast<double>(x)));
}
inline float cos(float x) {
    return static_cast<float>(cos(static_cast<double>(x)));
}
inline float tan(float x) {
    return static_cast<float>(tan(static_cast<double>(x)));
}
inline float asin(float x) {
    return static_cast<float>(asin(static_cast<double>(x)));
}
inline float acos(float x) {
    return static_cast<float>(acos(static_cast<double>(x)));
}
inline float atan(float x) {
    return static_cast<float>(atan(static_cast<double>(x)));
}
inline float atan2(float y, float x) {
    return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x)));
}

// glm::angleAxis: the rotation by `radians` about the unit vector `axis`.
glm::quat angle_axis(float radians, const glm::vec3& axis);
// glm::slerp, step for step (the short way round, linear when the two nearly agree).
glm::quat slerp(const glm::quat& a, const glm::quat& b, float t);

}  // namespace engine::portable
