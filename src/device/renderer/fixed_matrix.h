#pragma once

// 4x4 matrices of 16.16 values, in the column-major word order that the GL matrix entry points take: element
// (row r, column c) is word 4c + r, so the translation lies in words 12 to 14.

#include "device/renderer/fixed_vector.h"

namespace device {

#pragma pack(push, 1)

struct CPFixedMatrix4 {
    CPFixedVector4 columns[4];

    /// The identity.
    CPFixedMatrix4() { setIdentity(); }

    /// Word k of the column-major layout.
    CPFixed& word(int k) { return reinterpret_cast<CPFixed*>(columns)[k]; }
    const CPFixed& word(int k) const { return reinterpret_cast<const CPFixed*>(columns)[k]; }
    /// Element of row r and column c.
    CPFixed& at(int r, int c) { return word(4 * c + r); }
    const CPFixed& at(int r, int c) const { return word(4 * c + r); }

    void setIdentity();
    /// This = this x other: with column vectors, other is applied first.
    CPFixedMatrix4& operator*=(const CPFixedMatrix4& other);
    /// Every element divided by d.
    CPFixedMatrix4& operator/=(CPFixed d);

    /// M v.
    CPFixedVector4 transform(const CPFixedVector4& v) const {
        const CPFixedVector4& c0 = columns[0];
        const CPFixedVector4& c1 = columns[1];
        const CPFixedVector4& c2 = columns[2];
        const CPFixedVector4& c3 = columns[3];
        return {c0.x * v.x + c1.x * v.y + c2.x * v.z + c3.x * v.w, c0.y * v.x + c1.y * v.y + c2.y * v.z + c3.y * v.w,
                c0.z * v.x + c1.z * v.y + c2.z * v.z + c3.z * v.w, c0.w * v.x + c1.w * v.y + c2.w * v.z + c3.w * v.w};
    }
    /// The x, y, z of M (p, 0): no translation.
    CPFixedVector3 transformDirection(const CPFixedVector3& p) const;
    /// The transpose of M times v (the row vector v times M).
    CPFixedVector4 transformTransposed(const CPFixedVector4& v) const;
    /// The inverse by cofactors; a matrix whose determinant is exactly zero becomes the identity.
    void invert();

    /// Rotation about an arbitrary axis, counter-clockwise seen from the axis tip.
    void rotation(const CPFixedVector3& axis, CPFixed angle);
    /// Rotation about 'x', 'y' or 'z' (either case); any other letter gives the identity.
    void axisRotation(char axis, CPFixed angle);
    void translation(const CPFixedVector3& t) { translation(t.x, t.y, t.z); }
    void translation(CPFixed tx, CPFixed ty, CPFixed tz);
    void scaling(CPFixed sx, CPFixed sy, CPFixed sz, CPFixed sw);
    /// Perspective projection; the field of view is in degrees, strictly between 0 and 360, near and far differ.
    void perspective(CPFixed fovyDegrees, CPFixed aspect, CPFixed nearPlane, CPFixed farPlane);
    /// Orthographic projection of a non-empty box.
    void ortho(CPFixed left, CPFixed right, CPFixed bottom, CPFixed top, CPFixed nearPlane, CPFixed farPlane);
};

#pragma pack(pop)

static_assert(sizeof(CPFixedMatrix4) == 64);

}  // namespace device
