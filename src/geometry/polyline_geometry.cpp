/*
 * Keeps a polyline as one array of points that is either owned or borrowed, and edits, measures
 * and searches it. Edits that change the number of points build a complete new array first and
 * then hand it to replaceArray, so a failed allocation leaves the old points in place. Edits that
 * keep the number write into the current array, even a borrowed one, where its other users see the
 * change. The bounding box is cached: computeBounds fills it on demand, and an edit that can move
 * a point must call dropBounds. Indexes passed in and out count from 1, with 0 meaning no point.
 */
#include "geometry/polyline_geometry.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "geometry/numeric.h"
#include "geometry/primitives/measure.h"
#include "geometry/primitives/point_arrays.h"
#include "geometry/primitives/segment_ops.h"

namespace geometry {

using base::failed;
using base::S_OK;

namespace {

// Null means either that no points were asked for or that memory ran out, so a caller that may
// pass 0 has to tell the two apart, as setPointCount does.
CPPOINT* allocPoints(uint32_t n) { return n ? new (std::nothrow) CPPOINT[n] : nullptr; }

bool meetWithin2(const CPPOINT& a, const CPPOINT& b) { return isWithin(a, b, 2); }

}  // namespace

// Unless share is set, the line takes over the array, which must come from new[] because freeArray
// releases it with delete[]. A null array forces the count to 0, so a nonzero count implies an
// array to read.
CPPolylineGeometry::CPPolylineGeometry(uint32_t count, CPPOINT* points, int share)
    : m_bSharedPoints(share != 0), m_pPoints(points), m_nPoints(points ? count : 0) {}

CPPolylineGeometry::CPPolylineGeometry(const CPPolylineGeometry& other) : CPLinearGeometry(other) { assign(other); }

CPPolylineGeometry::~CPPolylineGeometry() { freeArray(); }

// Allocates with the throwing new, unlike the methods that go through allocPoints and report
// kGeomErrNoMemory. Null or empty input gives an empty line.
CPPolylineGeometry CPPolylineGeometry::copyOf(const CPPOINT* points, uint32_t count) {
    if (!points || count == 0) return CPPolylineGeometry();
    auto* owned = new CPPOINT[count];
    std::copy(points, points + count, owned);
    return CPPolylineGeometry(count, owned, 0);
}

// Deletes an owned array and merely lets go of a borrowed one. The flag goes back to false so that
// the next array counts as owned unless the caller says otherwise. The cached bounds are not
// touched here; callers have to drop or replace them.
void CPPolylineGeometry::freeArray() {
    if (!m_bSharedPoints) delete[] m_pPoints;
    m_pPoints = nullptr;
    m_nPoints = 0;
    m_bSharedPoints = false;
}

// The line becomes the owner of the new array, even if the old one was borrowed. Whatever is
// needed from the old array must be copied before this call, since an owned one is deleted first.
void CPPolylineGeometry::replaceArray(CPPOINT* points, uint32_t count) {
    freeArray();
    m_pPoints = points;
    m_nPoints = points ? count : 0;
    dropBounds();
}

// The array passed in must not be the one the line already owns, because that one is deleted
// before the new pointer is stored.
void CPPolylineGeometry::setPoints(uint32_t count, CPPOINT* points, int share) {
    freeArray();
    m_pPoints = points;
    m_nPoints = points ? count : 0;
    m_bSharedPoints = share != 0;
    dropBounds();
}

// A borrowed array stays borrowed: both lines then point at the same points, and the array has to
// outlive both. An owned array is copied.
void CPPolylineGeometry::assign(const CPPolylineGeometry& other) {
    if (&other == this) return;
    freeArray();
    if (other.m_bSharedPoints) {
        m_pPoints = other.m_pPoints;
        m_nPoints = other.m_nPoints;
        m_bSharedPoints = true;
    } else if (other.m_nPoints) {
        m_pPoints = allocPoints(other.m_nPoints);
        if (m_pPoints) {
            std::copy(other.m_pPoints, other.m_pPoints + other.m_nPoints, m_pPoints);
            m_nPoints = other.m_nPoints;
        }
    }
    m_ptMin = other.m_ptMin;
    m_ptMax = other.m_ptMax;
    // If the allocation failed, this line has 0 points and the other has more, so the counts
    // differ and the copied box is not taken as valid.
    m_bBoundsValid = other.m_bBoundsValid && m_nPoints == other.m_nPoints;
}

float CPPolylineGeometry::getLength() const {
    float sum = 0.0f;
    for (uint32_t i = 1; i < m_nPoints; ++i) {
        // Subtracting in double keeps integer coordinates that lie far apart from overflowing
        // before the result is narrowed to float.
        const float dx = static_cast<float>(static_cast<double>(m_pPoints[i].x) - m_pPoints[i - 1].x);
        const float dy = static_cast<float>(static_cast<double>(m_pPoints[i].y) - m_pPoints[i - 1].y);
        sum += fastSqrt(squaredLength(dx, dy));
    }
    return sum;
}

// Const methods reach this, so a call that only seems to read may write the cached corners and the
// flag.
void CPPolylineGeometry::computeBounds() const {
    if (m_bBoundsValid || m_nPoints == 0) return;
    base::ignoreResult(getPointsBounds(m_pPoints, static_cast<int>(m_nPoints), &m_ptMin, &m_ptMax),
                       "the points are not empty, the one case that has no bounds");
    m_bBoundsValid = true;
}

HRESULT CPPolylineGeometry::getBoundingBox(CPPOINT* min, CPPOINT* max) const {
    if (!min || !max) return kGeomErrNullOutput;
    if (m_nPoints == 0) return kGeomErrFailed;
    computeBounds();
    *min = m_ptMin;
    *max = m_ptMax;
    return S_OK;
}

HRESULT CPPolylineGeometry::getMidPoint(CPPOINT* out) const {
    if (!out) return kGeomErrNullOutput;
    if (m_nPoints < 2) return kGeomErrFailed;
    halfLengthPointF(m_pPoints, static_cast<int>(m_nPoints), out);
    return S_OK;
}

// The same calculation as getMidPoint for a bare array. A null output gives kGeomErrFailed here,
// not kGeomErrNullOutput.
HRESULT polylineMidPoint(const CPPOINT* points, int count, CPPOINT* out) {
    if (count < 2 || !out) return kGeomErrFailed;
    halfLengthPointF(points, count, out);
    return S_OK;
}

HRESULT CPPolylineGeometry::getNearestVertex(const CPPointGeometry* p, CPPointGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!p) return kGeomErrInvalidArg;
    if (m_nPoints == 0) return kGeomErrFailed;
    uint32_t best = 0;
    double bestD = squaredDistanceD(*p->getPoint(), m_pPoints[0]);
    for (uint32_t i = 1; i < m_nPoints; ++i) {
        const double d = squaredDistanceD(*p->getPoint(), m_pPoints[i]);
        // The strict comparison keeps the earliest of equally near vertices: for (5, 0) between
        // vertices (0, 0) and (10, 0) both squared distances are 25, and the first vertex is
        // returned.
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    *out = CPPointGeometry(m_pPoints[best]);
    return S_OK;
}

// Returns the point at the index and then advances it. With 3 points the index goes 1, 2, 3 and
// then 0, which ends the walk; passing that 0 back in is an invalid argument. getFirstIndex
// supplies the start, and its 0 for an empty line means there is nothing to walk.
HRESULT CPPolylineGeometry::getNextPoint(CPPOINT* out, int* index) const {
    if (!out || !index) return kGeomErrNullOutput;
    if (*index < 1 || static_cast<uint32_t>(*index) > m_nPoints) return kGeomErrInvalidArg;
    *out = m_pPoints[*index - 1];
    *index = static_cast<uint32_t>(*index) == m_nPoints ? 0 : *index + 1;
    return S_OK;
}

// The mirror walk, started from getLastIndex: the index falls by one per call and reaches 0 after
// the first point has been returned.
HRESULT CPPolylineGeometry::getPreviousPoint(CPPOINT* out, int* index) const {
    if (!out || !index) return kGeomErrNullOutput;
    if (*index < 1 || static_cast<uint32_t>(*index) > m_nPoints) return kGeomErrInvalidArg;
    *out = m_pPoints[*index - 1];
    *index -= 1;
    return S_OK;
}

HRESULT CPPolylineGeometry::getNextPoint(CPPointGeometry* out, int* index) const {
    if (!out) return kGeomErrNullOutput;
    return getNextPoint(out->getPoint(), index);
}

HRESULT CPPolylineGeometry::getPreviousPoint(CPPointGeometry* out, int* index) const {
    if (!out) return kGeomErrNullOutput;
    return getPreviousPoint(out->getPoint(), index);
}

// The copy gets its own array even when this line borrows its points, which differs from assign.
// An empty line cannot be cloned; the output is then null and the call fails.
HRESULT CPPolylineGeometry::clone(CPGeometry** out) const {
    if (!out) return kGeomErrNullOutput;
    *out = nullptr;
    if (m_nPoints == 0) return kGeomErrFailed;
    CPPOINT* pts = allocPoints(m_nPoints);
    if (!pts) return kGeomErrNoMemory;
    std::copy(m_pPoints, m_pPoints + m_nPoints, pts);
    auto* copy = new (std::nothrow) CPPolylineGeometry(m_nPoints, pts, 0);
    if (!copy) {
        // The array passes to the new object only when its constructor runs, so until then it has
        // to be released here.
        delete[] pts;
        return kGeomErrNoMemory;
    }
    *out = copy;
    return S_OK;
}

HRESULT CPPolylineGeometry::createEmpty(CPGeometry** out) const {
    if (!out) return kGeomErrNullOutput;
    *out = new (std::nothrow) CPPolylineGeometry();
    return *out ? S_OK : kGeomErrNoMemory;
}

HRESULT CPPolylineGeometry::isValid(int* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = m_nPoints >= 1 ? 1 : 0;
    return S_OK;
}

HRESULT CPPolylineGeometry::getBounds(CPPointGeometry* min, CPPointGeometry* max) const {
    if (!min || !max) return kGeomErrNullOutput;
    return getBoundingBox(min->getPoint(), max->getPoint());
}

// An empty line is a failure here, while scale and move accept one and do nothing.
HRESULT CPPolylineGeometry::rotate(const CPPointGeometry* centre, const double* angle) {
    if (m_nPoints == 0) return kGeomErrFailed;
    if (!centre || !angle) return kGeomErrInvalidArg;
    for (uint32_t i = 0; i < m_nPoints; ++i) rotatePoint(centre, angle, &m_pPoints[i]);
    dropBounds();
    return S_OK;
}

HRESULT CPPolylineGeometry::scale(const CPPointGeometry* centre, const double* factor) {
    if (!centre || !factor) return kGeomErrInvalidArg;
    for (uint32_t i = 0; i < m_nPoints; ++i) scalePoint(centre, factor, &m_pPoints[i]);
    dropBounds();
    return S_OK;
}

HRESULT CPPolylineGeometry::move(int dx, int dy) {
    for (uint32_t i = 0; i < m_nPoints; ++i) movePoint(dx, dy, &m_pPoints[i]);
    dropBounds();
    return S_OK;
}

int CPPolylineGeometry::intersectsRect(const base::SPDRect* rect) const {
    if (!rect) return 0;
    return isPolylineInRectI(m_pPoints, static_cast<int>(m_nPoints), toMinMaxRect(*rect));
}

HRESULT CPPolylineGeometry::getLastPoint(CPPointGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    return getLastPoint(out->getPoint());
}

HRESULT CPPolylineGeometry::getFirstPoint(CPPointGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    return getFirstPoint(out->getPoint());
}

HRESULT CPPolylineGeometry::getFirstPoint(CPPOINT* out) const {
    if (!out) return kGeomErrNullOutput;
    if (m_nPoints == 0) return kGeomErrFailed;
    *out = m_pPoints[0];
    return S_OK;
}

HRESULT CPPolylineGeometry::getLastPoint(CPPOINT* out) const {
    if (!out) return kGeomErrNullOutput;
    if (m_nPoints == 0) return kGeomErrFailed;
    *out = m_pPoints[m_nPoints - 1];
    return S_OK;
}

// Fewer than two points count as a length of zero with success, where getMidPoint and isClosed
// report failure.
HRESULT CPPolylineGeometry::getLength(double* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = m_nPoints < 2 ? 0.0 : polylineLength(m_pPoints, static_cast<int>(m_nPoints));
    return S_OK;
}

HRESULT CPPolylineGeometry::getPointAtDistance(const double* distance, const double* offset,
                                               CPPointGeometry* out) const {
    // The last argument chooses the end to measure from: 1 for the first point, 0 for the last.
    return locatePointAtDistance(distance, offset, out, 1);
}

HRESULT CPPolylineGeometry::getPointAtDistance(const double* distance, CPPointGeometry* out) const {
    const double zero = 0;
    return locatePointAtDistance(distance, &zero, out, 1);
}

HRESULT CPPolylineGeometry::getPointAtDistanceFromEnd(const double* distance, const double* offset,
                                                      CPPointGeometry* out) const {
    return locatePointAtDistance(distance, offset, out, 0);
}

HRESULT CPPolylineGeometry::getPointAtDistanceFromEnd(const double* distance, CPPointGeometry* out) const {
    const double zero = 0;
    return locatePointAtDistance(distance, &zero, out, 0);
}

HRESULT CPPolylineGeometry::locatePointAtDistance(const double* distance, CPPointGeometry* out) const {
    const double zero = 0;
    return locatePointAtDistance(distance, &zero, out, 1);
}

HRESULT CPPolylineGeometry::getPointAtDistanceFrom(const double* distance, const CPPointGeometry* end,
                                                   const double* offset, CPPointGeometry* out) const {
    if (m_nPoints == 0) return kGeomErrFailed;
    if (!end) return kGeomErrInvalidArg;
    const CPPointGeometry first(m_pPoints[0]), last(m_pPoints[m_nPoints - 1]);
    // The start is tested first, so on a line whose two ends coincide the distance is measured
    // from the start.
    if (end->isNear(&first)) return locatePointAtDistance(distance, offset, out, 1);
    if (end->isNear(&last)) return locatePointAtDistance(distance, offset, out, 0);
    return kGeomErrInvalidArg;
}

HRESULT CPPolylineGeometry::getPointAtDistanceFrom(const double* distance, const CPPointGeometry* end,
                                                   CPPointGeometry* out) const {
    const double zero = 0;
    return getPointAtDistanceFrom(distance, end, &zero, out);
}

// The ends must be exactly equal; the tolerance used for joining lines does not apply. With fewer
// than two points the output is still set to 0, although the call fails.
HRESULT CPPolylineGeometry::isClosed(int* out) const {
    if (!out) return kGeomErrNullOutput;
    if (m_nPoints < 2) {
        *out = 0;
        return kGeomErrFailed;
    }
    *out = m_pPoints[0] == m_pPoints[m_nPoints - 1] ? 1 : 0;
    return S_OK;
}

// Stops at the first segment that holds the point. A failure from the segment test is passed on at
// once, with the output left at 0. A single point has no segments, so it is compared by nearness
// instead.
HRESULT CPPolylineGeometry::isPointOnLine(const CPPointGeometry* p, int* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!p || !p->valid()) return kGeomErrInvalidArg;
    if (m_nPoints == 0) return kGeomErrFailed;
    *out = 0;
    if (m_nPoints == 1) {
        const CPPointGeometry only(m_pPoints[0]);
        *out = p->isNear(&only) ? 1 : 0;
        return S_OK;
    }
    const int tolerant = 1;
    for (uint32_t i = 1; i < m_nPoints; ++i) {
        const CPPointGeometry a(m_pPoints[i - 1]), b(m_pPoints[i]);
        int on = 0;
        const HRESULT hr = isPointOnSegment(a, b, *p, &on, &tolerant);
        if (failed(hr)) return hr;
        if (on) {
            *out = 1;
            return S_OK;
        }
    }
    return S_OK;
}

HRESULT CPPolylineGeometry::addPoint(const CPPointGeometry* p) {
    if (!p || !p->valid()) return kGeomErrInvalidArg;
    return addPoint(p->getPoint());
}

// The new point may lie in this line's own array, since it is copied before replaceArray releases
// that array. Each call copies all the points again, so for many points it is cheaper to call
// setPointCount once and then fill them with setPointAt.
HRESULT CPPolylineGeometry::addPoint(const CPPOINT* p) {
    if (!p) return kGeomErrInvalidArg;
    CPPOINT* pts = allocPoints(m_nPoints + 1);
    if (!pts) return kGeomErrNoMemory;
    std::copy(m_pPoints, m_pPoints + m_nPoints, pts);
    pts[m_nPoints] = *p;
    replaceArray(pts, m_nPoints + 1);
    return S_OK;
}

HRESULT CPPolylineGeometry::prependPoint(const CPPointGeometry* p) {
    if (!p || !p->valid()) return kGeomErrInvalidArg;
    return prependPoint(p->getPoint());
}

HRESULT CPPolylineGeometry::prependPoint(const CPPOINT* p) {
    if (!p) return kGeomErrInvalidArg;
    CPPOINT* pts = allocPoints(m_nPoints + 1);
    if (!pts) return kGeomErrNoMemory;
    std::copy(m_pPoints, m_pPoints + m_nPoints, pts + 1);
    pts[0] = *p;
    replaceArray(pts, m_nPoints + 1);
    return S_OK;
}

// The other line must have points: for an empty one allocPoints returns null, which would be
// reported as kGeomErrNoMemory. appendLine and prependLine check this before they call.
HRESULT CPPolylineGeometry::copyPointsOf(const CPPolylineGeometry& other) {
    CPPOINT* pts = allocPoints(other.m_nPoints);
    if (!pts) return kGeomErrNoMemory;
    std::copy(other.m_pPoints, other.m_pPoints + other.m_nPoints, pts);
    replaceArray(pts, other.m_nPoints);
    return S_OK;
}

// Joins the other line to this one's end, turning it round if its last point is the one that
// meets, and keeps this line's point at the joint. For (0, 0), (10, 0) and other points (30, 0),
// (20, 0), (11, 0), the first is too far from (10, 0) but the last is within 2, so the result is
// (0, 0), (10, 0), (20, 0), (30, 0). If both ends meet, the other line keeps its direction.
HRESULT CPPolylineGeometry::appendLine(const CPPolylineGeometry* other) {
    dropBounds();
    if (!other || other->m_nPoints == 0) return kGeomErrInvalidArg;
    const uint32_t n = m_nPoints, m = other->m_nPoints;
    if (n == 0) return copyPointsOf(*other);
    const CPPOINT last = m_pPoints[n - 1];
    const bool forward = meetWithin2(other->m_pPoints[0], last);
    if (!forward && !meetWithin2(other->m_pPoints[m - 1], last)) return kGeomErrInvalidArg;
    CPPOINT* pts = allocPoints(n + m - 1);
    if (!pts) return kGeomErrNoMemory;
    std::copy(m_pPoints, m_pPoints + n, pts);
    // Starting at 1 skips the other line's joint point, which is its first when forward and its
    // last when reversed; hence n + m - 1 points.
    for (uint32_t i = 1; i < m; ++i) pts[n + i - 1] = forward ? other->m_pPoints[i] : other->m_pPoints[m - 1 - i];
    replaceArray(pts, n + m - 1);
    return S_OK;
}

// The joint is treated differently from appendLine: the other line is kept whole and this line's
// first point is dropped. Putting (0, 0), (9, 0) before (10, 0), (20, 0) gives (0, 0), (9, 0),
// (20, 0).
HRESULT CPPolylineGeometry::prependLine(const CPPolylineGeometry* other) {
    dropBounds();
    if (!other || other->m_nPoints == 0) return kGeomErrInvalidArg;
    const uint32_t n = m_nPoints, m = other->m_nPoints;
    if (n == 0) return copyPointsOf(*other);
    const CPPOINT first = m_pPoints[0];
    // Forward here means that the other line's last point meets this line's first, so its points
    // can be copied in their own order.
    const bool forward = meetWithin2(other->m_pPoints[m - 1], first);
    if (!forward && !meetWithin2(other->m_pPoints[0], first)) return kGeomErrInvalidArg;
    CPPOINT* pts = allocPoints(n + m - 1);
    if (!pts) return kGeomErrNoMemory;
    for (uint32_t i = 0; i < m; ++i) pts[i] = forward ? other->m_pPoints[i] : other->m_pPoints[m - 1 - i];
    std::copy(m_pPoints + 1, m_pPoints + n, pts + m);
    replaceArray(pts, n + m - 1);
    return S_OK;
}

// Looks for a vertex with exactly equal coordinates; a point between two vertices is a matter for
// isPointOnLine.
HRESULT CPPolylineGeometry::hasVertex(const CPPointGeometry* p, int* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!p) return kGeomErrInvalidArg;
    if (m_nPoints == 0) return kGeomErrFailed;
    *out = std::find(m_pPoints, m_pPoints + m_nPoints, *p->getPoint()) != m_pPoints + m_nPoints ? 1 : 0;
    return S_OK;
}

// The cached bounds stay valid, because the same points remain and only their order changes.
HRESULT CPPolylineGeometry::reverse() {
    if (m_nPoints < 2) return kGeomErrFailed;
    std::reverse(m_pPoints, m_pPoints + m_nPoints);
    return S_OK;
}

// Shrinking keeps the first n points. A count of 0 empties the line: the null from allocPoints is
// then no failure, and nothing is copied or filled.
HRESULT CPPolylineGeometry::setPointCount(uint32_t n) {
    if (n == m_nPoints) return S_OK;
    CPPOINT* pts = allocPoints(n);
    if (n && !pts) return kGeomErrNoMemory;
    std::copy(m_pPoints, m_pPoints + std::min(n, m_nPoints), pts);
    // Added points start at the origin rather than with whatever the heap held.
    std::fill(pts + std::min(n, m_nPoints), pts + n, CPPOINT{});
    replaceArray(pts, n);
    return S_OK;
}

int CPPolylineGeometry::containsPoint(const CPPOINT* p) const {
    if (!p) return 0;
    return isPointInRing(*p, m_pPoints, static_cast<int>(m_nPoints));
}

HRESULT CPPolylineGeometry::getFirstIndex(int* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = m_nPoints ? 1 : 0;
    return S_OK;
}

HRESULT CPPolylineGeometry::getLastIndex(int* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = static_cast<int>(m_nPoints);
    return S_OK;
}

HRESULT CPPolylineGeometry::setPointAt(const CPPointGeometry* p, const int* index) {
    if (!p) return kGeomErrInvalidArg;
    return setPointAt(p->getPoint(), index);
}

// Overwrites one existing point and cannot extend the line: with 3 points, indexes 1 to 3 are
// accepted and 4 is refused.
HRESULT CPPolylineGeometry::setPointAt(const CPPOINT* p, const int* index) {
    if (!p || !index || *index < 1 || static_cast<uint32_t>(*index) > m_nPoints) return kGeomErrInvalidArg;
    m_pPoints[*index - 1] = *p;
    dropBounds();
    return S_OK;
}

HRESULT CPPolylineGeometry::clear() {
    freeArray();
    // freeArray leaves the cached box alone, so without this the box of the old points could still
    // count as valid.
    dropBounds();
    return S_OK;
}

}  // namespace geometry
