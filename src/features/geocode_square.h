#pragma once

// The square a reverse geocoder looks into around its query point, and the
// road-and-unit files' collections that meet it.

#include "base/coords/d_point.h"
#include "data/object_cache.h"
#include "data/object_collection.h"
#include "geometry/primitives/point_types.h"

namespace features {

/// An axis-parallel square in map units; a point on an edge lies inside.
struct SPGeocodeSquare {
    double left, bottom, right, top;

    SPGeocodeSquare(int x, int y, double halfSide)
        : left(x - halfSide), bottom(y - halfSide), right(x + halfSide), top(y + halfSide) {}

    bool contains(const geometry::CPPOINT& p) const {
        return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top;
    }
    /// Whether the box from lo to hi overlaps the square.
    bool meetsBox(const geometry::CPPOINT& lo, const geometry::CPPOINT& hi) const {
        return !(hi.x < left || lo.x > right || hi.y < bottom || lo.y > top);
    }
    /// Whether the segment from a to b passes through the square.
    bool meetsSegment(const geometry::CPPOINT& a, const geometry::CPPOINT& b) const;
    base::SPDRect rect() const {
        base::SPDRect r;
        r.set(left, top, right, bottom);
        return r;
    }
};

/// The collections of the road-and-unit files (file kind 0) that meet the
/// rectangle; a file whose list cannot be read adds what it could.
data::CPCollectionArray roadFileCollectionsIn(data::CPObjectCache& cache, const base::SPDRect& rect);

}  // namespace features
