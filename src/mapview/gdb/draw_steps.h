#pragma once

// The steps that the graphic objects share to bring a shape to the screen:
// clipping lines and rings to the drawn rectangle, thinning them to the size
// of a pixel, and reading the owner's profile for legend samples and
// selection drawings. Work arrays come from the drawing context's scratch
// buffers, so nothing is allocated per object.

#include "base/coords/d_point.h"
#include "geometry/point_geometry.h"
#include "mapview/gdb/draw_context.h"

#include <cstdint>
#include <functional>

namespace mapview {

class CPGraphicObject;

/// The rectangle of a box given by its lower-left and upper-right corners (map units, y up).
inline base::SPDRect rectBetween(const geometry::CPPointGeometry& min, const geometry::CPPointGeometry& max) {
    base::SPDRect out;
    out.set(min.getPoint()->x, max.getPoint()->y, max.getPoint()->x, min.getPoint()->y);
    return out;
}

/// One pixel in map units: the larger side of the rectangle over the context's pixel extent.
double pixelSize(const SPDrawContext& context);

/// Clips a polyline to the context's rectangle and hands each piece to `piece`
/// (points, count) in order; answers the points left in all. A piece handler
/// that answers true ends the walk.
int forEachClippedPiece(SPDrawContext& context, const base::CPPOINT* points, int count, const base::SPDRect& rect,
                        const std::function<bool(const base::CPPOINT*, int)>& piece);

/// The simplification of a polyline into a scratch buffer of the context (buffer `slot`).
int simplifyInto(SPDrawContext& context, int slot, const base::CPPOINT* points, int count, double tolerance,
                 const base::CPPOINT** out);

/// The rectangle that fills are cut to. The clipper puts its cuts on whole map units, up to a unit off the true
/// edge, and the cut edge carries that error back into the frame: where a unit spans several pixels, the context's
/// rectangle is widened on every side by 30,000 pixels, as far as the drawing layer takes safely, so that the edges
/// that end within that are drawn as stored.
base::SPDRect fillClipRect(const SPDrawContext& context);

/// Rings ready to fill: clipped to `clipRect` (the context's rectangle when it is null; nothing is clipped when
/// `clip` is false), thinned with the tolerance, and without rings that stay within `minExtent` in both
/// directions.
struct SPPreparedRings {
    const base::CPPOINT* points = nullptr;
    const std::int32_t* counts = nullptr;
    int totalPoints = 0;
    int ringCount = 0;
};
SPPreparedRings prepareRings(SPDrawContext& context, const base::CPPOINT* points, const int* ringCounts,
                             int totalPoints, int ringCount, bool clip, double tolerance, double minExtent,
                             const base::SPDRect* clipRect = nullptr);

/// The fill of an area's rings over the view: clipped to `fillClipRect`, thinned to two pixels, and
/// without rings smaller than a hundredth of the rectangle's larger side. Nothing is drawn when no ring is left.
void fillRings(SPDrawContext& context, std::int32_t patternId, const base::CPPOINT* points, const int* ringCounts,
               int totalPoints, int ringCount);

/// Whether the profile's attribute 0 of the code has a largest scale that the scale exceeds.
bool sampleOutOfScale(const CPGraphicObject& object, std::uint16_t featureCode, std::uint32_t scale);
/// The GL object of (code, attribute) in the owner's profile at the scale; 0 without one.
std::int32_t profileGlId(const CPGraphicObject& object, std::uint16_t featureCode, std::uint16_t attribute,
                         std::uint32_t scale);

/// The region of an object id and the index of its source.
inline int sourceOfId(std::uint32_t id) { return static_cast<int>(id & 0xFFu); }
inline int regionOfId(std::uint32_t id) { return static_cast<int>(id >> 17); }

/// Texts reach the view through this format, so that they are drawn as they stand.
inline constexpr const char16_t* kLiteralText = u"%s";

}  // namespace mapview
