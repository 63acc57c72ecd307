// The stored forms of the geometry classes: the archive bodies that follow the
// class id of an object record, and the compact records that are written only.

#include <new>

#include "base/io/archive.h"
#include "geometry/circle_geometry.h"
#include "geometry/geometry_archive.h"
#include "geometry/geometry_collection.h"
#include "geometry/polygon_geometry.h"
#include "geometry/polyline_geometry.h"
#include "geometry/route_neighbourhood_geometry.h"

namespace geometry {

using base::CPArchive;
using base::failed;
using base::S_OK;

namespace {

// The type goes out as 16 bits, and nothing is written when withTag is 0.
void writeTag(CPArchive& ar, int withTag, uint16_t type) {
    if (withTag) ar << type;
}

// Bytes left to read in the archive's file; a stored count can never ask for more.
uint32_t bytesLeft(CPArchive& ar) {
    uint32_t length = 0, position = 0;
    base::CPFile* file = ar.getFile();
    // Any failed query yields 0, so a non-zero point count is then refused. The position test
    // comes before the subtraction because an unsigned difference would wrap to a huge value.
    if (!file || failed(file->getLength(length)) || failed(file->getPosition(position)) || position > length) return 0;
    return length - position;
}

}  // namespace

namespace detail {

namespace {
// Collections hold collections; a damaged stream must not nest them deeper than
// the stack can follow.
constexpr int kMaxNesting = 64;
// One counter per thread, so loads running in parallel do not use up each other's depth.
thread_local int g_nesting = 0;
}  // namespace

// Collections call back into this function for their members, and the counter measures how deep
// those calls are. With 64 reads open the next one returns null, which the enclosing collection
// turns into kGeomErrFailed. The caller owns the returned geometry.
CPGeometry* readGeometry(CPArchive& ar) {
    if (g_nesting >= kMaxNesting) return nullptr;
    ++g_nesting;
    std::unique_ptr<CPGeometry> g;
    try {
        g = base::readObjectAs<CPGeometry>(ar);
    } catch (...) {
        // Without this step a throwing read would leave the counter raised, and after 64 of them
        // this thread could read no geometry at all.
        --g_nesting;
        throw;
    }
    --g_nesting;
    return g.release();
}

}  // namespace detail

using detail::readGeometry;

// Both directions must keep the order x, then y, since the body carries no field marks.
HRESULT CPPointGeometry::serialize(CPArchive& ar) {
    if (ar.isLoading()) {
        ar >> m_pt.x >> m_pt.y;
    } else {
        ar << m_pt.x << m_pt.y;
    }
    return S_OK;
}

HRESULT CPPointGeometry::writeCompact(CPArchive& ar, int withTag) const {
    if (ar.isLoading()) return kGeomErrInvalidArg;
    writeTag(ar, withTag, kClassPoint);
    ar << m_pt.x << m_pt.y;
    return S_OK;
}

// The body is an unsigned 32-bit count followed by x and y pairs. A pair takes 8 bytes, so with 20
// bytes left 20 / 8 = 2 and a count of 3 is refused before any allocation.
HRESULT CPPolylineGeometry::serialize(CPArchive& ar) {
    if (!ar.isLoading()) {
        ar << m_nPoints;
        for (uint32_t i = 0; i < m_nPoints; ++i) ar << m_pPoints[i].x << m_pPoints[i].y;
        return S_OK;
    }
    dropBounds();
    uint32_t count = 0;
    // Read before the old array is freed, so a throw here leaves the old points in place.
    ar >> count;
    freeArray();
    if (count == 0) return S_OK;
    // A damaged count must not make us allocate more than the stream can hold.
    if (count > bytesLeft(ar) / 8) return kGeomErrFailed;
    CPPOINT* pts = new (std::nothrow) CPPOINT[count];
    if (!pts) return kGeomErrNoMemory;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t x = 0, y = 0;
        try {
            ar >> x >> y;
        } catch (...) {
            // The polyline does not own the new array yet, so it has to be released here before
            // the exception travels on.
            delete[] pts;
            throw;
        }
        pts[i] = {x, y};
    }
    // The members are set only after the last pair has been read, so a half-filled array is never
    // visible.
    m_pPoints = pts;
    m_nPoints = count;
    return S_OK;
}

HRESULT CPPolylineGeometry::writeCompact(CPArchive& ar, int withTag) const {
    if (ar.isLoading()) return kGeomErrInvalidArg;
    writeTag(ar, withTag, kClassPolyline);
    ar << static_cast<int32_t>(m_nPoints);
    for (uint32_t i = 0; i < m_nPoints; ++i) ar << m_pPoints[i].x << m_pPoints[i].y;
    return S_OK;
}

// Writes the member count and then one full object record per member, class id included, which
// lets loading recreate each member by its class.
HRESULT CPGeometryCollection::serialize(CPArchive& ar) {
    if (!ar.isLoading()) {
        ar << static_cast<uint32_t>(count());
        return forEach([&](CPGeometry* g) {
            if (!g) return kGeomErrFailed;
            ar << static_cast<base::CPSerializableObject*>(g);
            return S_OK;
        });
    }
    uint32_t n = 0;
    ar >> n;
    // Nothing is reserved from the stored count; a count that is too large ends at the first
    // record that cannot be read.
    for (uint32_t i = 0; i < n; ++i) {
        CPGeometry* g = readGeometry(ar);
        if (!g) return kGeomErrFailed;
        if (failed(attachGeometry(g))) {
            // attachGeometry takes ownership only when it succeeds, so a refused member, such as
            // an invalid one, still has to be deleted here.
            delete g;
            return kGeomErrFailed;
        }
    }
    return S_OK;
}

HRESULT CPGeometryCollection::writeCompact(CPArchive& ar, int withTag) const {
    if (ar.isLoading()) return kGeomErrInvalidArg;
    writeTag(ar, withTag, kClassCollection);
    ar << static_cast<int32_t>(count());
    // Members are tagged whatever withTag says, because a collection can mix kinds and the type is
    // what tells their records apart.
    return forEach([&](CPGeometry* g) { return g ? g->writeCompact(ar, 1) : kGeomErrFailed; });
}

// The body is exactly that of the ring collection; only the class id in front of it differs.
HRESULT CPPolygonGeometry::serialize(CPArchive& ar) { return m_rings.serialize(ar); }

HRESULT CPPolygonGeometry::writeCompact(CPArchive& ar, int withTag) const {
    if (ar.isLoading()) return kGeomErrInvalidArg;
    writeTag(ar, withTag, kClassPolygon);
    ar << static_cast<int32_t>(m_rings.count());
    // Unlike collection members, rings follow the polygon's own withTag: an untagged polygon with
    // two rings writes 2 and then two untagged ring records.
    return m_rings.forEach([&](CPGeometry* g) { return g ? g->writeCompact(ar, withTag ? 1 : 0) : kGeomErrFailed; });
}

// The centre is stored as a complete point object record, not as two bare numbers, and the radius
// follows it.
HRESULT CPCircleGeometry::serialize(CPArchive& ar) {
    if (!ar.isLoading()) {
        CPPointGeometry centre(*m_centre.getPoint());
        ar << static_cast<base::CPSerializableObject*>(&centre);
        ar << m_radius;
        return S_OK;
    }
    CPGeometry* g = readGeometry(ar);
    if (!g) return kGeomErrFailed;
    int32_t radius = 0;
    try {
        // The radius is read before the kind of the centre is checked. A throw must free g, which
        // is still a plain pointer here.
        ar >> radius;
    } catch (...) {
        delete g;
        throw;
    }
    // The type check has to come before the static_cast. With any other kind of geometry both
    // centre and radius keep their old values.
    const bool isPoint = g->getGeometryType() == kClassPoint;
    if (isPoint) m_centre = CPPointGeometry(*static_cast<CPPointGeometry*>(g)->getPoint());
    delete g;
    if (!isPoint) return kGeomErrFailed;
    m_radius = radius;
    return S_OK;
}

HRESULT CPCircleGeometry::writeCompact(CPArchive& ar, int withTag) const {
    if (ar.isLoading()) return kGeomErrInvalidArg;
    writeTag(ar, withTag, kClassCircle);
    // Three bare numbers, without the nested point record that serialize uses.
    ar << m_centre.x() << m_centre.y() << m_radius;
    return S_OK;
}

}  // namespace geometry

namespace geometry {

namespace {

// The target is overwritten without being freed, and the caller owns what it receives. A failed
// read and a record of another class both end as null, so callers must test the pointer; the
// returned archive does not report it.
template <class T>
CPArchive& readTyped(CPArchive& ar, T*& out) {
    CPGeometry* g = readGeometry(ar);
    out = dynamic_cast<T*>(g);
    if (!out) delete g;
    return ar;
}

}  // namespace

CPArchive& operator>>(CPArchive& ar, CPPointGeometry*& out) { return readTyped(ar, out); }
CPArchive& operator>>(CPArchive& ar, CPPolylineGeometry*& out) { return readTyped(ar, out); }
CPArchive& operator>>(CPArchive& ar, CPGeometryCollection*& out) { return readTyped(ar, out); }
CPArchive& operator>>(CPArchive& ar, CPCircleGeometry*& out) { return readTyped(ar, out); }
CPArchive& operator>>(CPArchive& ar, CPPolygonGeometry*& out) { return readTyped(ar, out); }
CPArchive& operator>>(CPArchive& ar, CPRouteNeighbourhoodGeometry*& out) { return readTyped(ar, out); }

}  // namespace geometry
