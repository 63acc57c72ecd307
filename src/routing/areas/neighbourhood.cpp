/*
 * Models areas around stops (discs), around lines (corridors) and around a whole route, and
 * answers whether a geometry lies inside, how far away it is, what it shares with the area and
 * what rectangle bounds it. The route area owns one optional corridor and a list of discs, and
 * gets its answers by asking or merging these parts. Its parts come from the route calculator in
 * buildRouteCorridor, using the widths stored beforehand. Rectangles and polygons are built on
 * first request and kept, so whatever changes a shape has to drop them. Changes are announced
 * through the object cache.
 */
#include "routing/areas/neighbourhood.h"

#include "data/object_cache.h"
#include "geometry/calculator/geom_calculator.h"
#include "geometry/geometry_archive.h"
#include "geometry/geometry_collection.h"
#include "geometry/point_geometry.h"
#include "geometry/polyline_geometry.h"

#include <algorithm>

namespace routing {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using geometry::CPGeomCalculator;

DATA_DEFINE_INTERFACE_CLASS(CPNeighbourhood, CPNeighbourhoodClass, data::CPObjectClass)
DATA_DEFINE_INTERFACE_CLASS(CPLineNeighbourhood, CPLineNeighbourhoodClass, data::CPObjectClass)
DATA_DEFINE_INTERFACE_CLASS(CPPointNeighbourhood, CPPointNeighbourhoodClass, data::CPObjectClass)
DATA_DEFINE_INTERFACE_CLASS(CPRoadNeighbourhood, CPRoadNeighbourhoodClass, data::CPObjectClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPMemPointNeighbourhoodImpl, CPMemPointNeighbourhoodImplClass,
                                          data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPMemLineNeighbourhoodImpl, CPMemLineNeighbourhoodImplClass,
                                          data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPMemRdNeighbourhoodImpl, CPMemRdNeighbourhoodImplClass,
                                          data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass)

namespace {

/// A geometry the object may lack: a byte, 1 when the geometry follows, then the geometry.
template <class Geometry>
void serializeOptional(base::CPArchive& archive, std::unique_ptr<Geometry>& geometry) {
    if (archive.isStoring()) {
        archive << static_cast<std::uint8_t>(geometry ? 1 : 0);
        if (geometry) archive << static_cast<base::CPSerializableObject*>(geometry.get());
        return;
    }
    std::uint8_t has = 0;
    archive >> has;
    // Stays null when the flag is 0, so loading an object without a geometry also removes the one
    // it held before.
    Geometry* read = nullptr;
    if (has) archive >> read;
    geometry.reset(read);
}

/// Vertices of a stop's disc lie at this share of its radius.
constexpr double kCircleRatio = 0.99;

/// The bounds of a geometry as a rectangle, or null when it has none.
std::unique_ptr<base::SPDRect> boundsOf(const geometry::CPGeometry& g) {
    geometry::CPPointGeometry min, max;
    if (base::failed(g.getBounds(&min, &max))) return nullptr;
    auto rect = std::make_unique<base::SPDRect>();
    rect->bottom = min.y();
    rect->top = max.y();
    rect->left = min.x();
    rect->right = max.x();
    return rect;
}

// Widens the first rectangle in place until it covers the second too: a span of 0 to 10 united
// with 5 to 20 becomes 0 to 20.
void unite(base::SPDRect& into, const base::SPDRect& other) {
    into.bottom = std::min(into.bottom, other.bottom);
    into.top = std::max(into.top, other.top);
    into.left = std::min(into.left, other.left);
    into.right = std::max(into.right, other.right);
}

/// Adds the polygon members of the intersection of area and geometry to out; the number added.
int addIntersection(const geometry::CPPolygonGeometry& area, const geometry::CPGeometry* g,
                    geometry::CPPolygonGeometry* out) {
    geometry::CPGeometryCollection parts;
    // A failed intersection and an empty one look the same to the caller: both add 0 parts.
    base::ignoreResult(CPGeomCalculator::intersection(&area, g, &parts),
                       "an intersection that cannot be made leaves no parts, and none are added");
    int added = 0;
    base::ignoreResult(parts.forEach([&](geometry::CPGeometry* part) {
        // An intersection may also hold points or lines, for example where shapes merely touch.
        // These have no area and are passed over, and a polygon the output refuses is not counted
        // either.
        if (part->getClassId() == geometry::kClassPolygon && base::succeeded(out->addOutlinePart(part))) ++added;
        return S_OK;
    }),
                       geometry::kVisitNeverFails);
    return added;
}

}  // namespace

// Tells the object cache that this object changed. An object without an id is skipped, so parts
// that were never given one can call this freely while their owner announces the change itself.
void CPNeighbourhood::notifyChanged() {
    data::IDObject_t id = data::kNullObjectId;
    getId(&id);
    if (id == data::kNullObjectId) return;
    data::CPObjectCache* objects = nullptr;
    if (base::succeeded(data::getObjectCache(&objects)) && objects)
        base::ignoreResult(objects->notifyObjectChangedByObject(CPSmartPtr<data::CPObject>(this)),
                           "a notice to subscribers, whose handling is their own");
}

const data::CPObjectClass* CPLineNeighbourhood::getClass() { return &CPLineNeighbourhoodClass::instance(); }
const data::CPObjectClass* CPPointNeighbourhood::getClass() { return &CPPointNeighbourhoodClass::instance(); }
const data::CPObjectClass* CPRoadNeighbourhood::getClass() { return &CPRoadNeighbourhoodClass::instance(); }

// ---------------------------------------------------------------- point

const data::CPObjectImplementationClass* CPMemPointNeighbourhoodImpl::getImplementationClass() {
    return &CPMemPointNeighbourhoodImplClass::instance();
}

HRESULT CPMemPointNeighbourhoodImpl::queryInterface(std::uint16_t classId, void** out) {
    return answer(classId, out, {kClassPointNeighbourhood, kClassMemPointNeighbourhoodImpl});
}

HRESULT CPMemPointNeighbourhoodImpl::serialize(base::CPArchive& archive) {
    const HRESULT hr = CPMemoryObjectImplementation::serialize(archive);
    if (base::failed(hr)) return hr;
    serializeOptional(archive, m_circle);
    // The rectangle and polygon are not part of the stored form. After loading they would still
    // describe the previous circle, so they go.
    if (!archive.isStoring()) dropCaches();
    return S_OK;
}

// Measures from the centre of the disc and compares with the radius, the edge included: with
// radius 500 a distance of 500 is inside and 501 is not. The distance handed out is the one to the
// centre, not to the edge, and it stays kNoDistance when the answer is 0.
int CPMemPointNeighbourhoodImpl::contains(const geometry::CPGeometry* g, double* distance) {
    if (distance) *distance = kNoDistance;
    const int radius = getRadius();
    // A radius of 0 holds nothing, not even a point at the centre, so a disc shrunk to 0 is
    // switched off.
    if (!m_circle || radius <= 0 || !g) return 0;
    geometry::CPPointGeometry centre;
    base::ignoreResult(
        m_circle->getCentre(&centre),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    double d = 0.0;
    if (base::failed(CPGeomCalculator::distance(&centre, g, &d)) || radius < d) return 0;
    if (distance) *distance = d;
    return 1;
}

// Appends to the caller's polygon instead of making its own, which lets the road neighbourhood
// gather the rings of its stops in one polygon.
HRESULT CPMemPointNeighbourhoodImpl::addRingTo(geometry::CPPolygonGeometry* polygon) const {
    if (!m_circle) return E_FAIL;
    geometry::CPPolylineGeometry ring;
    const HRESULT hr = CPGeomCalculator::circleToRing(m_circle.get(), kCircleRatio, &ring);
    if (base::failed(hr)) return hr;
    return polygon->addOutlinePart(&ring);
}

// Works on a ring that approximates the circle, while contains compares with the radius itself, so
// close to the edge the two can disagree. No overlap is answered with S_FALSE, which keeps it
// apart from a missing circle or a failed ring.
HRESULT CPMemPointNeighbourhoodImpl::clip(const geometry::CPGeometry* g, geometry::CPPolygonGeometry* out) {
    if (!m_circle || !out) return E_FAIL;
    if (!m_polygon) {
        auto polygon = std::make_unique<geometry::CPPolygonGeometry>();
        const HRESULT hr = addRingTo(polygon.get());
        if (base::failed(hr)) return hr;
        // Kept only once the ring is complete. After a failure the member stays null and the next
        // call tries again.
        m_polygon = std::move(polygon);
    }
    return addIntersection(*m_polygon, g, out) > 0 ? S_OK : base::S_FALSE;
}

// Ignores the radius, unlike contains: a geometry far outside the disc still gets its distance to
// the centre, and one inside does not count as 0.
double CPMemPointNeighbourhoodImpl::distanceTo(const geometry::CPGeometry* g) {
    if (!m_circle || !g) return kNoDistance;
    geometry::CPPointGeometry centre;
    base::ignoreResult(
        m_circle->getCentre(&centre),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    double d = 0.0;
    return base::succeeded(CPGeomCalculator::distance(&centre, g, &d)) ? d : kNoDistance;
}

HRESULT CPMemPointNeighbourhoodImpl::getBoundingRect(base::SPDRect** out) {
    // The rectangle stays the property of this object, so callers must not delete it. Without a
    // circle or bounds the output is null although the result is S_OK, so callers have to test the
    // pointer.
    if (!m_rect && m_circle) m_rect = boundsOf(*m_circle);
    *out = m_rect.get();
    return S_OK;
}

HRESULT CPMemPointNeighbourhoodImpl::setVisible(int visible) {
    // Setting the same value again is not a change and sends no notice.
    if (visible == m_visible) return S_OK;
    m_visible = visible;
    notifyChanged();
    return S_OK;
}

// Changes the radius without a notice, leaving that to the callers: grow and shrink send one
// regardless of visibility, setRadius only while the object is visible. The caches go first, so a
// refused radius costs no more than a rebuild.
HRESULT CPMemPointNeighbourhoodImpl::changeRadius(int radius) {
    dropCaches();
    if (!m_circle || base::failed(m_circle->setRadius(&radius))) return E_FAIL;
    return S_OK;
}

HRESULT CPMemPointNeighbourhoodImpl::grow(int delta) {
    const HRESULT hr = changeRadius(getRadius() + delta);
    notifyChanged();
    return hr;
}

HRESULT CPMemPointNeighbourhoodImpl::shrink(int delta) {
    // Stops at 0 instead of going negative: a radius of 300 shrunk by 500 becomes 0, and contains
    // then answers 0.
    const HRESULT hr = changeRadius(std::max(getRadius() - delta, 0));
    notifyChanged();
    return hr;
}

// Takes ownership of the circle and deletes the previous one. Null is accepted and leaves a
// neighbourhood that holds nothing.
HRESULT CPMemPointNeighbourhoodImpl::setCircle(geometry::CPCircleGeometry* circle) {
    m_circle.reset(circle);
    dropCaches();
    notifyChanged();
    return S_OK;
}

HRESULT CPMemPointNeighbourhoodImpl::setRadius(int radius) {
    const HRESULT hr = changeRadius(radius);
    if (m_visible) notifyChanged();
    return hr;
}

// Answers 0 both for a missing circle and for a radius that cannot be read, which contains treats
// as an empty area.
int CPMemPointNeighbourhoodImpl::getRadius() {
    int radius = 0;
    if (!m_circle || base::failed(m_circle->getRadius(&radius))) return 0;
    return radius;
}

HRESULT CPMemPointNeighbourhoodImpl::setCentre(const geometry::CPGeometry* centre) {
    dropCaches();
    HRESULT hr = E_FAIL;
    // The class id is checked before the cast, since the cast itself checks nothing. A geometry
    // other than a point leaves the circle as it was and yields E_FAIL.
    if (m_circle && centre && centre->getClassId() == geometry::kClassPoint &&
        base::succeeded(m_circle->setCentre(*static_cast<const geometry::CPPointGeometry*>(centre))))
        hr = S_OK;
    if (m_visible) notifyChanged();
    return hr;
}

// ---------------------------------------------------------------- line

const data::CPObjectImplementationClass* CPMemLineNeighbourhoodImpl::getImplementationClass() {
    return &CPMemLineNeighbourhoodImplClass::instance();
}

HRESULT CPMemLineNeighbourhoodImpl::queryInterface(std::uint16_t classId, void** out) {
    return answer(classId, out, {kClassLineNeighbourhood});
}

HRESULT CPMemLineNeighbourhoodImpl::serialize(base::CPArchive& archive) {
    const HRESULT hr = CPMemoryObjectImplementation::serialize(archive);
    if (base::failed(hr)) return hr;
    serializeOptional(archive, m_geometry);
    if (!archive.isStoring()) dropCaches();
    return S_OK;
}

// The width is a distance to one side of the line, not the full breadth: with width 200, a
// geometry 200 away is inside and one 201 away is not. The test runs on the simplified lines,
// whereas distanceTo uses the lines from getLines, so the two distances may differ a little.
int CPMemLineNeighbourhoodImpl::contains(const geometry::CPGeometry* g, double* distance) {
    if (distance) *distance = kNoDistance;
    int width = 0;
    if (!m_geometry || !g || base::failed(m_geometry->getLineRadius(&width)) || width <= 0) return 0;
    geometry::CPGeometryCollection* lines = nullptr;
    if (base::failed(m_geometry->getSimplifiedLines(&lines)) || !lines) return 0;
    const double limit = width;
    double d = 0.0;
    // Comparing with the width again keeps the answer independent of what distanceWithin reports
    // for geometries beyond the limit.
    if (base::failed(CPGeomCalculator::distanceWithin(lines, g, &limit, &d)) || width < d) return 0;
    if (distance) *distance = d;
    return 1;
}

double CPMemLineNeighbourhoodImpl::distanceTo(const geometry::CPGeometry* g) {
    geometry::CPGeometryCollection* lines = nullptr;
    if (!m_geometry || !g || base::failed(m_geometry->getLines(&lines)) || !lines) return kNoDistance;
    double d = 0.0;
    return base::succeeded(CPGeomCalculator::distance(lines, g, &d)) ? d : kNoDistance;
}

HRESULT CPMemLineNeighbourhoodImpl::getBoundingRect(base::SPDRect** out) {
    if (!m_rect && m_geometry) m_rect = boundsOf(*m_geometry);
    *out = m_rect.get();
    return S_OK;
}

// Sends a notice even when the value stays the same, unlike the point and road versions.
HRESULT CPMemLineNeighbourhoodImpl::setVisible(int visible) {
    m_visible = visible;
    notifyChanged();
    return S_OK;
}

HRESULT CPMemLineNeighbourhoodImpl::changeWidth(int width) {
    dropCaches();
    if (!m_geometry || base::failed(m_geometry->setLineRadius(width))) return E_FAIL;
    return S_OK;
}

HRESULT CPMemLineNeighbourhoodImpl::grow(int delta) {
    int width = 0;
    HRESULT hr = E_FAIL;
    // The present width has to be read first, because the geometry takes a new width and not a
    // difference. Without a geometry the result stays E_FAIL, yet the notice below still goes out.
    if (m_geometry && base::succeeded(m_geometry->getLineRadius(&width))) hr = changeWidth(width + delta);
    dropCaches();
    notifyChanged();
    return hr;
}

HRESULT CPMemLineNeighbourhoodImpl::shrink(int delta) {
    int width = 0;
    HRESULT hr = E_FAIL;
    // Clamped at 0: a width of 50 shrunk by 80 becomes 0, and a corridor of width 0 contains
    // nothing.
    if (m_geometry && base::succeeded(m_geometry->getLineRadius(&width))) hr = changeWidth(std::max(width - delta, 0));
    dropCaches();
    notifyChanged();
    return hr;
}

// Takes ownership of the corridor and deletes the previous one; null leaves the neighbourhood
// without a shape.
HRESULT CPMemLineNeighbourhoodImpl::setGeometry(geometry::CPRouteNeighbourhoodGeometry* corridor) {
    m_geometry.reset(corridor);
    dropCaches();
    notifyChanged();
    return S_OK;
}

HRESULT CPMemLineNeighbourhoodImpl::setWidth(int width) {
    const HRESULT hr = changeWidth(width);
    notifyChanged();
    return hr;
}

// Builds the outline on first use and keeps it. The pointer stays owned by this object and is null
// when there is no geometry or its outline cannot be made.
geometry::CPPolygonGeometry* CPMemLineNeighbourhoodImpl::getPolygon() {
    if (!m_polygon && m_geometry) {
        auto polygon = std::make_unique<geometry::CPPolygonGeometry>();
        if (base::succeeded(m_geometry->getOutlinePolygon(polygon.get()))) m_polygon = std::move(polygon);
    }
    return m_polygon.get();
}

// ---------------------------------------------------------------- road

CPMemRdNeighbourhoodImpl::CPMemRdNeighbourhoodImpl() {
    // Without a calculator the object still works, but buildRouteCorridor then makes no parts
    // until setRouteCalculator supplies one.
    SPRouteLink calculator;
    if (base::succeeded(getRouteLink(&calculator))) {
        m_calculator = calculator;
        base::ignoreResult(m_calculator->addChangeSubscriber(this),
                           "a subscriber registered already is refused and hears the calculator once all the same");
    }
}

CPMemRdNeighbourhoodImpl::~CPMemRdNeighbourhoodImpl() {
    // The calculator was given a bare pointer to this object, so it has to be withdrawn before the
    // object goes away.
    if (m_calculator)
        base::ignoreResult(m_calculator->removeChangeSubscriber(this),
                           "teardown: nothing is left to undo when letting go fails");
}

const data::CPObjectImplementationClass* CPMemRdNeighbourhoodImpl::getImplementationClass() {
    return &CPMemRdNeighbourhoodImplClass::instance();
}

HRESULT CPMemRdNeighbourhoodImpl::queryInterface(std::uint16_t classId, void** out) {
    return answer(classId, out, {kClassRoadNeighbourhood});
}

// The stored order is the base part, a flag and the line, the number of stops, the stops, then
// five 32-bit numbers. The calculator is not stored; a loaded object uses the one it got from its
// constructor or setter.
HRESULT CPMemRdNeighbourhoodImpl::serialize(base::CPArchive& archive) {
    const HRESULT hr = CPMemoryObjectImplementation::serialize(archive);
    if (base::failed(hr)) return hr;
    if (archive.isStoring()) {
        archive << static_cast<std::uint8_t>(m_line ? 1 : 0);
        if (m_line) archive << static_cast<base::CPSerializableObject*>(m_line.get());
        archive << static_cast<std::uint32_t>(m_points.size());
        for (auto& point : m_points) archive << static_cast<base::CPSerializableObject*>(point.get());
        // The order here fixes the meaning of values[0] to values[4] in the reading half, so both
        // must change together.
        for (int value : {m_widthsSet, m_lineWidth, m_startRadius, m_viaRadius, m_endRadius})
            archive << static_cast<std::int32_t>(value);
        return S_OK;
    }
    std::uint8_t hasLine = 0;
    archive >> hasLine;
    // Line and stops are read into locals and moved into the members at the end. If a stop cannot
    // be read, the function leaves early and the old line, stops and widths are still in place.
    std::unique_ptr<CPMemLineNeighbourhoodImpl> line;
    if (hasLine) {
        line = base::readObjectAs<CPMemLineNeighbourhoodImpl>(archive);
    }
    std::uint32_t count = 0;
    archive >> count;
    std::vector<std::unique_ptr<CPMemPointNeighbourhoodImpl>> points;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<CPMemPointNeighbourhoodImpl> point = base::readObjectAs<CPMemPointNeighbourhoodImpl>(archive);
        if (!point) return E_FAIL;
        points.push_back(std::move(point));
    }
    std::int32_t values[5] = {};
    for (auto& value : values) archive >> value;
    m_line = std::move(line);
    m_points = std::move(points);
    m_widthsSet = values[0];
    m_lineWidth = values[1];
    m_startRadius = values[2];
    m_viaRadius = values[3];
    m_endRadius = values[4];
    dropCaches();
    return S_OK;
}

// Asks the line and then the stops. When a distance is wanted, the parts are asked to the end and
// the smallest value wins: inside the line at 120 and inside a stop at 40 gives 40. The minimum
// relies on kNoDistance being no smaller than a real distance.
int CPMemRdNeighbourhoodImpl::contains(const geometry::CPGeometry* g, double* distance) {
    double best = kNoDistance;
    int inside = 0;
    auto ask = [&](CPNeighbourhood* part) {
        double d = kNoDistance;
        if (!part->contains(g, distance ? &d : nullptr)) return false;
        inside = 1;
        best = std::min(best, d);
        return !distance;  // without a distance the first part that holds it answers
    };
    bool done = m_line && ask(m_line.get());
    for (std::size_t i = 0; !done && i < m_points.size(); ++i) done = ask(m_points[i].get());
    if (distance) *distance = best;
    return inside;
}

// Joins the corridor's outline and the rings of the stops as outline parts of one polygon, then
// cuts the geometry with it. No overlap is answered with E_FAIL here, where a point neighbourhood
// answers S_FALSE.
HRESULT CPMemRdNeighbourhoodImpl::clip(const geometry::CPGeometry* g, geometry::CPPolygonGeometry* out) {
    if (!out) return E_FAIL;
    if (!m_polygon) {
        std::unique_ptr<geometry::CPPolygonGeometry> polygon;
        if (m_line && m_line->getGeometry()) {
            polygon = std::make_unique<geometry::CPPolygonGeometry>();
            const HRESULT hr = m_line->getGeometry()->getOutlinePolygon(polygon.get());
            if (base::failed(hr)) return hr;
        }
        for (auto& point : m_points) {
            // A stop without a circle has no ring and would make addRingTo fail, ending the whole
            // clip.
            if (!point->getCircle()) continue;
            if (!polygon) polygon = std::make_unique<geometry::CPPolygonGeometry>();
            const HRESULT hr = point->addRingTo(polygon.get());
            if (base::failed(hr)) return hr;
        }
        if (!polygon) return E_FAIL;
        m_polygon = std::move(polygon);
    }
    return addIntersection(*m_polygon, g, out) > 0 ? S_OK : E_FAIL;
}

// The nearest part decides. Widths play no role, as the parts measure to their line or centre.
double CPMemRdNeighbourhoodImpl::distanceTo(const geometry::CPGeometry* g) {
    double best = m_line ? m_line->distanceTo(g) : kNoDistance;
    for (auto& point : m_points) best = std::min(best, point->distanceTo(g));
    return best;
}

HRESULT CPMemRdNeighbourhoodImpl::getBoundingRect(base::SPDRect** out) {
    if (!m_rect) {
        std::unique_ptr<base::SPDRect> rect;
        base::SPDRect* part = nullptr;
        if (m_line && base::succeeded(m_line->getBoundingRect(&part)) && part)
            rect = std::make_unique<base::SPDRect>(*part);
        // The first part that has bounds is copied and the others widen the copy. Starting from a
        // zeroed rectangle would pull the origin into the result, and widening the part's own
        // rectangle would spoil its cache.
        for (auto& point : m_points) {
            if (base::failed(point->getBoundingRect(&part)) || !part) continue;
            if (rect)
                unite(*rect, *part);
            else
                rect = std::make_unique<base::SPDRect>(*part);
        }
        m_rect = std::move(rect);
    }
    *out = m_rect.get();
    return S_OK;
}

HRESULT CPMemRdNeighbourhoodImpl::setVisible(int visible) {
    if (visible == m_visible) return S_OK;
    m_visible = visible;
    notifyChanged();
    return S_OK;
}

// Passes the change on to the line and the stops, going on when one of them fails, and answers the
// first result that was not S_OK. The stored widths are left alone, so the next buildRouteCorridor
// starts from them again.
HRESULT CPMemRdNeighbourhoodImpl::grow(int delta) {
    dropCaches();
    HRESULT result = S_OK;
    if (m_line) result = m_line->grow(delta);
    for (auto& point : m_points) {
        const HRESULT hr = point->grow(delta);
        if (result == S_OK) result = hr;
    }
    notifyChanged();
    return result;
}

HRESULT CPMemRdNeighbourhoodImpl::shrink(int delta) {
    dropCaches();
    HRESULT result = S_OK;
    if (m_line) result = m_line->shrink(delta);
    // Parts stop at 0 on their own: radii of 100 and 500 shrunk by 200 become 0 and 300. Growing
    // by 200 afterwards gives 200 and 500, so shrinking cannot always be undone.
    for (auto& point : m_points) {
        const HRESULT hr = point->shrink(delta);
        if (result == S_OK) result = hr;
    }
    notifyChanged();
    return result;
}

void CPMemRdNeighbourhoodImpl::notifyWhileVisible() {
    if (m_visible) notifyChanged();
}

// Stores the sizes before rebuilding, since buildRouteCorridor reads them from the members. The
// rebuild also takes the current route from the calculator, so stops can change along with the
// sizes.
HRESULT CPMemRdNeighbourhoodImpl::setWidths(int lineWidth, int startRadius, int viaRadius, int endRadius) {
    m_widthsSet = 1;
    m_lineWidth = lineWidth;
    m_startRadius = startRadius;
    m_viaRadius = viaRadius;
    m_endRadius = endRadius;
    return buildRouteCorridor();
}

HRESULT CPMemRdNeighbourhoodImpl::setLineWidth(int width) {
    dropCaches();
    if (m_line) {
        // A refused width returns before the member is set, so the stored width keeps matching the
        // last one accepted. Without a line the width is just remembered for the next build.
        const HRESULT hr = m_line->setWidth(width);
        if (base::failed(hr)) return hr;
    }
    m_lineWidth = width;
    notifyWhileVisible();
    return S_OK;
}

HRESULT CPMemRdNeighbourhoodImpl::setStartRadius(int radius) {
    dropCaches();
    if (!m_points.empty()) {
        const HRESULT hr = m_points.front()->setRadius(radius);
        if (base::failed(hr)) return hr;
    }
    m_startRadius = radius;
    notifyWhileVisible();
    return S_OK;
}

// Addresses a stop by its place in the whole list, where the first and last are start and end.
// With 4 stops, indexes 1 and 2 are accepted; others change nothing and still answer S_OK. The
// radius applies to this stop alone and is not stored for later builds.
HRESULT CPMemRdNeighbourhoodImpl::setViaRadius(int index, int radius) {
    dropCaches();
    const int count = getPointCount();
    if (index > 0 && index < count - 1) {
        const HRESULT hr = m_points[static_cast<std::size_t>(index)]->setRadius(radius);
        if (base::failed(hr)) return hr;
    }
    notifyWhileVisible();
    return S_OK;
}

HRESULT CPMemRdNeighbourhoodImpl::setAllViaRadii(int radius) {
    dropCaches();
    for (int i = 1; i + 1 < getPointCount(); ++i) {
        const HRESULT hr = m_points[static_cast<std::size_t>(i)]->setRadius(radius);
        // Stops before the refused one keep their new radius, while the stored via radius stays
        // the old one.
        if (base::failed(hr)) return hr;
    }
    m_viaRadius = radius;
    notifyWhileVisible();
    return S_OK;
}

HRESULT CPMemRdNeighbourhoodImpl::setEndRadius(int radius) {
    dropCaches();
    // A single stop counts as the start, so an end exists from two stops on. This matches the
    // choice of radius in buildRouteCorridor.
    if (m_points.size() >= 2) {
        const HRESULT hr = m_points.back()->setRadius(radius);
        if (base::failed(hr)) return hr;
    }
    m_endRadius = radius;
    notifyWhileVisible();
    return S_OK;
}

// Leaves the old calculator before joining the new one, so that notices come from one source. The
// corridor is not rebuilt here; until buildRouteCorridor runs, the parts still show the former
// route. An empty link is allowed and ends the subscription.
HRESULT CPMemRdNeighbourhoodImpl::setRouteCalculator(const SPRouteLink& calculator) {
    if (m_calculator)
        base::ignoreResult(m_calculator->removeChangeSubscriber(this),
                           "teardown: nothing is left to undo when letting go fails");
    m_calculator = calculator;
    if (m_calculator)
        base::ignoreResult(m_calculator->addChangeSubscriber(this),
                           "a subscriber registered already is refused and hears the calculator once all the same");
    return S_OK;
}

// Replaces the parts with ones made from the calculator's present route. The work sits between a
// begin and an end notice to the object cache, so no path may return in between, or the update
// would stay open.
HRESULT CPMemRdNeighbourhoodImpl::buildRouteCorridor() {
    data::CPObjectCache* objects = nullptr;
    base::ignoreResult(data::getObjectCache(&objects), "the cache manager is made on first use and always answered");
    if (objects)
        base::ignoreResult(objects->notifyBeginUpdate(), "a notice to subscribers, whose handling is their own");
    dropCaches();
    if (m_calculator) {
        CPPolylineList lines;
        CPPointList stops;
        base::ignoreResult(m_calculator->getCorridorGeometry(lines, stops),
                           "a route without a corridor leaves the lists empty, and no line neighbourhood is made");
        if (!lines.empty() && lines.front()) {
            geometry::CPPOINT first{};
            base::ignoreResult(lines.front()->getFirstPoint(&first),
                               "a miss leaves the output empty, which the lines below test");
            // Tells the corridor whether its line begins exactly at the first stop. The
            // coordinates must be equal, so a line starting one unit beside the stop gives 0.
            const int startsAtStop =
                (!stops.empty() && first.x == stops.front()->x() && first.y == stops.front()->y()) ? 1 : 0;
            base::CPArray<geometry::CPGeometry*> routeLines;
            routeLines.add(lines.front().get());
            // The corridor gets no points and a point width of 0, because the stops are made below
            // as discs with radii of their own.
            base::CPArray<geometry::CPGeometry*> noPoints;
            const int pointWidth = 0;
            auto corridor = std::make_unique<geometry::CPRouteNeighbourhoodGeometry>();
            base::ignoreResult(
                corridor->setPartsFromArrays(&routeLines, &noPoints, &m_lineWidth, &pointWidth, startsAtStop),
                "a corridor whose parts are refused stays empty, and its neighbourhood holds nothing");
            m_line = std::make_unique<CPMemLineNeighbourhoodImpl>();
            base::ignoreResult(m_line->setGeometry(corridor.release()), "a setter of a plain value, which cannot fail");
        }
        m_points.clear();
        const std::size_t n = stops.size();
        for (std::size_t i = 0; i < n; ++i) {
            auto circle = std::make_unique<geometry::CPCircleGeometry>();
            base::ignoreResult(circle->setCentre(*stops[i]), "a setter of a plain value, which cannot fail");
            // The start is tested first, so a lone stop gets the start radius. With 4 stops the
            // order is start, via, via, end.
            int radius = i == 0 ? m_startRadius : (i == n - 1 ? m_endRadius : m_viaRadius);
            base::ignoreResult(circle->setRadius(&radius), "a setter of a plain value, which cannot fail");
            auto point = std::make_unique<CPMemPointNeighbourhoodImpl>();
            base::ignoreResult(point->setCircle(circle.release()), "a setter of a plain value, which cannot fail");
            m_points.push_back(std::move(point));
        }
        // A corridor is not kept for a route without stops.
        if (m_points.empty()) m_line.reset();
    }
    if (objects) base::ignoreResult(objects->notifyEndUpdate(), "a notice to subscribers, whose handling is their own");
    return S_OK;
}

// Registers twice for two purposes: the creators let an archive make the objects by class id, the
// object cache learns the implementation classes. The creators must be in place before a road
// neighbourhood is loaded, because its line and stops are read as objects too.
void registerNeighbourhoodClasses() {
    base::registerClassCreator(kClassMemPointNeighbourhoodImpl, [](void*) -> base::CPSerializableObject* {
        return static_cast<data::CPMemoryObjectImplementation*>(new CPMemPointNeighbourhoodImpl());
    });
    base::registerClassCreator(kClassMemLineNeighbourhoodImpl, [](void*) -> base::CPSerializableObject* {
        return static_cast<data::CPMemoryObjectImplementation*>(new CPMemLineNeighbourhoodImpl());
    });
    base::registerClassCreator(kClassMemRdNeighbourhoodImpl, [](void*) -> base::CPSerializableObject* {
        return static_cast<data::CPMemoryObjectImplementation*>(new CPMemRdNeighbourhoodImpl());
    });
    data::CPObjectCache* objects = nullptr;
    // Without an object cache the second half is skipped, and the creators above remain
    // registered.
    if (base::succeeded(data::getObjectCache(&objects)) && objects) {
        base::ignoreResult(objects->registerImplementationClass(
                               &CPMemPointNeighbourhoodImpl::CPMemPointNeighbourhoodImplClass::instance()),
                           "each cache takes the classes of its own kind and refuses the rest");
        base::ignoreResult(objects->registerImplementationClass(
                               &CPMemLineNeighbourhoodImpl::CPMemLineNeighbourhoodImplClass::instance()),
                           "each cache takes the classes of its own kind and refuses the rest");
        base::ignoreResult(
            objects->registerImplementationClass(&CPMemRdNeighbourhoodImpl::CPMemRdNeighbourhoodImplClass::instance()),
            "each cache takes the classes of its own kind and refuses the rest");
    }
}

}  // namespace routing
