/*
 * Implements two point objects kept in memory: a crossing that holds the ids of its roads, and a
 * bare position that can be tied to a nearby road. The crossing derives its name, its
 * administrative unit and its nearest road from those ids, fetching the road objects when asked
 * and keeping the two names and the unit id once found. The position has no road at first; its
 * searches store the id of the road they find, and the lookups that return a whole road reuse that
 * id instead of searching again. The interface classes answer class queries and display names, and
 * the memory implementations hold the data and pass on class ids they do not handle themselves.
 */
#include "features/crossroad.h"

#include "data/object_cache.h"
#include "features/drawing_objects.h"
#include "features/fc_road_el.h"
#include "features/feature_flavour.h"
#include "features/road.h"
#include "features/road_search.h"
#include "geometry/calculator_hooks.h"
#include "geometry/polyline_geometry.h"

namespace features {

using base::CPSmartPtr;
using base::CPString;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;

DATA_DEFINE_INTERFACE_CLASS(CPCrossroad, CPCrossroadClass, data::CPPoint::CPPointClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryCrossroadImplementation, CPMemoryCrossroadImplementationClass,
                                          data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass)
DATA_DEFINE_INTERFACE_CLASS(CPXYFakeObject, CPXYFakeObjectClass, data::CPPoint::CPPointClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryXYFakeObjectImplementation, CPMemoryXYFakeObjectImplementationClass,
                                          data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass)

namespace {

constexpr unsigned kNameCapacity = 256;
constexpr char16_t kPointText[] = u"Punkt";

/// Writes a text into a buffer of maxLength characters, terminator included.
HRESULT writeText(char16_t* text, unsigned maxLength, const CPString& value, HRESULT result) {
    copyText(text, maxLength, value.getTextPtr() ? value.getTextPtr() : u"");
    // The status is the caller's choice and does not stop the copy, so a caller that passes E_FAIL
    // still leaves a terminated text in the buffer.
    return result;
}

/// The unit of a road, or null.
CPSmartPtr<CPAdminUnitAlike> unitOfRoad(data::IDObject_t id) {
    // This pointer holds the road for the whole function, because asPlain is only a raw pointer
    // into it.
    CPSmartPtr<CPObject> road = data::fetchObjectById(id);
    CPSmartPtr<CPAdminUnitAlike> unit;
    if (CPRoad* asPlain = asRoad(road.get())) {
        // A failed query must not hand out whatever it left in the pointer, so the result is set
        // back to null.
        if (base::failed(asPlain->getAdminUnit(&unit))) unit = nullptr;
    }
    return unit;
}

}  // namespace

// Crossroads.

const data::CPObjectClass* CPCrossroad::getClass() { return &CPCrossroadClass::instance(); }

// The base class is asked first, so the tests below see only the ids it refuses. Road info goes
// through answerRoadInfo with both road-info bases of this object. An unknown id sets the output
// to null and fails.
HRESULT CPCrossroad::queryInterface(std::uint16_t classId, void** out) {
    if (base::succeeded(CPSpatialObject::queryInterface(classId, out))) return S_OK;
    if (classId == kClassRoadInfo) {
        return answerRoadInfo(static_cast<IPRoadInfo*>(this), static_cast<IPWholeRoadInfo*>(this), out);
    }
    if (classId == kClassCrossroad) {
        *out = this;
        return S_OK;
    }
    *out = nullptr;
    return E_FAIL;
}

// Joins the unit of the first road and the crossing's own name: unit "Wola" with roads "Prosta"
// and "Towarowa" gives "Wola, Prosta / Towarowa". Without a unit the text begins with the comma.
// The status is that of getName; a missing unit does not make the call fail.
HRESULT CPCrossroad::getDisplayName(char16_t* text, unsigned maxLength) {
    base::CPArray<data::IDObject_t> roads;
    base::ignoreResult(getRoadIds(roads),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    char16_t unitName[kNameCapacity] = {};
    if (roads.getSize() > 0) {
        CPSmartPtr<CPAdminUnitAlike> unit = unitOfRoad(roads[0]);
        // The buffer is emptied again on failure, since a failed call may have written part of a
        // name.
        if (!unit || base::failed(unit->getUnitName(unitName, kNameCapacity))) unitName[0] = 0;
    }
    // The name needs a buffer of its own: getName writes from the start of what it is given and
    // would overwrite the unit in the caller's text.
    char16_t name[kNameCapacity] = {};
    const HRESULT result = getName(name, kNameCapacity);
    copyText(text, maxLength, unitName);
    appendText(text, maxLength, u", ");
    appendText(text, maxLength, name);
    return result;
}

const data::CPObjectImplementationClass* CPMemoryCrossroadImplementation::getImplementationClass() {
    return &CPMemoryCrossroadImplementationClass::instance();
}

// The output is an untyped pointer, so each branch casts to the exact base the caller will read it
// as; with several bases their addresses can differ. The crossing's memory class id yields a
// CPCrossroad pointer, not one to this implementation.
HRESULT CPMemoryCrossroadImplementation::queryInterface(std::uint16_t classId, void** out) {
    if (classId == data::kClassObjectImplementation || classId == data::kClassMemoryObjectImplementation) {
        *out = static_cast<data::CPMemoryObjectImplementation*>(this);
        return S_OK;
    }
    if (classId == kClassMemoryCrossroad) {
        *out = static_cast<CPCrossroad*>(this);
        return S_OK;
    }
    return CPCrossroad::queryInterface(classId, out);
}

// Looks a name up once and keeps it. A name already present, for instance from setRoadNames, wins
// over the lookup. An index past the list or a road that cannot be fetched leaves the name empty,
// so the next call tries again.
void CPMemoryCrossroadImplementation::fillRoadName(std::uint32_t index, CPString& name) {
    if (!name.isEmpty() || index >= m_roadIds.getSize()) return;
    CPSmartPtr<CPObject> road = data::fetchObjectById(m_roadIds[index]);
    if (!road) return;
    char16_t text[kNameCapacity] = {};
    CPRoad* plain = asRoad(road.get());
    // With the flavour flag set, a plain road gives its route name; an object that asRoad does not
    // accept still gives its ordinary name.
    if (featureFlavour().crossroadRouteNames && plain != nullptr) {
        base::ignoreResult(plain->getRouteName(text, kNameCapacity),
                           "a text that cannot be read is left empty, and the empty text is the answer");
    } else {
        base::ignoreResult(road->getName(text, kNameCapacity),
                           "a text that cannot be read is left empty, and the empty text is the answer");
    }
    name = CPString(text);
}

// Takes the first road of the list without measuring anything, and fails when the list is empty or
// its first id yields no road.
HRESULT CPMemoryCrossroadImplementation::getNearestRoadElement(CPSmartPtr<CPRoad>* road) {
    if (road == nullptr) return base::E_POINTER;
    *road = nullptr;
    CPRoad* first = m_roadIds.getSize() > 0 ? asRoad(data::fetchObjectById(m_roadIds[0]).get()) : nullptr;
    if (first == nullptr) return E_FAIL;
    *road = CPSmartPtr<CPRoad>(first);
    return S_OK;
}

// Picks the road of the crossing whose line is closest to the given point. Both output points are
// optional and receive the position of the crossing, not a point projected on the road. With the
// crossing at (500, 300) and roads 20 and 8 units from the given point, the second road is
// returned and both points are (500, 300).
HRESULT CPMemoryCrossroadImplementation::getNearestRoadElementFrom(const geometry::SPFPoint* from,
                                                                   CPSmartPtr<CPRoad>* road, geometry::SPFPoint* onRoad,
                                                                   geometry::SPFPoint* reference) {
    if (from == nullptr || road == nullptr) return base::E_POINTER;
    *road = nullptr;
    const geometry::CPPointGeometry at(base::truncToInt(from->x), base::truncToInt(from->y));
    // A starting bound above which no road is accepted; if every road is skipped, nearest stays
    // null and the call fails.
    double best = 1e11;
    CPSmartPtr<CPRoad> nearest;
    for (std::uint32_t i = 0; i < m_roadIds.getSize(); ++i) {
        CPSmartPtr<CPObject> object = data::fetchObjectById(m_roadIds[i]);
        CPRoad* candidate = asRoad(object.get());
        // An id that yields no road fails the whole call, whereas a road without a line or a
        // measurable distance is merely passed over below.
        if (candidate == nullptr) return E_FAIL;
        const geometry::CPPolylineGeometry* line = candidate->getPolyline();
        double distance = 0.0;
        if (line == nullptr || base::failed(geometry::pointDistance(at, *line, &distance))) continue;
        // The strict comparison keeps the earlier road of the list on a tie.
        if (distance < best) {
            best = distance;
            nearest = CPSmartPtr<CPRoad>(candidate);
        }
    }
    if (!nearest) return E_FAIL;
    *road = nearest;
    const CPPOINT crossing = *m_point.getPoint();
    // A float holds whole numbers exactly only up to 16,777,216, so a larger coordinate may be
    // rounded: 16,777,217 becomes 16,777,216.
    const geometry::SPFPoint position{static_cast<float>(crossing.x), static_cast<float>(crossing.y)};
    if (onRoad != nullptr) *onRoad = position;
    if (reference != nullptr) *reference = position;
    return S_OK;
}

// The separator is written whatever the names are: a single road "Prosta" gives "Prosta / ", and
// an empty list gives just the separator, still with S_OK.
HRESULT CPMemoryCrossroadImplementation::getName(char16_t* text, unsigned maxLength) {
    fillRoadName(0, m_firstRoadName);
    fillRoadName(1, m_secondRoadName);
    copyText(text, maxLength, m_firstRoadName.getTextPtr() ? m_firstRoadName.getTextPtr() : u"");
    appendText(text, maxLength, u" / ");
    appendText(text, maxLength, m_secondRoadName.getTextPtr() ? m_secondRoadName.getTextPtr() : u"");
    return S_OK;
}

HRESULT CPMemoryCrossroadImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    return m_point.getBounds(min, max);
}

HRESULT CPMemoryCrossroadImplementation::getPosition(CPPOINT* out) {
    *out = *m_point.getPoint();
    return S_OK;
}

// Returns the kept name without looking it up, so the text is empty, with S_OK, until getName or
// setRoadNames has stored one. The integer argument is ignored, here and for the second road.
HRESULT CPMemoryCrossroadImplementation::getFirstRoadName(int, char16_t* text, unsigned maxLength) {
    return writeText(text, maxLength, m_firstRoadName, S_OK);
}

HRESULT CPMemoryCrossroadImplementation::getSecondRoadName(int, char16_t* text, unsigned maxLength) {
    return writeText(text, maxLength, m_secondRoadName, S_OK);
}

// Replaces the caller's list with a copy, so later changes to it do not reach the crossing.
HRESULT CPMemoryCrossroadImplementation::getRoadIds(base::CPArray<data::IDObject_t>& out) {
    out.removeAll();
    for (std::uint32_t i = 0; i < m_roadIds.getSize(); ++i) out.add(m_roadIds[i]);
    return S_OK;
}

void CPMemoryCrossroadImplementation::setRoadNames(const CPString& first, const CPString& second) {
    m_firstRoadName = first;
    m_secondRoadName = second;
}

// The order of the ids matters: the first decides the unit and the road of the plain nearest-road
// call, and the first two supply the names.
void CPMemoryCrossroadImplementation::setRoadIds(const base::CPArray<data::IDObject_t>& ids) {
    m_roadIds.removeAll();
    for (std::uint32_t i = 0; i < ids.getSize(); ++i) m_roadIds.add(ids[i]);
}

void CPMemoryCrossroadImplementation::setPosition(const geometry::CPPointGeometry& point) {
    m_point = geometry::CPPointGeometry(*point.getPoint());
}

// The null id stands for "not known yet". The unit of the first road is looked up on demand and
// its id kept; while none is found, each call tries again.
data::IDObject_t CPMemoryCrossroadImplementation::getAdminUnitId() {
    if (m_adminUnitId == data::kNullObjectId && m_roadIds.getSize() > 0) {
        if (CPSmartPtr<CPAdminUnitAlike> unit = unitOfRoad(m_roadIds[0])) unit->getId(&m_adminUnitId);
    }
    return m_adminUnitId;
}

// XY fake objects.

const data::CPObjectClass* CPXYFakeObject::getClass() { return &CPXYFakeObjectClass::instance(); }

// Follows the same order as the crossing: base class first, then road info, then its own class id,
// with a null output on failure.
HRESULT CPXYFakeObject::queryInterface(std::uint16_t classId, void** out) {
    if (base::succeeded(CPSpatialObject::queryInterface(classId, out))) return S_OK;
    if (classId == kClassRoadInfo) {
        return answerRoadInfo(static_cast<IPRoadInfo*>(this), static_cast<IPWholeRoadInfo*>(this), out);
    }
    if (classId == kClassXYFakeObject) {
        *out = this;
        return S_OK;
    }
    *out = nullptr;
    return E_FAIL;
}

// The display name is this fixed word even when the object has a name of its own, and it succeeds
// where getName would fail for lack of one.
HRESULT CPXYFakeObject::getDisplayName(char16_t* text, unsigned maxLength) {
    copyText(text, maxLength, kPointText);
    return S_OK;
}

const data::CPObjectImplementationClass* CPMemoryXYFakeObjectImplementation::getImplementationClass() {
    return &CPMemoryXYFakeObjectImplementationClass::instance();
}

HRESULT CPMemoryXYFakeObjectImplementation::queryInterface(std::uint16_t classId, void** out) {
    if (classId == data::kClassMemoryObjectImplementation) {
        *out = static_cast<data::CPMemoryObjectImplementation*>(this);
        return S_OK;
    }
    // Unlike the crossing, this hands out the implementation itself, so the caller must read the
    // pointer back as that type.
    if (classId == kClassMemoryXYFakeObject) {
        *out = this;
        return S_OK;
    }
    return CPXYFakeObject::queryInterface(classId, out);
}

HRESULT CPMemoryXYFakeObjectImplementation::getName(char16_t* text, unsigned maxLength) {
    // An unnamed object reports failure but still leaves an empty text in the buffer.
    return writeText(text, maxLength, m_name, m_name.isEmpty() ? E_FAIL : S_OK);
}

// Success depends on the flag, not on the length: a text set as empty succeeds, while one never
// set or set from null fails.
HRESULT CPMemoryXYFakeObjectImplementation::getText(char16_t* text, unsigned maxLength) {
    return writeText(text, maxLength, m_text, m_hasText ? S_OK : E_FAIL);
}

HRESULT CPMemoryXYFakeObjectImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    return m_point.getBounds(min, max);
}

HRESULT CPMemoryXYFakeObjectImplementation::getPosition(CPPOINT* out) {
    *out = *m_point.getPoint();
    return S_OK;
}

HRESULT CPMemoryXYFakeObjectImplementation::setPosition(const geometry::CPPointGeometry& point) {
    m_point = geometry::CPPointGeometry(*point.getPoint());
    return S_OK;
}

// Null removes the text and clears the flag, whereas an empty string counts as a text that was
// set.
HRESULT CPMemoryXYFakeObjectImplementation::setText(const char16_t* text) {
    m_text = CPString(text != nullptr ? text : u"");
    m_hasText = text != nullptr;
    return S_OK;
}

// Ignores the point passed in and searches from the object's own position. On success onRoad
// receives the place found on the road and reference the object's position; both may be null and
// stay untouched on failure.
HRESULT CPMemoryXYFakeObjectImplementation::getNearestRoadElementFrom(const base::SPDPoint*, CPFCRoadEl* element,
                                                                      base::SPDPoint* onRoad,
                                                                      base::SPDPoint* reference) {
    if (element == nullptr) return base::E_POINTER;
    const CPPOINT at = *m_point.getPoint();
    CPPOINT nearest{};
    if (base::failed(findNearestRoadElement(at.x, at.y, element, &nearest, kAccessAny))) return E_FAIL;
    // The whole-road lookups below will use this id from now on instead of searching.
    m_roadId = element->getObjectRef().id.value;
    if (onRoad != nullptr) *onRoad = base::SPDPoint(nearest);
    if (reference != nullptr) *reference = base::SPDPoint(at);
    return S_OK;
}

HRESULT CPMemoryXYFakeObjectImplementation::getNearestRoadElement(CPFCRoadEl* element) {
    if (element == nullptr) return base::E_POINTER;
    // A stored road id alone names no element of the road, so the element
    // is searched for every time.
    const CPPOINT at = *m_point.getPoint();
    const HRESULT hr = findNearestRoadElement(at.x, at.y, element, nullptr, kAccessAny);
    // Stored only on success, so a failed search leaves an earlier road id in force.
    if (base::succeeded(hr)) m_roadId = element->getObjectRef().id.value;
    return hr;
}

// Uses the stored road if there is one and otherwise searches from the position and remembers the
// result. A stored id that no longer yields a road ends in E_FAIL; no new search is tried.
HRESULT CPMemoryXYFakeObjectImplementation::getNearestRoadElement(CPSmartPtr<CPRoad>* road) {
    if (road == nullptr) return base::E_POINTER;
    *road = nullptr;
    if (m_roadId != data::kNullObjectId) {
        CPRoad* stored = asRoad(data::fetchObjectById(m_roadId).get());
        if (stored == nullptr) return E_FAIL;
        *road = CPSmartPtr<CPRoad>(stored);
        return S_OK;
    }
    const CPPOINT at = *m_point.getPoint();
    // The pointer is tested as well as the status, because the next line calls through it.
    if (base::failed(findNearestRoadElement(at.x, at.y, road, nullptr, kRoadModeAny)) || !*road) return E_FAIL;
    (*road)->getId(&m_roadId);
    return S_OK;
}

// Like the whole-road lookup above, but also finds the place on the road. The point passed in is
// ignored; the object's own position is the reference.
HRESULT CPMemoryXYFakeObjectImplementation::getNearestRoadElementFrom(const geometry::SPFPoint*,
                                                                      CPSmartPtr<CPRoad>* road,
                                                                      geometry::SPFPoint* onRoad,
                                                                      geometry::SPFPoint* reference) {
    if (road == nullptr) return base::E_POINTER;
    *road = nullptr;
    const CPPOINT at = *m_point.getPoint();
    CPPOINT nearest{};
    if (m_roadId != data::kNullObjectId) {
        CPRoad* stored = asRoad(data::fetchObjectById(m_roadId).get());
        const geometry::CPPolylineGeometry* line = stored != nullptr ? stored->getPolyline() : nullptr;
        geometry::CPPointGeometry point;
        // With the road already known, only the nearest place on its line is computed. A missing
        // road, a missing line or a failed computation returns before the output road is set,
        // leaving it null.
        if (line == nullptr || base::failed(line->getNearestPoint(&m_point, &point))) return E_FAIL;
        *road = CPSmartPtr<CPRoad>(stored);
        nearest = *point.getPoint();
    } else {
        // With no road stored, the search supplies both the road and the nearest place, and the
        // road's id is kept for later calls.
        if (base::failed(findNearestRoadElement(at.x, at.y, road, &nearest, kRoadModeAny)) || !*road) return E_FAIL;
        (*road)->getId(&m_roadId);
    }
    if (onRoad != nullptr) *onRoad = {static_cast<float>(nearest.x), static_cast<float>(nearest.y)};
    if (reference != nullptr) *reference = {static_cast<float>(at.x), static_cast<float>(at.y)};
    return S_OK;
}

}  // namespace features
