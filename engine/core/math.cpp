/*
 * Builds, compares and blends rotations and vectors, taking and returning angles in degrees and
 * converting to radians just around the trigonometry. Inputs with no direction or length get a
 * fixed answer instead of a division by zero, and cosines and sines are clamped before the inverse
 * functions, since rounding can push them past 1.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float deg = 3.14159265358979323846f / 180.0f;

float wrap_degrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which this brings back to 0; -30
    // simply becomes 330.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}
}  // namespace

quat euler(float x, float y, float z) {
    const quat qx = portable::angle_axis(x * deg, vec3(1, 0, 0));
    const quat qy = portable::angle_axis(y * deg, vec3(0, 1, 0));
    const quat qz = portable::angle_axis(z * deg, vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

vec3 to_euler(const quat& q) {
    // R = Ry * Rx * Rz; read the angles off the rotation matrix.
    const glm::mat3 m = glm::mat3_cast(q);
    // m[col][row]
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    const float x = portable::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = portable::atan2(m[2][0], m[2][2]);
        z = portable::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put all the turn into yaw.
        y = portable::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {wrap_degrees(x / deg), wrap_degrees(y / deg), wrap_degrees(z / deg)};
}

quat look_rotation(const vec3& forward, const vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return identity_rotation;
    const vec3 f = forward / len;
    // Up cross forward gives right in these axes: +Y cross +Z is +X.
    vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Forward parallel to up: any right vector perpendicular to forward will do.
        r = glm::cross(std::abs(f.x) < 0.9f ? vec3(1, 0, 0) : vec3(0, 0, 1), f);
    }
    r = glm::normalize(r);
    const vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float angle(const vec3& a, const vec3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-12f || lb < 1e-12f) return 0;
    const float c = std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
    return portable::acos(c) / deg;
}

float angle(const quat& a, const quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped. Rotations closer
    // than about 0.16 degrees count as equal, which lets rotate_towards land exactly on its
    // target.
    const float d = std::min(std::abs(glm::dot(a, b)), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : portable::acos(d) * 2.0f / deg;
}

quat rotate_towards(const quat& from, const quat& to, float max_degrees) {
    const float a = angle(from, to);
    if (a == 0) return to;
    // With 90 degrees to go and 30 allowed, t is 1/3; once the rest fits in the step, t is 1.
    return slerp(from, to, std::min(1.0f, max_degrees / a));
}

vec3 move_towards(const vec3& from, const vec3& to, float max_distance) {
    const vec3 d = to - from;
    const float len = glm::length(d);
    // The zero test matters for a negative max_distance, where the first test fails and the
    // division below would be by zero.
    if (len <= max_distance || len == 0) return to;
    return from + d / len * max_distance;
}

float move_towards(float from, float to, float max_delta) {
    if (std::abs(to - from) <= max_delta) return to;
    return from + (to > from ? max_delta : -max_delta);
}

quat slerp(const quat& a, const quat& b, float t) {
    return glm::normalize(portable::slerp(a, b, clamp01(t)));
}

quat nlerp(const quat& a, const quat& b, float t) {
    t = clamp01(t);
    // Flipping the sign keeps the rotation but makes the blend take the shorter way round.
    const quat bb = glm::dot(a, b) < 0 ? -b : b;
    const quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                 a.z + (bb.z - a.z) * t);
    return glm::normalize(r);
}

vec3 lerp(const vec3& a, const vec3& b, float t) {
    return a + (b - a) * clamp01(t);
}
float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}
color lerp(const color& a, const color& b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

float ping_pong(float t, float length) {
    if (length <= 0) return 0;
    const float period = length * 2.0f;
    float m = std::fmod(t, period);
    if (m < 0) m += period;
    // A triangle wave: for length 3, t = 4 gives m = 4 and the result 2, and t = -1 gives m = 5
    // and the result 1.
    return length - std::abs(m - length);
}

float distance(const vec3& a, const vec3& b) {
    return glm::length(a - b);
}
vec3 normalized(const vec3& v) {
    const float l = glm::length(v);
    return l < 1e-12f ? vec3(0) : v / l;
}
float magnitude(const vec3& v) {
    return glm::length(v);
}

}  // namespace engine
