/*
 * Supplies the default behaviour of graphic objects: finding the presentation for a feature code
 * and scale, reporting priority levels for the drawing queues, and holding the data object behind
 * the graphic one. The spatial part adds a cached extent, an anchor point and a hit test, all
 * worked out from the data object's geometry. `attach` has to supply the data object and the
 * owning database first, because presentations are looked up through the owner's profile and
 * geometry through the object. Without them the methods fall back to neutral answers such as
 * false, 0 or an empty result.
 */
#include "mapview/gdb/graphic_object.h"

#include "data/object_cache.h"
#include "features/drawing_objects.h"
#include "geometry/calculator/geom_calculator.h"
#include "geometry/geometry.h"
#include "geometry/point_geometry.h"
#include "mapview/gdb/draw_steps.h"
#include "mapview/gdb/graphic_database.h"
#include "mapview/gdb/presentation_set.h"
#include "styling/presentation.h"
#include "styling/presentation_cache.h"
#include "styling/profile.h"

#include <cfloat>
#include <cmath>

namespace mapview {

using base::CPSmartPtr;
using base::E_FAIL;
using base::E_NOTIMPL;
using base::S_OK;

// ---- descriptors

HRESULT CPGraphicObjectClass::createInstance(CPGraphicObject** out) const {
    *out = nullptr;
    // The output is null by now, so a caller that tests only the pointer also sees that nothing
    // was made. `out` itself must not be null.
    return kErrAbstractGraphicClass;
}

// Walks from this class up its parents and compares addresses, which works because a class is
// represented by one shared descriptor. A class is a kind of itself, and a null `other` gives
// false.
bool CPGraphicObjectClass::isKindOf(const CPGraphicObjectClass* other) const {
    for (const CPGraphicObjectClass* c = this; c; c = c->m_parent)
        if (c == other) return true;
    return false;
}

const data::CPObjectClass* CPGraphicObjectClass::getObjectClass() const { return &data::CPObjectClass::instance(); }

// Made on the first call and not deleted, so parent links and address comparisons stay valid while
// other statics are being destroyed at exit.
CPGraphicObjectClass& CPGraphicObjectClass::instance() {
    static CPGraphicObjectClass* const descriptor = new CPGraphicObjectClass(nullptr);
    return *descriptor;
}

MAPVIEW_DEFINE_ABSTRACT_GRAPHIC_CLASS(CPGraphicSpatialObject, CPGraphicSpatialObjectClass, CPGraphicObjectClass,
                                      data::CPSpatialObject::CPSpatialObjectClass::instance())

// ---- the base

CPGraphicObject::~CPGraphicObject() = default;

HRESULT CPGraphicObject::setOwner(CPGraphicDatabase* owner) {
    m_pOwner = owner;
    return S_OK;
}

HRESULT CPGraphicObject::attach(const CPSmartPtr<data::CPObject>& object, CPGraphicDatabase* owner) {
    m_object = object;
    m_pOwner = owner;
    return S_OK;
}

const CPGraphicObjectClass* CPGraphicObject::getClass() const { return getStaticClass(); }

const CPGraphicObjectClass* CPGraphicObject::getStaticClass() { return &CPGraphicObjectClass::instance(); }

const data::CPObjectClass* CPGraphicObject::getObjectClass() const { return getClass()->getObjectClass(); }

// Goes from owner to profile to the presentation of the code and attribute, then to its variant
// for the scale. `out` is emptied first and the answer is true just when it ends up filled, so a
// caller need not test both.
bool CPGraphicObject::lookUpPresentation(std::uint16_t featureCode, std::uint16_t attribute, std::uint32_t scale,
                                         CPSmartPtr<styling::CPPresentation>& out) const {
    out.release();
    if (!m_pOwner) return false;
    const CPSmartPtr<styling::CPProfile> profile = m_pOwner->getProfile();
    if (!profile) return false;
    CPSmartPtr<styling::CPPresentation> found;
    if (base::failed(profile->getPresentation(&featureCode, &attribute, found)) || !found) return false;
    // A maximum of 0 means no limit, and so does a failed query. With a maximum of 50000, scale
    // 50000 still passes and scale 100000 gives false.
    int maxScale = 0;
    if (base::succeeded(found->getMaxScale(&maxScale)) && maxScale != 0 && static_cast<std::uint32_t>(maxScale) < scale)
        return false;
    // Scale 0 stands for no particular scale and takes the default variant; the maximum above
    // cannot reject it, as no unsigned value is below 0.
    if (scale == 0) {
        base::ignoreResult(found->getDefaultPresentation(out),
                           "the output was emptied above; a miss leaves it empty, which the answer tests");
    } else {
        const styling::UINT s = scale;
        base::ignoreResult(found->getPresentationAtScale(&s, out, 0),
                           "the output was emptied above; a miss leaves it empty, which the answer tests");
    }
    return static_cast<bool>(out);
}

styling::CPOrdinaryPresentation* CPGraphicObject::ordinaryOf(styling::CPPresentation* presentation) {
    if (!presentation) return nullptr;
    return static_cast<styling::CPOrdinaryPresentation*>(presentation->castTo(styling::kClassOrdinaryPresentation));
}

// Uses attribute 0. The answer 0 covers a failed lookup, a presentation that is not an ordinary
// one, and an ordinary one whose id is 0, so a caller cannot tell these apart.
std::int32_t CPGraphicObject::getGLObjectId(std::uint16_t featureCode, std::uint32_t scale) {
    CPSmartPtr<styling::CPPresentation> presentation;
    if (!lookUpPresentation(featureCode, 0, scale, presentation)) return 0;
    const styling::CPOrdinaryPresentation* ordinary = ordinaryOf(presentation.get());
    return ordinary ? ordinary->getGLObjID() : 0;
}

// The base has no related object: it empties the output and still answers success, so callers must
// test the output and not the code.
HRESULT CPGraphicObject::getRelatedObject(CPSmartPtr<data::CPObject>* out) {
    if (out) out->release();
    return S_OK;
}

// Leaves the output pointer untouched on failure, so callers should set it to null beforehand.
HRESULT CPGraphicObject::queryInterface(std::uint16_t, void**) { return E_FAIL; }

// Appends priorities after the first `*count` entries and does not reset the count, which the
// caller must initialise. The array may be longer than the count when it is reused; entries past
// the count are stale. A missing argument or presentation list adds nothing and still answers
// S_OK.
HRESULT CPGraphicObject::getPriorities(CPGraphicDatabase*, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                                       std::int32_t* count, styling::CPPresentationCache* cache,
                                       std::uint16_t featureCode) {
    if (!cache || !out || !count) return S_OK;
    base::CPArray<CPSmartPtr<styling::CPPresentation>>* list = nullptr;
    if (base::failed(cache->getPresentations(featureCode, kPresentationCount, scale, &list)) || !list) return S_OK;
    // The first presentation decides for the whole list: if it is beyond the threshold at this
    // scale, no priority is added.
    if (list->getSize() > 0 && isBeyondThreshold((*list)[0].get(), scale)) return S_OK;
    // The bound is inclusive, so up to `kPresentationCount` + 1 entries are read, fewer when the
    // list is shorter. Entries that are not ordinary presentations are skipped and take no slot.
    for (std::uint32_t i = 0; i <= kPresentationCount && i < list->getSize(); ++i) {
        const styling::CPOrdinaryPresentation* ordinary = ordinaryOf((*list)[i].get());
        if (!ordinary) continue;
        // Grows by one slot only when the array is full. With a count of 2 and a size of 2, the
        // size becomes 3, the priority goes to index 2 and the count becomes 3; with a size of 5,
        // index 2 is simply overwritten.
        if (static_cast<std::uint32_t>(*count) >= out->getSize()) out->setSize(*count + 1);
        (*out)[*count] = ordinary->getPriority();
        ++*count;
    }
    return S_OK;
}

HRESULT CPGraphicObject::getLabelPriorities(CPGraphicDatabase* database, std::uint32_t scale,
                                            base::CPArray<std::int32_t>* out, std::int32_t* count,
                                            styling::CPPresentationCache* cache, std::uint16_t featureCode) {
    // The qualified name calls the base version directly, so a derived class that overrides
    // `getPriorities` does not thereby change its label priorities.
    return CPGraphicObject::getPriorities(database, scale, out, count, cache, featureCode);
}

bool CPGraphicObject::hitTest(const SPDRect&) { return false; }

HRESULT CPGraphicObject::drawSelection(std::uint32_t, void*, CPGP*, styling::CPDC*, styling::CPPresentationCache*,
                                       const SPDRect&, const SPDPoint&, SPDRect*) {
    return E_NOTIMPL;
}

// Geometry and labels share the answer of `isVisible` here; `hasLabels` below does the same for
// the label side.
bool CPGraphicObject::isGeometryVisible(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                                        styling::CPPresentationCache* cache) {
    return isVisible(database, featureCode, scale, cache);
}

bool CPGraphicObject::hasLabels(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                                styling::CPPresentationCache* cache) {
    return isVisible(database, featureCode, scale, cache);
}

CPSmartPtr<data::CPObject> CPGraphicObject::getObject() {
    // A count of 1 means that `m_object` is the last counted reference to this instance, so the
    // object is fetched again from the cache by its id. The id has to be read before `m_object` is
    // replaced, since that releases the old instance. Without a cache or a hit, `m_object` becomes
    // null and later calls answer null too.
    if (m_object && m_object->getRefCount() == 1) {
        data::IDObject_t id = 0;
        m_object->getId(&id);
        CPSmartPtr<data::CPObject> fresh;
        data::CPObjectCache* cache = data::existingObjectCache();
        if (cache)
            base::ignoreResult(cache->getObject(&id, &fresh),
                               "an object that the cache no longer holds leaves `fresh` null, and null is the answer");
        m_object = fresh;
    }
    return m_object;
}

// Reads the held object as it is, without the renewal that `getObject` may do, and answers 0 when
// there is none.
std::uint32_t CPGraphicObject::getObjectId() const {
    if (!m_object) return 0;
    data::IDObject_t id = 0;
    m_object->getId(&id);
    return id;
}

std::uint8_t CPGraphicObject::getCharSet() const { return m_object ? m_object->getCharset() : data::kDefaultCharset; }

// ---- spatial objects

namespace {

// Answers null for a null object as well as for one that is not spatial, so callers can pass
// `get()` straight in and test once.
data::CPSpatialObject* spatialOf(data::CPObject* object) {
    void* out = nullptr;
    if (!object || base::failed(object->queryInterface(data::kClassSpatialObject, &out))) return nullptr;
    return static_cast<data::CPSpatialObject*>(out);
}

features::CPDrawingName* drawingNameOf(data::CPObject* object) {
    void* out = nullptr;
    if (!object || base::failed(object->queryInterface(kClassDrawingName, &out)) || !out) return nullptr;
    return static_cast<features::CPDrawingName*>(out);
}

/// The geometries of the named parts of a drawing name, in order.
std::vector<geometry::CPGeometry*> partGeometries(features::CPDrawingName* name, features::CPObjectList& parts) {
    // The returned pointers lead into objects held by `parts`, so the caller must keep that list
    // alive while using them. Parts without a geometry are left out, so positions here need not
    // match those in `parts`.
    std::vector<geometry::CPGeometry*> out;
    base::ignoreResult(name->getNamedObjects(parts),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    for (std::uint32_t i = 0; i < parts.getSize(); ++i) {
        data::CPSpatialObject* spatial = spatialOf(parts[i].get());
        geometry::CPGeometry* g = spatial ? spatial->getGeometry() : nullptr;
        if (g) out.push_back(g);
    }
    return out;
}

}  // namespace

CPGraphicSpatialObject::~CPGraphicSpatialObject() { delete m_pExtent; }

// Makes the next `getExtent` compute again. Call it when the object's geometry changes, because a
// cached extent is not checked against the object.
void CPGraphicSpatialObject::resetExtent() {
    delete m_pExtent;
    m_pExtent = nullptr;
}

// Computes the extent once and keeps it. When the bounds cannot be read, the default rectangle is
// cached as well and there is no second try until `resetExtent`. The pointer belongs to this
// object and becomes invalid on `resetExtent` or destruction.
const SPDRect* CPGraphicSpatialObject::getExtent() {
    if (m_pExtent) return m_pExtent;
    m_pExtent = new SPDRect();
    data::CPSpatialObject* spatial = spatialOf(m_object.get());
    geometry::CPPointGeometry min, max;
    if (spatial && base::succeeded(spatial->getBounds(&min, &max))) *m_pExtent = rectBetween(min, max);
    return m_pExtent;
}

// Chooses the point of the object that lies nearest to the centre of `rect`. A drawing name is
// measured by its named parts, other spatial objects by their own geometry.
HRESULT CPGraphicSpatialObject::getAnchorPoint(const SPDRect& rect, SPDPoint* out) {
    if (!out) return base::E_POINTER;
    // Halves are cut off to whole map units: left 100 and right 201 give an x of 150.
    const geometry::CPPointGeometry centre(base::truncToInt((rect.left + rect.right) / 2),
                                           base::truncToInt((rect.bottom + rect.top) / 2));
    // Starting from the centre gives a usable anchor, and S_OK, even when there is no object, no
    // geometry or no nearest point.
    geometry::CPPointGeometry best = centre;
    data::CPObject* object = m_object.get();
    if (features::CPDrawingName* name = drawingNameOf(object)) {
        features::CPObjectList parts;
        double bestDistance = DBL_MAX;
        for (geometry::CPGeometry* g : partGeometries(name, parts)) {
            double d = 0;
            geometry::CPPointGeometry onPart, onCentre;
            if (base::failed(geometry::CPGeomCalculator::nearestPoints(g, &centre, &d, &onPart, &onCentre))) continue;
            // The strict comparison keeps the earlier part on a tie: distances 40, 15 and 15 end
            // with the point on the second part.
            if (d < bestDistance) {
                bestDistance = d;
                best = onPart;
            }
        }
    } else if (data::CPSpatialObject* spatial = spatialOf(object)) {
        double d = 0;
        geometry::CPPointGeometry onObject, onCentre;
        geometry::CPGeometry* g = spatial->getGeometry();
        if (g && base::succeeded(geometry::CPGeomCalculator::nearestPoints(g, &centre, &d, &onObject, &onCentre)))
            best = onObject;
    }
    int x = 0, y = 0;
    base::ignoreResult(
        best.getX(&x),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::ignoreResult(
        best.getY(&y),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    *out = SPDPoint(x, y);
    return S_OK;
}

// A drawing name is hit when one of its named parts meets the rectangle. Its own geometry is not
// tried, so a name without readable parts is not hit.
bool CPGraphicSpatialObject::hitTest(const SPDRect& rect) {
    data::CPObject* object = m_object.get();
    if (features::CPDrawingName* name = drawingNameOf(object)) {
        features::CPObjectList parts;
        for (geometry::CPGeometry* g : partGeometries(name, parts))
            if (g->intersectsRect(&rect)) return true;
        return false;
    }
    data::CPSpatialObject* spatial = spatialOf(object);
    geometry::CPGeometry* g = spatial ? spatial->getGeometry() : nullptr;
    return g && g->intersectsRect(&rect) != 0;
}

// True when `a` lies within `b`, shared edges included. Each side may overshoot by just under
// 0.001 to absorb rounding: with `b.right` at 10, an `a.right` of 10.0005 passes and 10.002 fails.
// Both rectangles need bottom no greater than top and left no greater than right for the answer to
// mean containment.
bool isInside(const SPDRect& a, const SPDRect& b) {
    auto le = [](double x, double y) { return x <= y || std::fabs(x - y) < 0.001; };
    return le(b.bottom, a.bottom) && le(a.top, b.top) && le(b.left, a.left) && le(a.right, b.right);
}

}  // namespace mapview
