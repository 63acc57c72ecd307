#pragma once

// Small vectors of 16.16 values: screen points, scene vertices, camera positions and homogeneous coordinates.
// Every operation works component by component with the scalar rules of CPFixed; each product inside a dot
// product or squared length is rounded on its own before the wrapping sum.

#include "device/renderer/fixed.h"

namespace device {

#pragma pack(push, 1)

struct CPFixedVector2 {
    CPFixed x, y;

    CPFixedVector2() = default;
    constexpr CPFixedVector2(CPFixed px, CPFixed py) : x(px), y(py) {}

    constexpr CPFixedVector2 operator+(const CPFixedVector2& o) const { return {x + o.x, y + o.y}; }
    constexpr CPFixedVector2& operator+=(const CPFixedVector2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr CPFixedVector2 operator-(const CPFixedVector2& o) const { return {x - o.x, y - o.y}; }
    constexpr CPFixedVector2 operator*(CPFixed k) const { return {x * k, y * k}; }
    constexpr CPFixedVector2& operator*=(CPFixed k) {
        x *= k;
        y *= k;
        return *this;
    }
    constexpr CPFixedVector2 operator/(CPFixed k) const { return {x / k, y / k}; }
    constexpr CPFixedVector2 divideComponents(const CPFixedVector2& o) const { return {x / o.x, y / o.y}; }
    constexpr bool operator==(const CPFixedVector2& o) const { return x == o.x && y == o.y; }
    constexpr CPFixed dot(const CPFixedVector2& o) const { return x * o.x + y * o.y; }
    constexpr CPFixed lengthSquared() const { return x * x + y * y; }
    /// (y, -x).
    constexpr CPFixedVector2 perpendicular() const { return {y, -x}; }
    /// Turns this vector into (y, -x).
    constexpr CPFixedVector2& makePerpendicular() {
        *this = perpendicular();
        return *this;
    }

    /// Brings the larger component down to about 128.0 when it is 129.0 or more, keeping the direction, so that
    /// squares stay in range.
    CPFixedVector2& prescale();
    /// Unit length by multiplying with the reciprocal of the length (after pre-scaling); the zero vector stays zero.
    CPFixedVector2& normalize();
    /// Scales to the given length (not zero); a negative target gives the zero vector.
    CPFixedVector2& setLength(CPFixed target);
};

struct CPFixedVector3 {
    CPFixed x, y, z;

    CPFixedVector3() = default;
    constexpr CPFixedVector3(CPFixed px, CPFixed py, CPFixed pz) : x(px), y(py), z(pz) {}

    constexpr void set(CPFixed px, CPFixed py, CPFixed pz) {
        x = px;
        y = py;
        z = pz;
    }
    constexpr CPFixedVector3 operator+(const CPFixedVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr CPFixedVector3& operator+=(const CPFixedVector3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr CPFixedVector3 operator-(const CPFixedVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr CPFixedVector3 operator-() const { return {-x, -y, -z}; }
    constexpr CPFixedVector3 operator*(CPFixed k) const { return {x * k, y * k, z * k}; }
    constexpr CPFixedVector3& operator*=(CPFixed k) {
        x *= k;
        y *= k;
        z *= k;
        return *this;
    }
    constexpr CPFixedVector3 operator/(CPFixed k) const { return {x / k, y / k, z / k}; }
    constexpr CPFixedVector3& operator/=(CPFixed k) {
        x /= k;
        y /= k;
        z /= k;
        return *this;
    }
    constexpr bool operator==(const CPFixedVector3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr CPFixed dot(const CPFixedVector3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr CPFixed lengthSquared() const { return x * x + y * y + z * z; }
    constexpr bool isZero() const { return x == FIXED_ZERO && y == FIXED_ZERO && z == FIXED_ZERO; }

    /// Unit length through the single-precision length; the zero vector stays zero.
    CPFixedVector3& normalize();
};

struct CPFixedVector4 {
    CPFixed x, y, z, w;

    CPFixedVector4() = default;
    constexpr CPFixedVector4(CPFixed px, CPFixed py, CPFixed pz, CPFixed pw) : x(px), y(py), z(pz), w(pw) {}

    constexpr CPFixedVector4 operator+(const CPFixedVector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr CPFixedVector4 operator-(const CPFixedVector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr CPFixedVector4 operator*(CPFixed k) const { return {x * k, y * k, z * k, w * k}; }
    constexpr CPFixedVector4& operator/=(CPFixed k) {
        x /= k;
        y /= k;
        z /= k;
        w /= k;
        return *this;
    }
    constexpr CPFixed dot(const CPFixedVector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }

    /// The perspective divide: (x, y, z) / |w|. When |w| is within FIXED_EPSILON the result is the origin and w
    /// itself is pushed out to +-FIXED_EPSILON (zero goes to the negative side), so that later divides are safe.
    CPFixedVector3 project();
};

#pragma pack(pop)

/// Length of a 2D vector from the exact 64-bit sum of squares; no pre-scaling. The zero vector has length 128 words.
CPFixed fixedVectorLength(const CPFixedVector2& v);
/// Length of a 3D vector through single precision.
CPFixed fixedVector3Length(const CPFixedVector3& v);

}  // namespace device
