/*
 * Implements a geometry that is one integer position, m_pt. Queries check their output pointer and
 * answer through it, while rotate, scale and move change m_pt in place. Those three hand the
 * arithmetic to free functions on a bare point, so other code can apply the same formulas and
 * rounding to its own points.
 */
#include "geometry/point_geometry.h"

#include <cmath>
#include <new>

#include "geometry/numeric.h"

namespace geometry {

using base::S_OK;

// The caller owns the new object; a failed allocation leaves null in *out along with the error
// code.
HRESULT CPPointGeometry::clone(CPGeometry** out) const {
    if (!out) return kGeomErrNullOutput;
    *out = new (std::nothrow) CPPointGeometry(m_pt);
    return *out ? S_OK : kGeomErrNoMemory;
}

HRESULT CPPointGeometry::createEmpty(CPGeometry** out) const {
    if (!out) return kGeomErrNullOutput;
    *out = new (std::nothrow) CPPointGeometry();
    return *out ? S_OK : kGeomErrNoMemory;
}

HRESULT CPPointGeometry::isValid(int* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = 1;
    return S_OK;
}

// The query point is ignored, and may be null, because there is one candidate.
HRESULT CPPointGeometry::getNearestPoint(const CPPointGeometry*, CPPointGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    out->m_pt = m_pt;
    return S_OK;
}

HRESULT CPPointGeometry::getBounds(CPPointGeometry* min, CPPointGeometry* max) const {
    if (!min || !max) return kGeomErrNullOutput;
    min->m_pt = m_pt;
    max->m_pt = m_pt;
    return S_OK;
}

// Angles are in radians, and the negation makes positive ones turn clockwise with y up: (10, 0)
// about the origin by a quarter turn gives (0, -10).
void rotatePoint(const CPPointGeometry* centre, const double* angle, CPPOINT* p) {
    const double c = std::cos(-*angle);
    const double s = std::sin(-*angle);
    // The centre and the old position are copied first, so writing p->x cannot disturb p->y, even
    // if p belongs to the centre.
    const double cx = centre->x(), cy = centre->y();
    const double x = p->x, y = p->y;
    p->x = truncToInt(x * c - y * s + cx * (1 - c) + s * cy);
    p->y = truncToInt(x * s + y * c + cy * (1 - c) - s * cx);
}

// Results are cut toward zero: (5, -5) scaled by 0.5 about the origin gives (2, -2).
void scalePoint(const CPPointGeometry* centre, const double* factor, CPPOINT* p) {
    const double cx = centre->x(), cy = centre->y();
    p->x = truncToInt(cx + (p->x - cx) * *factor);
    p->y = truncToInt(cy + (p->y - cy) * *factor);
}

void movePoint(int dx, int dy, CPPOINT* p) {
    // Moves wrap like the stored 32-bit coordinates they change.
    p->x = static_cast<int32_t>(static_cast<uint32_t>(p->x) + static_cast<uint32_t>(dx));
    p->y = static_cast<int32_t>(static_cast<uint32_t>(p->y) + static_cast<uint32_t>(dy));
}

HRESULT CPPointGeometry::rotate(const CPPointGeometry* centre, const double* angle) {
    if (!centre || !angle) return kGeomErrInvalidArg;
    rotatePoint(centre, angle, &m_pt);
    return S_OK;
}

HRESULT CPPointGeometry::scale(const CPPointGeometry* centre, const double* factor) {
    if (!centre || !factor) return kGeomErrInvalidArg;
    scalePoint(centre, factor, &m_pt);
    return S_OK;
}

HRESULT CPPointGeometry::move(int dx, int dy) {
    movePoint(dx, dy, &m_pt);
    return S_OK;
}

HRESULT CPPointGeometry::contains(const CPPointGeometry* p, int* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!p) return kGeomErrInvalidArg;
    *out = isNear(p) ? 1 : 0;
    return S_OK;
}

// Edges count as inside, and top must be the larger y, otherwise nothing matches. A null rectangle
// gives 0.
int CPPointGeometry::intersectsRect(const base::SPDRect* r) const {
    if (!r) return 0;
    const double x = m_pt.x, y = m_pt.y;
    return (r->left <= x && x <= r->right && r->bottom <= y && y <= r->top) ? 1 : 0;
}

HRESULT CPPointGeometry::getDistance(const CPPointGeometry* other, double* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!other) return kGeomErrInvalidArg;
    *out = distanceD(m_pt, other->m_pt);
    return S_OK;
}

// other must not be null; contains checks its argument before calling.
bool CPPointGeometry::isNear(const CPPointGeometry* other) const { return isNearPoint(m_pt, other->m_pt); }

}  // namespace geometry
