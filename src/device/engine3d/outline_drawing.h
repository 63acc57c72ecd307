#pragma once

// The outline of an area object (an administrative unit, a settlement) as the presentations draw it: its rings as
// border lines and its polygon as a filled area, both clipped to the view.

#include "base/result.h"
#include "device/engine3d/scene_context.h"

#include <functional>

namespace data {
class CPArea;
}  // namespace data

namespace device {

class CPStyleSet3D;

/// Points and points per ring of an outline, read in place or into the context's scratch arrays.
struct SPOutline {
    const base::CPPOINT* points = nullptr;
    const int* rings = nullptr;
    int pointCount = 0;
    int ringCount = 0;
};

/// The context's scratch arrays 1 to 3 for clipping an area of `points` points in `rings` rings to a rectangle
/// and simplifying it. Clipping a ring edge by edge can add points at every crossing and split rings, and the
/// arrays allow for both.
struct SPAreaScratch {
    base::CPPOINT* simplified = nullptr;
    std::int32_t* simplifiedCounts = nullptr;
    base::CPPOINT* clipped = nullptr;
    std::int32_t* clippedCounts = nullptr;
    base::CPPOINT* work = nullptr;

    /// False when one of the arrays could not be had.
    bool reserve(CPSceneContext3D& context, int points, int rings);
};

/// Reads an outline of the given size: the reader fills (point buffer, ring buffer) or points at its own data,
/// as the kernel's outline calls do. The buffers are the context's point array 0 and integer array 0. False when
/// the outline is empty, the read fails or the ring sizes do not add up to the points.
using OutlineReader =
    std::function<base::HRESULT(base::CPPOINT* pointBuffer, int* ringBuffer, const base::CPPOINT** points,
                                const int** rings, int* pointCount, int* ringCount)>;
bool readOutline(CPSceneContext3D& context, int pointCount, int ringCount, const OutlineReader& read, SPOutline& out);
/// The reader of a map area's stored rings.
OutlineReader rawGeometryOf(data::CPArea& area);

/// Draws every ring as a line in `style`, clipped to the view and each piece simplified with `tolerance`. Returns
/// the number of points left over all rings by the clipping (below 2: nothing of the outline is in view).
int drawOutlineBorder(CPStyleSet3D& styles, std::int32_t passThrough, CPSceneContext3D& context,
                      const SPOutline& outline, std::uint16_t style, float tolerance);

/// Fills the outline's polygon in `fill`, without outline, clipped to the view and simplified with the area
/// tolerance; rings that shrink to within the minimum extent are dropped.
void drawOutlineArea(CPStyleSet3D& styles, std::int32_t passThrough, CPSceneContext3D& context,
                     const SPOutline& outline, std::uint16_t fill);

}  // namespace device
