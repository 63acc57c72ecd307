/*
 * Reads address points and address point names out of K3 records, and supplies the class objects
 * for these two and for the compact address point, whose reads come from its base template. The K3
 * getters go through getDecoded(), which unpacks the record into m_values on first use. What it
 * keeps are string-table offsets and object ids, not texts or objects, so each call still looks up
 * the text in the string table or fetches the points by id.
 */
#include "features/address_point_families.h"

#include "data/kvdf_cache.h"
#include "data/kvdf_regular_implementation.h"
#include "features/object_fetch.h"
#include "features/record_decoders.h"

#include <bit>

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDAAddressPointImplementation, CPKVDFPDAAddressPointImplementationClass,
                                          data::CPKVDFPDAPointImplementation::CPKVDFPDAPointImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPK3AddressPointImpl, CPK3AddressPointImplClass,
                                          data::CPK3PointImpl::CPK3PointImplClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPK3AddressPointNameImpl, CPK3AddressPointNameImplClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)

namespace {

// K3 records.
constexpr std::size_t kK3PointRoadField = 1;
// One length byte and the three bytes of the road's reference come first, so the variable-length
// offsets begin at 4.
constexpr std::size_t kK3PointFirstField = 4;
constexpr std::size_t kK3NameFirstField = 3;

/// Reads the text at a string-table offset; offset 0 is an absent text.
HRESULT readStoredText(data::IDObject_t id, std::uint32_t offset, char16_t* text, int size) {
    if (text == nullptr || size <= 0) return E_FAIL;
    text[0] = 0;
    if (offset != 0) data::CPKVDFCache::readObjectString(id, text, size, offset);
    return text[0] != 0 ? S_OK : E_FAIL;
}

/// The record of a K3 object from its first field on.
ByteView k3Fields(data::CPKVDFObjectImplementation& object) {
    // Starting at field 0 of the record's own revision lets callers use one set of field numbers.
    // A record too short for that gives an empty view.
    return object.getRecordView().from(data::recordField(object.getObjectId(), 0)).value_or(ByteView());
}

}  // namespace

// Compact address point.

const data::CPObjectImplementationClass* CPKVDFPDAAddressPointImplementation::getImplementationClass() {
    return &CPKVDFPDAAddressPointImplementationClass::instance();
}

// K3 address point.

const data::CPObjectImplementationClass* CPK3AddressPointImpl::getImplementationClass() {
    return &CPK3AddressPointImplClass::instance();
}

// The storage ids yield a CPKVDFObjectImplementation pointer and the rest is left to
// CPAddressPoint. Callers must cast the void pointer back to the base that belongs to the id they
// asked for.
HRESULT CPK3AddressPointImpl::queryInterface(std::uint16_t classId, void** out) {
    switch (classId) {
    case data::kClassObjectImplementation:
    case data::kClassKVDFObjectImplementation:
    case kClassK3AddressPoint:
        *out = static_cast<data::CPKVDFObjectImplementation*>(this);
        return S_OK;
    default:
        return CPAddressPoint::queryInterface(classId, out);
    }
}

geometry::CPPointGeometry* CPK3AddressPointImpl::getPointGeometry() {
    // The downcast holds only while CPK3PointImpl::getGeometry() builds a point geometry.
    return static_cast<geometry::CPPointGeometry*>(CPK3PointImpl::getGeometry(nullptr));
}

const SPK3AddressPointRecord& CPK3AddressPointImpl::getDecoded() {
    decodeOnce(m_decoded, [this] {
        const ByteView bytes = k3Fields(*this);
        // Each offset starts where the one before it ends. With a length byte of 0x16 the lengths
        // are 2, 1 and 1, so the house number is read at 4, the extra text at 6 and the street at
        // 7. A missing length byte counts as three lengths of 0.
        const int lengths = bytes.read<std::uint8_t>(0).value_or(0);
        const int house = lengths & 3, extra = (lengths >> 2) & 3, street = (lengths >> 4) & 3;
        m_values.road = storedReference(bytes, kK3PointRoadField, m_id);
        m_values.houseNumber = readUIntOfLength(bytes, kK3PointFirstField, house);
        m_values.extraText = readUIntOfLength(bytes, kK3PointFirstField + house, extra);
        m_values.street = readUIntOfLength(bytes, kK3PointFirstField + house + extra, street);
    });
    return m_values;
}

HRESULT CPK3AddressPointImpl::readText(std::uint32_t offset, char16_t* text, int size) {
    return readStoredText(m_id, offset, text, size);
}

HRESULT CPK3AddressPointImpl::getHouseNumber(char16_t* text, int size) {
    return readText(getDecoded().houseNumber, text, size);
}

HRESULT CPK3AddressPointImpl::getExtraText(char16_t* text, int size) {
    return readText(getDecoded().extraText, text, size);
}

HRESULT CPK3AddressPointImpl::getStoredStreetName(char16_t* text, int size) {
    return readText(getDecoded().street, text, size);
}

HRESULT CPK3AddressPointImpl::getStreetName(char16_t* text, int size) {
    if (getDecoded().street != 0) return readText(getDecoded().street, text, size);
    // Emptied before the road is asked, so a lookup that fails without writing leaves no old text
    // behind.
    if (text != nullptr && size > 0) text[0] = 0;
    return roadNameText(getRoadId(), text, size);
}

// K3 address point name.

const data::CPObjectImplementationClass* CPK3AddressPointNameImpl::getImplementationClass() {
    return &CPK3AddressPointNameImplClass::instance();
}

HRESULT CPK3AddressPointNameImpl::queryInterface(std::uint16_t classId, void** out) {
    return queryStorageFirst(classId, out, {kClassK3AddressPointName});
}

const SPK3AddressPointNameRecord& CPK3AddressPointNameImpl::getDecoded() {
    decodeOnce(m_decoded, [this] {
        const ByteView bytes = k3Fields(*this);
        const auto numbers = bytes.from(kK3NameFirstField);
        // Leaving early keeps the defaults: name offset 0 makes getText() fail, and count 0 makes
        // getAddressPoints() answer S_OK with nothing added.
        if (!numbers) return;
        std::uint32_t name = 0, count = 0;
        // The result is the number of bytes used, with 0 taken as failure; the count is read only
        // where a readable name offset ends.
        const int first = readVarUInt(*numbers, name);
        const auto rest = first > 0 ? numbers->from(static_cast<std::size_t>(first)) : std::nullopt;
        const int second = rest ? readVarUInt(*rest, count) : 0;
        if (second == 0) return;  // a damaged header names nothing
        m_values.name = name;
        m_values.count = count;
        // With a two-byte name offset and a one-byte count the references start at 3 + 2 + 1 = 6.
        m_values.referencesAt = kK3NameFirstField + static_cast<std::size_t>(first + second);
    });
    return m_values;
}

HRESULT CPK3AddressPointNameImpl::getText(char16_t* text, int size) {
    return readStoredText(m_id, getDecoded().name, text, size);
}

// Points are appended to what the array already holds, and those added before a failure stay in
// it.
HRESULT CPK3AddressPointNameImpl::getAddressPoints(CPObjectArray& points) {
    const SPK3AddressPointNameRecord& values = getDecoded();
    const ByteView bytes = k3Fields(*this);
    for (std::uint32_t i = 0; i < values.count; ++i) {
        const data::IDObject_t id = storedReference(bytes, values.referencesAt + kReferenceSize * i, m_id);
        CPSmartPtr<CPObject> point;
        const HRESULT fetched = id == data::kNullObjectId ? E_FAIL : fetchObject(id, &point);
        if (fetched != S_OK) return fetched;
        // A fetch may answer S_OK without an object; that counts as a failure, so no null entry
        // reaches the array.
        if (!point) return E_FAIL;
        points.add(point);
    }
    return S_OK;
}

}  // namespace features
