/*
 * Computes lengths, rotations and angles in single precision. The angle functions divide a dot
 * product by the root of the multiplied squared lengths, and floatHeading builds on
 * floatAngleBetween.
 */
#include "device/renderer/float_vector.h"

#include <cmath>

namespace device {
namespace {

float narrowSqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

float narrowAcos(float v) {
    if (v > 1.0f) v = 1.0f;
    if (v < -1.0f) v = -1.0f;
    return static_cast<float>(std::acos(static_cast<double>(v)));
}

}  // namespace

float CPFloatVector2::length() const { return narrowSqrt(x * x + y * y); }

CPFloatVector3 CPFloatMatrix3::transform(const CPFloatVector3& v) const {
    float out[3];
    for (int i = 0; i < 3; ++i) out[i] = (rows[i].x * v.x + rows[i].y * v.y) + rows[i].z * v.z;
    return {out[0], out[1], out[2]};
}

CPFloatMatrix3 CPFloatMatrix3::rotationZ(float angle) {
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    // A quarter turn takes (0, 1, 0) to about (1, 0, 0), the opposite sense to
    // CPFixedMatrix4::axisRotation about z.
    return {{{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

float floatAngleBetween(const CPFloatVector3& a, const CPFloatVector3& b) {
    const float la = (a.x * a.x + a.y * a.y) + a.z * a.z;
    const float lb = (b.x * b.x + b.y * b.y) + b.z * b.z;
    // Avoids 0 / 0, a NaN that the clamp in narrowAcos would let through.
    if (la == 0.0f || lb == 0.0f) return 0.0f;
    const float d = (a.z * b.z + a.y * b.y) + a.x * b.x;
    return narrowAcos(d / narrowSqrt(lb * la));
}

float floatSignedAngle(const CPFloatVector2& a, const CPFloatVector2& b) {
    const float la = a.x * a.x + a.y * a.y;
    const float lb = b.x * b.x + b.y * b.y;
    if (la == 0.0f || lb == 0.0f) return 0.0f;
    const float u = narrowAcos((b.x * a.x + b.y * a.y) / narrowSqrt(lb * la));
    // The cross product supplies the sign that the arc cosine loses; opposite vectors have cross
    // product 0 and give -pi.
    return b.y * a.x - b.x * a.y > 0.0f ? u : -u;
}

float floatHeading(const CPFloatVector3& v) {
    const float u = floatAngleBetween(v, {0.0f, 1.0f, 0.0f});
    // West, (-1, 0, 0), gives 2 pi - pi/2 = 3 pi/2. z also enters the angle: (0, 1, 1) gives pi/4,
    // not 0.
    return v.x < 0.0f ? 6.2831855f - u : u;
}

}  // namespace device
