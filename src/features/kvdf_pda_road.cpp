/*
 * Answers a road's attributes, names and house numbers by reading its compact record anew on each
 * call. The getters go through fields(), which brings both record layouts to the same offsets, and
 * from there follow a relative offset to the name list or the text list. Entry 0 of the name list
 * may be a street name or a route number; getRoadName() and getRouteNumbers() both test it with
 * isRouteNumber(), so it is handed out by one of them at most.
 */
#include "features/kvdf_pda_road.h"

#include "data/kvdf_cache.h"
#include "data/kvdf_regular_implementation.h"
#include "features/object_fetch.h"
#include "features/record_decoders.h"

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;

DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDARoadImplementation, CPKVDFPDARoadImplementationClass,
                                          data::CPKVDFPDALineImplementation::CPKVDFPDALineImplementationClass)

namespace {

// Offsets in the later revision's layout; fields() moves them for the earlier one.
constexpr std::size_t kAttributeField = 3;
constexpr std::size_t kNameListField = 4;
constexpr std::size_t kTextListField = 6;

}  // namespace

const data::CPObjectImplementationClass* CPKVDFPDARoadImplementation::getImplementationClass() {
    return &CPKVDFPDARoadImplementationClass::instance();
}

// Starts the view one byte before field 1. Where field 1 lies at byte 2, the view starts at byte 1
// and kAttributeField reads byte 4. If no view can be formed it is empty, and the attributes read
// as 0.
ByteView CPKVDFPDARoadImplementation::fields() {
    // Byte 0 is not read; the earlier revision keeps the rest one byte later.
    return getRecordView().from(data::recordField(m_id, 1) - 1).value_or(ByteView());
}

int CPKVDFPDARoadImplementation::attributes() { return fields().read<std::uint8_t>(kAttributeField).value_or(0); }

ByteView CPKVDFPDARoadImplementation::nameList() { return SPRelPtr16::get(fields(), kNameListField); }

HRESULT CPKVDFPDARoadImplementation::houseNumbers(int side, char16_t* text, int maxLength) {
    if (text == nullptr || maxLength <= 0) return E_FAIL;
    // Emptied first, because the result is judged by text[0] after the read.
    text[0] = 0;
    const ByteView list = SPRelPtr8::get(fields(), kTextListField);
    // A missing list or entry names the text at offset 0 of the string table.
    data::CPKVDFCache::readObjectString(m_id, text, maxLength, list.empty() ? 0 : getOptionalField24(list, side));
    return text[0] != 0 ? S_OK : E_FAIL;
}

// Tests only that the list exists, so getRoadName() can still fail after a 1, for example when
// entry 0 is a route number.
int CPKVDFPDARoadImplementation::hasName() { return SPRelPtr16::isNull(fields(), kNameListField) ? 0 : 1; }

HRESULT CPKVDFPDARoadImplementation::getRoadName(CPSmartPtr<CPObject>* out) {
    const ByteView list = nameList();
    const data::IDObject_t id = storedReference(list, 1, m_id);
    // A count of 0 rules out the reference, whatever bytes follow it.
    if (list.read<std::uint8_t>(0).value_or(0) == 0 || id == data::kNullObjectId) {
        *out = nullptr;
        return E_FAIL;
    }
    CPSmartPtr<CPObject> name;
    if (base::failed(fetchObject(id, &name)) || !name) {
        *out = nullptr;
        return E_FAIL;
    }
    registerCachedRegionOfId(id);
    CPRoadName* roadName = asRoadName(name.get());
    if (roadName == nullptr || roadName->isRouteNumber() != 0) {
        *out = nullptr;
        return E_FAIL;
    }
    *out = name;
    return S_OK;
}

// Adds one name at most and leaves the list as it was on failure.
HRESULT CPKVDFPDARoadImplementation::getRoadNames(CPObjectArray& list) {
    CPSmartPtr<CPObject> name;
    const HRESULT hr = getRoadName(&name);
    if (base::failed(hr)) return hr;
    list.add(name);
    return S_OK;
}

// A road without a name list is no error: nothing is added and the answer is S_OK.
HRESULT CPKVDFPDARoadImplementation::getRouteNumbers(CPObjectArray& list) {
    const ByteView names = nameList();
    if (names.empty()) return S_OK;
    const int count = names.read<std::uint8_t>(0).value_or(0);
    for (int i = 0; i < count; ++i) {
        // The count byte comes first, so with 3-byte references entry 2 starts at 1 + 3 * 2 = 7.
        const std::size_t at = 1 + kReferenceSize * static_cast<std::size_t>(i);
        if (names.at(at, kReferenceSize) == nullptr) break;  // the list runs past the record
        const data::IDObject_t id = storedReference(names, at, m_id);
        CPSmartPtr<CPObject> number;
        // An entry that cannot be fetched is passed over, and the ones after it are still read.
        if (id == data::kNullObjectId || base::failed(fetchObject(id, &number)) || !number) continue;
        registerCachedRegionOfId(id);
        if (i == 0) {
            CPRoadName* name = asRoadName(number.get());
            if (name == nullptr || name->isRouteNumber() == 0) continue;
        }
        list.add(number);
    }
    return S_OK;
}

}  // namespace features
