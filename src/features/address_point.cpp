/*
 * Answers what a house-number point says about itself: its address text, its road and the
 * settlement around it. The shared base composes texts and resolves roads through a few virtual
 * readers, which one family fills from a data-file record and the other from members set at run
 * time. A stored point without a street text of its own goes on to the name of its road. Road
 * lookups start from the road id and turn to a search only where the point allows it. Name objects
 * walk a stored list of references to such points.
 */
#include "features/address_point.h"

#include "data/kvdf_cache.h"
#include "data/kvdf_compact_implementation.h"
#include "data/object_cache.h"
#include "features/address_point_families.h"
#include "features/admin_unit_alike.h"
#include "features/drawing_objects.h"
#include "features/feature_flavour.h"
#include "features/object_fetch.h"
#include "features/record_decoders.h"
#include "features/road_search.h"
#include "geometry/polyline_geometry.h"

#include <bit>

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;

DATA_DEFINE_INTERFACE_CLASS(CPAddressPoint, CPAddressPointClass, data::CPPoint::CPPointClass)
DATA_DEFINE_INTERFACE_CLASS(CPAddressPointName, CPAddressPointNameClass, data::CPObjectClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFAddressPointImplementation, CPKVDFAddressPointImplementationClass,
                                          data::CPKVDFPointImplementation::CPKVDFPointImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryAddressPointImplementation, CPMemoryAddressPointImplementationClass,
                                          data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFAddressPointNameImplementation,
                                          CPKVDFAddressPointNameImplementationClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)

namespace {

constexpr int kTextCapacity = 255;
// Higher levels lie deeper: writePlace climbs from level 9 and above towards this one.
constexpr int kSettlementLevel = 8;

// Bit positions in the mask of optional texts; optionalText also uses them to work out where a
// text's offset lies.
constexpr int kExtraText = 0;
constexpr int kStreetText = 1;

// Regular address point name fields.
constexpr std::size_t kPointListField = 1;
constexpr std::size_t kNameTextField = 3;

// Reports a text the point does not have as a success with an empty buffer, and accepts a null
// buffer.
HRESULT noText(char16_t* text, int size) {
    if (text != nullptr && size > 0) text[0] = 0;
    return S_OK;
}

// An empty value answers E_FAIL, which matches how readText reports an empty stored text.
HRESULT copyStored(const std::u16string& value, char16_t* text, int size) {
    if (text == nullptr || size <= 0) return E_FAIL;
    copyText(text, static_cast<unsigned>(size), value.c_str());
    return text[0] != 0 ? S_OK : E_FAIL;
}

}  // namespace

// Interface.

const data::CPObjectClass* CPAddressPoint::getClass() { return &CPAddressPointClass::instance(); }

HRESULT CPAddressPoint::queryInterface(std::uint16_t classId, void** out) {
    switch (classId) {
    case data::kClassSpatialObject:
    // The cast picks the base whose address the caller expects. With several base classes their
    // parts lie at different addresses, and a void pointer cannot be adjusted afterwards.
    case data::kClassPoint:
        *out = static_cast<data::CPPoint*>(this);
        return S_OK;
    case kClassRoadInfo:
        return answerRoadInfo(static_cast<IPRoadInfo*>(this), static_cast<IPWholeRoadInfo*>(this), out);
    case kClassAddressPoint:
        *out = this;
        return S_OK;
    default:
        *out = nullptr;
        return E_FAIL;
    }
}

// Street "Main Street", number "5" and extra text "B" give "Main Street 5 (B)"; with the place in
// front it becomes "Town, Main Street 5 (B)".
HRESULT CPAddressPoint::getDisplayName(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return S_OK;
    // The text must start empty, because the parts below are appended and the separators depend on
    // whether anything is already there.
    text[0] = 0;
    if (featureFlavour().addressPlaceInFront) writePlace(text, maxLength);
    char16_t street[kTextCapacity] = {}, number[kTextCapacity] = {}, extra[kTextCapacity] = {};
    base::ignoreResult(getStreetName(street, kTextCapacity),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    base::ignoreResult(getHouseNumber(number, kTextCapacity),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    // Without a street the number follows the place after a blank, as in "Town 5", and the extra
    // text is not shown.
    if (street[0] == 0) {
        if (number[0] != 0 && text[0] != 0) appendText(text, maxLength, u" ");
        appendText(text, maxLength, number);
        return S_OK;
    }
    if (text[0] != 0) appendText(text, maxLength, u", ");
    appendText(text, maxLength, street);
    if (number[0] != 0) {
        appendText(text, maxLength, u" ");
        appendText(text, maxLength, number);
    }
    base::ignoreResult(getExtraText(extra, kTextCapacity),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    if (extra[0] != 0) {
        appendText(text, maxLength, u" (");
        appendText(text, maxLength, extra);
        appendText(text, maxLength, u")");
    }
    return S_OK;
}

// Differs from the display name when the street is missing: the house number is then left out,
// while the extra text still appears. The line break is written only when something precedes it,
// so the text never starts with an empty line.
HRESULT CPAddressPoint::getDescription(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return S_OK;
    text[0] = 0;
    if (featureFlavour().addressPlaceInFront) writePlace(text, maxLength);
    char16_t street[kTextCapacity] = {}, number[kTextCapacity] = {}, extra[kTextCapacity] = {};
    base::ignoreResult(getStreetName(street, kTextCapacity),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    if (street[0] != 0) {
        if (text[0] != 0) appendText(text, maxLength, u"\r\n");
        appendText(text, maxLength, street);
        base::ignoreResult(getHouseNumber(number, kTextCapacity),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        if (number[0] != 0) {
            appendText(text, maxLength, u" ");
            appendText(text, maxLength, number);
        }
    }
    base::ignoreResult(getExtraText(extra, kTextCapacity),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    if (extra[0] != 0) {
        if (text[0] != 0) appendText(text, maxLength, u"\r\n");
        appendText(text, maxLength, extra);
    }
    return S_OK;
}

HRESULT CPAddressPoint::fetchObject(data::IDObject_t id, CPSmartPtr<CPObject>* out) {
    // The qualification is needed: inside the class the plain name finds this member first, and
    // the call would not reach the free function.
    return features::fetchObject(id, out);
}

HRESULT CPAddressPoint::roadNameText(data::IDObject_t road, char16_t* text, int size) {
    // Holds the road while the raw pointer taken from it below is in use.
    CPSmartPtr<CPObject> object;
    const HRESULT fetched = fetchObject(road, &object);
    if (base::failed(fetched)) return fetched;
    CPRoad* asked = asRoad(object.get());
    if (asked == nullptr) return E_FAIL;
    CPSmartPtr<CPObject> name;
    const HRESULT named = asked->getRoadName(&name);
    if (base::failed(named)) return named;
    if (!name) return E_FAIL;
    return name->getName(text, static_cast<unsigned>(size));
}

// A point that does not override this has no road unless the flavour binds whole roads; writePlace
// then adds nothing and the settlement's feature code is 0.
HRESULT CPAddressPoint::getNearestRoad(CPSmartPtr<CPRoad>*) { return E_FAIL; }

HRESULT CPAddressPoint::boundRoad(CPSmartPtr<CPRoad>* road) {
    return featureFlavour().bindsWholeRoads ? getNearestRoadElement(road) : getNearestRoad(road);
}

// A road id leads to a fetch, and the fetch's own result is passed on. Without an id the point
// either searches around its own position or, if it does not bind to the nearest road, answers
// with the dedicated error. The output is cleared first, so the failures decided here leave no old
// road in it.
HRESULT CPAddressPoint::getNearestRoadElement(CPSmartPtr<CPRoad>* road) {
    if (road == nullptr) return base::E_POINTER;
    *road = nullptr;
    const data::IDObject_t id = getRoadId();
    if (id == data::kNullObjectId) {
        if (!bindsToNearestRoad()) return kErrAddressPointWithoutRoad;
        CPPOINT at{};
        if (base::failed(getPosition(&at))) return E_FAIL;
        return findNearestRoadElement(at.x, at.y, road, nullptr, kRoadModeAny);
    }
    CPSmartPtr<CPObject> object;
    const HRESULT fetched = fetchObject(id, &object);
    if (base::failed(fetched)) return fetched;
    CPRoad* found = asRoad(object.get());
    // The id may lead to an object that is not a road; that counts as a failure, not as a missing
    // reference.
    if (found == nullptr) return E_FAIL;
    *road = CPSmartPtr<CPRoad>(found);
    return fetched;
}

HRESULT CPAddressPoint::getNearestRoadElementFrom(const geometry::SPFPoint* from, CPSmartPtr<CPRoad>* road,
                                                  geometry::SPFPoint* onRoad, geometry::SPFPoint* reference) {
    if (road == nullptr) return base::E_POINTER;
    *road = nullptr;
    CPPOINT own{};
    if (base::failed(getPosition(&own))) return E_FAIL;
    // The reference output is the address point's own position, even when the search below starts
    // from the caller's point.
    const geometry::SPFPoint position{static_cast<float>(own.x), static_cast<float>(own.y)};
    CPPOINT nearest{};
    // Here the search starts at the given point, unlike the overload without one, which starts at
    // the address point. The given point is therefore required on this path only.
    if (getRoadId() == data::kNullObjectId) {
        if (!bindsToNearestRoad()) return kErrAddressPointWithoutRoad;
        if (from == nullptr) return base::E_POINTER;
        if (base::failed(findNearestRoadElement(base::truncToInt(from->x), base::truncToInt(from->y), road, &nearest,
                                                kRoadModeAny))) {
            return E_FAIL;
        }
    } else {
        // The id is not null in this branch, so this call fetches the referenced road and does not
        // search.
        const HRESULT fetched = getNearestRoadElement(road);
        if (base::failed(fetched) || !*road) return E_FAIL;
        const geometry::CPPolylineGeometry* line = (*road)->getPolyline();
        geometry::CPPointGeometry point;
        const geometry::CPPointGeometry at(own);
        // The road is dropped again when its line yields no nearest point, so a caller does not
        // get a road together with a failure.
        if (line == nullptr || base::failed(line->getNearestPoint(&at, &point))) {
            *road = nullptr;
            return E_FAIL;
        }
        nearest = *point.getPoint();
    }
    // Both positions are written only after every step has succeeded; on failure the caller's
    // values stay as they were.
    if (onRoad != nullptr) *onRoad = {static_cast<float>(nearest.x), static_cast<float>(nearest.y)};
    if (reference != nullptr) *reference = position;
    return S_OK;
}

// Appends to the text and leaves it unchanged when the road, its unit or a settlement cannot be
// had. A unit at level 10 under a 9 under an 8 takes two steps up, and the name at level 8 is
// written. If the parent of that unit is also at level 8, its name follows in brackets, as in
// "Village (Town)".
void CPAddressPoint::writePlace(char16_t* text, unsigned maxLength) {
    CPSmartPtr<CPRoad> road;
    CPSmartPtr<CPAdminUnitAlike> unit;
    if (base::failed(boundRoad(&road)) || !road || base::failed(road->getAdminUnit(&unit)) || !unit) return;
    // Parts of a settlement lie below it; a circle of parents ends the walk.
    CPSmartPtr<CPObject> holder;
    CPAdminUnitAlike* place = unit.get();
    for (int steps = 0; place->getLevel() >= kSettlementLevel + 1 && steps < 16; ++steps) {
        CPSmartPtr<CPObject> parent;
        if (base::failed(place->getParent(&parent)) || !parent) break;
        CPAdminUnitAlike* next = asAdminUnitAlike(parent.get());
        if (next == nullptr) break;
        // Keeps the new place alive once the local parent pointer goes out of scope; the starting
        // unit is held by its own pointer.
        holder = parent;
        place = next;
    }
    // Reached with another level when the road belongs to a larger unit, a parent is missing or
    // the step limit ran out; no place is written then.
    if (place->getLevel() != kSettlementLevel) return;
    char16_t name[kTextCapacity] = {};
    // The limit is one less than the zeroed buffer, so a name that fills it still has a
    // terminating zero behind it.
    if (base::succeeded(place->getUnitName(name, kTextCapacity - 1))) appendText(text, maxLength, name);
    CPSmartPtr<CPObject> parent;
    if (base::failed(place->getParent(&parent)) || !parent) return;
    CPAdminUnitAlike* above = asAdminUnitAlike(parent.get());
    if (above == nullptr || above->getLevel() != kSettlementLevel) return;
    char16_t aboveName[kTextCapacity] = {};
    base::ignoreResult(above->getUnitName(aboveName, kTextCapacity - 1),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    appendText(text, maxLength, u" (");
    appendText(text, maxLength, aboveName);
    appendText(text, maxLength, u")");
}

// Does not climb as writePlace does: the road's unit must itself be at the settlement level, so a
// road in a part of a settlement gives 0. Of two nested settlements the outer one's code is
// returned.
std::uint16_t CPAddressPoint::getSettlementFeatureCode() {
    CPSmartPtr<CPRoad> road;
    if (base::failed(boundRoad(&road)) || !road) return 0;
    CPSmartPtr<CPAdminUnitAlike> unit;
    if (base::failed(road->getAdminUnit(&unit)) || !unit || unit->getLevel() != kSettlementLevel) return 0;
    CPSmartPtr<CPObject> parent;
    if (base::succeeded(unit->getParent(&parent)) && parent) {
        CPAdminUnitAlike* parentUnit = asAdminUnitAlike(parent.get());
        if (parentUnit != nullptr && parentUnit->getLevel() == kSettlementLevel) return parentUnit->getFeatureCode();
    }
    return unit->getFeatureCode();
}

// Regular family.

const data::CPObjectImplementationClass* CPKVDFAddressPointImplementation::getImplementationClass() {
    return &CPKVDFAddressPointImplementationClass::instance();
}

template <class Storage, SPAddressPointLayout Layout>
HRESULT CPKVDFAddressPointFamily<Storage, Layout>::queryInterface(std::uint16_t classId, void** out) {
    switch (classId) {
    case data::kClassObjectImplementation:
    case data::kClassKVDFObjectImplementation:
    case data::kClassKVDFSpatialImplementation:
    // These labels come from the template argument, so they are compile-time constants. A layout
    // whose ids equal each other or one of the ids above would not compile.
    case Layout.pointClass:
    // The family's own id also yields the storage base, not the address point, so the caller must
    // convert the void pointer back to that base type.
    case Layout.ownClass:
        *out = static_cast<data::CPKVDFObjectImplementation*>(this);
        return S_OK;
    default:
        return CPAddressPoint::queryInterface(classId, out);
    }
}

// Layout offsets are passed through here together with the object's id, because records of the
// earlier revision hold their fields one byte later.
template <class Storage, SPAddressPointLayout Layout>
std::size_t CPKVDFAddressPointFamily<Storage, Layout>::field(std::size_t offset) {
    return data::recordField(this->m_id, offset);
}

template <class Storage, SPAddressPointLayout Layout>
void CPKVDFAddressPointFamily<Storage, Layout>::readString(std::uint32_t offset, char16_t* text, int size) {
    data::CPKVDFCache::readObjectString(this->m_id, text, size, offset);
}

// The reader returns no status, so success is judged by the first unit. Clearing the buffer
// beforehand keeps old content from passing as a text.
template <class Storage, SPAddressPointLayout Layout>
HRESULT CPKVDFAddressPointFamily<Storage, Layout>::readText(std::uint32_t offset, char16_t* text, int size) {
    if (text == nullptr || size <= 0) return E_FAIL;
    text[0] = 0;
    // Offset 0 stands for an absent text.
    if (offset != 0) readString(offset, text, size);
    return text[0] != 0 ? S_OK : E_FAIL;
}

// Only texts whose bit is set take up space, so the position depends on the lower bits. In the
// regular layout, with the mask at 15, the street text (bit 1) has its offset at 19 when the mask
// is 3, since one lower bit is set, and at 16 when the mask is 2.
template <class Storage, SPAddressPointLayout Layout>
std::uint32_t CPKVDFAddressPointFamily<Storage, Layout>::optionalText(int index) {
    const ByteView record = getRecordBytes();
    const std::size_t mask = field(Layout.textMask);
    const auto bits = record.read<std::uint8_t>(mask);
    if (!bits || ((*bits >> index) & 1) == 0) return 0;
    const int below = std::popcount(static_cast<unsigned>(*bits & ((1u << index) - 1)));
    const std::size_t at = mask + 1 + kReferenceSize * static_cast<std::size_t>(below);
    // A set bit does not prove that the record is long enough; an offset beyond its end counts as
    // an absent text.
    if (record.at(at, kReferenceSize) == nullptr) return 0;
    return readUInt24(record, at);
}

template <class Storage, SPAddressPointLayout Layout>
HRESULT CPKVDFAddressPointFamily<Storage, Layout>::getHouseNumber(char16_t* text, int size) {
    const ByteView record = getRecordBytes();
    const std::size_t at = field(Layout.houseNumber);
    // A record too short for the field gives offset 0, which readText turns into an empty text and
    // E_FAIL.
    return readText(record.at(at, kReferenceSize) ? readUInt24(record, at) : 0, text, size);
}

template <class Storage, SPAddressPointLayout Layout>
HRESULT CPKVDFAddressPointFamily<Storage, Layout>::getExtraText(char16_t* text, int size) {
    return readText(optionalText(kExtraText), text, size);
}

// Reads only the point's own street text and does not turn to the road, so a caller can tell the
// two sources apart.
template <class Storage, SPAddressPointLayout Layout>
HRESULT CPKVDFAddressPointFamily<Storage, Layout>::getStoredStreetName(char16_t* text, int size) {
    return readText(optionalText(kStreetText), text, size);
}

template <class Storage, SPAddressPointLayout Layout>
HRESULT CPKVDFAddressPointFamily<Storage, Layout>::getStreetName(char16_t* text, int size) {
    const std::uint32_t street = optionalText(kStreetText);
    // A set offset settles the matter: even if its text turns out empty, the road's name is not
    // asked for.
    if (street != 0) {
        base::ignoreResult(readText(street, text, size), "a value that is missing keeps its default");
        return S_OK;
    }
    // Cleared because the road lookup can fail before it writes anything.
    if (text != nullptr && size > 0) text[0] = 0;
    return this->roadNameText(getRoadId(), text, size);
}

// A null id makes the base class search for the nearest road, since this family keeps the default
// of bindsToNearestRoad.
template <class Storage, SPAddressPointLayout Layout>
data::IDObject_t CPKVDFAddressPointFamily<Storage, Layout>::getRoadId() {
    return storedReference(getRecordBytes(), field(Layout.road), this->m_id);
}

// The member templates are defined in this source file, so each storage and layout pair used
// elsewhere must be instantiated here. These lines have to follow the definitions, as only members
// defined by then are instantiated.
template class CPKVDFAddressPointFamily<data::CPKVDFPointImplementation, kRegularAddressPointLayout>;
template class CPKVDFAddressPointFamily<data::CPKVDFPDAPointImplementation, kCompactAddressPointLayout>;

// Memory family.

const data::CPObjectImplementationClass* CPMemoryAddressPointImplementation::getImplementationClass() {
    return &CPMemoryAddressPointImplementationClass::instance();
}

HRESULT CPMemoryAddressPointImplementation::queryInterface(std::uint16_t classId, void** out) {
    switch (classId) {
    case data::kClassObjectImplementation:
    case data::kClassMemoryObjectImplementation:
        *out = static_cast<data::CPMemoryObjectImplementation*>(this);
        return S_OK;
    // Yields the complete object, while the storage ids above yield the storage base; the two
    // pointers must not be exchanged.
    case kClassMemoryAddressPoint:
        *out = this;
        return S_OK;
    default:
        return CPAddressPoint::queryInterface(classId, out);
    }
}

// A point has no extent, so both corners are its position; either output may be null.
HRESULT CPMemoryAddressPointImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    if (min != nullptr) *min = geometry::CPPointGeometry(m_position);
    if (max != nullptr) *max = geometry::CPPointGeometry(m_position);
    return S_OK;
}

HRESULT CPMemoryAddressPointImplementation::getPosition(geometry::CPPOINT* out) {
    *out = m_position;
    return S_OK;
}

// Rebuilds one member geometry and returns its address. Every caller shares that object, and a
// later setPosition shows in it only after another call.
geometry::CPPointGeometry* CPMemoryAddressPointImplementation::getPointGeometry() {
    m_geometry = geometry::CPPointGeometry(m_position);
    return &m_geometry;
}

HRESULT CPMemoryAddressPointImplementation::getHouseNumber(char16_t* text, int size) {
    return copyStored(m_houseNumber, text, size);
}

HRESULT CPMemoryAddressPointImplementation::getExtraText(char16_t* text, int size) { return noText(text, size); }

// Answers only the text given to setTexts and does not turn to the road's name, even when a road
// id is set.
HRESULT CPMemoryAddressPointImplementation::getStreetName(char16_t* text, int size) {
    return copyStored(m_street, text, size);
}

// The street given at run time is not reported as a stored one: this answers an empty text with
// S_OK.
HRESULT CPMemoryAddressPointImplementation::getStoredStreetName(char16_t* text, int size) { return noText(text, size); }

void CPMemoryAddressPointImplementation::setPosition(const geometry::CPPointGeometry& point) {
    m_position = *point.getPoint();
}

// A null text is stored as empty, because a string must not be assigned from a null pointer. The
// first argument is ignored.
void CPMemoryAddressPointImplementation::setTexts(const char16_t*, const char16_t* street,
                                                  const char16_t* houseNumber) {
    m_street = street != nullptr ? street : u"";
    m_houseNumber = houseNumber != nullptr ? houseNumber : u"";
}

// Address point names.

const data::CPObjectClass* CPAddressPointName::getClass() { return &CPAddressPointNameClass::instance(); }

HRESULT CPAddressPointName::queryInterface(std::uint16_t classId, void** out) {
    if (classId == kClassAddressPointName) {
        *out = this;
        return S_OK;
    }
    return CPObject::queryInterface(classId, out);
}

const data::CPObjectImplementationClass* CPKVDFAddressPointNameImplementation::getImplementationClass() {
    return &CPKVDFAddressPointNameImplementationClass::instance();
}

HRESULT CPKVDFAddressPointNameImplementation::queryInterface(std::uint16_t classId, void** out) {
    return queryStorageFirst(classId, out, {kClassKVDFAddressPointName});
}

void CPKVDFAddressPointNameImplementation::readString(std::uint32_t offset, char16_t* text, int size) {
    data::CPKVDFCache::readObjectString(m_id, text, size, offset);
}

HRESULT CPKVDFAddressPointNameImplementation::fetch(data::IDObject_t id, CPSmartPtr<CPObject>* out) {
    return features::fetchObject(id, out);
}

// The bounds check comes before the offset is read, so a short record fails with the buffer
// already emptied.
HRESULT CPKVDFAddressPointNameImplementation::getText(char16_t* text, int size) {
    if (text == nullptr || size <= 0) return E_FAIL;
    text[0] = 0;
    const ByteView record = getRecordBytes();
    const std::size_t at = data::recordField(m_id, kNameTextField);
    if (record.at(at, kReferenceSize) == nullptr) return E_FAIL;
    readString(readUInt24(record, at), text, size);
    return text[0] != 0 ? S_OK : E_FAIL;
}

// Entry i lies at 2 + 3 * i behind the 16-bit count, so the third reference starts at byte 8. An
// absent list is a success that adds nothing.
HRESULT CPKVDFAddressPointNameImplementation::getAddressPoints(CPObjectArray& points) {
    const ByteView list = SPRelPtr16::get(getRecordBytes(), data::recordField(m_id, kPointListField));
    if (list.empty()) return S_OK;
    const int count = list.read<std::uint16_t>(0).value_or(0);
    for (int i = 0; i < count; ++i) {
        const data::IDObject_t id = storedReference(list, 2 + kReferenceSize * static_cast<std::size_t>(i), m_id);
        CPSmartPtr<CPObject> point;
        // The null check comes first, so an empty reference is never passed to the fetch.
        if (id == data::kNullObjectId || base::failed(fetch(id, &point)) || !point) return E_FAIL;
        points.add(point);
    }
    return S_OK;
}

// Walks the same list as getAddressPoints but loads nothing, so an id returned here may still
// belong to a point that cannot be fetched. The vector is not cleared first.
HRESULT CPKVDFAddressPointNameImplementation::getAddressPointIds(std::vector<data::IDObject_t>& ids) {
    const ByteView list = SPRelPtr16::get(getRecordBytes(), data::recordField(m_id, kPointListField));
    if (list.empty()) return S_OK;
    const int count = list.read<std::uint16_t>(0).value_or(0);
    for (int i = 0; i < count; ++i) {
        const data::IDObject_t id = storedReference(list, 2 + kReferenceSize * static_cast<std::size_t>(i), m_id);
        if (id == data::kNullObjectId) return E_FAIL;
        ids.push_back(id);
    }
    return S_OK;
}

// Uses the same layout offset as getRoadId, so both read the same field. Class id and offset
// belong to the regular family; the compact one has a layout of its own.
bool peekAddressPointRoad(data::IDObject_t point, data::IDObject_t* road) {
    return data::CPKVDFCache::peekStoredReference(point, kClassKVDFAddressPoint,
                                                  data::recordField(point, kRegularAddressPointLayout.road), road);
}

}  // namespace features
