#pragma once

// Single-precision twins of the fixed-point vectors, for the few computations kept in floats: headings and
// distances between GPS positions and the perspective camera's eye and target. Sums of products are evaluated left
// to right in single precision; square roots and angles go through double precision and are narrowed back.

namespace device {

#pragma pack(push, 1)

struct CPFloatVector2 {
    float x, y;

    CPFloatVector2() = default;
    constexpr CPFloatVector2(float px, float py) : x(px), y(py) {}

    CPFloatVector2 operator-(const CPFloatVector2& o) const { return {x - o.x, y - o.y}; }
    CPFloatVector2 operator+(const CPFloatVector2& o) const { return {x + o.x, y + o.y}; }
    CPFloatVector2 operator*(float k) const { return {x * k, y * k}; }
    float length() const;
};

struct CPFloatVector3 {
    float x, y, z;

    CPFloatVector3() = default;
    constexpr CPFloatVector3(float px, float py, float pz) : x(px), y(py), z(pz) {}
    constexpr CPFloatVector3(const CPFloatVector2& v, float pz) : x(v.x), y(v.y), z(pz) {}

    CPFloatVector3 operator*(float k) const { return {x * k, y * k, z * k}; }
    CPFloatVector3 cross(const CPFloatVector3& b) const {
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
};

/// Row-major: rows[i] is row i.
struct CPFloatMatrix3 {
    CPFloatVector3 rows[3];

    CPFloatVector3 transform(const CPFloatVector3& v) const;
    /// Rows (c, s, 0), (-s, c, 0), (0, 0, 1): turns a vector clockwise by the angle in a frame whose y points up.
    static CPFloatMatrix3 rotationZ(float angle);
};

#pragma pack(pop)

/// 0 to pi; 0 when either vector has length 0. A cosine pushed past +-1 by rounding is taken as +-1.
float floatAngleBetween(const CPFloatVector3& a, const CPFloatVector3& b);
/// From a to b, -pi to pi: positive when b lies counter-clockwise of a, negative otherwise (also when collinear).
float floatSignedAngle(const CPFloatVector2& a, const CPFloatVector2& b);
/// Bearing from +y (north) turning toward +x (east), 0 to 2 pi.
float floatHeading(const CPFloatVector3& v);

}  // namespace device
