// The arrow of the next manoeuvre, drawn over the route when the view is close to the ground.
//
//            after (carried on through a roundabout or past a stretch shorter than 2 L)
//              ^
//              |  1.33 L (at most half of after)
//     next  +--+
//           |
//           |  next's line, or L of it (2 L for a U-turn)
//   --------+
//   cur: L before its end
//
// L grows with the camera distance and with "ManeuverMinLength"; it never exceeds the stretch it is measured on.

#include "data/object_cache.h"
#include "device/engine3d/route_presentation.h"
#include "device/engine3d/scene_context.h"
#include "device/engine3d/style_set.h"
#include "geometry/primitives/measure.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/refined_direction.h"
#include "routing/directions/schedule.h"

#include <vector>

namespace device {

using base::CPPOINT;

namespace {

/// The arrow's length per unit of camera distance and of the length setting.
constexpr float kDistanceFactor = 0.0014285714f;
constexpr float kLengthFactor = 0.55f;
/// How far the arrow reaches into the road after a roundabout, in arrow lengths.
constexpr double kExitReach = 1.33;

const geometry::CPPolylineGeometry* lineOf(const directions::CPRefinedDirection* direction) {
    const geometry::CPPolylineGeometry* line = direction ? direction->getLineGeometry() : nullptr;
    return line && line->getPointCount() > 0 ? line : nullptr;
}

double lengthOf(const geometry::CPPolylineGeometry& line) {
    double length = 0.0;
    base::ignoreResult(
        line.getLength(&length),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    return length;
}

CPPOINT lastPoint(const geometry::CPPolylineGeometry& line) { return line.getPoints()[line.getPointCount() - 1]; }

/// The point at a distance from the line's start; its end when the line is shorter.
CPPOINT fromStart(const geometry::CPPolylineGeometry& line, double distance) {
    CPPOINT out = lastPoint(line);
    geometry::pointAtDistanceFromStart(line.getPoints(), static_cast<int>(line.getPointCount()), distance, 0.0, &out);
    return out;
}

/// The point at a distance before the line's end; its start when the line is shorter.
CPPOINT beforeEnd(const geometry::CPPolylineGeometry& line, double distance) {
    CPPOINT out = line.getPoints()[0];
    geometry::pointAtDistanceFromEnd(line.getPoints(), static_cast<int>(line.getPointCount()), distance, 0.0, &out);
    return out;
}

/// Appends the line's points, leaving out its first when it continues the arrow.
void append(std::vector<CPPOINT>& arrow, const geometry::CPPolylineGeometry& line, bool skipFirst) {
    const CPPOINT* p = line.getPoints();
    arrow.insert(arrow.end(), p + (skipFirst ? 1 : 0), p + line.getPointCount());
}

/// The arrow's length in map units: the camera distance × the setting in map units × the two factors.
float arrowLength(const CPSceneContext3D& context, std::int32_t minLengthMetres) {
    const data::CPObjectCache* cache = data::objectCache();
    const double metresPerUnit = cache ? cache->unitsToMeters(1.0) : 1.0;
    const auto units = static_cast<float>(minLengthMetres / (metresPerUnit > 0.0 ? metresPerUnit : 1.0));
    return static_cast<float>(context.m_nViewMeasure) * units * kDistanceFactor * kLengthFactor;
}

}  // namespace

int CPRoutePresentation3D::buildManoeuvreArrow(CPSceneContext3D& context, std::int32_t passThrough,
                                               routing::CPRouteCalculator* calculator) {
    if (!calculator || !calculator->isRouteValid()) return 0;
    directions::CPSchedule* schedule = calculator->getSchedule();
    if (!schedule) return 0;
    int i = schedule->getCurrent();
    const int count = schedule->getCount();
    if (i < 0 || i >= count) return 0;

    const float length = arrowLength(context, m_nManeuverMinLength);
    double l = length;
    float a = length;
    // Stretches without a manoeuvre of their own are passed over to the first real manoeuvre.
    while (i + 2 < count && schedule->getItem(i + 1)->getCode() == directions::kCodeStraight) ++i;
    directions::CPRefinedDirection* next = i + 1 < count ? schedule->getItem(i + 1) : nullptr;
    directions::CPRefinedDirection* after = i + 2 < count ? schedule->getItem(i + 2) : nullptr;
    const geometry::CPPolylineGeometry* curLine = lineOf(schedule->getItem(i));
    const geometry::CPPolylineGeometry* nextLine = lineOf(next);
    const geometry::CPPolylineGeometry* afterLine = lineOf(after);
    if (!curLine || curLine->getPointCount() < 2 || !nextLine) return 0;

    l = std::min(l, lengthOf(*curLine));
    if (const base::HRESULT hr =
            directions::getLinePiece(*curLine, beforeEnd(*curLine, l), lastPoint(*curLine), &m_arrowPieces[0]);
        base::failed(hr))
        return hr;
    const double nextLength = lengthOf(*nextLine);
    l = std::min(l, nextLength);
    a *= 2.0f;

    const bool throughRoundabout = next->getCode() == directions::kCodeRoundabout && !next->isSlipRoad();
    // A stretch shorter than the arrow (the few metres across a junction) is passed through whatever follows it:
    // ending there would leave the arrow's head on the junction, pointing nowhere the driver can read.
    const bool shortStretch = after && nextLength < a;
    std::vector<CPPOINT> arrow;
    append(arrow, m_arrowPieces[0], false);
    if (afterLine && (throughRoundabout || shortStretch)) {
        // The arrow reaches into the road taken as far as it would have reached into a long stretch.
        const double afterLength = lengthOf(*afterLine);
        l = length;
        if (l > afterLength) l = afterLength / 2.0;
        if (const base::HRESULT hr = directions::getLinePiece(*afterLine, afterLine->getPoints()[0],
                                                              fromStart(*afterLine, kExitReach * l), &m_arrowPieces[2]);
            base::failed(hr))
            return hr;
        if (nextLine->getPointCount() < 2) return 0;
        append(arrow, *nextLine, true);
        append(arrow, m_arrowPieces[2], true);
    } else {
        const double reach = next->getCode() == directions::kCodeUTurn ? 2.0 * l : l;
        if (nextLine->getPointCount() < 2) return 0;
        if (const base::HRESULT hr = directions::getLinePiece(*nextLine, nextLine->getPoints()[0],
                                                              fromStart(*nextLine, reach), &m_arrowPieces[1]);
            base::failed(hr))
            return hr;
        if (m_arrowPieces[1].getPointCount() < 2) return 0;
        append(arrow, m_arrowPieces[1], true);
    }
    m_pStyleSet->drawOverlayLine(passThrough, context, kArrowStyle, arrow.data(),
                                 static_cast<std::int32_t>(arrow.size()), kArrowWidth);
    return 0;
}

}  // namespace device
