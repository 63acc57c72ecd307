/*
 * Keeps a circle as a centre and a whole-number radius, calculating in double and converting back
 * to int for stored values and points. Containment and area treat it as a disc, while the nearest
 * foot, the walk along the arc and the on-line test work on its circumference. Methods report a
 * status and deliver the result through a pointer; equals is the exception and returns its answer
 * directly. The setters refuse a negative radius or an invalid centre, and clone goes through
 * them.
 */
#include "geometry/circle_geometry.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "geometry/numeric.h"

namespace geometry {

using base::failed;
using base::S_OK;

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

double CPCircleGeometry::distanceFromCentre(const CPPointGeometry& p) const {
    return distanceD(*p.getPoint(), *m_centre.getPoint());
}

// The copy is a new heap object handed to the caller. If a setter refuses a value, the half-built
// copy is deleted and the output set to null.
HRESULT CPCircleGeometry::clone(CPGeometry** out) const {
    if (!out) return kGeomErrNullOutput;
    auto* copy = new (std::nothrow) CPCircleGeometry();
    if (!copy) {
        *out = nullptr;
        return kGeomErrNoMemory;
    }
    if (failed(copy->setRadius(&m_radius)) || failed(copy->setCentre(m_centre))) {
        delete copy;
        *out = nullptr;
        return kGeomErrFailed;
    }
    *out = copy;
    return S_OK;
}

HRESULT CPCircleGeometry::createEmpty(CPGeometry** out) const {
    if (!out) return kGeomErrNullOutput;
    *out = new (std::nothrow) CPCircleGeometry();
    return *out ? S_OK : kGeomErrNoMemory;
}

HRESULT CPCircleGeometry::isValid(int* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = m_radius >= 0 ? 1 : 0;
    return S_OK;
}

HRESULT CPCircleGeometry::getNearestPoint(const CPPointGeometry* from, CPPointGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    // The last argument has no effect for a circle, as getNearestFoot leaves that parameter
    // unnamed.
    const HRESULT hr = getNearestFoot(from, out, 300);
    // Only a point at the centre goes on to the fallback. All points of the outline are then
    // equally near, so the one in the direction of growing y is chosen: centre (10, 20) with
    // radius 5 gives (10, 25).
    if (hr != kGeomErrNoFoot) return hr;
    *out = CPPointGeometry(m_centre.x(), truncToInt(static_cast<double>(m_centre.y()) + m_radius));
    return S_OK;
}

HRESULT CPCircleGeometry::getBounds(CPPointGeometry* min, CPPointGeometry* max) const {
    if (!min || !max) return kGeomErrNullOutput;
    // Held as double so that adding the radius to a centre near the int limits cannot overflow.
    const double cx = m_centre.x(), cy = m_centre.y();
    *min = CPPointGeometry(truncToInt(cx - m_radius), truncToInt(cy - m_radius));
    *max = CPPointGeometry(truncToInt(cx + m_radius), truncToInt(cy + m_radius));
    return S_OK;
}

HRESULT CPCircleGeometry::rotate(const CPPointGeometry* origin, const double* angle) {
    return m_centre.rotate(origin, angle);
}

HRESULT CPCircleGeometry::scale(const CPPointGeometry* origin, const double* factor) {
    // The centre goes first, so that if it cannot be scaled the radius keeps its old value too.
    const HRESULT hr = m_centre.scale(origin, factor);
    if (failed(hr)) return hr;
    m_radius = truncToInt(static_cast<double>(m_radius) * *factor);
    return S_OK;
}

HRESULT CPCircleGeometry::move(int dx, int dy) { return m_centre.move(dx, dy); }

// The comparison is strict, so a point exactly on the circumference is not contained, and a circle
// of radius 0 contains nothing.
HRESULT CPCircleGeometry::contains(const CPPointGeometry* p, int* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!p) return kGeomErrInvalidArg;
    *out = m_radius > distanceFromCentre(*p) ? 1 : 0;
    return S_OK;
}

HRESULT CPCircleGeometry::getLength(double* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = m_radius * kTwoPi;
    return S_OK;
}

HRESULT CPCircleGeometry::getNearestFoot(const CPPointGeometry* p, CPPointGeometry* out, int) const {
    if (!out) return kGeomErrNullOutput;
    if (!p) return kGeomErrInvalidArg;
    const double dy = static_cast<double>(static_cast<int64_t>(p->y()) - m_centre.y());
    const double dx = static_cast<double>(static_cast<int64_t>(p->x()) - m_centre.x());
    const double d = std::sqrt(dy * dy + dx * dx);
    // At the centre there is no direction, and the division below would be by zero.
    if (d == 0) return kGeomErrNoFoot;
    double a = std::asin(dy / d);
    // asin covers only the right half, so points to the left are mirrored. For the offset (-3, 4),
    // asin(0.8) is about 0.93 and becomes 2.21, which points up and left as it should.
    if (dx < 0) a = kPi - a;
    // Truncating the offset before adding the centre always rounds towards the centre, whatever
    // the sign of the coordinates: centre -10 with offset 3.7 gives -7, not -6.
    const double ox = std::trunc(std::cos(a) * m_radius);
    const double oy = std::trunc(std::sin(a) * m_radius);
    *out = CPPointGeometry(truncToInt(m_centre.x() + ox), truncToInt(m_centre.y() + oy));
    return S_OK;
}

// Walks from the point on the positive x side towards smaller y. The angle is the distance divided
// by the radius, so a distance beyond the full length goes round again. A positive offset moves
// the result outwards, a negative one inwards, but it must stay short of the centre.
HRESULT CPCircleGeometry::getPointAtDistance(const double* distance, const double* offset, CPPointGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!distance || !offset || *distance < 0 || *offset <= -m_radius) return kGeomErrInvalidArg;
    if (m_radius == 0) return kGeomErrFailed;  // a point has no arc to walk along
    const double a = *distance / m_radius;
    const double r = m_radius + *offset;
    const double ox = std::trunc(r * std::cos(a));
    const double oy = std::trunc(-std::sin(a) * r);
    *out = CPPointGeometry(truncToInt(m_centre.x() + ox), truncToInt(m_centre.y() + oy));
    return S_OK;
}

HRESULT CPCircleGeometry::getPointAtDistance(const double* distance, CPPointGeometry* out) const {
    const double zero = 0;
    return getPointAtDistance(distance, &zero, out);
}

// A circle never crosses itself: the call succeeds with a null collection, so callers must test
// the pointer as well as the status.
HRESULT CPCircleGeometry::getSelfIntersections(CPGeometryCollection** out) const {
    if (!out) return kGeomErrNullOutput;
    *out = nullptr;
    return S_OK;
}

HRESULT CPCircleGeometry::isClosed(int* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = 1;
    return S_OK;
}

// Accepts one unit either side of the radius, ends included, to allow for whole-number
// coordinates.
HRESULT CPCircleGeometry::isPointOnLine(const CPPointGeometry* p, int* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!p) return kGeomErrInvalidArg;
    const double d = distanceFromCentre(*p);
    *out = (m_radius - 1.0 <= d && d <= m_radius + 1.0) ? 1 : 0;
    return S_OK;
}

HRESULT CPCircleGeometry::isSelfIntersecting(int* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = 0;
    return S_OK;
}

HRESULT CPCircleGeometry::getArea(double* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = m_radius * kPi * m_radius;
    return S_OK;
}

HRESULT CPCircleGeometry::getCentre(int* x, int* y) const {
    if (!x || !y) return kGeomErrNullOutput;
    *x = m_centre.x();
    *y = m_centre.y();
    return S_OK;
}

HRESULT CPCircleGeometry::getCentre(CPPointGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = m_centre;
    return S_OK;
}

HRESULT CPCircleGeometry::getRadius(int* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = m_radius;
    return S_OK;
}

HRESULT CPCircleGeometry::setCentre(const CPPointGeometry& p) {
    if (!p.valid()) return kGeomErrInvalidArg;
    m_centre = CPPointGeometry(*p.getPoint());
    return S_OK;
}

HRESULT CPCircleGeometry::setRadius(const int* r) {
    if (!r || *r < 0) return kGeomErrInvalidArg;
    m_radius = *r;
    return S_OK;
}

CPCircleGeometry& CPCircleGeometry::assign(const CPCircleGeometry& other) {
    m_centre = CPPointGeometry(*other.m_centre.getPoint());
    m_radius = other.m_radius;
    return *this;
}

// Returns 1 for equal and 0 for different, so the value must not be read as a status. Radii may
// differ by one: 10 matches 11 and 11 matches 12, but 10 does not match 12.
HRESULT CPCircleGeometry::equals(const CPCircleGeometry& other) const {
    const int64_t dr = static_cast<int64_t>(m_radius) - other.m_radius;
    return (m_centre.isNear(&other.m_centre) && std::llabs(dr) <= 1) ? 1 : 0;
}

}  // namespace geometry
