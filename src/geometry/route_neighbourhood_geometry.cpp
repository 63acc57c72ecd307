/*
 * Models the area within one radius of a route's lines and within another radius of single points,
 * and answers questions about it such as containment, bounds, area and outline. setParts,
 * setPartsFromArrays and serialize fill the two collections and join lines that meet at their
 * ends. Queries either measure distances to the bare lines and points or build the area from
 * discs, rectangles and offset sides. The outline goes from addSide through withoutLoops to
 * getOutlinePolygon. A simplified copy of the lines is built on demand and kept until a call such
 * as move or setParts drops it.
 */
#include "geometry/route_neighbourhood_geometry.h"

#include <cmath>
#include <new>
#include <vector>

#include "geometry/calculator_hooks.h"
#include "geometry/circle_geometry.h"
#include "geometry/geometry_archive.h"
#include "geometry/numeric.h"
#include "geometry/polygon_geometry.h"
#include "geometry/polyline_geometry.h"

namespace geometry {

using base::failed;
using base::S_OK;

namespace {

constexpr double kPi = 3.141592653589793;

// The turn at q on the path p, q, r in degrees (0 to 180), with d the change of
// direction from p-q to q-r.
double turnDegrees(const CPPOINT& p, const CPPOINT& q, const CPPOINT& r) {
    // Two directions can differ by almost a full turn, so the branches fold d back into half a
    // turn. From 170 to -170 degrees d is -340, and adding 360 gives a turn of 20.
    const double d = std::atan2(static_cast<double>(r.y) - q.y, static_cast<double>(r.x) - q.x) -
                     std::atan2(static_cast<double>(q.y) - p.y, static_cast<double>(q.x) - p.x);
    double a = 0;
    if (d >= -kPi && d <= 0)
        a = -d;
    else if (d < -kPi)
        a = d + 2 * kPi;
    else if (d < kPi)
        a = d;
    else
        a = 2 * kPi - d;
    return a * 180.0 / kPi;
}

// Joins two lines that share an end, or gives null with S_OK when they do not. The points of a
// come first, reversed if its start is the shared end, then those of b without the shared point: 3
// and 4 points give 6. Both lines need at least one point, as count - 1 wraps round for an empty
// one. The caller owns the new line.
HRESULT joinPair(const CPPolylineGeometry* a, const CPPolylineGeometry* b, CPPolylineGeometry** joined) {
    const CPPOINT as = a->at(0), ae = a->at(a->getPointCount() - 1);
    const CPPOINT bs = b->at(0), be = b->at(b->getPointCount() - 1);
    std::vector<CPPOINT> pts;
    auto take = [&](const CPPolylineGeometry* l, bool reversed, bool skipFirst) {
        const uint32_t n = l->getPointCount();
        for (uint32_t i = skipFirst ? 1 : 0; i < n; ++i) pts.push_back(l->at(reversed ? n - 1 - i : i));
    };
    if (isNearPoint(as, bs)) {
        take(a, true, false);
        take(b, false, true);
    } else if (isNearPoint(as, be)) {
        take(a, true, false);
        take(b, true, true);
    } else if (isNearPoint(ae, bs)) {
        take(a, false, false);
        take(b, false, true);
    } else if (isNearPoint(ae, be)) {
        take(a, false, false);
        take(b, true, true);
    } else {
        *joined = nullptr;
        return S_OK;
    }
    auto* line = new (std::nothrow) CPPolylineGeometry();
    CPPOINT* arr = new (std::nothrow) CPPOINT[pts.size()];
    if (!line || !arr) {
        delete line;
        delete[] arr;
        return kGeomErrNoMemory;
    }
    std::copy(pts.begin(), pts.end(), arr);
    line->setPoints(static_cast<uint32_t>(pts.size()), arr, 0);
    *joined = line;
    return S_OK;
}

// The ends of the segment a-b moved sideways by offset, as the line's point
// at a distance with an offset moves them: start beside a, end beside b.
// False when the segment has no direction to measure the side from.
template <class Point>
bool offsetSegmentEnds(const Point& a, const Point& b, double offset, CPPointGeometry* start, CPPointGeometry* end) {
    // A temporary two-point polyline is used so that side and rounding agree with
    // getPointAtDistance, which getSegmentRings also calls on whole lines.
    CPPolylineGeometry seg;
    base::ignoreResult(seg.addPoint(&a), "fails only for a missing point or when memory runs out");
    base::ignoreResult(seg.addPoint(&b), "fails only for a missing point or when memory runs out");
    double len = 0;
    base::ignoreResult(
        seg.getLength(&len),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    const double zero = 0;
    return !failed(seg.getPointAtDistance(&zero, &offset, start)) &&
           !failed(seg.getPointAtDistance(&len, &offset, end));
}

// Moves every member of the source to the end of the target, in order. On
// a failure the members not yet moved stay in the source.
HRESULT moveMembers(CPGeometryCollection* source, CPGeometryCollection& target) {
    if (!source) return kGeomErrInvalidArg;
    if (source->count() == 0) return S_OK;
    return failed(source->moveTo(&target)) ? kGeomErrInvalidArg : S_OK;
}

}  // namespace

// Joins lines in place until no two share an end. When the calculator has installed its hook, that
// version does the whole job. The fallback first checks that all members are polylines, since the
// pair walk casts them unchecked.
HRESULT joinConnectedLines(CPGeometryCollection* lines) {
    if (!lines || lines->empty()) return kGeomErrInvalidArg;
    if (geometryCalculatorHooks().joinConnectedLines) return geometryCalculatorHooks().joinConnectedLines(lines);
    bool badMember = false;
    base::ignoreResult(lines->forEach([&](CPGeometry* g) {
        if (g->getGeometryType() != kClassPolyline) badMember = true;
        return S_OK;
    }),
                       kVisitNeverFails);
    if (badMember) return kGeomErrInvalidArg;
    // A join changes the indices, so the pair search starts over after each one. Every join leaves
    // one line fewer, which ends the loop: three lines in a chain take two joins.
    for (bool joinedAny = true; joinedAny;) {
        joinedAny = false;
        const int n = lines->count();
        for (int i = 0; i < n && !joinedAny; ++i)
            for (int j = i + 1; j < n && !joinedAny; ++j) {
                CPGeometry *gi = nullptr, *gj = nullptr;
                base::ignoreResult(
                    lines->getGeometry(&gi, &i),
                    "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
                base::ignoreResult(
                    lines->getGeometry(&gj, &j),
                    "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
                CPPolylineGeometry* joined = nullptr;
                const HRESULT hr =
                    joinPair(static_cast<CPPolylineGeometry*>(gi), static_cast<CPPolylineGeometry*>(gj), &joined);
                if (failed(hr)) return hr;
                if (!joined) continue;
                // The higher index goes first, because deleting i would move j's line down by one
                // place. The joined line has its own copy of the points, so both originals can go.
                base::ignoreResult(lines->deleteGeometry(&j),
                                   "j is a member's index of this walk, so it is there to delete");
                base::ignoreResult(lines->deleteGeometry(&i),
                                   "i is a member's index below j, so it is still there to delete");
                // On success the line is left to the collection; after a refusal it still belongs
                // to this function.
                if (failed(lines->attachGeometry(joined))) {
                    delete joined;
                    return kGeomErrFailed;
                }
                joinedAny = true;
            }
    }
    return S_OK;
}

CPRouteNeighbourhoodGeometry::~CPRouteNeighbourhoodGeometry() { dropSimplified(); }

// Resetting the pointer makes a second call harmless and lets getSimplifiedLines build the copy
// anew.
void CPRouteNeighbourhoodGeometry::dropSimplified() {
    delete m_pSimplifiedLines;
    m_pSimplifiedLines = nullptr;
}

// The copy runs through setParts, so its lines are cleaned and joined once more. The cached
// simplified lines are not copied; the clone builds its own when asked.
HRESULT CPRouteNeighbourhoodGeometry::clone(CPGeometry** out) const {
    if (!out) return kGeomErrNullOutput;
    *out = nullptr;
    auto* copy = new (std::nothrow) CPRouteNeighbourhoodGeometry();
    if (!copy) return kGeomErrNoMemory;
    // setParts takes the collections by pointer but only reads them here (the
    // first line is reversed only when asked to, which a clone never does).
    auto* lines = const_cast<CPGeometryCollection*>(&m_lines);
    auto* points = const_cast<CPGeometryCollection*>(&m_points);
    if (failed(copy->setParts(lines, points, &m_lineRadius, &m_pointRadius, 1))) {
        delete copy;
        return kGeomErrFailed;
    }
    *out = copy;
    return S_OK;
}

HRESULT CPRouteNeighbourhoodGeometry::createEmpty(CPGeometry** out) const {
    if (!out) return kGeomErrNullOutput;
    *out = new (std::nothrow) CPRouteNeighbourhoodGeometry();
    return *out ? S_OK : kGeomErrNoMemory;
}

// l and p start at 0, so a check that fails without an answer counts as invalid. A radius of 0 is
// valid.
HRESULT CPRouteNeighbourhoodGeometry::isValid(int* out) const {
    if (!out) return kGeomErrNullOutput;
    int l = 0, p = 0;
    base::ignoreResult(m_lines.isValid(&l), "a miss leaves the output empty, which the lines below test");
    base::ignoreResult(m_points.isValid(&p), "a miss leaves the output empty, which the lines below test");
    *out = (m_lineRadius >= 0 && m_pointRadius >= 0 && l == 1 && p == 1) ? 1 : 0;
    return S_OK;
}

// Measures the distance to the bare lines and, if that does not settle it, to the points. The
// comparison is strict: with radius 5 a point 4.9 away is inside, one exactly 5 away is not, and a
// radius of 0 contains nothing. An empty shape gives 0.
HRESULT CPRouteNeighbourhoodGeometry::contains(const CPPointGeometry* p, int* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!p) return kGeomErrInvalidArg;
    auto within = [&](const CPGeometryCollection& part, int radius, bool* inside) {
        double best = 0;
        bool first = true;
        *inside = false;
        return part.forEach([&](CPGeometry* g) {
            // Once a member is close enough, the remaining visits return without measuring.
            if (*inside) return S_OK;
            double d = 0;
            if (failed(pointDistance(*p, *g, &d))) return kGeomErrFailed;
            if (first || d < best) best = d;
            first = false;
            if (radius > best) *inside = true;
            return S_OK;
        });
    };
    bool inside = false;
    if (failed(within(m_lines, m_lineRadius, &inside))) return kGeomErrFailed;
    if (!inside && failed(within(m_points, m_pointRadius, &inside))) return kGeomErrFailed;
    *out = inside ? 1 : 0;
    return S_OK;
}

// A point inside the area, or up to one unit beyond it (radius 5, distance 6), is its own nearest
// point. Otherwise the shape is broken up by decompose and the closest point of the pieces is
// taken; that costs more, so it comes last.
HRESULT CPRouteNeighbourhoodGeometry::getNearestPoint(const CPPointGeometry* p, CPPointGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!p) return kGeomErrInvalidArg;
    if (m_lines.empty() && m_points.empty()) return kGeomErrFailed;
    auto near = [&](const CPGeometryCollection& part, int radius, bool* close) {
        *close = false;
        if (part.empty()) return S_OK;
        CPPointGeometry q;
        if (failed(part.getNearestPoint(p, &q))) return kGeomErrFailed;
        double d = 0;
        base::ignoreResult(
            p->getDistance(&q, &d),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        *close = d <= static_cast<double>(radius) + 1;
        return S_OK;
    };
    bool closeLine = false, closePoint = false;
    if (failed(near(m_lines, m_lineRadius, &closeLine)) || failed(near(m_points, m_pointRadius, &closePoint)))
        return kGeomErrFailed;
    if (closeLine || closePoint) {
        *out = CPPointGeometry(*p->getPoint());
        return S_OK;
    }
    CPGeometryCollection pieces;
    if (failed(decompose(&pieces)) || failed(pieces.getNearestPoint(p, out))) return kGeomErrFailed;
    return S_OK;
}

// Widens the box of the lines and the box of the points by their own radii and returns the box
// around both. Lines from x = 10 to 20 with radius 5 and a point at x = 40 with radius 3 give x
// from 5 to 43.
HRESULT CPRouteNeighbourhoodGeometry::getBounds(CPPointGeometry* min, CPPointGeometry* max) const {
    if (!min || !max) return kGeomErrNullOutput;
    if (m_lines.empty() && m_points.empty()) return kGeomErrFailed;
    bool have = false;
    CPPOINT lo{}, hi{};
    auto widen = [&](const CPGeometryCollection& part, int radius) {
        if (part.empty()) return S_OK;
        CPPointGeometry a, b;
        if (failed(part.getBounds(&a, &b))) return kGeomErrFailed;
        // Computed in double, so a coordinate near the int limit cannot overflow when the radius
        // is applied.
        const CPPOINT l{truncToInt(static_cast<double>(a.x()) - radius),
                        truncToInt(static_cast<double>(a.y()) - radius)};
        const CPPOINT h{truncToInt(static_cast<double>(b.x()) + radius),
                        truncToInt(static_cast<double>(b.y()) + radius)};
        // The first part seen sets the box; merging with the zeroed lo and hi would pull the
        // origin into it.
        if (!have) {
            lo = l;
            hi = h;
            have = true;
        } else {
            lo = {std::min(lo.x, l.x), std::min(lo.y, l.y)};
            hi = {std::max(hi.x, h.x), std::max(hi.y, h.y)};
        }
        return S_OK;
    };
    if (failed(widen(m_lines, m_lineRadius)) || failed(widen(m_points, m_pointRadius))) return kGeomErrFailed;
    *min = CPPointGeometry(lo);
    *max = CPPointGeometry(hi);
    return S_OK;
}

// The radii stay, since turning keeps distances. If the points fail, the lines have already been
// turned.
HRESULT CPRouteNeighbourhoodGeometry::rotate(const CPPointGeometry* c, const double* a) {
    dropSimplified();
    if (!m_lines.empty() && failed(m_lines.rotate(c, a))) return kGeomErrFailed;
    if (!m_points.empty() && failed(m_points.rotate(c, a))) return kGeomErrFailed;
    return S_OK;
}

// The radii scale with the coordinates and lose their fraction: 5 at factor 0.5 becomes 2. f is
// read here even for an empty shape, so it must not be null.
HRESULT CPRouteNeighbourhoodGeometry::scale(const CPPointGeometry* c, const double* f) {
    dropSimplified();
    if (!m_lines.empty() && failed(m_lines.scale(c, f))) return kGeomErrFailed;
    if (!m_points.empty() && failed(m_points.scale(c, f))) return kGeomErrFailed;
    m_lineRadius = truncToInt(m_lineRadius * *f);
    m_pointRadius = truncToInt(m_pointRadius * *f);
    return S_OK;
}

HRESULT CPRouteNeighbourhoodGeometry::move(int dx, int dy) {
    dropSimplified();
    if (!m_lines.empty() && failed(m_lines.move(dx, dy))) return kGeomErrFailed;
    if (!m_points.empty() && failed(m_points.move(dx, dy))) return kGeomErrFailed;
    return S_OK;
}

// Adds up one full disc per line for its two round ends, a strip 2w wide per segment and a
// correction per bend, then a disc per point. Stretches, lines or discs that cover each other
// elsewhere are counted more than once.
HRESULT CPRouteNeighbourhoodGeometry::getArea(double* out) const {
    if (!out) return kGeomErrNullOutput;
    const double w = m_lineRadius;
    double sum = 0;
    const HRESULT hr = m_lines.forEach([&](CPGeometry* g) {
        if (g->getGeometryType() != kClassPolyline) return kGeomErrFailed;
        const auto* line = static_cast<const CPPolylineGeometry*>(g);
        const uint32_t k = line->getPointCount();
        if (k == 0) return kGeomErrFailed;
        sum += kPi * w * w;
        if (k >= 2) sum += 2 * w * distanceD(line->at(0), line->at(1));
        for (uint32_t i = 2; i < k; ++i) {
            const CPPOINT &p = line->at(i - 2), &a = line->at(i - 1), &b = line->at(i);
            const double turn = turnDegrees(p, a, b) * kPi / 180.0;
            const double ab = distanceD(a, b);
            // The outer side of a bend gains a sector of the turn's angle, and the inner side
            // loses the kite where both strips overlap. For (0,0), (10,0), (10,10) and w = 2 this
            // is 12.57 for the ends, 40 per segment and 3.14 - 4 at the bend, 91.71 in all.
            sum += 2 * w * ab + (turn / 2) * w * w - w * w * std::tan(turn / 2);
            const double e = w * std::tan(turn / 2);
            const double f = std::min(distanceD(p, a), ab);
            if (e > f) sum += std::tan(kPi - turn) * (e - f);
        }
        return S_OK;
    });
    if (failed(hr)) return hr;
    sum += static_cast<double>(m_points.count()) * kPi * m_pointRadius * m_pointRadius;
    *out = sum;
    return S_OK;
}

// Adds a copy of a polyline without points that nearly coincide with their predecessor. The
// comparison is with the source neighbour, not the last point kept, so a run of closely spaced
// points shrinks to its first. A segment without direction would make offsetSegmentEnds fail
// later.
HRESULT CPRouteNeighbourhoodGeometry::addCleanedLine(CPGeometry* member) {
    if (!member || member->getGeometryType() != kClassPolyline) return kGeomErrInvalidArg;
    const auto* line = static_cast<const CPPolylineGeometry*>(member);
    const uint32_t n = line->getPointCount();
    if (n < 2) return kGeomErrInvalidArg;
    CPPolylineGeometry cleaned;
    base::ignoreResult(cleaned.addPoint(&line->at(0)), "fails only for a missing point or when memory runs out");
    for (uint32_t i = 1; i < n; ++i)
        if (!isNearPoint(line->at(i), line->at(i - 1)))
            base::ignoreResult(cleaned.addPoint(&line->at(i)),
                               "fails only for a missing point or when memory runs out");
    if (cleaned.getPointCount() < 2) return S_OK;  // a line that collapses to a point is dropped
    // Relies on the append taking a copy, since cleaned ends with this call.
    return failed(m_lines.appendGeometry(&cleaned)) ? kGeomErrInvalidArg : S_OK;
}

// Replaces the contents. The old members are cleared before the new ones are read, so the
// collections passed in must not be this object's own; either may be null. The radii are set last,
// so after an error the old ones stand beside whatever had been added by then.
HRESULT CPRouteNeighbourhoodGeometry::setParts(CPGeometryCollection* lines, CPGeometryCollection* points,
                                               const int* lineRadius, const int* pointRadius, int firstLineForward) {
    if (!lineRadius || !pointRadius) return kGeomErrInvalidArg;
    base::ignoreResult(m_lines.clear(), "emptying cannot fail");
    base::ignoreResult(m_points.clear(), "emptying cannot fail");
    dropSimplified();
    if (lines) {
        CPGeometry* first = nullptr;
        base::ignoreResult(lines->getFirstGeometry(&first),
                           "a miss leaves the output empty, which the lines below test");
        // Turns the caller's own first line round in place, so the change stays visible to the
        // caller.
        if (first && !firstLineForward) {
            if (first->getGeometryType() != kClassPolyline ||
                failed(static_cast<CPPolylineGeometry*>(first)->reverse()))
                return kGeomErrInvalidArg;
        }
        const HRESULT hr = lines->forEach([&](CPGeometry* g) { return addCleanedLine(g); });
        if (failed(hr)) return kGeomErrInvalidArg;
        // joinConnectedLines rejects an empty collection, which arises here when the lines have
        // collapsed to points.
        if (!m_lines.empty() && failed(joinConnectedLines(&m_lines))) return kGeomErrFailed;
    }
    if (points && failed(points->forEach([&](CPGeometry* g) { return m_points.appendGeometry(g); })))
        return kGeomErrInvalidArg;
    m_lineRadius = *lineRadius;
    m_pointRadius = *pointRadius;
    return S_OK;
}

// Unlike setParts, this refuses negative radii and adds the lines as they are, without
// addCleanedLine. The old contents are already gone when the arguments are checked.
HRESULT CPRouteNeighbourhoodGeometry::setPartsFromArrays(base::CPArray<CPGeometry*>* lines,
                                                         base::CPArray<CPGeometry*>* points, const int* lineRadius,
                                                         const int* pointRadius, int firstLineForward) {
    base::ignoreResult(m_lines.clear(), "emptying cannot fail");
    base::ignoreResult(m_points.clear(), "emptying cannot fail");
    dropSimplified();
    if (!lineRadius || !pointRadius || *lineRadius < 0 || *pointRadius < 0) return kGeomErrInvalidArg;
    if (lines && lines->getSize() > 0) {
        CPGeometry* first = (*lines)[0];
        if (!firstLineForward) {
            if (!first || first->getGeometryType() != kClassPolyline ||
                failed(static_cast<CPPolylineGeometry*>(first)->reverse()))
                return kGeomErrInvalidArg;
        }
        for (uint32_t i = 0; i < lines->getSize(); ++i)
            if (failed(m_lines.appendGeometry((*lines)[i]))) return kGeomErrInvalidArg;
        if (failed(joinConnectedLines(&m_lines))) return kGeomErrFailed;
    }
    if (points)
        for (uint32_t i = 0; i < points->getSize(); ++i)
            if (failed(m_points.appendGeometry((*points)[i]))) return kGeomErrInvalidArg;
    m_lineRadius = *lineRadius;
    m_pointRadius = *pointRadius;
    return S_OK;
}

// Breaks the area into a disc per point, a disc per line vertex and a rectangle outline per
// segment; a line of 3 points gives 3 discs and 2 rectangles. The discs at inner vertices fill the
// gap that two rectangles leave on the outside of a bend.
HRESULT CPRouteNeighbourhoodGeometry::decompose(CPGeometryCollection* out) const {
    if (!out) return kGeomErrNullOutput;
    auto disc = [&](const CPPOINT& c, int r) {
        const CPCircleGeometry circle(CPPointGeometry(c), r);
        return failed(out->appendGeometry(&circle)) ? kGeomErrFailed : S_OK;
    };
    HRESULT hr = m_points.forEach(
        [&](CPGeometry* g) { return disc(*static_cast<CPPointGeometry*>(g)->getPoint(), m_pointRadius); });
    if (failed(hr)) return hr;
    return m_lines.forEach([&](CPGeometry* g) {
        const auto* line = static_cast<const CPPolylineGeometry*>(g);
        if (line->getPointCount() == 0) return kGeomErrFailed;
        if (failed(disc(line->at(0), m_lineRadius))) return kGeomErrFailed;
        for (uint32_t i = 1; i < line->getPointCount(); ++i) {
            if (failed(disc(line->at(i), m_lineRadius))) return kGeomErrFailed;
            CPPolylineGeometry rect;
            const CPPointGeometry a(line->at(i - 1)), b(line->at(i));
            if (failed(getSegmentRect(&a, &b, &rect)) || failed(out->appendGeometry(&rect))) return kGeomErrFailed;
        }
        return S_OK;
    });
}

// Appends a closed outline of five points, the first repeated, so out should arrive empty. For
// (0,0), (10,0) and radius 2 the corners lie at x = 0 and 10 and y = 2 and -2.
HRESULT CPRouteNeighbourhoodGeometry::getSegmentRect(const CPPointGeometry* a, const CPPointGeometry* b,
                                                     CPPolylineGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!a || !b) return kGeomErrInvalidArg;
    const double plus = m_lineRadius, minus = -static_cast<double>(m_lineRadius);
    CPPointGeometry p1, p2, p3, p4;
    if (!offsetSegmentEnds(*a, *b, plus, &p1, &p4) || !offsetSegmentEnds(*a, *b, minus, &p2, &p3))
        return kGeomErrInvalidArg;
    // p1 and p2 lie beside a, p3 and p4 beside b. This order goes round the rectangle; listing the
    // points side by side would make the outline cross itself.
    for (const CPPointGeometry* p : {&p1, &p2, &p3, &p4, &p1})
        if (failed(out->addPoint(p))) return kGeomErrFailed;
    return S_OK;
}

// Makes one ring per line: offset points along one side to the end, then back along the other. An
// inner vertex yields two points per side, one from each segment, and bends are not trimmed as in
// addSide.
HRESULT CPRouteNeighbourhoodGeometry::getSegmentRings(CPGeometryCollection* out) const {
    if (!out) return kGeomErrNullOutput;
    if (m_lines.empty()) return kGeomErrFailed;
    const double w = m_lineRadius, zero = 0;
    return m_lines.forEach([&](CPGeometry* g) {
        const auto* line = static_cast<const CPPolylineGeometry*>(g);
        const uint32_t n = line->getPointCount();
        if (n < 2) return kGeomErrFailed;
        CPPolylineGeometry ring;
        CPPointGeometry s0;
        if (failed(line->getPointAtDistance(&zero, &w, &s0))) return kGeomErrFailed;
        base::ignoreResult(ring.addPoint(&s0), "fails only for a missing point or when memory runs out");
        // The offset is the same both ways; walking the line backwards puts it on the other side.
        // The first forward start is s0, which has already opened the ring.
        auto pass = [&](bool forward) {
            for (uint32_t k = 0; k + 1 < n; ++k) {
                const CPPOINT& a = line->at(forward ? k : n - 1 - k);
                const CPPOINT& b = line->at(forward ? k + 1 : n - 2 - k);
                CPPointGeometry start, end;
                if (!offsetSegmentEnds(a, b, w, &start, &end)) return kGeomErrFailed;
                if (forward ? k > 0 : true)
                    base::ignoreResult(ring.addPoint(&start), "fails only for a missing point or when memory runs out");
                base::ignoreResult(ring.addPoint(&end), "fails only for a missing point or when memory runs out");
            }
            return S_OK;
        };
        if (failed(pass(true)) || failed(pass(false))) return kGeomErrFailed;
        base::ignoreResult(ring.addPoint(&s0), "fails only for a missing point or when memory runs out");
        return failed(out->appendGeometry(&ring)) ? kGeomErrFailed : S_OK;
    });
}

// On equal distances the earlier line wins. out is assigned after all lines have been measured, so
// a failure leaves it alone.
HRESULT CPRouteNeighbourhoodGeometry::getNearestLineSegment(const CPGeometry* g, CPPolylineGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    if (m_lines.empty()) return kGeomErrFailed;
    double best = 0;
    bool have = false;
    CPPolylineGeometry bestSeg;
    const HRESULT hr = m_lines.forEach([&](CPGeometry* line) {
        CPPolylineGeometry seg;
        double d = 0;
        if (failed(static_cast<CPPolylineGeometry*>(line)->getNearestSegment(g, &seg, &d))) return kGeomErrFailed;
        if (!have || d < best) {
            best = d;
            bestSeg.assign(seg);
            have = true;
        }
        return S_OK;
    });
    if (failed(hr)) return kGeomErrFailed;
    out->assign(bestSeg);
    return S_OK;
}

HRESULT CPRouteNeighbourhoodGeometry::getTotalLength(double* out) const {
    if (!out) return kGeomErrNullOutput;
    double sum = 0;
    const HRESULT hr = m_lines.forEach([&](CPGeometry* g) {
        double len = 0;
        if (failed(static_cast<CPPolylineGeometry*>(g)->getLength(&len))) return kGeomErrFailed;
        sum += len;
        return S_OK;
    });
    if (failed(hr)) return hr;
    *out = sum;
    return S_OK;
}

// The lines are taken over as they are, without the cleaning and joining done by setParts.
HRESULT CPRouteNeighbourhoodGeometry::addLines(CPGeometryCollection* source) {
    dropSimplified();
    return moveMembers(source, m_lines);
}

// The simplified copy is made from the lines alone, so it need not be dropped.
HRESULT CPRouteNeighbourhoodGeometry::addPoints(CPGeometryCollection* source) { return moveMembers(source, m_points); }

HRESULT CPRouteNeighbourhoodGeometry::setLineRadius(int radius) {
    if (radius < 0) return kGeomErrInvalidArg;
    m_lineRadius = radius;
    return S_OK;
}

HRESULT CPRouteNeighbourhoodGeometry::setPointRadius(int radius) {
    if (radius < 0) return kGeomErrInvalidArg;
    m_pointRadius = radius;
    return S_OK;
}

// Hands out the member itself, not a copy: the caller must not delete it, and it lives as long as
// this object.
HRESULT CPRouteNeighbourhoodGeometry::getLines(CPGeometryCollection** out) {
    if (!out) return kGeomErrNullOutput;
    *out = &m_lines;
    return S_OK;
}

HRESULT CPRouteNeighbourhoodGeometry::getPoints(CPGeometryCollection** out) {
    if (!out) return kGeomErrNullOutput;
    *out = &m_points;
    return S_OK;
}

HRESULT CPRouteNeighbourhoodGeometry::getLineRadius(int* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = m_lineRadius;
    return S_OK;
}

HRESULT CPRouteNeighbourhoodGeometry::getPointRadius(int* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = m_pointRadius;
    return S_OK;
}

// Builds the simplified lines on first request and returns the same collection afterwards. It
// belongs to this object, and the pointer goes stale when a call such as move, rotate or addLines
// drops the cache.
HRESULT CPRouteNeighbourhoodGeometry::getSimplifiedLines(CPGeometryCollection** out) {
    if (!out) return kGeomErrNullOutput;
    if (m_pSimplifiedLines) {
        *out = m_pSimplifiedLines;
        return S_OK;
    }
    if (m_lines.empty()) return kGeomErrFailed;
    auto* built = new (std::nothrow) CPGeometryCollection();
    if (!built) return kGeomErrNoMemory;
    // A fifth of the line radius: 10 units for a radius of 50.
    const double tolerance = 0.2 * m_lineRadius;
    const HRESULT hr = m_lines.forEach([&](CPGeometry* g) {
        CPPolylineGeometry simplified;
        if (failed(static_cast<CPPolylineGeometry*>(g)->simplify(&simplified, tolerance))) return kGeomErrFailed;
        return failed(built->appendGeometry(&simplified)) ? kGeomErrFailed : S_OK;
    });
    if (failed(hr)) {
        delete built;
        return kGeomErrFailed;
    }
    // Stored only when complete, so a failure halfway leaves no partial cache.
    m_pSimplifiedLines = built;
    *out = built;
    return S_OK;
}

// Both directions use the order line count, point count, lines, points, line radius, point radius;
// a change on one side needs the same on the other. Loading adds members to those already held and
// replaces the radii.
HRESULT CPRouteNeighbourhoodGeometry::serialize(base::CPArchive& ar) {
    if (!ar.isLoading()) {
        ar << static_cast<int32_t>(m_lines.count()) << static_cast<int32_t>(m_points.count());
        const auto put = [&](CPGeometry* g) {
            ar << static_cast<base::CPSerializableObject*>(g);
            return S_OK;
        };
        base::ignoreResult(m_lines.forEach(put), kVisitNeverFails);
        base::ignoreResult(m_points.forEach(put), kVisitNeverFails);
        ar << m_lineRadius << m_pointRadius;
        return S_OK;
    }
    dropSimplified();
    int32_t lineCount = 0, pointCount = 0;
    ar >> lineCount >> pointCount;
    // Checks the class before the member is used and stores a copy. The object read belongs to
    // this function, so it is deleted on success and failure alike.
    auto readOne = [&](int type, bool asLine) {
        CPGeometry* g = detail::readGeometry(ar);
        CPGeometry* object = g;
        HRESULT hr = S_OK;
        if (!g || g->getGeometryType() != type)
            hr = kGeomErrInvalidArg;
        else
            hr = asLine ? addCleanedLine(g) : (failed(m_points.appendGeometry(g)) ? kGeomErrInvalidArg : S_OK);
        delete object;
        return hr;
    };
    const int linesBefore = m_lines.count();
    for (int32_t i = 0; i < lineCount; ++i)
        if (failed(readOne(kClassPolyline, true))) return kGeomErrInvalidArg;
    // Nothing may have been added, because the count was zero or the lines collapsed in
    // addCleanedLine.
    if (m_lines.count() > linesBefore && failed(joinConnectedLines(&m_lines))) return kGeomErrFailed;
    for (int32_t i = 0; i < pointCount; ++i)
        if (failed(readOne(kClassPoint, false))) return kGeomErrInvalidArg;
    ar >> m_lineRadius >> m_pointRadius;
    return S_OK;
}

// The radii come before the members here but after them in serialize, so the two layouts are not
// interchangeable. withTag governs the class id of this object; the members are written with a tag
// of 1 in either case.
HRESULT CPRouteNeighbourhoodGeometry::writeCompact(base::CPArchive& ar, int withTag) const {
    if (ar.isLoading()) return kGeomErrInvalidArg;
    if (withTag) ar << static_cast<uint16_t>(kClassRouteNeighbourhood);
    ar << static_cast<int32_t>(m_lines.count()) << static_cast<int32_t>(m_points.count()) << m_lineRadius
       << m_pointRadius;
    const auto put = [&](CPGeometry* g) { return g->writeCompact(ar, 1); };
    const HRESULT hr = m_lines.forEach(put);
    return failed(hr) ? hr : m_points.forEach(put);
}

}  // namespace geometry

namespace geometry {

namespace {

// Direction change at q on the path p, q, r: the angle in degrees (0 to 180)
// and whether the path turns clockwise (a straight path counts as clockwise).
HRESULT turnAngle(const CPPOINT& p, const CPPOINT& q, const CPPOINT& r, double* angle, bool* clockwise) {
    // Counter-clockwise is positive when y points up. Where the difference passes half a turn, the
    // sense flips too: from 170 to -170 degrees d is -340, yet the path turns 20 degrees
    // counter-clockwise.
    const double d = std::atan2(static_cast<double>(r.y) - q.y, static_cast<double>(r.x) - q.x) -
                     std::atan2(static_cast<double>(q.y) - p.y, static_cast<double>(q.x) - p.x);
    if (std::isnan(d)) return base::E_FAIL;
    double a = 0;
    if (d >= -kPi && d <= 0) {
        *clockwise = true;
        a = -d;
    } else if (d < -kPi) {
        *clockwise = false;
        a = d + 2 * kPi;
    } else if (d < kPi) {
        *clockwise = false;
        a = d;
    } else {
        *clockwise = true;
        a = 2 * kPi - d;
    }
    *angle = a * 180.0 / kPi;
    return S_OK;
}

// The point left of the path p, q, r at q for the half-width w: on the bisector
// of the corner where the two offset lines cross for a counter-clockwise turn,
// at distance w on the outer bisector otherwise. The point is placed east of q
// at its distance and turned about q onto the bisector, truncating as points do.
HRESULT offsetJointPoint(const CPPOINT& p, const CPPOINT& q, const CPPOINT& r, double w, CPPOINT* out,
                         bool* clockwise) {
    double a = 0;
    if (failed(turnAngle(p, q, r, &a, clockwise))) return kGeomErrInvalidArg;
    const double half = a / 2 * kPi / 180.0;
    // On the inner side the offset lines meet at w / cos(half), written here as a sine: for w = 10
    // and a right angle, 10 / sin(45 degrees) is 14.14.
    const double distance = *clockwise ? w : w / std::sin(kPi / 2 - half);
    const double incoming = std::atan2(static_cast<double>(q.y) - p.y, static_cast<double>(q.x) - p.x);
    // A quarter turn left of the incoming direction, corrected by half the turn. For (0,0),
    // (10,0), (10,10) that is 90 + 45 = 135 degrees, which points from q to the crossing at (0,10)
    // when w is 10.
    const double bisector = incoming + kPi / 2 + (*clockwise ? -half : half);
    CPPOINT placed{truncToInt(static_cast<double>(q.x) + std::trunc(distance)), q.y};
    const CPPointGeometry centre(q);
    const double turn = -bisector;  // the point rotation turns clockwise for positive angles
    rotatePoint(&centre, &turn, &placed);
    *out = placed;
    return S_OK;
}

}  // namespace

// Traces one side of a line at distance w; with forward false it walks from the far end and so
// yields the other side. Offset points too near the line, as on the inside of a bend, are left out
// and the joint takes their place. The side's first and last points are kept in any case.
HRESULT CPRouteNeighbourhoodGeometry::addSide(const CPPolylineGeometry& line, bool forward,
                                              CPGeometryCollection* out) const {
    const uint32_t n = line.getPointCount();
    const double w = m_lineRadius;
    const auto vertex = [&](uint32_t k) { return line.at(forward ? k : n - 1 - k); };
    CPPolylineGeometry side;
    bool heldBack = false;
    CPPointGeometry held;
    for (uint32_t k = 0; k + 1 < n; ++k) {
        const CPPOINT a = vertex(k), b = vertex(k + 1);
        if (k > 0) {
            CPPOINT j{};
            bool clockwise = false;
            if (base::succeeded(offsetJointPoint(vertex(k - 1), a, b, w, &j, &clockwise))) {
                // Distance to the part of the line walked so far, up to the vertex after b.
                const bool last = k + 2 >= n;
                // The number of the vertex after b, counted from 1 in storage order. With n = 6
                // and k = 1 that is 4 walking forward and 3 walking backward; on the last segment
                // there is no such vertex and 0 is passed.
                const int upTo = last ? 0 : static_cast<int>(forward ? k + 3 : n - (k + 2));
                const CPPointGeometry jp(j);
                double d = 0;
                const HRESULT hr =
                    forward ? line.getDistanceToHead(&jp, &upTo, &d) : line.getDistanceToTail(&jp, &upTo, &d);
                // An outer joint is taken without a test. An inner one must lie at distance w,
                // give or take one unit for truncated coordinates; beside short segments it can
                // land elsewhere and is then left out.
                if (clockwise || (base::succeeded(hr) && w - 1 <= d && d <= w + 1))
                    base::ignoreResult(side.addPoint(&j), "fails only for a missing point or when memory runs out");
            }
        }
        CPPointGeometry s1, s2;
        if (!offsetSegmentEnds(a, b, w, &s1, &s2)) return kGeomErrFailed;
        double d1 = 0, d2 = 0;
        if (failed(pointDistance(s1, line, &d1)) || failed(pointDistance(s2, line, &d2))) return kGeomErrFailed;
        // On (0,0), (100,0), (100,100) with w = 10, the first segment's inner end (100,10) lies on
        // the second segment, so d2 is 0, below 9, and it is held back. The second segment's start
        // (90,0) drops out likewise, and the joint near (90,10) stands in for both.
        if (k == 0 || d1 >= w - 1)
            base::ignoreResult(side.addPoint(&s1), "fails only for a missing point or when memory runs out");
        heldBack = !(d2 >= w - 1);
        if (heldBack)
            held = s2;
        else
            base::ignoreResult(side.addPoint(&s2), "fails only for a missing point or when memory runs out");
    }
    // heldBack now speaks for the last segment. Its end is added even when too near the line, or
    // the side would stop short.
    if (heldBack) base::ignoreResult(side.addPoint(&held), "fails only for a missing point or when memory runs out");
    return failed(out->appendGeometry(&side)) ? kGeomErrFailed : S_OK;
}

// Gives two sides per line, forward first, the second running the opposite way. getOutlinePolygon
// relies on this order when it takes members 0 and 1.
HRESULT CPRouteNeighbourhoodGeometry::getSides(CPGeometryCollection* out) const {
    if (!out) return kGeomErrNullOutput;
    return m_lines.forEach([&](CPGeometry* g) {
        const auto* line = static_cast<const CPPolylineGeometry*>(g);
        if (line->getPointCount() < 2) return kGeomErrFailed;
        if (failed(addSide(*line, true, out)) || failed(addSide(*line, false, out))) return kGeomErrFailed;
        return S_OK;
    });
}

// Adds the lengths of the chains before the nearest one to the point's position along that one.
// With chains of 100, 50 and 80 and the point 20 along the second, the result is 120. On equal
// distances the earlier chain is used.
HRESULT CPRouteNeighbourhoodGeometry::getDistanceAlongRoute(const CPGeometry* g, double* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!g || g->getGeometryType() != kClassPoint || m_lines.empty()) return kGeomErrFailed;
    CPGeometryCollection chains;
    // Chaining works in place, so it is done on a copy and the object's own lines stay as they
    // are.
    if (failed(m_lines.copyTo(&chains))) return kGeomErrFailed;
    // A single line needs no chaining; with two or more the calculator's hook must be installed,
    // or the call fails.
    if (chains.count() >= 2) {
        const auto chain = geometryCalculatorHooks().chainLines;
        if (!chain || failed(chain(&chains))) return kGeomErrFailed;
    }
    int nearest = -1, index = 0;
    double best = 0;
    if (failed(chains.forEach([&](CPGeometry* c) {
            double d = 0;
            if (failed(geometryDistance(g, c, &d))) return kGeomErrFailed;
            if (nearest < 0 || d < best) {
                best = d;
                nearest = index;
            }
            ++index;
            return S_OK;
        })))
        return kGeomErrFailed;
    float sum = 0;
    index = 0;
    HRESULT result = kGeomErrFailed;
    base::ignoreResult(chains.forEach([&](CPGeometry* c) {
        const auto* line = static_cast<const CPPolylineGeometry*>(c);
        if (index < nearest) sum += line->getLength();
        if (index == nearest) {
            float along = 0;
            int side = 0;
            result = line->getPositionAlong(static_cast<const CPPointGeometry*>(g), &along, &side);
            sum += along;
        }
        ++index;
        return S_OK;
    }),
                       kVisitNeverFails);
    if (failed(result)) return kGeomErrFailed;
    *out = sum;
    return S_OK;
}

}  // namespace geometry

namespace geometry {

namespace {

// A side with its loops cut off: where a segment crosses a later part of the
// same side, the walk jumps to the crossing.
HRESULT withoutLoops(const CPPolylineGeometry& side, CPPolylineGeometry* out) {
    const uint32_t n = side.getPointCount();
    base::ignoreResult(out->clear(), "emptying cannot fail");
    if (n == 0) return kGeomErrFailed;
    base::ignoreResult(out->addPoint(&side.at(0)), "fails only for a missing point or when memory runs out");
    CPPOINT a = side.at(0);
    // k is the vertex the walk is heading for from a. It moves by one after a plain segment and
    // jumps to next after a crossing, hence no step in the loop header.
    for (uint32_t k = 1; k < n;) {
        const CPPOINT b = side.at(k);
        if (k + 1 < n) {
            CPGeometryCollection crossing;
            int next = 0, start = static_cast<int>(k) + 2;
            const CPPointGeometry pa(a), pb(b);
            HRESULT hr = kGeomErrNoCommon;
            if (static_cast<uint32_t>(start) <= n) hr = side.findCrossing(&pa, &pb, &start, &crossing, &next, nullptr);
            if (base::succeeded(hr)) {
                base::ignoreResult(crossing.forEach([&](CPGeometry* g) {
                    base::ignoreResult(out->addPoint(static_cast<CPPointGeometry*>(g)),
                                       "fails only for a missing point or when memory runs out");
                    return S_OK;
                }),
                                   kVisitNeverFails);
                // The walk goes on from the last crossing point; the vertices of the loop are
                // passed over.
                a = out->at(out->getPointCount() - 1);
                k = static_cast<uint32_t>(next);
                continue;
            }
            // Finding no crossing is the normal case and falls through to the plain copy; other
            // errors end the walk.
            if (hr != kGeomErrNoCommon) return hr;
        }
        base::ignoreResult(out->addPoint(&b), "fails only for a missing point or when memory runs out");
        a = b;
        ++k;
    }
    return S_OK;
}

}  // namespace

// Covers the first line only: raw may hold sides of more lines, but members 0 and 1 are used. Each
// side, freed of its loops, is traced along the other untrimmed side, and the two traces form one
// ring. sides receives the untrimmed sides, even when a later step fails.
HRESULT CPRouteNeighbourhoodGeometry::getOutlinePolygon(CPPolygonGeometry* polygon, CPGeometryCollection* sides) const {
    if (!sides) return kGeomErrNullOutput;
    if (!polygon) return kGeomErrInvalidArg;
    CPGeometryCollection raw;
    if (m_lines.empty() || failed(getSides(&raw)) || raw.count() < 2) return kGeomErrFailed;
    CPGeometry *l = nullptr, *r = nullptr;
    const int one = 1;
    base::ignoreResult(raw.getFirstGeometry(&l), "a miss leaves the output empty, which the lines below test");
    base::ignoreResult(
        raw.getGeometry(&r, &one),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    const auto& left = *static_cast<CPPolylineGeometry*>(l);
    const auto& right = *static_cast<CPPolylineGeometry*>(r);
    CPPolylineGeometry e, d, t, u;
    if (failed(withoutLoops(left, &e)) || failed(withoutLoops(right, &d))) return kGeomErrFailed;
    if (failed(e.traceAlong(&right, &t)) || failed(d.traceAlong(&left, &u))) return kGeomErrFailed;
    if (failed(sides->appendGeometry(&left)) || failed(sides->appendGeometry(&right))) return kGeomErrFailed;
    // t ends with u's first point and u with t's, so after the append the ring runs along t, over
    // to u and back to its start.
    const CPPOINT uFirst = u.at(0), tFirst = t.at(0);
    base::ignoreResult(t.addPoint(&uFirst), "fails only for a missing point or when memory runs out");
    base::ignoreResult(u.addPoint(&tFirst), "fails only for a missing point or when memory runs out");
    if (failed(t.appendLine(&u)) || failed(polygon->appendOutlinePart(&t))) return kGeomErrFailed;
    return S_OK;
}

// For callers that do not need the sides; they are built all the same and thrown away.
HRESULT CPRouteNeighbourhoodGeometry::getOutlinePolygon(CPPolygonGeometry* polygon) const {
    CPGeometryCollection sides;
    return getOutlinePolygon(polygon, &sides);
}

}  // namespace geometry
