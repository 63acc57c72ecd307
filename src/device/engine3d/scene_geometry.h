#pragma once

// Small steps that the presentations share: the box of a spatial object, rectangle conversions and tests, and
// the kind of a geometry.

#include "base/coords/d_point.h"
#include "data/object.h"
#include "device/engine3d/quad_tree.h"
#include "device/engine3d/scene_context.h"

namespace geometry {
class CPGeometry;
}

namespace device {

/// The extent of a spatial object as floats; false (and an empty box) for other objects.
bool objectBounds(data::CPObject* object, SPSceneRect& out);
base::SPDRect toDRect(const SPSceneRect& r);
/// The rectangle in whole map units, each side cut towards zero and saturated.
SPQuadRect toQuadRect(const SPSceneRect& r);
/// The larger of the rectangle's width and height.
float largerSide(const SPSceneRect& r);
/// Whether inner lies within outer, each side allowed the tolerance.
bool liesWithin(const SPSceneRect& inner, const SPSceneRect& outer, float tolerance);
bool overlaps(const SPSceneRect& a, const SPSceneRect& b);
/// The point halfway along a polyline by length; false for fewer than two points.
bool midpointOfPolyline(const base::CPPOINT* points, int count, float& x, float& y);
/// The rectangle shrunk on each side by a fraction of its width (left and right) and of its height (bottom and
/// top).
SPSceneRect shrunkBy(const SPSceneRect& r, float fraction);
/// The first piece that clipping a polyline to `rect` leaves, simplified with the context's second tolerance, in
/// point array 0 (the clipping uses point array 2 and integer array 0). Its point count; 0 when nothing is visible.
int firstVisiblePiece(CPSceneContext3D& context, const base::CPPOINT* points, int count, const SPSceneRect& rect,
                      const base::CPPOINT*& piece);
/// Rings thinned with the area tolerance, as `geometry::simplifyMultiPolyline` thins them, into `out` and
/// `outCounts`. Thinning may fold a ring across itself or across another ring, and the fill would then show
/// shards; such rings are thinned again with half the tolerance, and kept as they came when that does not help
/// either. The number of rings written.
int thinRingsWithoutCrossing(const base::CPPOINT* points, const int* rings, int pointCount, int ringCount,
                             base::CPPOINT* out, std::int32_t* outCounts, int& outPoints, double tolerance,
                             double minExtent);
/// Whether two segments of the rings cross each other, touching not counted.
bool ringsCross(const base::CPPOINT* points, const std::int32_t* rings, int ringCount);
/// The point of a point geometry (kind 49); false for other kinds and null.
bool pointOf(geometry::CPGeometry* geometry, float& x, float& y);

}  // namespace device
