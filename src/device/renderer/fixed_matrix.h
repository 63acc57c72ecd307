#pragma once

// 4x4 matrices of 16.16 values, in the column-major word order that the GL matrix entry points take: element
// (row r, column c) is word 4c + r, so the translation lies in words 12 to 14.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    /// M v, every product rounded on its own (see CPFixed) before the wrapping sum of each row.
    CPFixedVector4 transform(const CPFixedVector4& v) const {
#if defined(__SSE2__)
        return transformSse2(v);
#else
        const CPFixedVector4& c0 = columns[0];
        const CPFixedVector4& c1 = columns[1];
        const CPFixedVector4& c2 = columns[2];
        const CPFixedVector4& c3 = columns[3];
        return {c0.x * v.x + c1.x * v.y + c2.x * v.z + c3.x * v.w, c0.y * v.x + c1.y * v.y + c2.y * v.z + c3.y * v.w,
                c0.z * v.x + c1.z * v.y + c2.z * v.z + c3.z * v.w, c0.w * v.x + c1.w * v.y + c2.w * v.z + c3.w * v.w};
#endif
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

private:
#if defined(__SSE2__)
    // The same products four rows at a time. SSE2 multiplies only unsigned words, so both factors are biased by
    // 2^31: a b = (a + 2^31)(b + 2^31) - 2^31 (a + 2^31) - 2^31 (b + 2^31) + 2^62. The subtracted terms are
    // multiples of 2^16, so each product's bits 16 to 47 are those of the unsigned product less
    // ((a + 2^31) + (b + 2^31)) << 15; 2^62 leaves no trace there. Every bit of the result is that of the scalar
    // rules, wrapping included.
    CPFixedVector4 transformSse2(const CPFixedVector4& v) const {
        const __m128i bias = _mm_set1_epi32(INT32_MIN);
        const __m128i vb = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&v)), bias);
        __m128i even = _mm_setzero_si128(), odd = _mm_setzero_si128(), rowSum = _mm_setzero_si128();
        auto column = [&](int c, __m128i b) {
            const __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&columns[c])), bias);
            rowSum = _mm_add_epi32(rowSum, a);
            even = _mm_add_epi32(even, _mm_srli_epi64(_mm_mul_epu32(a, b), 16));                    // rows 0, 2
            odd = _mm_add_epi32(odd, _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(a, 32), b), 16));  // rows 1, 3
        };
        column(0, _mm_shuffle_epi32(vb, 0x00));
        column(1, _mm_shuffle_epi32(vb, 0x55));
        column(2, _mm_shuffle_epi32(vb, 0xAA));
        column(3, _mm_shuffle_epi32(vb, 0xFF));
        __m128i vSum = _mm_add_epi32(vb, _mm_shuffle_epi32(vb, 0x4E));
        vSum = _mm_add_epi32(vSum, _mm_shuffle_epi32(vSum, 0xB1));
        const __m128i products = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
        const __m128i rows = _mm_sub_epi32(products, _mm_slli_epi32(_mm_add_epi32(rowSum, vSum), 15));
        CPFixedVector4 out;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&out), rows);
        return out;
    }
#endif
};

#pragma pack(pop)

static_assert(sizeof(CPFixedMatrix4) == 64);

}  // namespace device
