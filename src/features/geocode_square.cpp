/*
 * Tests a segment against the square by parametric clipping, and gathers the collections of kind 0
 * files that meet a rectangle.
 */
#include "features/geocode_square.h"

#include <algorithm>

namespace features {

bool SPGeocodeSquare::meetsSegment(const geometry::CPPOINT& a, const geometry::CPPOINT& b) const {
    // Clips the segment's parameter range against the four edges.
    double t0 = 0.0, t1 = 1.0;
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - left, right - a.x, a.y - bottom, top - a.y};
    // For a square from 0 to 10 and a segment from (-10, 5) to (10, 5), the left edge raises t0 to
    // 0.5, the right edge keeps t1 at 1, and the segment meets the square.
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            // A segment parallel to this edge pair cannot cross it, so a negative distance rules
            // it out; zero lies on the edge and passes.
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    return true;
}

data::CPCollectionArray roadFileCollectionsIn(data::CPObjectCache& cache, const base::SPDRect& rect) {
    data::CPCollectionArray collections;
    for (std::uint32_t i = 0; i < cache.getCaches().getSize(); ++i) {
        data::CPCache* source = cache.getCaches()[i];
        if (source->getFileKind() == 0)
            base::ignoreResult(
                source->getObjectsInRect(rect, collections),
                "a list that cannot be read stays empty or short, and what follows works with what it holds");
    }
    return collections;
}

}  // namespace features
