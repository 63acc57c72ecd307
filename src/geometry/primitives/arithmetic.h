#pragma once

// The three numeric forms of the point-array algorithms as one type parameter:
// the exact integer form works on 64-bit differences and products, the single
// and double forms convert every coordinate difference to their own type.

#include <cstdint>

#include "geometry/primitives/point_types.h"

namespace geometry::detail {

/// The exact form's type: 64-bit products of differences at the ends of the 32-bit
/// range need more than 64 bits, so the exact form works in 128.
using Wide = __int128;

template <class T>
inline T diff(int32_t a, int32_t b) {
    return static_cast<T>(static_cast<int64_t>(a) - static_cast<int64_t>(b));
}

/// cross(K; A, B) = (A.x - K.x)(B.y - K.y) - (A.y - K.y)(B.x - K.x).
template <class T>
inline T cross(const CPPOINT& k, const CPPOINT& a, const CPPOINT& b) {
    const T l = diff<T>(a.x, k.x) * diff<T>(b.y, k.y);
    const T r = diff<T>(a.y, k.y) * diff<T>(b.x, k.x);
    return l - r;
}

/// u x v for u = A - K, v = B - K.
template <class T>
inline T dot(const CPPOINT& k, const CPPOINT& a, const CPPOINT& b) {
    const T l = diff<T>(a.x, k.x) * diff<T>(b.x, k.x);
    const T r = diff<T>(a.y, k.y) * diff<T>(b.y, k.y);
    return l + r;
}

template <class T>
inline int sign(T v) {
    return v > T(0) ? 1 : (v < T(0) ? -1 : 0);
}

}  // namespace geometry::detail
