/*
 * Draws the recorded trace as a line in one fixed style, whatever the profile says. The points are
 * copied into the scene context's buffers, clipped to its clip rectangle, simplified piece by
 * piece and passed to the style set at a fixed pass and elevation.
 */
#include "device/engine3d/gps_trace_presentation.h"

#include "device/engine3d/presentation_resolver.h"
#include "device/engine3d/scene_geometry.h"
#include "device/engine3d/style_set.h"
#include "device/services/gps_manager.h"
#include "geometry/primitives/clip.h"
#include "geometry/primitives/simplify.h"

#include <algorithm>

namespace device {

using base::CPPOINT;

int CPGPSTracePresentation3D::buildGeometry(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                            CPSceneContext3D& context, std::int32_t passThrough) {
    auto* trace = dynamic_cast<CPGPSTraceObject*>(object.get());
    if (!trace || trace->points.getSize() == 0) return 0;
    if (context.m_pResolver) {
        // The record is refreshed as the other presentations do; the trace's own style is fixed.
        IPPresentation fresh = record;
        const std::uint16_t code = kGpsTraceFeatureCode;
        const SPQuadRect view = toQuadRect(context.m_rcView);
        int maxPriority = 0;
        context.m_pResolver->resolveCodes(1, &code, &view, context.m_nScale, &fresh, &maxPriority);
    }
    const auto n = static_cast<std::uint32_t>(trace->points.getSize());
    // The clipped buffers hold twice the number of points because each segment may leave two ends
    // on the rectangle: four points make three segments with at most six ends, and there is room
    // for eight.
    CPPOINT* points = context.reservePoints(3, n);
    CPPOINT* clipped = context.reservePoints(2, 2 * n);
    CPPOINT* simplified = context.reservePoints(0, 2 * n);
    std::int32_t* pieceCounts = context.reserveIntegers(0, 2 * n);
    if (!points || !clipped || !simplified || !pieceCounts) return 0;
    for (std::uint32_t i = 0; i < n; ++i) points[i] = {trace->points[i].x, trace->points[i].y};

    int total = 0;
    int pieces = 0;
    base::ignoreResult(geometry::clipPolylineToRect(points, static_cast<int>(n), clipped, pieceCounts, &total, &pieces,
                                                    toDRect(context.m_rcClip)),
                       "this step always answers success");
    // A single remaining point makes no line, which also covers a trace with only one recorded
    // position.
    if (total <= 1) return 0;
    const CPPOINT* piece = clipped;
    for (int p = 0; p < pieces; ++p) {
        int kept = 0;
        base::ignoreResult(geometry::simplifyPolyline(piece, pieceCounts[p], simplified, &kept, context.m_fTolerance),
                           "this step always answers success");
        // Moves on by the count before simplification, since the pieces lie unsimplified one after
        // another in the clipped buffer.
        piece += pieceCounts[p];
        context.m_nPass = kTracePass;
        context.m_nElevation = kTraceElevation;
        m_pStyleSet->drawLine(passThrough, context, kTraceStyle, simplified, kept);
        // The elevation belongs to the shared context, so it goes back to 0 to keep later drawings
        // from being raised with the trace.
        context.m_nElevation = 0;
    }
    return 0;
}

}  // namespace device
