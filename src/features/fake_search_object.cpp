/*
 * Creates places at run time that are kept in the memory cache and answer for their name,
 * description, bounds and label point. createFakeSearchObject makes the object under the
 * data-access lock and hands it out unfilled, to be completed through its setters. The object
 * stores a reference to a road element and the index of a house number rather than their texts, so
 * the description and the house number are read from the road on each call and stay empty when the
 * road cannot be had. Its own polylines decide the bounds and the label point.
 */
#include "features/fake_search_object.h"

#include "data/data_access_lock.h"
#include "data/memory_cache.h"
#include "data/object_cache.h"
#include "features/drawing_objects.h"
#include "features/fc_road.h"
#include "features/road.h"

namespace features {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

DATA_DEFINE_INTERFACE_CLASS(CPFakeSearchObject, CPFakeSearchObjectClass, data::CPSpatialObject::CPSpatialObjectClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryFakeSearchObjectImplementation,
                                          CPMemoryFakeSearchObjectImplementationClass,
                                          data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass)

namespace {

constexpr unsigned kPieceCapacity = 128;
constexpr unsigned kNumberCapacity = 256;
constexpr unsigned kLeastDescriptionCapacity = 128;

/// The routing-level road of an element reference, held by out.
CPFCRoad* roadOf(const kernel::SPObjectRef& element, CPSmartPtr<CPObject>* out) {
    // The returned pointer is plain and out is what holds the object, so a caller must keep out
    // alive for as long as it uses the road.
    if (element.isNull()) return nullptr;
    data::CPObjectCache* cache = nullptr;
    data::IDObject_t id = element.id.value;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return nullptr;
    if (base::failed(cache->getObject(&id, out))) return nullptr;
    // An object that is no routing-level road also gives null, so callers treat it like one that
    // could not be loaded.
    return asFCRoad(out->get());
}

}  // namespace

const data::CPObjectClass* CPFakeSearchObject::getClass() { return &CPFakeSearchObjectClass::instance(); }

const data::CPObjectImplementationClass* CPMemoryFakeSearchObjectImplementation::getImplementationClass() {
    return &CPMemoryFakeSearchObjectImplementationClass::instance();
}

// Each id answers with a cast to its own base, whose addresses may differ. A caller must cast the
// void pointer back to that same type, as createFakeSearchObject does.
HRESULT CPMemoryFakeSearchObjectImplementation::queryInterface(std::uint16_t classId, void** out) {
    switch (classId) {
    case data::kClassSpatialObject:
    case kClassFakeSearchObject:
        *out = static_cast<CPFakeSearchObject*>(this);
        return S_OK;
    case data::kClassMemoryObjectImplementation:
        *out = static_cast<data::CPMemoryObjectImplementation*>(this);
        return S_OK;
    default:
        *out = nullptr;
        return E_FAIL;
    }
}

HRESULT CPMemoryFakeSearchObjectImplementation::getDisplayName(char16_t* text, unsigned maxLength) {
    copyText(text, maxLength, m_name.getTextPtr() ? m_name.getTextPtr() : u"");
    return S_OK;
}

HRESULT CPMemoryFakeSearchObjectImplementation::getDescription(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return S_OK;
    // Ending the text first means that each early return below leaves an empty string with S_OK,
    // for example for a buffer of 127 characters.
    text[0] = 0;
    if (maxLength < kLeastDescriptionCapacity) return S_OK;
    CPSmartPtr<CPObject> holder;
    CPFCRoad* road = roadOf(m_roadElement, &holder);
    if (road == nullptr) return S_OK;
    const int element = static_cast<int>(m_roadElement.index);
    CPSmartPtr<CPAdminUnitAlike> unit;
    // Without a unit the text stays empty, even when the element has a street name.
    if (base::failed(road->getElementUnit(element, &unit)) || !unit) return S_OK;
    // A unit that is its own parent, or a longer circle, ends the walk.
    for (int steps = 0; unit && steps < 16; ++steps) {
        // A unit without a readable name adds neither name nor separator, but the walk still goes
        // on to its parent. With units A and B, street S and number 7 the text grows from "A, " to
        // "A, B, ", then "A, B, S" and "A, B, S 7".
        char16_t name[kPieceCapacity] = {};
        if (base::succeeded(unit->getUnitName(name, kPieceCapacity)) && name[0] != 0) {
            appendText(text, maxLength, name);
            appendText(text, maxLength, u", ");
        }
        CPSmartPtr<CPObject> parent;
        void* answer = nullptr;
        if (base::failed(unit->getParent(&parent)) || !parent ||
            base::failed(parent->queryInterface(kClassAdminUnitAlike, &answer)) || answer == nullptr ||
            answer == unit.get()) {
            break;
        }
        // The local parent pointer keeps the object alive until unit has taken it over; it lets go
        // only at the end of this pass.
        unit = CPSmartPtr<CPAdminUnitAlike>(static_cast<CPAdminUnitAlike*>(answer));
    }
    char16_t street[kPieceCapacity] = {};
    base::ignoreResult(road->getElementName(element, street, kPieceCapacity),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    appendText(text, maxLength, street);
    // An index of -1 means that no house number is set, and then not even the space is added.
    if (m_houseNumber != -1) {
        char16_t number[kNumberCapacity] = {};
        if (m_houseNumber >= 0 && m_houseNumber < road->getElementAddressCount(element)) {
            base::ignoreResult(road->getAddressNumber(element, m_houseNumber, number, kNumberCapacity),
                               "a text that cannot be read is left empty, and the empty text is the answer");
        }
        appendText(text, maxLength, u" ");
        appendText(text, maxLength, number);
    }
    return S_OK;
}

HRESULT CPMemoryFakeSearchObjectImplementation::getBounds(geometry::CPPointGeometry* min,
                                                          geometry::CPPointGeometry* max) {
    // Without polylines the box shrinks to the position, with both corners equal.
    if (m_polylines.empty()) {
        *min = geometry::CPPointGeometry(m_position);
        *max = geometry::CPPointGeometry(m_position);
        return S_OK;
    }
    // The corners start inside out so that the first readable line replaces both. Lines with the
    // boxes (0,0)-(10,5) and (-3,2)-(4,9) together give (-3,0)-(10,9).
    geometry::CPPOINT lo{INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN};
    for (const auto& line : m_polylines) {
        geometry::CPPointGeometry a, b;
        if (base::failed(line->getBounds(&a, &b))) continue;
        lo = {std::min(lo.x, a.getPoint()->x), std::min(lo.y, a.getPoint()->y)};
        hi = {std::max(hi.x, b.getPoint()->x), std::max(hi.y, b.getPoint()->y)};
    }
    *min = geometry::CPPointGeometry(lo);
    *max = geometry::CPPointGeometry(hi);
    return S_OK;
}

HRESULT CPMemoryFakeSearchObjectImplementation::addPolyline(const geometry::CPPOINT* points, int count) {
    // Refusing empty input here means that no line is stored for a call without points.
    if (points == nullptr || count <= 0) return E_FAIL;
    auto line = std::make_unique<geometry::CPPolylineGeometry>();
    for (int i = 0; i < count; ++i)
        base::ignoreResult(line->addPoint(&points[i]), "fails only for a missing point or when memory runs out");
    m_polylines.push_back(std::move(line));
    return S_OK;
}

HRESULT CPMemoryFakeSearchObjectImplementation::getLabelPoint(geometry::CPPOINT* out) {
    if (m_polylines.empty()) return E_FAIL;
    // The first of the longest lines.
    const geometry::CPPolylineGeometry* longest = m_polylines.front().get();
    double longestLength = 0.0;
    base::ignoreResult(
        longest->getLength(&longestLength),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    for (const auto& line : m_polylines) {
        double length = 0.0;
        base::ignoreResult(
            line->getLength(&length),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        // The strict comparison keeps the earlier of two equal lines: lengths 10, 30 and 30 choose
        // the second line, and the label then lies 15 along it.
        if (length > longestLength) longestLength = length, longest = line.get();
    }
    const double half = longestLength / 2.0;
    geometry::CPPointGeometry at;
    if (base::failed(longest->getPointAtDistance(&half, &at))) return E_FAIL;
    *out = *at.getPoint();
    return 1;
}

base::CPString CPMemoryFakeSearchObjectImplementation::getHouseNumberText() {
    // A negative index is answered before the road is looked up, which spares the cache access.
    if (m_houseNumber < 0) return {};
    CPSmartPtr<CPObject> holder;
    CPFCRoad* road = roadOf(m_roadElement, &holder);
    const int element = static_cast<int>(m_roadElement.index);
    if (road == nullptr || m_houseNumber >= road->getElementAddressCount(element)) return {};
    char16_t number[kNumberCapacity] = {};
    base::ignoreResult(road->getAddressNumber(element, m_houseNumber, number, kNumberCapacity),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    return base::CPString(number);
}

void createFakeSearchObject(CPSmartPtr<CPFakeSearchObject>* out, int purge) {
    *out = nullptr;
    // The lock is held until return, so purging, creating and adding happen as one step for other
    // users of this lock.
    data::CPDataLockGuard lock(data::dataAccessMutex());
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return;
    // Purging comes before the creation, so the new object cannot be among those dropped. It is
    // limited to the feature code that the object below is created with.
    if (purge) {
        data::CPMemoryCache* memory = nullptr;
        int stillUsed = 0;
        if (base::succeeded(data::getMemoryCache(&memory)) && memory != nullptr) {
            base::ignoreResult(memory->purgeExpired(kFeatureCodeFakeSearchObject, &stillUsed),
                               "purging only drops what has expired, and answers S_OK");
        }
    }
    CPSmartPtr<CPObject> object;
    // The object is handed out only after the cache has accepted it; on failure the local pointer
    // lets go of it and out stays null.
    if (base::failed(
            cache->createObject(kClassMemoryFakeSearchObject, &object, kFeatureCodeFakeSearchObject, nullptr)) ||
        !object || base::failed(cache->addObject(object))) {
        return;
    }
    void* answer = nullptr;
    if (base::failed(object->queryInterface(kClassFakeSearchObject, &answer)) || answer == nullptr) return;
    *out = CPSmartPtr<CPFakeSearchObject>(static_cast<CPFakeSearchObject*>(answer));
}

HRESULT registerFakeSearchObjectClass() {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return E_FAIL;
    // createFakeSearchObject asks the cache for this implementation by its class id, so
    // registration has to come first.
    return cache->registerImplementationClass(
        &CPMemoryFakeSearchObjectImplementation::CPMemoryFakeSearchObjectImplementationClass::instance());
}

}  // namespace features
