// The geometric tests of the refinement: the angle at which one direction
// leaves another, and where they meet.

#include "data/object_cache.h"
#include "geometry/calculator/geom_calculator.h"
#include "geometry/primitives/measure.h"
#include "routing/directions/road_piece.h"
#include "routing/directions/schedule.h"

#include <cmath>
#include <cstdlib>

namespace directions {

using base::E_FAIL;
using base::S_OK;
using geometry::CPPOINT;

namespace {

// Null and empty lines are refused alike. The helpers below index the points unchecked, so this
// test must come first: with no points, the index in last() would wrap round.
bool hasPoints(const geometry::CPPolylineGeometry* line) { return line && line->getPointCount() > 0; }

CPPOINT first(const geometry::CPPolylineGeometry& line) { return line.getPoints()[0]; }
CPPOINT last(const geometry::CPPolylineGeometry& line) { return line.getPoints()[line.getPointCount() - 1]; }

/// The point d along the line from its start; its last point when the line is shorter.
CPPOINT fromStart(const geometry::CPPolylineGeometry& line, double d) {
    // Preset to the far end, so the result is a point of the line even when the call writes
    // nothing.
    CPPOINT out = last(line);
    geometry::pointAtDistanceFromStart(line.getPoints(), static_cast<int>(line.getPointCount()), d, 0.0, &out);
    return out;
}

/// The point d back from the line's end; its first point when the line is shorter.
CPPOINT fromEnd(const geometry::CPPolylineGeometry& line, double d) {
    CPPOINT out = first(line);
    geometry::pointAtDistanceFromEnd(line.getPoints(), static_cast<int>(line.getPointCount()), d, 0.0, &out);
    return out;
}

double distance2(const CPPOINT& a, const CPPOINT& b) {
    // Converting before the subtraction keeps differences of far-apart coordinates, and their
    // squares, out of integer arithmetic.
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy;
}

SPDirectionPoint toPoint(const CPPOINT& p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

geometry::CPPointGeometry toGeometry(const SPDirectionPoint& p) {
    return geometry::CPPointGeometry(static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y));
}

// Brings 0 to 359 into -179 to 180: 270 becomes -90, while 180 stays as it is.
int fold180(int angle) { return angle > 180 ? angle - 360 : angle; }

}  // namespace

int CPSchedule::turnAngle30(const geometry::CPPolylineGeometry* previous, const geometry::CPPolylineGeometry* current) {
    // A missing line gives 0, the same answer as driving straight on.
    if (!hasPoints(previous) || !hasPoints(current)) return 0;
    const double d = metresToUnits(30.0);
    // The sum of both offsets is at least the straight distance, so a diagonal point qualifies
    // early: offsets of 20 and 15 m count as 35 m though the point is 25 m away.
    auto manhattan = [](const CPPOINT& a, const CPPOINT& b) {
        return std::abs(static_cast<double>(a.x) - b.x) + std::abs(static_cast<double>(a.y) - b.y);
    };
    // Both vectors point back along the way driven; their angle is that of the turn.
    //
    //        far(Q) <-b- Q0
    //                    |
    //    P0 ... far(P) <-a- Pn = Q0
    const CPPOINT pEnd = last(*previous);
    CPPOINT pFar = first(*previous);
    // The search runs backwards from the last point but one and takes an existing vertex, not an
    // interpolated point. When none is far enough away, the line's first point stands.
    for (int j = static_cast<int>(previous->getPointCount()) - 2; j >= 0; --j) {
        if (manhattan(previous->getPoints()[j], pEnd) >= d) {
            pFar = previous->getPoints()[j];
            break;
        }
    }
    const CPPOINT qStart = first(*current);
    CPPOINT qFar = last(*current);
    for (std::uint32_t j = 1; j < current->getPointCount(); ++j) {
        if (manhattan(current->getPoints()[j], qStart) >= d) {
            qFar = current->getPoints()[j];
            break;
        }
    }
    // Positive results are turns to the left and negative ones to the right, which is how
    // joinsLast reads them.
    return fold180(geometry::vectorAngleDegInt(pFar.x - pEnd.x, pFar.y - pEnd.y, qStart.x - qFar.x, qStart.y - qFar.y));
}

HRESULT CPSchedule::nearestEnds(CPDirection& a, CPDirection& b, SPDirectionPoint* onA, SPDirectionPoint* junction,
                                SPDirectionPoint* onB) {
    const geometry::CPPolylineGeometry* la = a.getLineGeometry();
    const geometry::CPPolylineGeometry* lb = b.getLineGeometry();
    if (!hasPoints(la) || !hasPoints(lb)) return E_FAIL;
    const double d25 = metresToUnits(25.0), d50 = metresToUnits(50.0);
    const double d[4] = {distance2(last(*la), first(*lb)), distance2(last(*la), last(*lb)),
                         distance2(first(*la), first(*lb)), distance2(first(*la), last(*lb))};
    int winner = -1;
    // The winning pair must be strictly closer than the other three. Two equal distances, as with
    // a line that ends where it starts, leave no winner.
    for (int i = 0; i < 4 && winner < 0; ++i) {
        bool strict = true;
        for (int j = 0; j < 4; ++j)
            if (j != i && !(d[i] < d[j])) strict = false;
        if (strict) winner = i;
    }
    // A tie is no failure, but the outputs stay untouched. Callers that need a junction therefore
    // also test it for (0, 0).
    if (winner < 0) return S_OK;
    // Lines may be drawn against the way driven. If winner is 1, the two last points meet: the
    // junction is b's last point, and both outer points are measured backwards from the ends.
    const bool aEnd = winner < 2;
    const bool bStart = winner == 0 || winner == 2;
    *junction = toPoint(bStart ? first(*lb) : last(*lb));
    *onA = toPoint(aEnd ? fromEnd(*la, d25) : fromStart(*la, d25));
    *onB = toPoint(bStart ? fromStart(*lb, d50) : fromEnd(*lb, d50));
    return S_OK;
}

HRESULT CPSchedule::angleBetween(CPDirection& a, CPDirection& b, SPJunctionTurn* turn) {
    SPDirectionPoint pa, j, pb;
    if (!turn || base::failed(nearestEnds(a, b, &pa, &j, &pb))) return E_FAIL;
    const geometry::CPPointGeometry gp = toGeometry(pa), gj = toGeometry(j), gb = toGeometry(pb);
    double angle = 0.0;
    int right = 0;
    base::ignoreResult(geometry::CPGeomCalculator::turnAngle(&gp, &gj, &gb, &angle, &right),
                       "a miss leaves the output empty, which the lines below test");
    // A reversal counts as a right turn unless the way back runs on the
    // line it came by.
    if (angle >= 177.0 && right == 1) {
        const CPPOINT p{static_cast<std::int32_t>(pa.x), static_cast<std::int32_t>(pa.y)};
        const CPPOINT s{static_cast<std::int32_t>(j.x), static_cast<std::int32_t>(j.y)};
        const CPPOINT e{static_cast<std::int32_t>(pb.x), static_cast<std::int32_t>(pb.y)};
        // The limit is squared, so the point on a must lie less than 5 units from the way out for
        // the side to become 0.
        if (geometry::squaredDistanceToSegmentI(p, s, e) < 25) right = 0;
    }
    turn->angle = static_cast<float>(angle);
    turn->side = right;
    turn->point = j;
    return S_OK;
}

HRESULT CPSchedule::angleAt50(CPDirection& a, CPDirection& b, double* angle, int* side) {
    if (a.isPointDirection() || b.isPointDirection()) return E_FAIL;
    const geometry::CPPolylineGeometry* la = a.getLineGeometry();
    const geometry::CPPolylineGeometry* lb = b.getLineGeometry();
    if (!hasPoints(la) || !hasPoints(lb) || !angle || !side) return E_FAIL;
    const double d50 = metresToUnits(50.0);
    // Unlike nearestEnds, this takes both lines as drawn in driving order, a's end before b's
    // start. They need not touch, so resolveKind29 can measure across a piece between them.
    const CPPOINT aFar = fromEnd(*la, d50), aEnd = last(*la);
    const CPPOINT bStart = first(*lb), bFar = fromStart(*lb, d50);
    double value = geometry::vectorAngleDeg(aEnd.x - aFar.x, aEnd.y - aFar.y, bFar.x - bStart.x, bFar.y - bStart.y);
    *side = 0;
    // A raw 270 becomes 90 on side 1, the right; values up to 180 stay on side 0.
    if (value > 180.0) {
        *side = 1;
        value = 360.0 - value;
    }
    *angle = value;
    return S_OK;
}

}  // namespace directions
