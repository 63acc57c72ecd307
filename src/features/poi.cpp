/*
 * Builds the texts, object lookups and road bindings that all POIs share, on top of the stored
 * values each storage family supplies through virtual getters. The display texts go through
 * TextAppender into the caller's buffer, and settlementWalk supplies the settlement's name by
 * climbing from the unit that getSettlement fetches. Road queries exist in two forms, for road
 * elements and for whole roads; getRoadElement and getRoadAccess try the stored road reference
 * first and then search around the POI's position. The road-info parts only forward to these
 * queries of their owner. The one state shared between POIs is the text module, which
 * getDescription needs for its labels.
 */
#include "features/poi.h"

#include "data/object_cache.h"
#include "data/object_collection.h"
#include "features/feature_flavour.h"
#include "features/record_decoders.h"
#include "features/road.h"
#include "features/road_search.h"
#include "geometry/polyline_geometry.h"
#include "metadata/obj_metadata_manager.h"

#include <atomic>

namespace features {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

namespace {

// Not owned here, so the module must outlive its use by every POI. It is atomic because a
// description may be built on one thread while another thread sets the module.
std::atomic<const base::CPTextModule*> g_textModule{nullptr};

const char16_t kNoName[] = u"bez nazwy";

/// Appends texts to a caller's buffer, cut and terminated when it is full,
/// and counts what was written so that separators go only between parts.
class TextAppender {
public:
    // A null buffer counts as no room, so append never touches the pointer. With room, the text is
    // empty and terminated from the start, even if nothing is appended.
    TextAppender(char16_t* buffer, unsigned capacity) : m_at(buffer), m_room(buffer ? capacity : 0) {
        if (m_room > 0) *m_at = 0;
    }

    void append(const char16_t* text) {
        for (; text && *text; ++text) {
            // The last place is kept for the terminator: a buffer of 4 takes "abc" of "abcdef",
            // then m_room stays at 1 and later calls add nothing.
            if (m_room <= 1) break;
            *m_at++ = *text;
            --m_room;
            ++m_written;
        }
        // m_at stands behind the last character written, so the next append overwrites this
        // terminator and the text is complete after each call.
        if (m_room > 0) *m_at = 0;
    }
    // Tests what was really written, so a description whose first parts are missing does not begin
    // with a separator.
    void separate(const char16_t* separator) {
        if (m_written > 0) append(separator);
    }

private:
    char16_t* m_at;
    unsigned m_room;
    unsigned m_written = 0;
};

// Units with a greater level lie below a settlement and are climbed out of; a smaller level means
// the walk is already above it.
constexpr int kAdminLevelSettlement = 8;

}  // namespace

void setPOITextModule(const base::CPTextModule* module) { g_textModule = module; }

DATA_DEFINE_INTERFACE_CLASS(CPPOI, CPPOIClass, data::CPPoint::CPPointClass)

const data::CPObjectClass* CPPOI::getClass() { return &CPPOIClass::instance(); }

// Each branch casts to the exact base before the pointer becomes a void*, because the bases of a
// POI can lie at different addresses. The caller must cast back to that same type. kClassPOI is
// not answered here; answerStoredPOI adds it for the stored families.
HRESULT CPPOI::queryInterface(std::uint16_t classId, void** out) {
    if (classId == data::kClassSpatialObject) {
        *out = static_cast<CPObject*>(this);
    } else if (classId == kClassSearchable) {
        *out = static_cast<IPSearchable*>(this);
    } else if (classId == kClassRoadInfo) {
        base::ignoreResult(answerRoadInfo(roadInfoPart(), wholeRoadInfoPart(), out),
                           "answerRoadInfo only picks one of the two parts, and answers S_OK");
    } else {
        *out = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

// Storage classes pass their own implementation pointer and ids. Those ids are tested first, so an
// id that is also in the POI's list would be answered with the implementation.
HRESULT CPPOI::answerStoredPOI(std::uint16_t classId, void** out, data::CPObjectImplementation* implementation,
                               std::initializer_list<std::uint16_t> implementationIds) {
    if (data::isClassIn(classId, implementationIds)) {
        *out = implementation;
    } else if (data::isClassIn(classId,
                               {data::kClassObject, data::kClassSpatialObject, data::kClassPoint, kClassPOI})) {
        *out = static_cast<CPPOI*>(this);
    } else if (classId == kClassSearchable || classId == kClassRoadInfo) {
        // The qualified name switches off virtual dispatch. The storage classes call this method
        // from their own queryInterface, so a virtual call would come back here without end.
        return CPPOI::queryInterface(classId, out);
    } else {
        return E_FAIL;
    }
    return S_OK;
}

// The start point is not read: the answer is measured from the POI's own position. Both output
// points are written only on success.
HRESULT CPPOI::CPRoadInfoPart::getNearestRoadElementFrom(const base::SPDPoint*, CPFCRoadEl* element,
                                                         base::SPDPoint* onRoad, base::SPDPoint* reference) {
    if (onRoad == nullptr || reference == nullptr) return base::E_POINTER;
    double road[2] = {}, own[2] = {};
    const HRESULT hr = m_owner.getRoadAccess(0, element, road, own);
    if (base::succeeded(hr)) {
        *onRoad = base::SPDPoint(road[0], road[1]);
        *reference = base::SPDPoint(own[0], own[1]);
    }
    return hr;
}

HRESULT CPPOI::CPWholeRoadInfoPart::getNearestRoadElementFrom(const geometry::SPFPoint*, CPSmartPtr<CPRoad>* road,
                                                              geometry::SPFPoint* onRoad,
                                                              geometry::SPFPoint* reference) {
    if (onRoad == nullptr || reference == nullptr) return base::E_POINTER;
    // The points arrive as doubles and are narrowed to float afterwards. A float holds every whole
    // number only up to 16777216, so larger coordinates may be rounded.
    double at[2] = {}, own[2] = {};
    const HRESULT hr = m_owner.getRoadAccess(0, road, at, own);
    if (base::succeeded(hr)) {
        *onRoad = {static_cast<float>(at[0]), static_cast<float>(at[1])};
        *reference = {static_cast<float>(own[0]), static_cast<float>(own[1])};
    }
    return hr;
}

HRESULT CPPOI::getObject(CPSmartPtr<CPObject>* out) {
    *out = static_cast<CPObject*>(this);
    return S_OK;
}

HRESULT CPPOI::getSettlement(CPSmartPtr<CPAdminUnitAlike>* out) {
    *out = nullptr;
    data::IDObject_t id = data::kNullObjectId;
    getSettlementId(&id);
    // No settlement is a valid answer and gives S_OK with an empty pointer; from here on an id
    // exists, and failing to turn it into a unit is an error.
    if (id == data::kNullObjectId) return S_OK;
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    CPSmartPtr<CPObject> object;
    if (cache == nullptr || base::failed(cache->getObject(&id, &object)) || !object) return E_FAIL;
    registerCachedRegionOfId(id);
    void* unit = nullptr;
    if (base::failed(object->queryInterface(kClassAdminUnitAlike, &unit)) || unit == nullptr) return E_FAIL;
    *out = static_cast<CPAdminUnitAlike*>(unit);
    return S_OK;
}

HRESULT CPPOI::getSettlementName(char16_t* text, unsigned maxLength) {
    CPSmartPtr<CPAdminUnitAlike> unit;
    // The result tells only whether the unit could be had. Without a unit the text is emptied, and
    // a unit whose name cannot be read still gives S_OK.
    const HRESULT hr = getSettlement(&unit);
    if (unit) {
        base::ignoreResult(unit->getUnitName(text, maxLength),
                           "a text that cannot be read is left empty, and the empty text is the answer");
    } else if (text != nullptr && maxLength > 0) {
        text[0] = 0;
    }
    return hr;
}

HRESULT CPPOI::getLinkedObject(CPSmartPtr<CPObject>* out) {
    *out = nullptr;
    return S_OK;
}

// Climbs from the POI's unit to the settlement around it: from a unit of level 10 over its parent
// of level 9 to one of level 8, whose name is the answer. A unit that starts at level 7 gives
// false at once.
bool CPPOI::settlementWalk(char16_t* text, unsigned maxLength) {
    CPSmartPtr<CPAdminUnitAlike> unit;
    base::ignoreResult(getSettlement(&unit), "a miss leaves the output empty, which the lines below test");
    // Parts of settlements lie below them; a damaged chain that loops ends
    // after as many steps as there are levels.
    for (int steps = 0; unit && unit->getLevel() > kAdminLevelSettlement && steps < 16; ++steps) {
        CPSmartPtr<CPObject> parent;
        void* next = nullptr;
        if (base::failed(unit->getParent(&parent)) || !parent ||
            base::failed(parent->queryInterface(kClassAdminUnitAlike, &next)) || next == nullptr) {
            return false;
        }
        // Must happen while `parent` still holds the object that `next` points into.
        unit = static_cast<CPAdminUnitAlike*>(next);
    }
    // Catches each way the loop can end without a settlement: no unit at all, a climb that jumps
    // from level 9 to 7, or 16 steps used up.
    if (!unit || unit->getLevel() != kAdminLevelSettlement) return false;
    // Cleared first so that a name call which succeeds without writing anything is seen as no
    // name.
    if (text != nullptr && maxLength > 0) text[0] = 0;
    return base::succeeded(unit->getUnitName(text, maxLength)) && text[0] != 0;
}

// Returns S_OK on every path; a text cut to the buffer's size is not reported.
HRESULT CPPOI::getDisplayName(char16_t* text, unsigned maxLength) {
    TextAppender out(text, maxLength);
    char16_t part[255] = {};
    if (base::succeeded(getName(part, 255)) && part[0] != 0) {
        out.append(part);
    } else {
        out.append(kNoName);
    }
    // Cleared before each read, because a getter that fails without writing would otherwise leave
    // the previous part to be shown twice.
    part[0] = 0;
    if (settlementWalk(part, 255)) {
        out.separate(u", ");
        out.append(part);
    }
    part[0] = 0;
    // A street number means nothing without its street, so the text ends here when the street is
    // missing.
    if (base::failed(getStreet(part, 255)) || part[0] == 0) return S_OK;
    out.separate(u", ");
    out.append(part);
    part[0] = 0;
    if (base::succeeded(getStreetNumber(part, 255))) {
        out.separate(u" ");
        out.append(part);
    }
    return S_OK;
}

// Unlike getDisplayName, a POI without a name gets no placeholder; its line is simply left out. On
// E_FAIL the lines built so far stay in the caller's buffer.
HRESULT CPPOI::getDescription(char16_t* text, unsigned maxLength) {
    TextAppender out(text, maxLength);
    char16_t part[1024] = {};
    if (base::succeeded(getName(part, 1024)) && part[0] != 0) out.append(part);
    part[0] = 0;
    if (settlementWalk(part, 1024)) {
        out.separate(u"\r\n");
        out.append(part);
    }
    part[0] = 0;
    if (base::succeeded(getStreet(part, 1024)) && part[0] != 0) {
        out.separate(u"\r\n");
        out.append(part);
    }
    part[0] = 0;
    if (base::succeeded(getStreetNumber(part, 1024))) {
        out.separate(u" ");
        out.append(part);
    }
    {
        // At 20000 bytes it is kept off the stack. Calls on one thread share it, so getComment
        // must not lead back into getDescription.
        static thread_local char16_t comment[10000];
        comment[0] = 0;
        if (base::succeeded(getComment(comment, 10000)) && comment[0] != 0) {
            out.separate(u"\r\n");
            out.append(comment);
        }
    }
    // Loaded once, so both labels below come from the same module even if another thread replaces
    // it meanwhile.
    const base::CPTextModule* module = g_textModule.load();
    metadata::CPObjMetadataManager* metadata = metadata::getObjMetadataManager();
    metadata::CPFeatureCodeMetadata* entry = nullptr;
    // A feature code without metadata or with an empty name just gives no category line and is no
    // error.
    if (metadata != nullptr && base::succeeded(metadata->getFeatureCodeMetadata(getFeatureCode(), &entry)) &&
        entry != nullptr && entry->getName() != nullptr && entry->getName()[0] != 0) {
        // Here the name is known but its label is not, which does count as a failure. `part` holds
        // the label and the name follows it directly, so any blank between them must be part of
        // the label.
        if (module == nullptr || module->loadString(kTextPOICategory, part, 1024) == 0) return E_FAIL;
        out.separate(u"\r\n");
        out.append(part);
        out.append(entry->getName());
    }
    if (isFlagged()) {
        if (module == nullptr || module->loadString(kTextPOIFlagged, part, 1024) == 0) return E_FAIL;
        out.separate(u"\r\n");
        out.append(part);
    }
    return S_OK;
}

}  // namespace features

namespace features {

HRESULT CPPOI::setRoadElement(const CPFCRoadEl& element) { return setRoadRef(element.getObjectRef()); }

HRESULT CPPOI::getNearestRoadElement(CPFCRoadEl* out) {
    if (out == nullptr) return base::E_POINTER;
    const geometry::CPPointGeometry* position = getPointGeometry();
    if (position == nullptr) {
        // Resets the element so that a value from an earlier use cannot be taken for an answer.
        out->setSource(nullptr, kNoRoadElement);
        return E_FAIL;
    }
    return findNearestRoadElement(position->getPoint()->x, position->getPoint()->y, out, nullptr, kAccessAny);
}

HRESULT CPPOI::getRoadElement(CPFCRoadEl* out) {
    if (out == nullptr) return base::E_POINTER;
    kernel::SPObjectRef reference;
    getRoadRef(&reference);
    if (!reference.isNull()) {
        // A stored road that can no longer be had is no binding either:
        // fall back to the nearest road rather than hand out an unset element.
        if (base::succeeded(out->setSourceById(reference))) return S_OK;
    }
    const geometry::CPPointGeometry* position = getPointGeometry();
    // A search that succeeds but leaves the element without a source counts as no road too. A POI
    // without a position ends here as well, with the same error.
    if (position == nullptr ||
        base::failed(
            findNearestRoadElement(position->getPoint()->x, position->getPoint()->y, out, nullptr, kAccessAny)) ||
        out->getSource() == nullptr) {
        out->setSource(nullptr, kNoRoadElement);
        return kErrNoRoadNear;
    }
    return S_OK;
}

HRESULT CPPOI::getRoadAccess(int, CPFCRoadEl* out, double* roadPoint, double* ownPoint) {
    if (out == nullptr || roadPoint == nullptr || ownPoint == nullptr) return base::E_POINTER;
    const geometry::CPPointGeometry* position = getPointGeometry();
    if (position == nullptr) {
        out->setSource(nullptr, kNoRoadElement);
        return kErrNoRoadNear;
    }
    const geometry::CPPOINT own = *position->getPoint();
    geometry::CPPOINT onRoad{};
    bool found = false;
    kernel::SPObjectRef reference;
    getRoadRef(&reference);
    // The stored road counts only if the nearest point on its line can be computed as well.
    // Otherwise `found` stays false, and the search below replaces both the element and the point.
    if (!reference.isNull() && base::succeeded(out->setSourceById(reference))) {
        geometry::CPPolylineGeometry* line = out->getGeometry();
        geometry::CPPointGeometry nearest;
        found = line != nullptr && base::succeeded(line->getNearestPoint(position, &nearest));
        onRoad = *nearest.getPoint();
    }
    if (!found) found = base::succeeded(findNearestRoadElement(own.x, own.y, out, &onRoad, kAccessAny));
    if (!found || out->getSource() == nullptr) {
        out->setSource(nullptr, kNoRoadElement);
        return kErrNoRoadNear;
    }
    // The points are written only here, so on failure the caller's arrays keep their old values.
    roadPoint[0] = onRoad.x;
    roadPoint[1] = onRoad.y;
    ownPoint[0] = own.x;
    ownPoint[1] = own.y;
    return S_OK;
}

HRESULT CPPOI::setRoadElement(CPRoad& road) {
    data::IDObject_t id = data::kNullObjectId;
    road.getId(&id);
    // storedRoad reads back only the id, so the second value is a plain 0.
    return setRoadRef(kernel::SPObjectRef(id, 0));
}

HRESULT CPPOI::getNearestRoadElement(CPSmartPtr<CPRoad>* out) {
    if (out == nullptr) return base::E_POINTER;
    *out = nullptr;
    const geometry::CPPointGeometry* position = getPointGeometry();
    if (position == nullptr) return E_FAIL;
    // The result is passed on as it is; getRoadElement and getLocationObject therefore also test
    // the pointer for null.
    return findNearestRoadElement(position->getPoint()->x, position->getPoint()->y, out, nullptr, kRoadModeAny);
}

namespace {

/// The road of a stored reference, or null.
CPSmartPtr<CPRoad> storedRoad(const kernel::SPObjectRef& reference) {
    data::CPObjectCache* cache = nullptr;
    CPSmartPtr<CPObject> object;
    data::IDObject_t id = reference.id.value;
    if (reference.isNull() || base::failed(data::getObjectCache(&cache)) || cache == nullptr ||
        base::failed(cache->getObject(&id, &object))) {
        return {};
    }
    return CPSmartPtr<CPRoad>(asRoad(object.get()));
}

}  // namespace

HRESULT CPPOI::getRoadElement(CPSmartPtr<CPRoad>* out) {
    if (out == nullptr) return base::E_POINTER;
    kernel::SPObjectRef reference;
    getRoadRef(&reference);
    *out = storedRoad(reference);
    if (*out) return S_OK;
    // The argument's type picks the whole-road overload, so the fallback searches roads and not
    // road elements.
    if (base::failed(getNearestRoadElement(out)) || !*out) {
        *out = nullptr;
        return kErrNoRoadNear;
    }
    return S_OK;
}

HRESULT CPPOI::getRoadAccess(int, CPSmartPtr<CPRoad>* out, double* roadPoint, double* ownPoint) {
    if (out == nullptr || roadPoint == nullptr || ownPoint == nullptr) return base::E_POINTER;
    *out = nullptr;
    const geometry::CPPointGeometry* position = getPointGeometry();
    if (position == nullptr) return kErrNoRoadNear;
    const geometry::CPPOINT own = *position->getPoint();
    if (base::failed(getRoadElement(out))) return kErrNoRoadNear;
    const geometry::CPPolylineGeometry* line = (*out)->getPolyline();
    geometry::CPPointGeometry nearest;
    // getRoadElement has already fallen back to the nearest road where needed. A road without a
    // usable line is not replaced by another search: it is withdrawn from the output and the
    // access fails.
    if (line == nullptr || base::failed(line->getNearestPoint(position, &nearest))) {
        *out = nullptr;
        return kErrNoRoadNear;
    }
    roadPoint[0] = nearest.getPoint()->x;
    roadPoint[1] = nearest.getPoint()->y;
    ownPoint[0] = own.x;
    ownPoint[1] = own.y;
    return S_OK;
}

// Works from the position alone and does not read the stored road reference. Roads come first, in
// the form the flavour binds to; administrative units are tried only when no road is found.
HRESULT CPPOI::getLocationObject(CPSmartPtr<CPObject>* out) {
    if (out == nullptr) return base::E_POINTER;
    *out = nullptr;
    if (featureFlavour().bindsWholeRoads) {
        CPSmartPtr<CPRoad> road;
        if (base::succeeded(getNearestRoadElement(&road)) && road) {
            *out = CPSmartPtr<CPObject>(static_cast<data::CPLine*>(road.get()));
            return S_OK;
        }
    } else {
        CPFCRoadEl element;
        if (base::succeeded(getNearestRoadElement(&element)) && base::succeeded(element.getDetailRoad(out))) {
            return S_OK;
        }
    }
    const geometry::CPPointGeometry* position = getPointGeometry();
    data::CPObjectCache* cache = nullptr;
    if (position == nullptr || base::failed(data::getObjectCache(&cache)) || cache == nullptr) return E_FAIL;
    const geometry::CPPOINT at = *position->getPoint();
    base::SPDRect rect;
    // A rectangle of zero size at the POI. It only gathers candidates; whether a unit's area
    // really holds the point is tested below.
    rect.set(at.x, at.y, at.x, at.y);
    data::CPCollectionArray collections;
    base::ignoreResult(cache->getObjectsInRect(rect, collections),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    int bestLevel = 0;
    for (std::uint32_t c = 0; c < collections.getSize(); ++c) {
        data::CPObjectCollection* collection = collections[c].get();
        if (collection == nullptr) continue;
        int cursor = collection->getFirstPosition();
        while (cursor != 0) {
            CPSmartPtr<CPObject> object;
            if (base::failed(collection->getNext(&cursor, &object)) || !object) continue;
            void* answer = nullptr;
            if (base::failed(object->queryInterface(kClassAdminUnitAlike, &answer)) || answer == nullptr) continue;
            auto* unit = static_cast<CPAdminUnitAlike*>(answer);
            const int level = unit->getLevel();
            // The cheap level test comes before the area test. Being strict, it keeps the first of
            // equal levels: of containing units with levels 2, 8, 8 and 5 the first 8 wins. Units
            // of level 0 never qualify.
            if (level <= bestLevel) continue;
            geometry::CPGeometry* area = unit->getGeometry();
            int inside = 0;
            if (area == nullptr || base::failed(area->contains(position, &inside)) || inside == 0) continue;
            // Raised only after the area test, so a deeper unit that does not hold the point
            // cannot hide a shallower one that does.
            bestLevel = level;
            *out = unit;
        }
    }
    return *out ? S_OK : E_FAIL;
}

}  // namespace features
