// First points, box distances, turn angles, offset points, circle rings and
// the crossing part of a segment with a rectangle.

#include <cmath>
#include <memory>
#include <utility>

#include "geometry/calculator/geom_calculator.h"
#include "geometry/calculator/workers.h"
#include "geometry/numeric.h"

namespace geometry {

using base::failed;
using base::S_OK;
using namespace calc;

namespace calc {

// The vector is a snapshot of pointers and does not own the members, so callers can leave a loop
// over it early but must not delete what it holds.
std::vector<G*> membersOf(const CPGeometryCollection& c) {
    std::vector<G*> out;
    base::ignoreResult(c.forEach([&](G* g) {
        out.push_back(g);
        return S_OK;
    }),
                       kVisitNeverFails);
    return out;
}

CPPolylineGeometry* newSegment(const CPPOINT& a, const CPPOINT& b) {
    auto* s = new (std::nothrow) CPPolylineGeometry();
    if (!s) return nullptr;
    if (failed(s->addPoint(&a)) || failed(s->addPoint(&b))) {
        delete s;
        return nullptr;
    }
    return s;
}

// The angle is in radians and negated before use, so with y upwards a positive one turns
// clockwise: (10,0) about (0,0) by pi/2 becomes (0,-10).
void turnAbout(const P& centre, double angle, P* point) {
    const double c = std::cos(-angle), s = std::sin(-angle);
    const double dx = static_cast<double>(point->x()) - centre.x();
    const double dy = static_cast<double>(point->y()) - centre.y();
    *point = P(truncToInt(centre.x() + (dx * c - dy * s)), truncToInt(centre.y() + (dx * s + dy * c)));
}

}  // namespace calc

namespace {

constexpr double kPi = 3.141592653589793;

// Containers pass the search on to their first member until a shape with a point of its own is
// met; an empty line or collection fails. A circle with centre (5,5) and radius 3 answers (5,8).
HRESULT firstPointOf(const G* g, P* out, int depth) {
    if (depth > 64) return kGeomErrFailed;  // a collection nested absurdly deep
    switch (g->getGeometryType()) {
    case kClassPoint:
        *out = pt(g);
        return S_OK;
    case kClassPolyline: {
        const auto& l = line(g);
        if (l.getPointCount() == 0) return kGeomErrFailed;
        *out->getPoint() = l.at(0);
        return S_OK;
    }
    case kClassCollection: {
        G* m = nullptr;
        if (failed(coll(g).getFirstGeometry(&m)) || !m) return kGeomErrFailed;
        return failed(firstPointOf(m, out, depth + 1)) ? kGeomErrFailed : S_OK;
    }
    case kClassCircle: {
        int cx = 0, cy = 0, r = 0;
        if (failed(circ(g).getCentre(&cx, &cy)) || failed(circ(g).getRadius(&r))) return kGeomErrInvalidArg;
        *out = P(cx, truncToInt(static_cast<double>(cy) + r));
        return S_OK;
    }
    case kClassPolygon: {
        G* ring = nullptr;
        if (failed(poly(g).getFirstRing(&ring)) || !ring) return kGeomErrFailed;
        return failed(firstPointOf(ring, out, depth + 1)) ? kGeomErrFailed : S_OK;
    }
    case kClassRouteNeighbourhood: {
        CPGeometryCollection parts;
        if (failed(hood(g).decompose(&parts))) return kGeomErrFailed;
        return failed(firstPointOf(&parts, out, depth + 1)) ? kGeomErrFailed : S_OK;
    }
    default:
        return kGeomErrFailed;
    }
}

}  // namespace

HRESULT CPGeomCalculator::getFirstPoint(const CPGeometry* geometry, CPPointGeometry* result) {
    if (!result) return kGeomErrNullOutput;
    if (!geometry) return kGeomErrInvalidArg;
    P found;
    const HRESULT hr = firstPointOf(geometry, &found, 0);
    if (failed(hr)) return hr;
    *result = found;
    return S_OK;
}

// An exchange sort that moves the pointers, not the points. Equal distances can change order: 3,
// 3, 1 ends with the two threes swapped. A null entry gives an error, possibly after some swaps
// were made.
HRESULT CPGeomCalculator::sortByDistance(CPPointGeometry** points, const CPPointGeometry* reference, int count) {
    if (count <= 1) return S_OK;
    if (!points || !reference) return kGeomErrInvalidArg;
    auto squared = [&](const P* p) {
        // Widened to 64 bits first, since the difference of two 32-bit coordinates can overflow.
        // Squared distances sort like distances, so no root is taken.
        const double dx = static_cast<double>(static_cast<int64_t>(p->x()) - reference->x());
        const double dy = static_cast<double>(static_cast<int64_t>(p->y()) - reference->y());
        return dx * dx + dy * dy;
    };
    for (int i = 0; i < count; ++i) {
        if (!points[i]) return kGeomErrInvalidArg;
        double d = squared(points[i]);
        for (int j = i + 1; j < count; ++j) {
            if (!points[j]) return kGeomErrInvalidArg;
            const double dj = squared(points[j]);
            if (d > dj) {
                d = dj;
                std::swap(points[i], points[j]);
            }
        }
    }
    return S_OK;
}

// The outline of an axis-parallel box is nearest along the axes, so the
// distance to it is that of the clamped point.
HRESULT CPGeomCalculator::pointToBoxDistance(const CPPointGeometry* point, const CPPointGeometry* min,
                                             const CPPointGeometry* max, double* result) {
    if (!result) return kGeomErrNullOutput;
    if (!point || !min || !max) return kGeomErrInvalidArg;
    const double x = point->x(), y = point->y();
    // 0 where the coordinate lies between min and max, so a point inside has distance 0. For the
    // box (0,0) to (10,10) the point (13,14) gives 3 and 4, thus 5.
    const double dx = x < min->x() ? min->x() - x : (x > max->x() ? x - max->x() : 0);
    const double dy = y < min->y() ? min->y() - y : (y > max->y() ? y - max->y() : 0);
    *result = (dx == 0 && dy == 0) ? 0 : std::sqrt(dx * dx + dy * dy);
    return S_OK;
}

HRESULT CPGeomCalculator::boxToBoxDistance(const CPPointGeometry* firstMin, const CPPointGeometry* firstMax,
                                           const CPPointGeometry* secondMin, const CPPointGeometry* secondMax,
                                           double* result) {
    if (!result) return kGeomErrNullOutput;
    if (!firstMin || !firstMax || !secondMin || !secondMax) return kGeomErrInvalidArg;
    // The gap is 0 when the ranges overlap or touch; 0 to 10 and 13 to 20 give 3.
    auto gap = [](double lo1, double hi1, double lo2, double hi2) {
        if (lo2 > hi1) return lo2 - hi1;
        if (lo1 > hi2) return lo1 - hi2;
        return 0.0;
    };
    const double dx = gap(firstMin->x(), firstMax->x(), secondMin->x(), secondMax->x());
    const double dy = gap(firstMin->y(), firstMax->y(), secondMin->y(), secondMax->y());
    *result = (dx == 0 && dy == 0) ? 0 : std::sqrt(dx * dx + dy * dy);
    return S_OK;
}

// Compares the heading from q to r with that from p to q. For (0,0), (10,0), (10,-10) the headings
// are 0 and -90 degrees, so angle is 90 and rightTurn 1. Going straight on counts as a right turn
// of 0.
HRESULT CPGeomCalculator::turnAngle(const CPPointGeometry* p, const CPPointGeometry* q, const CPPointGeometry* r,
                                    double* angle, int* rightTurn) {
    if (!p || !q || !r) return kGeomErrInvalidArg;
    if (!angle || !rightTurn) return kGeomErrNullOutput;
    auto direction = [](const P* from, const P* to) {
        const double dy = static_cast<double>(static_cast<int64_t>(to->y()) - from->y());
        const double dx = static_cast<double>(static_cast<int64_t>(to->x()) - from->x());
        return std::atan2(dy, dx);
    };
    const double a1 = direction(p, q);
    const double d = direction(q, r) - a1;
    double t = 0;
    int side = 0;
    // d can reach almost two pi either way and is folded to at most pi. Headings of 170 and then
    // -170 degrees give -340, a left turn of 20; the reverse order gives a right turn of 20. An
    // exact reversal is a right turn of 180 with either sign.
    if (-kPi <= d && d <= 0) {
        t = std::fabs(d);
        side = 1;
    } else if (d < -kPi) {
        t = std::fabs(d + 2 * kPi);
        side = 0;
    } else if (0 < d && d < kPi) {
        t = d;
        side = 0;
    } else if (d >= kPi) {
        t = kPi - (d - kPi);
        side = 1;
    } else {
        return base::E_FAIL;
    }
    *angle = t * 180 / kPi;
    *rightTurn = side;
    return S_OK;
}

// Places a point at distance d along x from q and turns it about q onto the line that halves the
// left-hand angle. Straight on through (0,0), (10,0), (20,0) with distance 5, half is 90 and the
// result is (10,5).
HRESULT CPGeomCalculator::leftOffsetPoint(const CPPointGeometry* p, const CPPointGeometry* q, const CPPointGeometry* r,
                                          double distance, CPPointGeometry* result) {
    if (!result) return kGeomErrNullOutput;
    double t = 0;
    int side = 0;
    if (failed(turnAngle(p, q, r, &t, &side))) return kGeomErrInvalidArg;
    double half = 0, d = distance;
    if (side == 1) {
        half = (t + 180) * 0.5;
    } else {
        half = (180 - t) * 0.5;
        // Inside a left bend the point must lie further from q to keep the distance from both
        // legs: a turn of 90 gives half = 45, and 5 becomes 7.07, cut to 7 below. An exact
        // reversal takes the other branch, so it does not divide by the sine of 0.
        d = distance / std::sin(half * kPi / 180);
    }
    P s(truncToInt(static_cast<double>(q->x()) + truncToInt(d)), q->y());
    double u = 0;
    int side2 = 0;
    if (failed(turnAngle(&s, q, r, &u, &side2))) return kGeomErrInvalidArg;
    // s lies along x from q, so its turn towards r reveals the heading from q to r, and w is that
    // heading negated. A heading of 90 gives a right turn of 90 and w = -90, which makes half - w
    // the heading of the halving line.
    const double w = side2 == 1 ? u - 180 : 180 - u;
    // turnAbout turns clockwise for positive angles, so the sign is flipped to turn to the left.
    const double a = -((half - w) * 0.017453292519943295);
    turnAbout(*q, a, &s);
    *result = s;
    return S_OK;
}

// The vertices lie at ratio times the radius from the centre, and the step is twice the angle
// whose cosine is ratio. Ratio 0.8 and radius 10 give a = 8, e of about 36.9 degrees and n = 4:
// the start point, four turned points and the start point again.
HRESULT CPGeomCalculator::circleToRing(const CPCircleGeometry* circle, double ratio, CPPolylineGeometry* ring) {
    if (!circle || !ring) return kGeomErrInvalidArg;
    P c;
    int radius = 0;
    base::ignoreResult(
        circle->getCentre(&c),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::ignoreResult(
        circle->getRadius(&radius),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    const double a = ratio * radius;
    const double h = std::sqrt(static_cast<double>(radius) * radius - a * a);
    const double e = std::atan2(h, a);
    // A ratio outside (0, 1) or a radius of 0 gives no step; the ring is then the start point twice.
    const int n = e > 0 ? truncToInt(kPi / e) : 0;
    const double step = 2 * e;
    const P s0(truncToInt(static_cast<double>(c.x()) + truncToInt(a)), c.y());
    base::ignoreResult(ring->addPoint(&s0), "fails only for a missing point or when memory runs out");
    // Each vertex is turned from s0 and not from the one before, so the cut to whole units does
    // not build up.
    for (int i = 1; i <= n; ++i) {
        P s = s0;
        turnAbout(c, i * step, &s);
        base::ignoreResult(ring->addPoint(&s), "fails only for a missing point or when memory runs out");
    }
    base::ignoreResult(ring->addPoint(&s0), "fails only for a missing point or when memory runs out");
    return S_OK;
}

HRESULT CPGeomCalculator::segmentThroughRectangle(const CPPointGeometry* start, const CPPointGeometry* end,
                                                  const CPPointGeometry* corner, const CPPointGeometry* opposite,
                                                  CPGeometryCollection* result) {
    if (!result) return kGeomErrNullOutput;
    if (!start || !end || !corner || !opposite) return kGeomErrInvalidArg;
    // x is put in order but y is not; the outline closes either way and only its direction
    // differs.
    const int32_t left = std::min(corner->x(), opposite->x()), right = std::max(corner->x(), opposite->x());
    const int32_t y1 = corner->y(), y2 = opposite->y();
    CPPolylineGeometry outline;
    for (const CPPOINT v :
         {CPPOINT{left, y1}, CPPOINT{left, y2}, CPPOINT{right, y2}, CPPOINT{right, y1}, CPPOINT{left, y1}})
        base::ignoreResult(outline.addPoint(&v), "fails only for a missing point or when memory runs out");
    CPPolylineGeometry seg;
    base::ignoreResult(seg.addPoint(start), "fails only for a missing point or when memory runs out");
    base::ignoreResult(seg.addPoint(end), "fails only for a missing point or when memory runs out");
    CPGeometryCollection found;
    const HRESULT hr = intersection(&seg, &outline, &found);
    if (failed(hr)) return hr;
    // A segment along an edge gives its common stretch as a line piece; the
    // caller wants the part on or within the rectangle as one two-point line,
    // so the extreme points of everything found along the segment make it.
    std::vector<CPPOINT> points;
    for (G* g : membersOf(found)) {
        if (g->getGeometryType() == kClassPoint) {
            points.push_back(*pt(g).getPoint());
        } else if (g->getGeometryType() == kClassPolyline) {
            for (uint32_t i = 0; i < line(g).getPointCount(); ++i) points.push_back(line(g).at(i));
        }
    }
    if (points.empty()) return kGeomErrNoCommon;
    // A point adds one entry and a two-point line adds two. Two crossings thus give counts of 2
    // and 2 and no line, while one common stretch gives 1 and 2.
    const bool hasLine = found.count() != static_cast<int>(points.size());
    if (!hasLine) {
        if (points.size() >= 2) {
            std::unique_ptr<CPPolylineGeometry> piece(newSegment(points[0], points[1]));
            if (!piece) return kGeomErrNoMemory;
            return result->appendGeometry(piece.get());
        }
        const P only(points[0]);
        return result->appendGeometry(&only);
    }
    // Scalar product with the segment's direction, which grows from start to end. It is not
    // divided by the length, as only the order counts: on (0,0) to (10,0) the points (2,0) and
    // (8,0) give 20 and 80.
    auto along = [&](const CPPOINT& v) {
        return (static_cast<double>(v.x) - start->x()) * (static_cast<double>(end->x()) - start->x()) +
               (static_cast<double>(v.y) - start->y()) * (static_cast<double>(end->y()) - start->y());
    };
    CPPOINT lo = points[0], hi = points[0];
    for (const CPPOINT& v : points) {
        if (along(v) < along(lo)) lo = v;
        if (along(v) > along(hi)) hi = v;
    }
    std::unique_ptr<CPPolylineGeometry> piece(newSegment(lo, hi));
    if (!piece) return kGeomErrNoMemory;
    return result->appendGeometry(piece.get());
}

}  // namespace geometry
