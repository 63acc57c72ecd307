#pragma once

// Spatial questions about the road network, answered through the data-set
// manager: the road element nearest to a map point, the elements near a
// point or in a rectangle. The elements are those of the routing-level
// roads of the road layer, in collection and element order. Lengths in metres
// are turned into map units once, at entry; distances are in map units.

#include "base/containers/array.h"
#include "base/coords/d_point.h"
#include "base/result.h"
#include "geometry/primitives/point_types.h"
#include "kernel/config/small_types.h"

namespace geometry {
class CPPolylineGeometry;
}

namespace features {

using base::HRESULT;

/// The layer mask of the routing-level roads.
inline constexpr int kRoadLayerMask = 2;
/// The access filter that takes every element.
inline constexpr int kAccessAny = 0;

/// The bounding box of a line's points.
geometry::SPMinMaxRect lineBounds(const geometry::CPPolylineGeometry& line);
/// The squared distance from (x, y) to a box: no point of a line inside the
/// box is nearer. Slightly below the exact value, so that a line the box
/// rules out could not have won by rounding either.
double boxDistanceSquared(const geometry::SPMinMaxRect& box, int x, int y);

/// The nearest element to (x, y): squares of half-size 1000 m, growing by
/// 1000, 2000, 4000 m ... until one holds an element or the half-size passes
/// 50000 map units. An element counts only when its distance is strictly
/// below the half-size of the pass; of equal distances the first met stays.
/// S_OK with the element (and, when asked, the nearest point of its line),
/// E_FAIL when none. Only the access filter 0 can be answered without the
/// road graph's links: any other gives E_INVALIDARG.
HRESULT findNearestRoadElement(int x, int y, kernel::SPObjectRef* out, geometry::CPPOINT* point, int filter);

/// Appends every element within radius metres (inclusive) that is not yet in
/// refs, with its distance; always S_OK for filter 0.
HRESULT findRoadElementsNear(const base::SPDPoint& point, double radiusMetres, base::CPArray<kernel::SPObjectRef>& refs,
                             base::CPArray<float>& distances, int filter);

/// Appends every element whose line's bounding box meets the rectangle.
HRESULT findRoadElementsInRect(const base::SPDRect& rect, base::CPArray<kernel::SPObjectRef>& refs, int filter);

}  // namespace features
