/*
 * Builds areas from closed rings and answers questions about them by the even-odd rule:
 * containment, area and hole tests count the rings that hold a point and check whether that count
 * is odd. The rings sit in one collection, m_rings, which does the bounds, movement, scaling and
 * validity work itself. Outside geometry enters through insertRings and appendRings, which consult
 * canBeRing first; the outline variants then run mergeRings over the whole set. The two building
 * routines and takeRings attach rings directly, handing over ownership. A forEach walk ends at the
 * first visit that returns a failure.
 */
#include "geometry/polygon_geometry.h"

#include <algorithm>
#include <new>

#include "geometry/calculator_hooks.h"
#include "geometry/circle_geometry.h"
#include "geometry/numeric.h"
#include "geometry/polyline_geometry.h"

namespace geometry {

using base::failed;
using base::S_OK;

namespace {

/// A ring owning a copy of `count` points, made in one pass (adding them one
/// at a time would copy the ring again for every point).
CPPolylineGeometry* copiedRing(const CPPOINT* points, int count) {
    auto* ring = new (std::nothrow) CPPolylineGeometry();
    // A count of zero or less gives an empty ring without reading `points`, so the pointer may
    // then be null. A null result therefore means that memory ran out, not that the input was
    // empty.
    if (!ring || count <= 0) return ring;
    auto* copy = new (std::nothrow) CPPOINT[static_cast<std::size_t>(count)];
    if (!copy) {
        delete ring;
        return nullptr;
    }
    std::copy(points, points + count, copy);
    // The last argument 0 hands the array over to the ring, so nothing here deletes it; a 1, as in
    // the sharing constructor, leaves it with the caller.
    ring->setPoints(static_cast<uint32_t>(count), copy, 0);
    return ring;
}

}  // namespace

// The rings lie back to back in `points`, and ringCounts tells how many points each one takes.
// With a nonzero share the rings refer to the caller's array; with zero each gets a copy through
// copiedRing.
CPPolygonGeometry::CPPolygonGeometry(CPPOINT* points, const int* ringCounts, uint32_t ringCount, int share) {
    uint32_t offset = 0;
    for (uint32_t i = 0; i < ringCount; ++i) {
        // A negative count is treated as an empty ring, so it can't move the offset backwards.
        const int n = ringCounts[i] > 0 ? ringCounts[i] : 0;
        CPPOINT* slice = n ? points + offset : nullptr;
        // The offset moves on before anything can fail, so a dropped ring doesn't shift the slices
        // of later ones. Counts 4, 0 and 5 give slices starting at 0, 4 and 4.
        offset += static_cast<uint32_t>(n);
        // A ring cannot own a slice of one array: without the share flag it gets a copy.
        CPPolylineGeometry* ring = share ? new (std::nothrow) CPPolylineGeometry() : copiedRing(slice, n);
        if (!ring) continue;
        if (share) ring->setPoints(static_cast<uint32_t>(n), slice, 1);
        // The collection owns the ring once the attach succeeds; after a failure it is still ours
        // to delete.
        if (failed(m_rings.attachGeometry(ring))) delete ring;
    }
}

// Returns null only when the polygon itself can't be allocated. A ring that can't be allocated or
// attached is left out and the others are still built, so a caller that needs all of them must
// compare the ring count. The caller owns the result.
CPPolygonGeometry* createPolygon(const CPPOINT* points, const int* ringCounts, uint32_t ringCount) {
    auto* polygon = new (std::nothrow) CPPolygonGeometry();
    if (!polygon) return nullptr;
    uint32_t offset = 0;
    for (uint32_t i = 0; i < ringCount; ++i) {
        const int n = ringCounts[i] > 0 ? ringCounts[i] : 0;
        auto* ring = copiedRing(points + offset, n);
        offset += static_cast<uint32_t>(n);
        if (!ring) continue;
        CPGeometryCollection* rings = nullptr;
        base::ignoreResult(polygon->getRings(&rings), "answers the polygon's own rings for any output it is given");
        if (failed(rings->attachGeometry(ring))) delete ring;
    }
    return polygon;
}

// Fills a new polygon ring by ring through appendRings, so each ring has to pass canBeRing again.
// One refusal discards the half-built copy and leaves the output null.
HRESULT CPPolygonGeometry::clone(CPGeometry** out) const {
    if (!out) return kGeomErrNullOutput;
    *out = nullptr;
    auto* copy = new (std::nothrow) CPPolygonGeometry();
    if (!copy) return kGeomErrNoMemory;
    const HRESULT hr = m_rings.forEach([&](CPGeometry* ring) { return copy->appendRings(ring); });
    if (failed(hr)) {
        delete copy;
        return kGeomErrFailed;
    }
    *out = copy;
    return S_OK;
}

HRESULT CPPolygonGeometry::createEmpty(CPGeometry** out) const {
    if (!out) return kGeomErrNullOutput;
    *out = new (std::nothrow) CPPolygonGeometry();
    return *out ? S_OK : kGeomErrNoMemory;
}

HRESULT CPPolygonGeometry::isValid(int* out) const { return m_rings.isValid(out); }

// A point inside the area is its own nearest point; for a point outside, the rings decide. The
// contains call also rejects a null or invalid point and a polygon without rings, so `p` can be
// dereferenced after it.
HRESULT CPPolygonGeometry::getNearestPoint(const CPPointGeometry* p, CPPointGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    int inside = 0;
    if (failed(contains(p, &inside))) return kGeomErrFailed;
    if (inside) {
        *out = CPPointGeometry(*p->getPoint());
        return S_OK;
    }
    return m_rings.getNearestPoint(p, out);
}

HRESULT CPPolygonGeometry::getBounds(CPPointGeometry* min, CPPointGeometry* max) const {
    return m_rings.getBounds(min, max);
}

HRESULT CPPolygonGeometry::rotate(const CPPointGeometry* c, const double* a) { return m_rings.rotate(c, a); }
HRESULT CPPolygonGeometry::scale(const CPPointGeometry* c, const double* f) { return m_rings.scale(c, f); }
HRESULT CPPolygonGeometry::move(int dx, int dy) { return m_rings.move(dx, dy); }

HRESULT CPPolygonGeometry::ringContains(const CPGeometry* ring, const CPPointGeometry* p, int* out) const {
    const int type = ring ? ring->getGeometryType() : 0;
    if (type != kClassPolyline && type != kClassCircle) return kGeomErrFailed;
    *out = 0;
    return failed(ring->contains(p, out)) ? kGeomErrFailed : S_OK;
}

// Counts the rings that hold the point and keeps the lowest bit. Inside an outer ring the count is
// 1, inside a hole in it 2, so outside, and on an island in that hole 3, so inside again. Polyline
// rings count their own edge as inside, so a point on a hole's edge is held by both rings and
// comes out as outside.
HRESULT CPPolygonGeometry::contains(const CPPointGeometry* p, int* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!p || !p->valid()) return kGeomErrInvalidArg;
    if (m_rings.empty()) return kGeomErrFailed;
    int count = 0;
    const HRESULT hr = m_rings.forEach([&](CPGeometry* ring) {
        int in = 0;
        const HRESULT r = ringContains(ring, p, &in);
        count += in ? 1 : 0;
        return r;
    });
    if (failed(hr)) return hr;
    *out = count & 1;
    return S_OK;
}

int CPPolygonGeometry::intersectsRect(const base::SPDRect* rect) const {
    if (!rect || m_rings.empty()) return 0;
    // One corner can stand for the whole rectangle because it is used only when no polyline ring
    // meets the rectangle; each such ring then has all of it on the same side. Any other corner
    // would serve as well.
    const CPPOINT corner{truncToInt(rect->right), truncToInt(rect->bottom)};
    int inside = 0;
    bool meets = false;
    base::ignoreResult(m_rings.forEach([&](CPGeometry* ring) {
        if (ring->getGeometryType() != kClassPolyline) return S_OK;
        const auto* line = static_cast<const CPPolylineGeometry*>(ring);
        if (line->intersectsRect(rect)) {
            meets = true;
            return kGeomErrFailed;  // stops the walk
        }
        inside += line->containsPoint(&corner);
        return S_OK;
    }),
                       "the walk fails only where the visit stops it on a meeting ring, which `meets` records");
    if (meets) return 1;
    // Same parity rule as contains: a rectangle within the outer ring alone gives 1, one lying
    // wholly within a hole gives 2 and so 0.
    return inside & 1;
}

// Adds the area of each outer ring and subtracts that of each hole: an outer ring of 100 with a
// hole of 16 gives 84. Rings other than polylines make the whole call fail, and the output is
// written only on success.
HRESULT CPPolygonGeometry::getArea(double* out) const {
    if (!out) return kGeomErrNullOutput;
    if (m_rings.empty()) return kGeomErrFailed;
    double sum = 0;
    int index = 0;
    const HRESULT hr = m_rings.forEach([&](CPGeometry* ring) {
        if (ring->getGeometryType() != kClassPolyline) return kGeomErrFailed;
        double a = 0;
        if (failed(static_cast<const CPPolylineGeometry*>(ring)->getArea(&a))) return kGeomErrFailed;
        int hole = 0;
        // The running index must follow the same order as getGeometry, since isHole looks the ring
        // up by it. isHole also starts its own walk over m_rings while this one is under way, so
        // the two walks must not disturb each other.
        const int i = index++;
        if (failed(isHole(&i, &hole))) return kGeomErrFailed;
        sum += hole ? -a : a;
        return S_OK;
    });
    if (failed(hr)) return hr;
    *out = sum;
    return S_OK;
}

// Tests the ring's first point against all the other rings; an odd number of holders makes it a
// hole. The index counts from 0. One point is enough as long as rings don't cross each other.
HRESULT CPPolygonGeometry::isHole(const int* ringIndex, int* out) const {
    if (!out) return kGeomErrNullOutput;
    const int rings = m_rings.count();
    if (!ringIndex || *ringIndex < 0 || *ringIndex >= rings) return kGeomErrInvalidArg;
    CPGeometry* ring = nullptr;
    base::ignoreResult(
        m_rings.getGeometry(&ring, ringIndex),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    CPPointGeometry q;
    if (ring->getGeometryType() == kClassPolyline) {
        if (failed(static_cast<CPPolylineGeometry*>(ring)->getFirstPoint(&q))) return kGeomErrFailed;
    } else if (ring->getGeometryType() == kClassCircle) {
        // A circle's first point is its top: the centre moved up by the radius.
        const auto* c = static_cast<CPCircleGeometry*>(ring);
        int cx = 0, cy = 0, r = 0;
        base::ignoreResult(
            c->getCentre(&cx, &cy),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        base::ignoreResult(
            c->getRadius(&r),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        // For centre (10, 20) and radius 5 the point is (10, 25). The sum is made in double
        // because two large ints could overflow.
        q = CPPointGeometry(cx, truncToInt(static_cast<double>(cy) + r));
    } else {
        return kGeomErrFailed;
    }
    int count = 0, index = 0;
    const HRESULT hr = m_rings.forEach([&](CPGeometry* other) {
        // The ring itself is left out, since its first point lies on its own line and would count
        // as contained. The index advances here for the skipped ring too, which keeps it in step
        // with the walk.
        if (index++ == *ringIndex) return S_OK;
        int in = 0;
        const HRESULT r = ringContains(other, &q, &in);
        count += in ? 1 : 0;
        return r;
    });
    if (failed(hr)) return hr;
    *out = count & 1;
    return S_OK;
}

// Hands out the live collection, not a copy. Changes made through it bypass canBeRing and
// mergeRings, and the pointer lasts no longer than the polygon.
HRESULT CPPolygonGeometry::getRings(CPGeometryCollection** out) {
    if (!out) return kGeomErrNullOutput;
    *out = &m_rings;
    return S_OK;
}

// Merging runs over all rings, not just the new ones, so ring indexes held by a caller may no
// longer fit afterwards.
HRESULT CPPolygonGeometry::insertOutlinePart(const CPGeometry* g, const int* index) {
    if (failed(insertRings(g, index)) || failed(mergeRings(&m_rings))) return kGeomErrFailed;
    return S_OK;
}

HRESULT CPPolygonGeometry::appendOutlinePart(const CPGeometry* g) {
    if (failed(appendRings(g)) || failed(mergeRings(&m_rings))) return kGeomErrFailed;
    return S_OK;
}

HRESULT CPPolygonGeometry::addOutlinePart(const CPGeometry* g) {
    if (failed(prependRings(g)) || failed(mergeRings(&m_rings))) return kGeomErrFailed;
    return S_OK;
}

// A detached ring leaves the polygon's ownership, so the caller has to delete it or attach it
// elsewhere, as takeRings does.
HRESULT CPPolygonGeometry::detachRing(CPGeometry** out, const int* index) {
    if (!out) return kGeomErrNullOutput;
    return m_rings.detachGeometry(out, index);
}

HRESULT CPPolygonGeometry::detachLastRing(CPGeometry** out) {
    if (!out) return kGeomErrNullOutput;
    return m_rings.detachLastGeometry(out);
}

HRESULT CPPolygonGeometry::detachFirstRing(CPGeometry** out) {
    if (!out) return kGeomErrNullOutput;
    return m_rings.detachFirstGeometry(out);
}

HRESULT CPPolygonGeometry::isOnOutline(const CPPointGeometry* p, int* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!p || !p->valid()) return kGeomErrInvalidArg;
    if (m_rings.empty()) return kGeomErrFailed;
    *out = 0;
    return m_rings.forEach([&](CPGeometry* ring) {
        const int type = ring->getGeometryType();
        if (type != kClassPolyline && type != kClassCircle) return kGeomErrFailed;
        // Once a ring has the point, later rings are no longer tested for it, but the walk goes on
        // to check their types.
        if (*out) return S_OK;
        int on = 0;
        if (failed(static_cast<CPLinearGeometry*>(ring)->isPointOnLine(p, &on))) return kGeomErrFailed;
        *out = on ? 1 : 0;
        return S_OK;
    });
}

HRESULT CPPolygonGeometry::getRingAndPointCount(int* rings, int* points) const {
    if (!rings || !points) return kGeomErrNullOutput;
    *rings = 0;
    *points = 0;
    return m_rings.forEach([&](CPGeometry* ring) {
        ++*rings;
        // A circle adds to the ring count but has no vertices to add to the point count.
        if (ring->getGeometryType() == kClassPolyline)
            *points += static_cast<int>(static_cast<CPPolylineGeometry*>(ring)->getPointCount());
        return S_OK;
    });
}

CPPolygonGeometry* CPPolygonGeometry::assign(const CPPolygonGeometry* other) {
    if (other && other != this) m_rings.assign(&other->m_rings);
    return this;
}

// Null or invalid geometry is an answer of 0, not an error. An empty polygon may still get a 1
// here; insertRings and appendRings test for that themselves.
HRESULT CPPolygonGeometry::canBeRing(const CPGeometry* g, int* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = 0;
    if (!g || !g->valid()) return S_OK;
    if (g->getGeometryType() == kClassPolygon) {
        *out = 1;
    } else if (g->getGeometryType() == kClassPolyline) {
        int closed = 0;
        base::ignoreResult(static_cast<const CPPolylineGeometry*>(g)->isClosed(&closed),
                           "a miss leaves the output empty, which the lines below test");
        *out = closed ? 1 : 0;
    }
    return S_OK;
}

HRESULT CPPolygonGeometry::insertRings(const CPGeometry* g, const int* index) {
    int ok = 0;
    base::ignoreResult(canBeRing(g, &ok), "a miss leaves the output empty, which the lines below test");
    if (!ok || !index || *index < 0) return kGeomErrInvalidArg;
    if (g->getGeometryType() == kClassPolyline) return failed(m_rings.insertGeometry(g, index)) ? kGeomErrFailed : S_OK;
    const auto* polygon = static_cast<const CPPolygonGeometry*>(g);
    if (polygon->m_rings.empty()) return kGeomErrFailed;
    // Each ring goes one place after the previous one, which keeps their order: three rings
    // inserted at 2 land at 2, 3 and 4.
    int at = *index;
    return polygon->m_rings.forEach([&](CPGeometry* ring) {
        const int i = at++;
        return failed(m_rings.insertGeometry(ring, &i)) ? kGeomErrFailed : S_OK;
    });
}

HRESULT CPPolygonGeometry::appendRings(const CPGeometry* g) {
    int ok = 0;
    base::ignoreResult(canBeRing(g, &ok), "a miss leaves the output empty, which the lines below test");
    if (!ok) return kGeomErrInvalidArg;
    if (g->getGeometryType() == kClassPolyline) return failed(m_rings.appendGeometry(g)) ? kGeomErrFailed : S_OK;
    const auto* polygon = static_cast<const CPPolygonGeometry*>(g);
    if (polygon->m_rings.empty()) return kGeomErrFailed;
    return polygon->m_rings.forEach(
        [&](CPGeometry* ring) { return failed(m_rings.appendGeometry(ring)) ? kGeomErrFailed : S_OK; });
}

// Going through insertRings at 0 keeps a polygon's rings in their own order at the front; putting
// each one first in turn would reverse them.
HRESULT CPPolygonGeometry::prependRings(const CPGeometry* g) {
    const int zero = 0;
    return insertRings(g, &zero);
}

// Moves the members over one at a time without copying. On a failure the rings already moved stay
// here and the untouched ones stay in the source. Unlike appendRings it accepts closed polylines
// only.
HRESULT CPPolygonGeometry::takeRings(CPGeometryCollection* source) {
    if (!source) return kGeomErrInvalidArg;
    // The count is taken once, because each detach shortens the source.
    const int n = source->count();
    for (int i = 0; i < n; ++i) {
        CPGeometry* g = nullptr;
        if (failed(source->detachFirstGeometry(&g))) return kGeomErrFailed;
        int closed = 0;
        if (g->getGeometryType() != kClassPolyline || failed(static_cast<CPPolylineGeometry*>(g)->isClosed(&closed)) ||
            !closed) {
            // The refused member goes back to the source instead of being lost.
            if (failed(source->attachGeometryFirst(g))) delete g;
            return kGeomErrInvalidArg;
        }
        if (failed(m_rings.attachGeometry(g))) {
            delete g;
            return kGeomErrFailed;
        }
    }
    return S_OK;
}

}  // namespace geometry
