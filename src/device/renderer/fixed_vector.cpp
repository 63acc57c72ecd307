/*
 * Measures, rescales and projects fixed-point vectors. The 2D methods shrink large vectors first
 * and then use a 64-bit sum of squares, while the 3D ones take the length in floats, where the
 * squares cannot wrap.
 */
#include "device/renderer/fixed_vector.h"

#include <cmath>

namespace device {

CPFixed fixedVectorLength(const CPFixedVector2& v) {
    return fixedSqrt64(fixedMulWide(v.x, v.x) + fixedMulWide(v.y, v.y));
}

CPFixed fixedVector3Length(const CPFixedVector3& v) {
    const float x = fixedToFloat(v.x), y = fixedToFloat(v.y), z = fixedToFloat(v.z);
    const float sum = (z * z + y * y) + x * x;
    const float root = static_cast<float>(std::sqrt(static_cast<double>(sum)));
    return fixedFromFloat(root);
}

CPFixedVector2& CPFixedVector2::prescale() {
    const CPFixed ax = fixedAbs(x), ay = fixedAbs(y);
    const CPFixed m = ax > ay ? ax : ay;
    // Compares whole parts only, so 128.5 passes unchanged; (512, 256) is divided by 4.0 and
    // becomes (128, 64).
    if ((m.word & ~0xFFFF) > 0x800000) {
        const CPFixed s = m / CPFixed(0x800000);
        x /= s;
        y /= s;
    }
    return *this;
}

CPFixedVector2& CPFixedVector2::normalize() {
    prescale();
    const CPFixed length = fixedVectorLength(*this);
    // Pre-scaling keeps this reciprocal precise: length 10000 would leave it only about 6 words,
    // length 128 gives 512.
    const CPFixed r = length > FIXED_ZERO ? FIXED_ONE / length : FIXED_ZERO;
    x *= r;
    y *= r;
    return *this;
}

CPFixedVector2& CPFixedVector2::setLength(CPFixed target) {
    prescale();
    // For (3, 4) and target 10, c is about 0.5 and r about 2, giving about (6, 8).
    const CPFixed c = fixedVectorLength(*this) / target;
    const CPFixed r = c > FIXED_ZERO ? FIXED_ONE / c : FIXED_ZERO;
    x *= r;
    y *= r;
    return *this;
}

CPFixedVector3& CPFixedVector3::normalize() {
    const CPFixed length = fixedVector3Length(*this);
    const CPFixed r = length.word > 0 ? FIXED_ONE / length : FIXED_ZERO;
    x *= r;
    y *= r;
    z *= r;
    return *this;
}

CPFixedVector3 CPFixedVector4::project() {
    if (w > FIXED_EPSILON || w < -FIXED_EPSILON) {
        // Dividing by |w| keeps the signs: x = 4 with w = -2 gives 2.
        const CPFixed d = fixedAbs(w);
        return {x / d, y / d, z / d};
    }
    w = w > FIXED_ZERO ? FIXED_EPSILON : -FIXED_EPSILON;
    return {FIXED_ZERO, FIXED_ZERO, FIXED_ZERO};
}

}  // namespace device
