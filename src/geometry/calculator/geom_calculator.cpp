/*
 * Answers questions about two geometries in two stages: it checks the operands, then calls the
 * worker found under their two kinds. The kind check has to come first, because the kinds pick the
 * table entry. For distances, a point with a polyline leaves this path and is measured here
 * directly, by one walk over the segments that serves both double and float. The walk compares
 * squared distances, and the root is taken once at the end. The last function gives distance, ring
 * merging and line joining to the geometry classes as hooks.
 */
#include "geometry/calculator/geom_calculator.h"

#include <cmath>

#include "geometry/calculator/workers.h"
#include "geometry/calculator_hooks.h"
#include "geometry/numeric.h"

namespace geometry {

using base::failed;
using base::S_OK;
using namespace calc;

namespace {

// The full operand check. Null is tested before the first call on g, and the kind before validity.
// A failing isValid call counts as invalid, and so does an answer other than 1.
bool knownAndValid(const CPGeometry* g) {
    if (!g) return false;
    const int kind = g->getGeometryType();
    if (failed(CPGeomCalculator::isKnownKind(&kind))) return false;
    int v = 0;
    return base::succeeded(g->isValid(&v)) && v == 1;
}

// The lighter check, used by distanceWithin and the nearest-point operations. Validity is not
// asked, so an invalid geometry of a known kind goes on to the worker.
bool known(const CPGeometry* g) {
    if (!g) return false;
    const int kind = g->getGeometryType();
    return base::succeeded(CPGeomCalculator::isKnownKind(&kind));
}

}  // namespace

// Both ends of the range count as known, and so does the kind inside it that has no class. Table
// lookups that subtract kClassPoint from a kind rely on this range.
HRESULT CPGeomCalculator::isKnownKind(const int* kind) {
    if (!kind || *kind < kClassPoint || *kind > kClassRouteNeighbourhood) return kGeomErrInvalidArg;
    return S_OK;
}

// A null output is reported before a bad operand; distanceWithin checks in the opposite order.
HRESULT CPGeomCalculator::intersects(const CPGeometry* first, const CPGeometry* second, int* result) {
    if (!result) return kGeomErrNullOutput;
    if (!knownAndValid(first) || !knownAndValid(second)) return kGeomErrInvalidArg;
    return touchEntry(first->getGeometryType(), second->getGeometryType())(first, second, result);
}

// Workers come back through this method for the members of a collection, so members pass the same
// checks as the operands. Several workers add as they go, so an error partway can leave new parts
// in the collection.
HRESULT CPGeomCalculator::intersection(const CPGeometry* first, const CPGeometry* second,
                                       CPGeometryCollection* result) {
    if (!result) return kGeomErrNullOutput;
    if (!knownAndValid(first) || !knownAndValid(second)) return kGeomErrInvalidArg;
    return intersectionEntry(first->getGeometryType(), second->getGeometryType())(first, second, result);
}

namespace {

// The point/polyline pairs are measured directly, the point first.
bool pointAndPolyline(const CPGeometry* a, const CPGeometry* b, const P** point, const CPPolylineGeometry** polyline) {
    // The outputs point into the operands and own nothing. They are set just when the answer is
    // true; for two points or two polylines they stay as they were.
    const int ka = a->getGeometryType(), kb = b->getGeometryType();
    if (ka == kClassPoint && kb == kClassPolyline) {
        *point = &pt(a);
        *polyline = &line(b);
        return true;
    }
    if (ka == kClassPolyline && kb == kClassPoint) {
        *point = &pt(b);
        *polyline = &line(a);
        return true;
    }
    return false;
}

}  // namespace

HRESULT CPGeomCalculator::distance(const CPGeometry* first, const CPGeometry* second, double* result) {
    if (!result) return kGeomErrNullOutput;
    if (!knownAndValid(first) || !knownAndValid(second)) return kGeomErrInvalidArg;
    const P* point = nullptr;
    const CPPolylineGeometry* polyline = nullptr;
    if (pointAndPolyline(first, second, &point, &polyline)) {
        *result = pointPolylineDistance(*point, *polyline);
        return S_OK;
    }
    return distanceEntry(first->getGeometryType(), second->getGeometryType())(first, second, result);
}

// A point with a polyline is computed in float throughout and ends in fastSqrt, so the answer can
// differ slightly from the double overload. Other pairs run the double worker and narrow its
// result.
HRESULT CPGeomCalculator::distance(const CPGeometry* first, const CPGeometry* second, float* result) {
    if (!result) return kGeomErrNullOutput;
    if (!knownAndValid(first) || !knownAndValid(second)) return kGeomErrInvalidArg;
    const P* point = nullptr;
    const CPPolylineGeometry* polyline = nullptr;
    if (pointAndPolyline(first, second, &point, &polyline)) {
        *result = pointPolylineDistanceF(*point, *polyline);
        return S_OK;
    }
    // Starting at 0 means a worker that fails without writing gives a result of 0, so callers have
    // to look at the returned code and not at the value.
    double d = 0;
    const HRESULT hr = distanceEntry(first->getGeometryType(), second->getGeometryType())(first, second, &d);
    *result = static_cast<float>(d);
    return hr;
}

HRESULT CPGeomCalculator::distanceWithin(const CPGeometry* first, const CPGeometry* second, const double* limit,
                                         double* result) {
    // Callers hand valid operands; an unknown kind has no table entry and is refused.
    if (!known(first) || !known(second)) return kGeomErrInvalidArg;
    if (!limit || !result) return kGeomErrNullOutput;
    const P* point = nullptr;
    const CPPolylineGeometry* polyline = nullptr;
    if (pointAndPolyline(first, second, &point, &polyline))
        return pointPolylineDistanceWithin(*point, *polyline, *limit, result);
    return withinEntry(first->getGeometryType(), second->getGeometryType())(first, second, limit, result);
}

HRESULT CPGeomCalculator::nearestPoints(const CPGeometry* first, const CPGeometry* second, double* distance,
                                        CPPointGeometry* onFirst, CPPointGeometry* onSecond) {
    // The three outputs are passed on as they come; what a null one means is up to the worker.
    if (!known(first) || !known(second)) return kGeomErrInvalidArg;
    return nearestEntry(first->getGeometryType(), second->getGeometryType())(first, second, distance, onFirst,
                                                                             onSecond);
}

HRESULT CPGeomCalculator::nearestPointsWithin(const CPGeometry* first, const CPGeometry* second, const double* limit,
                                              double* distance, CPPointGeometry* onFirst, CPPointGeometry* onSecond) {
    if (!known(first) || !known(second)) return kGeomErrInvalidArg;
    // A caller who wants no limit still has to pass a pointer, to a negative value.
    if (!limit) return kGeomErrNullOutput;
    return nearestWithinEntry(first->getGeometryType(), second->getGeometryType())(first, second, limit, distance,
                                                                                   onFirst, onSecond);
}

// Direct point-to-polyline measures.

double pointSegmentSquaredDistance(const CPPointGeometry& point, const CPPOINT& start, const CPPOINT& end) {
    const double sx = start.x, sy = start.y, ex = end.x, ey = end.y, x = point.x(), y = point.y();
    const double dx = ex - sx, dy = ey - sy, px = x - sx, py = y - sy;
    if (std::fabs(dx) < 0.01 && std::fabs(dy) < 0.01) return px * px + py * py;
    // The projection of the point on the segment, scaled by the squared length, so both ends can
    // be tested without dividing. For the segment (0, 0) to (10, 0) and the point (5, 3), t is 50
    // and len 100, so u is 0.5, the foot is (5, 0) and the result 9. For (12, 3), t is 120, past
    // len, and the end vertex gives 4 + 9 = 13.
    const double t = dx * px + dy * py;
    if (t <= 0) return px * px + py * py;
    const double len = dx * dx + dy * dy;
    if (t >= len) return (x - ex) * (x - ex) + (y - ey) * (y - ey);
    const double u = t / len;
    const double fx = sx + dx * u - x, fy = sy + dy * u - y;
    return fx * fx + fy * fy;
}

// Takes the same steps as the double version, so a change in one belongs in both. Coordinates are
// narrowed before they are subtracted: above 16777216 a float cannot hold every whole number, and
// neighbouring vertices may fall together.
float pointSegmentSquaredDistanceF(const CPPointGeometry& point, const CPPOINT& start, const CPPOINT& end) {
    const float sx = static_cast<float>(start.x), sy = static_cast<float>(start.y);
    const float ex = static_cast<float>(end.x), ey = static_cast<float>(end.y);
    const float x = static_cast<float>(point.x()), y = static_cast<float>(point.y());
    const float dx = ex - sx, dy = ey - sy, px = x - sx, py = y - sy;
    if (std::fabs(dx) < 0.01f && std::fabs(dy) < 0.01f) return squaredLength(px, py);
    const float t = dx * px + dy * py;
    if (t <= 0) return squaredLength(px, py);
    const float len = squaredLength(dx, dy);
    if (t >= len) return squaredLength(x - ex, y - ey);
    const float u = t / len;
    const float fx = sx + dx * u - x, fy = sy + dy * u - y;
    return squaredLength(fx, fy);
}

namespace {

// The walk for both precisions. The value in start is returned when no segment beats it, so an
// empty polyline yields start and leaves s and e unwritten.
template <class T, class Seg>
T polylineSquared(const CPPointGeometry& p, const CPPolylineGeometry& line, CPPointGeometry* s, CPPointGeometry* e,
                  T start, Seg segment) {
    const uint32_t n = line.getPointCount();
    const CPPOINT* v = line.getPoints();
    T best = start;
    if (n == 1) {
        // A line of one vertex is measured to that vertex rather than reported
        // as infinitely far.
        best = segment(p, v[0], v[0]);
        if (s) *s->getPoint() = v[0];
        if (e) *e->getPoint() = v[0];
        return best;
    }
    // Holds the index of the end vertex of the nearest segment. The loop begins at 1, so 0 is free
    // to mean that no segment has won.
    uint32_t win = 0;
    for (uint32_t i = 1; i < n; ++i) {
        const T d = segment(p, v[i - 1], v[i]);
        if (d < best) {
            best = d;
            win = i;
        }
    }
    if (win) {
        if (s) *s->getPoint() = v[win - 1];
        if (e) *e->getPoint() = v[win];
    }
    return best;
}

}  // namespace

double pointPolylineSquaredDistance(const CPPointGeometry& point, const CPPolylineGeometry& line,
                                    CPPointGeometry* segmentStart, CPPointGeometry* segmentEnd) {
    return polylineSquared<double>(point, line, segmentStart, segmentEnd, kNoMinimum, &pointSegmentSquaredDistance);
}

float pointPolylineSquaredDistanceF(const CPPointGeometry& point, const CPPolylineGeometry& line,
                                    CPPointGeometry* segmentStart, CPPointGeometry* segmentEnd) {
    return polylineSquared<float>(point, line, segmentStart, segmentEnd, 3.4028235e38f, &pointSegmentSquaredDistanceF);
}

double pointPolylineDistance(const CPPointGeometry& point, const CPPolylineGeometry& line,
                             CPPointGeometry* segmentStart, CPPointGeometry* segmentEnd) {
    return std::sqrt(pointPolylineSquaredDistance(point, line, segmentStart, segmentEnd));
}

float pointPolylineDistanceF(const CPPointGeometry& point, const CPPolylineGeometry& line,
                             CPPointGeometry* segmentStart, CPPointGeometry* segmentEnd) {
    return fastSqrt(pointPolylineSquaredDistanceF(point, line, segmentStart, segmentEnd));
}

HRESULT pointPolylineDistanceWithin(const CPPointGeometry& point, const CPPolylineGeometry& line, double limit,
                                    double* result, CPPointGeometry* segmentStart, CPPointGeometry* segmentEnd) {
    if (!result) return kGeomErrNullOutput;
    CPPOINT lo{}, hi{};
    if (failed(line.getBoundingBox(&lo, &hi))) return kGeomErrInvalidArg;
    const double x = point.x(), y = point.y();
    // A cheap refusal before the walk: a point further than the limit outside the box cannot be
    // nearer to a segment. With a box from 0 to 100 in x and a limit of 10, x = 111 is refused and
    // x = 105 is measured. The sums are doubles, so they do not wrap.
    if (lo.x - limit > x || hi.x + limit < x || lo.y - limit > y || hi.y + limit < y) return kGeomErrBeyondLimit;
    const double d = pointPolylineDistance(point, line, segmentStart, segmentEnd);
    // Written as a negation so that a NaN is refused too; a distance equal to the limit passes. On
    // refusal the result stays unwritten, but the segment ends may already be filled in.
    if (!(d <= limit)) return kGeomErrBeyondLimit;
    *result = d;
    return S_OK;
}

void registerGeometryCalculator() {
    SPGeometryCalculatorHooks hooks;
    // The name distance is overloaded, and the type of out selects the double version. The other
    // operations have a single overload, so their addresses are enough.
    hooks.distance = [](const CPGeometry* a, const CPGeometry* b, double* out) {
        return CPGeomCalculator::distance(a, b, out);
    };
    hooks.mergeRings = &CPGeomCalculator::mergeRings;
    hooks.joinConnectedLines = &CPGeomCalculator::joinLines;
    hooks.chainLines = &CPGeomCalculator::chainLinesInOrder;
    setGeometryCalculatorHooks(hooks);
}

}  // namespace geometry
