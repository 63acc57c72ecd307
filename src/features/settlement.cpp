/*
 * Answers for a settlement's name, position, outline and nearest road over three kinds of stored
 * record. CPSettlement holds the shared logic; the regular and compact classes share a template
 * that reads fields at the offsets of a layout, and the K3 class decodes a variable-length header
 * once and works from that. When a record has no outline of its own and its flags say so, geometry
 * and outline requests go to the parent unit, which may pass them on again; ForwardStep limits the
 * length of that chain. Polygons built from a record's own outline are kept in m_outline for later
 * calls.
 */
#include "features/settlement.h"

#include "base/text/bounded_text.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/packed_coords.h"
#include "features/admin_unit.h"
#include "features/fc_road_el.h"
#include "features/feature_flavour.h"
#include "features/object_fetch.h"
#include "features/record_decoders.h"
#include "features/road.h"
#include "features/unit_outline.h"
#include "geometry/polyline_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;
using geometry::CPPointGeometry;

DATA_DEFINE_INTERFACE_CLASS(CPSettlement, CPSettlementClass, CPAdminUnitAlike::CPAdminUnitAlikeClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFSettlementImplementation, CPKVDFSettlementImplementationClass,
                                          data::CPKVDFPointImplementation::CPKVDFPointImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDASettlementImplementation, CPKVDFPDASettlementImplementationClass,
                                          data::CPKVDFPDAPointImplementation::CPKVDFPDAPointImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPK3SettlementImpl, CPK3SettlementImplClass,
                                          data::CPK3PointImpl::CPK3PointImplClass)

namespace {

// Length passed to the name calls. The buffers are declared one character longer, which leaves
// room for a terminator.
constexpr unsigned kNameCapacity = 255;
// Units stand a handful of levels deep; a longer chain of parents is damage
// (a settlement that is its own parent, or a circle of them).
constexpr int kMaxParentSteps = 16;

/// The answers every family gives besides its own implementation ids.
HRESULT answerSettlement(CPSettlement* settlement, data::CPObjectImplementation* implementation, std::uint16_t classId,
                         void** out, std::initializer_list<std::uint16_t> implementationIds) {
    // The implementation ids get the implementation pointer, the object and unit ids the
    // CPAdminUnitAlike part. With several base classes these can be different addresses, so a
    // caller must cast the void pointer back to the type that belongs to the id it asked for.
    if (data::isClassIn(classId, implementationIds)) {
        *out = implementation;
    } else if (data::isClassIn(classId, {data::kClassObject, data::kClassSpatialObject, data::kClassPoint,
                                         kClassSettlement, kClassAdminUnitAlike})) {
        *out = static_cast<CPAdminUnitAlike*>(settlement);
    } else if (classId == kClassRoadInfo) {
        base::ignoreResult(
            answerRoadInfo(static_cast<IPRoadInfo*>(settlement), static_cast<IPWholeRoadInfo*>(settlement), out),
            "answerRoadInfo only picks one of the two parts, and answers S_OK");
    } else {
        *out = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

/// How deep the current thread is in forwarding to parents' outlines.
thread_local int t_forwardDepth = 0;

/// Counts one step of forwarding to a parent; refuses once the chain is
/// longer than any real hierarchy.
class ForwardStep {
public:
    // The depth is tested before it is raised, so steps at depth 0 to 15 are allowed and the
    // seventeenth nested one is refused. It is raised even on refusal, because the destructor
    // lowers it in either case.
    ForwardStep() : m_allowed(t_forwardDepth < kMaxParentSteps) { ++t_forwardDepth; }
    ~ForwardStep() { --t_forwardDepth; }
    ForwardStep(const ForwardStep&) = delete;
    ForwardStep& operator=(const ForwardStep&) = delete;
    bool allowed() const { return m_allowed; }

private:
    // Remembered from construction, because t_forwardDepth has already moved on when allowed() is
    // asked.
    bool m_allowed;
};

// The buffer is emptied first and success is judged by its first character. A unit without a name
// therefore gives E_FAIL, which getDisplayName turns into its "bez nazwy" text.
HRESULT readUnitName(data::IDObject_t id, std::uint32_t offset, char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    text[0] = 0;
    data::CPKVDFCache::readObjectString(id, text, static_cast<int>(maxLength), offset);
    return text[0] != 0 ? S_OK : E_FAIL;
}

// Cuts the fraction off towards zero, so -2.7 gives -2, and clamps what does not fit, so 3e9 gives
// 2147483647. Converting an out-of-range double directly would be undefined behaviour.
std::int32_t truncated(double v) {
    // Only NaN differs from itself. It has to be caught here because clamping does not turn it
    // into a number.
    if (!(v == v)) return 0;
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

// The interface.

const data::CPObjectClass* CPSettlement::getClass() { return &CPSettlementClass::instance(); }

HRESULT CPSettlement::getName(char16_t* text, unsigned maxLength) { return emptyText(text, maxLength); }

// Writes to `out` before anything else, so `out` must not be null; it stays null when the record
// names no parent.
HRESULT CPSettlement::getParent(CPSmartPtr<CPObject>* out) {
    *out = nullptr;
    const data::IDObject_t id = getParentId();
    if (id == data::kNullObjectId) return E_FAIL;
    return fetchParentUnit(id, out);
}

// With prefixes on, a town reads "Miasto X, V", a village "Wieś X, V" and a place inside another
// settlement "X (Y), V", where V is the voivodeship. Missing parts are left out or replaced and
// the answer is still S_OK.
HRESULT CPSettlement::getDisplayName(char16_t* text, unsigned maxLength) {
    base::CPBoundedText out(text, maxLength);
    char16_t parentName[kNameCapacity + 1] = {};
    bool parentIsSettlement = false;
    // With prefixes off the parent is not examined here, so parentIsSettlement stays false and the
    // bracketed name is left out as well.
    const bool prefixes = featureFlavour().settlementPrefixes;
    if (!prefixes) {
        // The name and the voivodeship alone.
    } else if (isTown()) {
        out.append(u"Miasto ");
    } else {
        CPSmartPtr<CPObject> parent;
        CPAdminUnitAlike* unit = base::succeeded(getParent(&parent)) ? asAdminUnitAlike(parent.get()) : nullptr;
        // A parent on settlement level means this is a part of another place: it gets no prefix,
        // and the parent's name follows its own in brackets.
        if (unit != nullptr && unit->getLevel() == kLevelSettlement) {
            parentIsSettlement = true;
            // Clears whatever a failed call may have left, so that the test further down skips the
            // brackets.
            if (base::failed(unit->getUnitName(parentName, kNameCapacity))) parentName[0] = 0;
        } else {
            out.append(u"Wieś ");
        }
    }
    char16_t own[kNameCapacity + 1] = {};
    if (base::failed(getUnitName(own, kNameCapacity)) || own[0] == 0) {
        out.append(u"bez nazwy");
    } else {
        out.append(own);
    }
    if (parentIsSettlement && parentName[0] != 0) {
        out.append(u" (");
        out.append(parentName);
        out.append(u")");
    }
    CPSmartPtr<CPObject> current;
    // Without a parent there is no voivodeship to look for, and the text built so far is the
    // complete answer.
    if (base::failed(getParent(&current))) return S_OK;
    // Starts at the direct parent and looks at no more than 16 units. The first voivodeship ends
    // the climb, whether or not its name can be read.
    for (int steps = 0; steps < kMaxParentSteps; ++steps) {
        CPAdminUnitAlike* unit = asAdminUnitAlike(current.get());
        if (unit == nullptr) break;
        if (unit->getLevel() == kLevelVoivodeship) {
            char16_t name[kNameCapacity + 1] = {};
            if (base::succeeded(unit->getUnitName(name, kNameCapacity))) {
                out.append(u", ");
                out.append(name);
            }
            break;
        }
        CPSmartPtr<CPObject> next;
        if (base::failed(unit->getParent(&next)) || !next) break;
        // `unit` belongs to the object that `current` held, so it must not be used after this
        // assignment; the next round asks for it again.
        current = next;
    }
    return S_OK;
}

// The search works on whole coordinates, so the point is truncated first. Every failure becomes
// the null id, whatever the search may have written into `road`.
data::IDObject_t CPSettlement::getNearestRoadId(const base::SPDPoint& point) {
    data::IDObject_t road = data::kNullObjectId;
    if (base::failed(
            featureFlavour().findNearestRoad(truncated(point.x), truncated(point.y), &road, nullptr, kAccessAny))) {
        return data::kNullObjectId;
    }
    return road;
}

// Returns a copy, or a default-built point when the record gives none, so callers need no null
// test.
CPPointGeometry CPSettlement::getLocation() {
    const CPPointGeometry* point = getPointGeometry();
    return point != nullptr ? CPPointGeometry(*point->getPoint()) : CPPointGeometry();
}

// Only towns are moved onto a road. Other settlements, and towns for which the search finds none,
// keep their stored position.
CPPointGeometry CPSettlement::getSnappedLocation() {
    CPPointGeometry location = getLocation();
    if (!isTown()) return location;
    data::IDObject_t road = data::kNullObjectId;
    CPPOINT onRoad{};
    const CPPOINT at = *location.getPoint();
    // Motor vehicles on the PC; the device weighs roads by their level in the same place.
    static_assert(kAccessMotorVehicles == kRoadModeSettlement);
    if (base::succeeded(featureFlavour().findNearestRoad(at.x, at.y, &road, &onRoad, kAccessMotorVehicles))) {
        location = CPPointGeometry(onRoad);
    }
    return location;
}

HRESULT CPSettlement::getNearestRoadElement(CPSmartPtr<CPRoad>* road) {
    if (road == nullptr) return base::E_POINTER;
    *road = nullptr;
    // The point is copied out within this statement, because the temporary geometry that
    // getLocation returns is gone at its end.
    const CPPOINT at = *getLocation().getPoint();
    const data::IDObject_t id = getNearestRoadId(base::SPDPoint(at));
    data::CPObjectCache* cache = nullptr;
    CPSmartPtr<CPObject> object;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return E_FAIL;
    // The cache's own code is kept and returned on failure and on success alike, so callers should
    // test it with failed() or succeeded() and not compare it with S_OK.
    const HRESULT fetched = cache->getObject(&id, &object);
    if (base::failed(fetched)) return fetched;
    CPRoad* found = asRoad(object.get());
    if (found == nullptr) return E_FAIL;
    *road = CPSmartPtr<CPRoad>(found);
    return fetched;
}

HRESULT CPSettlement::getNearestRoadElementFrom(const geometry::SPFPoint* from, CPSmartPtr<CPRoad>* road,
                                                geometry::SPFPoint* onRoad, geometry::SPFPoint* reference) {
    if (from == nullptr || road == nullptr) return base::E_POINTER;
    *road = nullptr;
    const data::IDObject_t id = getNearestRoadId(base::SPDPoint{from->x, from->y});
    data::CPObjectCache* cache = nullptr;
    CPSmartPtr<CPObject> object;
    // A null id stops here before the cache is asked. A failed fetch also becomes plain E_FAIL,
    // whereas the form without a starting point passes the cache's code on.
    if (id == data::kNullObjectId || base::failed(data::getObjectCache(&cache)) || cache == nullptr ||
        base::failed(cache->getObject(&id, &object))) {
        return E_FAIL;
    }
    CPRoad* found = asRoad(object.get());
    if (found == nullptr) return E_FAIL;
    *road = CPSmartPtr<CPRoad>(found);
    const geometry::CPPolylineGeometry* line = found->getPolyline();
    CPPointGeometry nearest;
    const CPPointGeometry at(truncated(from->x), truncated(from->y));
    // `onRoad` is optional. It stays untouched when the road has no polyline or no nearest point
    // is found, and the call still succeeds, so a caller that relies on it must set it beforehand.
    if (onRoad != nullptr && line != nullptr && base::succeeded(line->getNearestPoint(&at, &nearest))) {
        *onRoad = {static_cast<float>(nearest.getPoint()->x), static_cast<float>(nearest.getPoint()->y)};
    }
    // The reference point is simply the starting point with its fraction intact, not the truncated
    // one used for the search.
    if (reference != nullptr) *reference = *from;
    return S_OK;
}

HRESULT CPSettlement::getNearestRoadElementFrom(const base::SPDPoint* from, CPFCRoadEl* element, base::SPDPoint* onRoad,
                                                base::SPDPoint* reference) {
    if (from == nullptr || element == nullptr) return base::E_POINTER;
    CPPOINT nearest{};
    const HRESULT hr = findNearestRoadElement(truncated(from->x), truncated(from->y), element, &nearest, kAccessAny);
    // Both optional outputs are written only after a successful search; on failure they keep the
    // caller's values.
    if (base::succeeded(hr)) {
        if (onRoad != nullptr) *onRoad = base::SPDPoint{static_cast<double>(nearest.x), static_cast<double>(nearest.y)};
        if (reference != nullptr) *reference = *from;
    }
    return hr;
}

HRESULT CPSettlement::getNearestRoadElement(CPFCRoadEl* element) {
    if (element == nullptr) return base::E_POINTER;
    const CPPointGeometry* point = getPointGeometry();
    if (point == nullptr) {
        // Points the element at no road, so a caller that reuses it does not go on reading the
        // road of an earlier search.
        element->setSource(nullptr, kNoRoadElement);
        return E_FAIL;
    }
    return findNearestRoadElement(point->getPoint()->x, point->getPoint()->y, element, nullptr, kAccessAny);
}

geometry::CPGeometry* CPSettlement::parentGeometry() {
    // Has to live until the function returns: the parent's getGeometry may come back here for its
    // own parent, and the depth is right only while the outer steps are still on the stack.
    ForwardStep step;
    CPSmartPtr<CPObject> parent;
    if (!step.allowed() || base::failed(getParent(&parent))) return nullptr;
    // The geometry belongs to the parent, which the object cache keeps.
    return asAdminUnitAlike(parent.get())->getGeometry();
}

// Without a parent, or when the chain is too deep, this answers S_OK and leaves min and max as
// they were. The outline calls below answer E_FAIL in the same case.
HRESULT CPSettlement::parentBounds(CPPointGeometry* min, CPPointGeometry* max) {
    ForwardStep step;
    CPSmartPtr<CPObject> parent;
    if (!step.allowed() || base::failed(getParent(&parent))) return S_OK;
    return asAdminUnitAlike(parent.get())->getBounds(min, max);
}

HRESULT CPSettlement::parentOutlineSize(int* pointCount, int* ringCount) {
    *pointCount = 0;
    *ringCount = 0;
    ForwardStep step;
    CPSmartPtr<CPObject> parent;
    if (!step.allowed() || base::failed(getParent(&parent))) return E_FAIL;
    void* answer = nullptr;
    // A settlement is tried first, then an administrative unit, because their outline methods have
    // different names. The pointer goes back through CPAdminUnitAlike, the type answerSettlement
    // stored, before the step down to CPSettlement.
    if (base::succeeded(parent->queryInterface(kClassSettlement, &answer)) && answer != nullptr) {
        return static_cast<CPSettlement*>(static_cast<CPAdminUnitAlike*>(answer))
            ->getOutlineSize(pointCount, ringCount);
    }
    // Here the pointer is cast straight to CPAdminUnit, so for this id the unit must answer with
    // exactly that type.
    if (base::succeeded(parent->queryInterface(kClassAdminUnit, &answer)) && answer != nullptr) {
        return static_cast<CPAdminUnit*>(answer)->getOutlineCounts(pointCount, ringCount);
    }
    return E_FAIL;
}

HRESULT CPSettlement::parentOutlineData(CPPOINT* pointBuffer, int* ringBuffer, const CPPOINT** points,
                                        const int** ringSizes, int* pointCount, int* ringCount) {
    *pointCount = 0;
    *ringCount = 0;
    ForwardStep step;
    CPSmartPtr<CPObject> parent;
    // Both counts are already 0 here, so a refused step or a missing parent leaves an empty
    // outline along with the error.
    if (!step.allowed() || base::failed(getParent(&parent))) return E_FAIL;
    void* answer = nullptr;
    // The caller's buffers and pointers are passed on unchanged, so whichever unit owns the
    // outline fills them directly and nothing is copied on the way back.
    if (base::succeeded(parent->queryInterface(kClassSettlement, &answer)) && answer != nullptr) {
        return static_cast<CPSettlement*>(static_cast<CPAdminUnitAlike*>(answer))
            ->getOutlineData(pointBuffer, ringBuffer, points, ringSizes, pointCount, ringCount);
    }
    if (base::succeeded(parent->queryInterface(kClassAdminUnit, &answer)) && answer != nullptr) {
        return static_cast<CPAdminUnit*>(answer)->getOutline(pointBuffer, ringBuffer, points, ringSizes, pointCount,
                                                             ringCount);
    }
    return E_FAIL;
}

// A null shape means that the record has no outline of its own. An own outline wins over the
// parent flag, and `missing` is the answer when neither applies: the compact class passes S_OK,
// the K3 class E_FAIL.
HRESULT CPSettlement::decodedOutlineSize(const data::SPDecodedShape* shape, int* pointCount, int* ringCount,
                                         HRESULT missing) {
    *pointCount = 0;
    *ringCount = 0;
    if (shape != nullptr) {
        *pointCount = static_cast<int>(shape->points.size());
        *ringCount = static_cast<int>(shape->ringCounts.size());
        return S_OK;
    }
    if (getFlags() & kSettlementParentOutline) return parentOutlineSize(pointCount, ringCount);
    return missing;
}

HRESULT CPSettlement::decodedOutlineData(const data::SPDecodedShape* shape, CPPOINT* pointBuffer, int* ringBuffer,
                                         const CPPOINT** points, const int** ringSizes, int* pointCount, int* ringCount,
                                         HRESULT missing) {
    *pointCount = 0;
    *ringCount = 0;
    // The same order of choice as in decodedOutlineSize, so that a caller who sizes its buffers
    // there gets its points from the same source here.
    if (shape != nullptr) return copyOutline(*shape, pointBuffer, ringBuffer, points, ringSizes, pointCount, ringCount);
    if (getFlags() & kSettlementParentOutline) {
        return parentOutlineData(pointBuffer, ringBuffer, points, ringSizes, pointCount, ringCount);
    }
    return missing;
}

// Returns null for a null object as well as for one of another class. The double cast undoes the
// pointer that answerSettlement stored, which is the CPAdminUnitAlike part.
CPSettlement* asSettlement(CPObject* object) {
    void* answer = nullptr;
    if (object == nullptr || base::failed(object->queryInterface(kClassSettlement, &answer)) || answer == nullptr) {
        return nullptr;
    }
    return static_cast<CPSettlement*>(static_cast<CPAdminUnitAlike*>(answer));
}

// The regular and compact families.

template <class Storage, SPSettlementLayout Layout>
HRESULT CPKVDFSettlementFamily<Storage, Layout>::queryInterface(std::uint16_t classId, void** out) {
    // `this` is passed twice on purpose: each parameter converts it to a different base part, and
    // answerSettlement chooses between the two by class id.
    return answerSettlement(this, this, classId, out,
                            {data::kClassObjectImplementation, data::kClassKVDFObjectImplementation,
                             data::kClassKVDFSpatialImplementation, Layout.pointClass, Layout.ownClass});
}

template <class Storage, SPSettlementLayout Layout>
ByteView CPKVDFSettlementFamily<Storage, Layout>::field(std::size_t offset) {
    // Runs to the end of the record and is empty when the offset lies beyond it. The `this->` is
    // needed because the base class depends on the template parameter.
    return this->getRecordView().from(data::recordField(this->m_id, offset)).value_or(ByteView());
}

template <class Storage, SPSettlementLayout Layout>
HRESULT CPKVDFSettlementFamily<Storage, Layout>::getBounds(CPPointGeometry* min, CPPointGeometry* max) {
    // Asked before getGeometry, because that call may also return the parent's geometry or the
    // point. The order is own outline, then parent, then point.
    if (hasOwnOutline()) {
        if (geometry::CPGeometry* shape = this->getGeometry()) return shape->getBounds(min, max);
    } else if (getFlags() & kSettlementParentOutline) {
        return this->parentBounds(min, max);
    }
    // Reached when the record has neither an outline nor the parent flag, and also when the own
    // outline gave no geometry.
    CPPointGeometry* point = getPointGeometry();
    if (point == nullptr) return base::kErrPastEnd;
    return point->getBounds(min, max);
}

template <class Storage, SPSettlementLayout Layout>
HRESULT CPKVDFSettlementFamily<Storage, Layout>::getUnitName(char16_t* text, unsigned maxLength) {
    return readUnitName(this->m_id, readUInt24(field(Layout.name), 0), text, maxLength);
}

template <class Storage, SPSettlementLayout Layout>
std::uint8_t CPKVDFSettlementFamily<Storage, Layout>::getFlags() {
    // A record too short to hold the byte reads as flags 0, which also switches off forwarding to
    // the parent.
    return field(Layout.flags).template read<std::uint8_t>(0).value_or(0);
}

template <class Storage, SPSettlementLayout Layout>
std::int32_t CPKVDFSettlementFamily<Storage, Layout>::getPopulation() {
    return field(Layout.population).template read<std::int32_t>(0).value_or(0);
}

template <class Storage, SPSettlementLayout Layout>
data::IDObject_t CPKVDFSettlementFamily<Storage, Layout>::getParentId() {
    return storedReference(field(Layout.parent), 0, this->m_id);
}

// The member bodies stand in this source file, so each combination in use has to be instantiated
// here. A further storage class or layout needs its own line, or its users will not link.
template class CPKVDFSettlementFamily<data::CPKVDFPointImplementation, kRegularSettlementLayout>;
template class CPKVDFSettlementFamily<data::CPKVDFPDAPointImplementation, kCompactSettlementLayout>;

// Regular records.

const data::CPObjectImplementationClass* CPKVDFSettlementImplementation::getImplementationClass() {
    return &CPKVDFSettlementImplementationClass::instance();
}

// Only the yes or no matters; the views and counts are thrown away and no points are copied.
bool CPKVDFSettlementImplementation::hasOwnOutline() {
    ByteView table, points;
    int ringCount = 0, pointCount = 0;
    return outline(table, points, ringCount, pointCount);
}

// The one place that locates a regular outline, so the geometry, size and data calls agree on
// whether there is one. The results are views of stored bytes, not copies.
bool CPKVDFSettlementImplementation::outline(ByteView& ringTable, ByteView& points, int& ringCount, int& pointCount) {
    return readRegularOutline(SPRelPtr16::get(field(kRegularSettlementLayout.outline), 0), ringTable, points, ringCount,
                              pointCount);
}

geometry::CPGeometry* CPKVDFSettlementImplementation::getGeometry() {
    // A polygon built earlier is returned at once, so repeated calls do not copy the points again.
    if (geometry::CPPolygonGeometry* built = m_outline.get()) return built;
    ByteView table, pointBytes;
    int ringCount = 0, pointCount = 0;
    if (outline(table, pointBytes, ringCount, pointCount)) {
        data::SPDecodedShape shape = copyRegularOutline(table, pointBytes, ringCount, pointCount);
        // The pointer that publish gives back is handed out, and m_outline keeps the polygon for
        // later calls.
        return m_outline.publish(polygonOf(shape));
    }
    // The parent's geometry is not stored in m_outline, since it belongs to the parent; it is
    // asked for again on each call.
    if (getFlags() & kSettlementParentOutline) return parentGeometry();
    return getPointGeometry();
}

HRESULT CPKVDFSettlementImplementation::getOutlineSize(int* pointCount, int* ringCount) {
    ByteView table, points;
    *pointCount = 0;
    *ringCount = 0;
    // The counts change places here: outline() takes the ring count first, this method the point
    // count.
    if (outline(table, points, *ringCount, *pointCount)) return S_OK;
    if (getFlags() & kSettlementParentOutline) return parentOutlineSize(pointCount, ringCount);
    // Having no outline at all is not an error for this family.
    return S_OK;
}

HRESULT CPKVDFSettlementImplementation::getOutlineData(CPPOINT* pointBuffer, int* ringBuffer, const CPPOINT** points,
                                                       const int** ringSizes, int* pointCount, int* ringCount) {
    *pointCount = 0;
    *ringCount = 0;
    ByteView table, pointBytes;
    // The counts go into locals first, so the caller's stay 0 if handing out the points fails.
    int nRings = 0, nPoints = 0;
    if (!outline(table, pointBytes, nRings, nPoints)) {
        if (getFlags() & kSettlementParentOutline) {
            return parentOutlineData(pointBuffer, ringBuffer, points, ringSizes, pointCount, ringCount);
        }
        return S_OK;
    }
    const HRESULT handedOut =
        handOutRegularOutline(table, pointBytes, pointBuffer, ringBuffer, points, ringSizes, base::E_POINTER);
    // The counts are set only after this test, so a caller does not see a size without the points
    // that go with it.
    if (base::failed(handedOut)) return handedOut;
    *pointCount = nPoints;
    *ringCount = nRings;
    return S_OK;
}

// Compact records.

const data::CPObjectImplementationClass* CPKVDFPDASettlementImplementation::getImplementationClass() {
    return &CPKVDFPDASettlementImplementationClass::instance();
}

// Decodes afresh on every call into the caller's shape; only the polygon made in getGeometry is
// kept.
bool CPKVDFPDASettlementImplementation::decodeOutline(data::SPDecodedShape& shape) {
    return decodePackedOutline(m_id, SPRelPtr16::get(field(kCompactSettlementLayout.outline), 0), shape);
}

bool CPKVDFPDASettlementImplementation::hasOwnOutline() {
    // The packed outline is decoded in full just to learn whether it can be read, so this costs as
    // much as fetching it.
    data::SPDecodedShape shape;
    return decodeOutline(shape);
}

geometry::CPGeometry* CPKVDFPDASettlementImplementation::getGeometry() {
    if (geometry::CPPolygonGeometry* built = m_outline.get()) return built;
    data::SPDecodedShape shape;
    // An outline that cannot be decoded is treated like a missing one, and the parent or the point
    // takes its place.
    if (decodeOutline(shape)) return m_outline.publish(polygonOf(shape));
    if (getFlags() & kSettlementParentOutline) return parentGeometry();
    return getPointGeometry();
}

HRESULT CPKVDFPDASettlementImplementation::getOutlineSize(int* pointCount, int* ringCount) {
    data::SPDecodedShape shape;
    const bool decoded = decodeOutline(shape);
    // A null pointer tells the shared helper that nothing was decoded. S_OK makes a missing
    // outline an empty one here.
    return decodedOutlineSize(decoded ? &shape : nullptr, pointCount, ringCount, S_OK);
}

HRESULT CPKVDFPDASettlementImplementation::getOutlineData(CPPOINT* pointBuffer, int* ringBuffer, const CPPOINT** points,
                                                          const int** ringSizes, int* pointCount, int* ringCount) {
    data::SPDecodedShape shape;
    const bool decoded = decodeOutline(shape);
    return decodedOutlineData(decoded ? &shape : nullptr, pointBuffer, ringBuffer, points, ringSizes, pointCount,
                              ringCount, S_OK);
}

// K3 records.

HRESULT SPK3SettlementHeader::decode(ByteView record, std::size_t start, std::uint8_t fileIndex,
                                     std::uint32_t pointBytes) {
    // Any early return leaves the fields read so far in place, so on failure the caller must not
    // rely on pointOffset and outlineOffset; getHeader clears them.
    const auto header = record.read<std::uint8_t>(start);
    const auto flagsByte = record.read<std::uint8_t>(start + 1);
    if (!header || !flagsByte) return base::kErrPastEnd;
    flags = *flagsByte;
    // Each length has two bits. Header byte 0x52 gives lengths 2, 0 and 1 and has bit 6 set, so
    // the name takes two bytes, the population one and a parent reference three; the point then
    // starts at start + 2 + 3 + 3 = start + 8.
    const int lengths[3] = {*header & 3, (*header >> 2) & 3, (*header >> 4) & 3};
    std::uint32_t* values[3] = {&name, &unread, &population};
    std::size_t at = start + 2;
    if (!readUIntsOfLengths(record, at, lengths, values)) return base::kErrPastEnd;
    if (*header & 0x40) {
        const std::uint8_t* reference = record.at(at, 3);
        if (reference == nullptr) return base::kErrPastEnd;
        // The three stored bytes are completed with the file index of this record, so the parent
        // is looked up in the same data file.
        parent = data::unpackObjectId(reference, fileIndex);
        at += 3;
    }
    // The point has to lie wholly inside the record, because getPosition and getPointGeometry
    // later read it through a bare pointer.
    if (at + pointBytes > record.size()) return base::kErrPastEnd;
    pointOffset = static_cast<std::uint32_t>(at);
    // The outline follows the point directly. 0 can stand for "none" because a real offset lies
    // behind at least the two leading bytes.
    outlineOffset = (*header & 0x80) ? pointOffset + pointBytes : 0;
    return S_OK;
}

const data::CPObjectImplementationClass* CPK3SettlementImpl::getImplementationClass() {
    return &CPK3SettlementImplClass::instance();
}

HRESULT CPK3SettlementImpl::queryInterface(std::uint16_t classId, void** out) {
    return answerSettlement(this, this, classId, out,
                            {data::kClassObjectImplementation, data::kClassKVDFObjectImplementation,
                             data::kClassK3SpatialObjectImpl, data::kClassK3PointImpl, kClassK3Settlement});
}

const SPK3SettlementHeader& CPK3SettlementImpl::getHeader() {
    decodeOnce(m_decoded, [this] {
        const std::uint32_t pointBytes = packedPointBytes(m_id);
        // Decoded into a local and copied as a whole, after the offsets of a failed decoding have
        // been cleared. Name, population and parent read before the cut are kept.
        SPK3SettlementHeader header;
        if (base::failed(header.decode(getRecordView(), data::recordField(m_id, 0),
                                       static_cast<std::uint8_t>(data::fileIndexOf(m_id)), pointBytes))) {
            // A record cut short inside its header has no point and no outline.
            header.pointOffset = 0;
            header.outlineOffset = 0;
        }
        m_header = header;
    });
    return m_header;
}

// Reads the byte straight from the record, without decoding the header, so the flags are available
// even when a later part of the header is cut short.
std::uint8_t CPK3SettlementImpl::getFlags() {
    return getRecordView().read<std::uint8_t>(data::recordField(m_id, 0) + 1).value_or(0);
}

HRESULT CPK3SettlementImpl::getPosition(CPPOINT* out) {
    const SPK3SettlementHeader& header = getHeader();
    const std::uint8_t* record = getRecord();
    // Offset 0 marks a header that could not be decoded in full; without this test its first bytes
    // would be read as a point.
    if (header.pointOffset == 0 || record == nullptr) return base::kErrPastEnd;
    return getPoint(record + header.pointOffset, &out->x, &out->y);
}

CPPointGeometry* CPK3SettlementImpl::getPointGeometry() {
    const SPK3SettlementHeader& header = getHeader();
    const std::uint8_t* record = getRecord();
    if (header.pointOffset == 0 || record == nullptr) return nullptr;
    // Calls the point storage's form that takes the packed bytes. This class's own getGeometry may
    // return an outline instead, and itself falls back on this method.
    return static_cast<CPPointGeometry*>(CPK3PointImpl::getGeometry(record + header.pointOffset));
}

// Unlike the other two families, this one consults neither the outline nor the parent; the spatial
// base class supplies the box.
HRESULT CPK3SettlementImpl::getBounds(CPPointGeometry* min, CPPointGeometry* max) {
    return CPK3SpatialObjectImpl::getBounds(min, max);
}

bool CPK3SettlementImpl::decodeOutline(data::SPDecodedShape& shape) {
    const SPK3SettlementHeader& header = getHeader();
    const std::uint8_t* record = getRecord();
    // Covers both a record without an outline and one whose header was cut short, since each
    // leaves the offset at 0.
    if (header.outlineOffset == 0 || record == nullptr) return false;
    return decodePackedOutline(m_id, blockView(record + header.outlineOffset), shape);
}

geometry::CPGeometry* CPK3SettlementImpl::getGeometry() {
    if (geometry::CPPolygonGeometry* built = m_outline.get()) return built;
    data::SPDecodedShape shape;
    if (decodeOutline(shape)) return m_outline.publish(polygonOf(shape));
    // Reached only without a readable outline of its own; the point is the last resort and may
    // itself be null.
    if (getFlags() & kSettlementParentOutline) return parentGeometry();
    return getPointGeometry();
}

HRESULT CPK3SettlementImpl::getUnitName(char16_t* text, unsigned maxLength) {
    return readUnitName(m_id, getHeader().name, text, maxLength);
}

// The value is stored in at most three bytes, so it is no more than 16,777,215 and the cast cannot
// make it negative.
std::int32_t CPK3SettlementImpl::getPopulation() { return static_cast<std::int32_t>(getHeader().population); }

HRESULT CPK3SettlementImpl::getOutlineSize(int* pointCount, int* ringCount) {
    data::SPDecodedShape shape;
    const bool decoded = decodeOutline(shape);
    // E_FAIL here, where the compact class passes S_OK: a K3 settlement with neither outline nor
    // parent flag reports failure, with both counts 0.
    return decodedOutlineSize(decoded ? &shape : nullptr, pointCount, ringCount, E_FAIL);
}

HRESULT CPK3SettlementImpl::getOutlineData(CPPOINT* pointBuffer, int* ringBuffer, const CPPOINT** points,
                                           const int** ringSizes, int* pointCount, int* ringCount) {
    data::SPDecodedShape shape;
    const bool decoded = decodeOutline(shape);
    return decodedOutlineData(decoded ? &shape : nullptr, pointBuffer, ringBuffer, points, ringSizes, pointCount,
                              ringCount, E_FAIL);
}

}  // namespace features
