/*
 * Builds, multiplies and inverts 4x4 fixed-point matrices that act on column vectors. The builders
 * overwrite the whole matrix, so transforms are combined with operator*=, and the factor
 * multiplied in last acts on a vector first. Rotation angles are in radians and pass through the
 * table-based sine and cosine, whose rounding carries into the elements.
 */
#include "device/renderer/fixed_matrix.h"

#include "device/renderer/fixed_trig.h"

namespace device {

void CPFixedMatrix4::setIdentity() {
    for (int k = 0; k < 16; ++k) word(k) = FIXED_ZERO;
    for (int i = 0; i < 4; ++i) at(i, i) = FIXED_ONE;
}

CPFixedMatrix4& CPFixedMatrix4::operator*=(const CPFixedMatrix4& b) {
    // Needs its own storage: every element of a row reads the whole old row, and b may be this
    // same matrix, as in m *= m.
    CPFixedMatrix4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            result.at(r, c) =
                at(r, 0) * b.at(0, c) + at(r, 1) * b.at(1, c) + at(r, 2) * b.at(2, c) + at(r, 3) * b.at(3, c);
        }
    }
    *this = result;
    return *this;
}

CPFixedMatrix4& CPFixedMatrix4::operator/=(CPFixed d) {
    for (int k = 0; k < 16; ++k) word(k) /= d;
    return *this;
}

CPFixedVector3 CPFixedMatrix4::transformDirection(const CPFixedVector3& p) const {
    // With w = 0 the fourth column, where translation() puts its offsets, adds nothing.
    const CPFixedVector4 v = transform({p.x, p.y, p.z, FIXED_ZERO});
    return {v.x, v.y, v.z};
}

CPFixedVector4 CPFixedMatrix4::transformTransposed(const CPFixedVector4& v) const {
    return {columns[0].dot(v), columns[1].dot(v), columns[2].dot(v), columns[3].dot(v)};
}

void CPFixedMatrix4::invert() {
    CPFixed s[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) s[4 * r + c] = at(r, c);

    // Pair products of rows 2 and 3, then the cofactors of rows 0 and 1.
    const CPFixed p0 = s[10] * s[15], p1 = s[11] * s[14], p2 = s[9] * s[15], p3 = s[11] * s[13];
    const CPFixed p4 = s[9] * s[14], p5 = s[10] * s[13], p6 = s[8] * s[15], p7 = s[11] * s[12];
    const CPFixed p8 = s[8] * s[14], p9 = s[10] * s[12], p10 = s[8] * s[13], p11 = s[9] * s[12];
    CPFixed d[16];
    d[0] = p0 * s[5] + p3 * s[6] + p4 * s[7] - p1 * s[5] - p2 * s[6] - p5 * s[7];
    d[1] = p1 * s[4] + p6 * s[6] + p9 * s[7] - p0 * s[4] - p7 * s[6] - p8 * s[7];
    d[2] = p2 * s[4] + p7 * s[5] + p10 * s[7] - p3 * s[4] - p6 * s[5] - p11 * s[7];
    d[3] = p5 * s[4] + p8 * s[5] + p11 * s[6] - p4 * s[4] - p9 * s[5] - p10 * s[6];
    d[4] = p1 * s[1] + p2 * s[2] + p5 * s[3] - p0 * s[1] - p3 * s[2] - p4 * s[3];
    d[5] = p0 * s[0] + p7 * s[2] + p8 * s[3] - p1 * s[0] - p6 * s[2] - p9 * s[3];
    d[6] = p3 * s[0] + p6 * s[1] + p11 * s[3] - p2 * s[0] - p7 * s[1] - p10 * s[3];
    d[7] = p4 * s[0] + p9 * s[1] + p10 * s[2] - p5 * s[0] - p8 * s[1] - p11 * s[2];

    // Pair products of rows 0 and 1, then the cofactors of rows 2 and 3.
    const CPFixed q0 = s[2] * s[7], q1 = s[3] * s[6], q2 = s[1] * s[7], q3 = s[3] * s[5];
    const CPFixed q4 = s[1] * s[6], q5 = s[2] * s[5], q6 = s[0] * s[7], q7 = s[3] * s[4];
    const CPFixed q8 = s[0] * s[6], q9 = s[2] * s[4], q10 = s[0] * s[5], q11 = s[1] * s[4];
    d[8] = q0 * s[13] + q3 * s[14] + q4 * s[15] - q1 * s[13] - q2 * s[14] - q5 * s[15];
    d[9] = q1 * s[12] + q6 * s[14] + q9 * s[15] - q0 * s[12] - q7 * s[14] - q8 * s[15];
    d[10] = q2 * s[12] + q7 * s[13] + q10 * s[15] - q3 * s[12] - q6 * s[13] - q11 * s[15];
    d[11] = q5 * s[12] + q8 * s[13] + q11 * s[14] - q4 * s[12] - q9 * s[13] - q10 * s[14];
    d[12] = q2 * s[10] + q5 * s[11] + q1 * s[9] - q4 * s[11] - q0 * s[9] - q3 * s[10];
    d[13] = q8 * s[11] + q0 * s[8] + q7 * s[10] - q6 * s[10] - q9 * s[11] - q1 * s[8];
    d[14] = q6 * s[9] + q11 * s[11] + q3 * s[8] - q10 * s[11] - q2 * s[8] - q7 * s[9];
    d[15] = q10 * s[10] + q4 * s[8] + q9 * s[9] - q8 * s[9] - q11 * s[10] - q5 * s[8];

    const CPFixed det = s[0] * d[0] + s[1] * d[1] + s[2] * d[2] + s[3] * d[3];
    // Tests the rounded determinant: a diagonal of 1/64, 1/64, 1/64, 1 gives 1024 * 16 / 65536 =
    // 0.25 word, which becomes 0 and yields the identity.
    if (det == FIXED_ZERO) {
        setIdentity();
        return;
    }
    // d[4r + c] is the cofactor of row r, column c, but word 4r + c is row c, column r. The plain
    // copy therefore transposes, as the inverse requires: d[1] lands in row 1, column 0.
    for (int k = 0; k < 16; ++k) word(k) = d[k];
    *this /= det;
}

void CPFixedMatrix4::rotation(const CPFixedVector3& axis, CPFixed angle) {
    CPFixedVector3 a = axis;
    a.normalize();
    const CPFixed x = a.x, y = a.y, z = a.z;
    // A zero axis stays zero after normalize(), which leaves c on the first three diagonal
    // elements and zeros beside them.
    const CPFixed s = fixedSin(angle), c = fixedCos(angle), t = FIXED_ONE - c;
    const CPFixed xx = x * x, yy = y * y, zz = z * z;
    setIdentity();
    at(0, 0) = t * xx + c;
    at(1, 0) = s * z + (t * x) * y;
    at(2, 0) = (t * x) * z - s * y;
    at(0, 1) = (t * x) * y - s * z;
    at(1, 1) = t * yy + c;
    at(2, 1) = s * x + (t * y) * z;
    at(0, 2) = s * y + (t * x) * z;
    at(1, 2) = (t * y) * z - s * x;
    at(2, 2) = t * zz + c;
}

void CPFixedMatrix4::axisRotation(char axis, CPFixed angle) {
    // The cosine of angle 0 is 65534 words, so even a zero turn leaves two diagonal elements just
    // below 1.0.
    const CPFixed s = fixedSin(angle), c = fixedCos(angle);
    setIdentity();
    switch (axis) {
    case 'x':
    case 'X':
        at(1, 1) = c, at(1, 2) = -s, at(2, 1) = s, at(2, 2) = c;
        break;
    case 'y':
    case 'Y':
        at(0, 0) = c, at(0, 2) = s, at(2, 0) = -s, at(2, 2) = c;
        break;
    case 'z':
    case 'Z':
        at(0, 0) = c, at(0, 1) = -s, at(1, 0) = s, at(1, 1) = c;
        break;
    default:
        break;
    }
}

void CPFixedMatrix4::translation(CPFixed tx, CPFixed ty, CPFixed tz) {
    setIdentity();
    at(0, 3) = tx;
    at(1, 3) = ty;
    at(2, 3) = tz;
}

void CPFixedMatrix4::scaling(CPFixed sx, CPFixed sy, CPFixed sz, CPFixed sw) {
    setIdentity();
    at(0, 0) = sx;
    at(1, 1) = sy;
    at(2, 2) = sz;
    at(3, 3) = sw;
}

void CPFixedMatrix4::perspective(CPFixed fovyDegrees, CPFixed aspect, CPFixed nearPlane, CPFixed farPlane) {
    const CPFixed a = fixedDegToRad(fovyDegrees / FIXED_TWO);
    // Cotangent of half the field of view: 90 degrees gives about 1.0, a narrower view a larger
    // scale.
    const CPFixed f = fixedCos(a) / fixedSin(a);
    const CPFixed depth = farPlane - nearPlane;
    for (int k = 0; k < 16; ++k) word(k) = FIXED_ZERO;
    at(0, 0) = f / aspect;
    at(1, 1) = f;
    at(2, 2) = -(farPlane + nearPlane) / depth;
    // Makes the resulting w equal to -z; at(3, 3) must stay zero for this, hence no setIdentity().
    at(3, 2) = -FIXED_ONE;
    // 2 * far * near must stay below 32768.0 before the division. With near 1 and far 3 the row
    // holds -2 and -3, so z = -1 maps to -1 and z = -3 to 3 / 3 = 1.
    at(2, 3) = -((FIXED_TWO * farPlane) * nearPlane) / depth;
}

void CPFixedMatrix4::ortho(CPFixed left, CPFixed right, CPFixed bottom, CPFixed top, CPFixed nearPlane,
                           CPFixed farPlane) {
    for (int k = 0; k < 16; ++k) word(k) = FIXED_ZERO;
    // Maps each side of the box to -1 or 1: left 0 and right 4 give scale 0.5 and offset -1. The z
    // scale is negative, so z = -near maps to -1.
    at(0, 0) = FIXED_TWO / (right - left);
    at(1, 1) = FIXED_TWO / (top - bottom);
    at(2, 2) = -FIXED_TWO / (farPlane - nearPlane);
    at(0, 3) = (-left - right) / (right - left);
    at(1, 3) = (-top - bottom) / (top - bottom);
    at(2, 3) = (-farPlane - nearPlane) / (farPlane - nearPlane);
    at(3, 3) = FIXED_ONE;
}

}  // namespace device
