#include "features/road.h"

#include "features/drawing_objects.h"

namespace features {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

namespace {

constexpr unsigned kNameCapacity = 256;
constexpr int kSettlementLevel = 8;
// Bounds the climb from a district to its settlement, so that damaged data
// whose parents form a ring cannot hold the caller.
constexpr int kMaxClimb = 16;
constexpr char16_t kParentOpen[] = u" (";
constexpr char16_t kParentClose[] = u")";
constexpr char16_t kPlaceSeparator[] = u", ";

CPAdminUnitAlike* asUnit(CPObject* object) {
    if (object == nullptr) return nullptr;
    void* answer = nullptr;
    if (base::failed(object->queryInterface(kClassAdminUnitAlike, &answer)) || answer == nullptr) return nullptr;
    return static_cast<CPAdminUnitAlike*>(answer);
}

// A street called by a number ("12", "A1") is shown without its place.
bool isNumberLike(const char16_t* text) {
    if (text[0] == 0) return false;
    for (const char16_t* c = text + 1; *c != 0; ++c) {
        if (*c < u'0' || *c > u'9') return false;
    }
    return true;
}

// The unit's parent as a unit, or null.
CPSmartPtr<CPAdminUnitAlike> parentOf(CPAdminUnitAlike& unit) {
    CPSmartPtr<CPObject> parent;
    if (base::failed(unit.getParent(&parent)) || !parent) return {};
    return CPSmartPtr<CPAdminUnitAlike>(asUnit(parent.get()));
}

// Writes the settlement of the street's first road, with its parent
// settlement in brackets; false when nothing was written.
bool writePlace(CPRoadName& name, char16_t* text, unsigned maxLength) {
    CPObjectArray roads;
    name.getRoads(roads);
    if (roads.getSize() == 0 || !roads[0]) return false;
    void* answer = nullptr;
    if (base::failed(roads[0]->queryInterface(kClassRoad, &answer)) || answer == nullptr) return false;
    CPSmartPtr<CPAdminUnitAlike> unit;
    if (base::failed(static_cast<CPRoad*>(answer)->getAdminUnit(&unit)) || !unit) return false;
    // Districts and other parts of a settlement lie below it.
    for (int step = 0; step < kMaxClimb && unit->getLevel() > kSettlementLevel; ++step) {
        CPSmartPtr<CPAdminUnitAlike> parent = parentOf(*unit);
        if (!parent || parent.get() == unit.get()) break;
        unit = parent;
    }
    if (unit->getLevel() != kSettlementLevel) return false;
    char16_t unitName[kNameCapacity] = {};
    if (unit->getName(unitName, kNameCapacity) != S_OK || unitName[0] == 0) return false;
    appendText(text, maxLength, unitName);
    CPSmartPtr<CPAdminUnitAlike> parent = parentOf(*unit);
    char16_t parentName[kNameCapacity] = {};
    if (parent && parent.get() != unit.get() && parent->getLevel() == kSettlementLevel &&
        parent->getName(parentName, kNameCapacity) == S_OK && parentName[0] != 0) {
        appendText(text, maxLength, kParentOpen);
        appendText(text, maxLength, parentName);
        appendText(text, maxLength, kParentClose);
    }
    return true;
}

}  // namespace

HRESULT CPRoadName::queryInterface(std::uint16_t classId, void** out) {
    if (classId == kClassRoadName) {
        *out = this;
        return S_OK;
    }
    return CPSpatialObject::queryInterface(classId, out);
}

HRESULT CPRoadName::getDisplayName(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return S_OK;
    text[0] = 0;
    char16_t own[kNameCapacity] = {};
    if (getName(own, kNameCapacity - 1) != S_OK || own[0] == 0) copyText(own, kNameCapacity, kNamelessStreetText);
    if (!isNumberLike(own) && writePlace(*this, text, maxLength)) appendText(text, maxLength, kPlaceSeparator);
    appendText(text, maxLength, own);
    return S_OK;
}

HRESULT CPRoadName::getRoads(CPObjectArray& list) {
    const int components = getComponentCount();
    for (int i = 0; i < components; ++i) {
        CPSmartPtr<CPObject> component = getComponent(i);
        auto* aggregate = dynamic_cast<data::CPAggregate*>(component.get());
        if (aggregate == nullptr) continue;
        const int members = aggregate->getMemberCount();
        for (int m = 0; m < members; ++m) {
            CPSmartPtr<CPObject> member = aggregate->getMember(m);
            if (member) list.add(member);
        }
    }
    return S_OK;
}

std::uint16_t CPRoadName::getSettlementFeatureCode() {
    CPSmartPtr<CPAdminUnitAlike> unit;
    if (base::failed(getAdminUnit(&unit)) || !unit) return 0;
    return unit->getLevel() == kSettlementLevel ? unit->getFeatureCode() : 0;
}

}  // namespace features
