// Vectors, rotations and colours for the game, on glm. Axes: +X right, +Y up, +Z
// forward; positive angles turn by the right-hand rule about each axis, so a positive
// yaw turns the nose from +Z towards +X. Angles are in degrees. The trigonometry behind
// them is engine::portable's, so rotations come out the same on every platform.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/portable_math.h"

namespace engine {

using vec2 = glm::vec2;
using vec3 = glm::vec3;
using vec4 = glm::vec4;
using quat = glm::quat;
using mat4 = glm::mat4;

struct color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const color&) const = default;
};

inline const quat identity_rotation{1.0f, 0.0f, 0.0f, 0.0f};

// A half turn and a whole turn in radians, as floats (the nearest ones to the real numbers).
inline constexpr float pi = 3.14159265358979323846f;
inline constexpr float tau = 2.0f * pi;

// Rotation from Euler angles in degrees: roll about Z, then pitch about X, then yaw about Y.
quat euler(float x, float y, float z);
inline quat euler(const vec3& degrees) {
    return euler(degrees.x, degrees.y, degrees.z);
}
// Euler angles in degrees (each in [0, 360)) of a rotation, the inverse of euler().
vec3 to_euler(const quat& q);

// Rotation whose forward (+Z) is `forward` and whose up is as close to `up` as possible.
// A zero forward gives the identity.
quat look_rotation(const vec3& forward, const vec3& up = vec3(0, 1, 0));
// Angle in degrees between two vectors, in [0, 180]; 0 if either is zero.
float angle(const vec3& a, const vec3& b);
// Angle in degrees between two rotations.
float angle(const quat& a, const quat& b);
// Rotates `from` towards `to` by at most `max_degrees`.
quat rotate_towards(const quat& from, const quat& to, float max_degrees);
// Moves `from` towards `to` by at most `max_distance`, never overshooting.
vec3 move_towards(const vec3& from, const vec3& to, float max_distance);
float move_towards(float from, float to, float max_delta);
// Spherical interpolation with t clamped to [0, 1].
quat slerp(const quat& a, const quat& b, float t);
// Normalised linear interpolation of rotations with t clamped to [0, 1].
quat nlerp(const quat& a, const quat& b, float t);
vec3 lerp(const vec3& a, const vec3& b, float t);
float lerp(float a, float b, float t);
color lerp(const color& a, const color& b, float t);
float clamp01(float v);
// Bounces t between 0 and length.
float ping_pong(float t, float length);
float distance(const vec3& a, const vec3& b);
vec3 normalized(const vec3& v);  // zero stays zero
float magnitude(const vec3& v);
// Rotates a vector by a rotation.
inline vec3 rotate(const quat& q, const vec3& v) {
    return q * v;
}

}  // namespace engine
