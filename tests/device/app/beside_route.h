#pragma once
// Where a point lies beside a route line, worked out from the line's own points: the oracle of the tests that check
// what the guidance says of the places it passes.

#include <algorithm>
#include <cmath>

#include "geometry/polyline_geometry.h"

namespace guidancetest {

/// A point's distance from the line, how far along the line its foot lies, and its side (map units).
struct Beside {
    double across = 1e300, along = 0;
    bool left = false;
};

inline Beside besideOf(const geometry::CPPolylineGeometry& line, double x, double y) {
    Beside best;
    double walked = 0;
    const geometry::CPPOINT* p = line.getPoints();
    for (std::uint32_t i = 1; i < line.getPointCount(); ++i) {
        const double ax = p[i - 1].x, ay = p[i - 1].y, dx = p[i].x - ax, dy = p[i].y - ay;
        const double len2 = dx * dx + dy * dy, len = std::sqrt(len2);
        const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0.0;
        const double d = std::hypot(x - (ax + t * dx), y - (ay + t * dy));
        if (d < best.across) best = {d, walked + t * len, dx * (y - ay) - dy * (x - ax) > 0};
        walked += len;
    }
    return best;
}

}  // namespace guidancetest
