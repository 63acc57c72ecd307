#pragma once

// Random shapes for the tests that hold the geometry against an oracle.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/geometry.h"

namespace geometry::testing {

/// A closed star-shaped ring of n corners round (cx, cy), each at a random
/// radius from 0.3 r to r: simple, and often concave.
inline std::vector<CPPOINT> randomStar(std::mt19937& rng, int n, double cx, double cy, double r) {
    std::uniform_real_distribution<double> radius(0.3 * r, r);
    std::vector<CPPOINT> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double q = radius(rng);
        pts.push_back({static_cast<int32_t>(cx + q * std::cos(a)), static_cast<int32_t>(cy + q * std::sin(a))});
    }
    pts.push_back(pts.front());
    return pts;
}

}  // namespace geometry::testing
