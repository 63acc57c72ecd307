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

constexpr std::size_t kReferenceSize = 3;

// Compact address point fields (later revision).
constexpr std::size_t kPDARoadField = 6;
constexpr std::size_t kPDAHouseNumberField = 9;
constexpr std::size_t kPDAMaskField = 12;
constexpr int kExtraText = 0;
constexpr int kStreetText = 1;

// K3 records.
constexpr std::size_t kK3PointRoadField = 1;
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
    return object.getRecordView().from(data::recordField(object.getObjectId(), 0)).value_or(ByteView());
}

}  // namespace

// Compact address point.

const data::CPObjectImplementationClass* CPKVDFPDAAddressPointImplementation::getImplementationClass() {
    return &CPKVDFPDAAddressPointImplementationClass::instance();
}

HRESULT CPKVDFPDAAddressPointImplementation::queryInterface(std::uint16_t classId, void** out) {
    switch (classId) {
    case data::kClassObjectImplementation:
    case data::kClassKVDFObjectImplementation:
    case data::kClassKVDFSpatialImplementation:
    case data::kClassKVDFPDAPointImplementation:
    case kClassKVDFPDAAddressPoint:
        *out = static_cast<data::CPKVDFObjectImplementation*>(this);
        return S_OK;
    default:
        return CPAddressPoint::queryInterface(classId, out);
    }
}

geometry::CPPointGeometry* CPKVDFPDAAddressPointImplementation::getPointGeometry() {
    return static_cast<geometry::CPPointGeometry*>(CPKVDFPDAPointImplementation::getGeometry());
}

HRESULT CPKVDFPDAAddressPointImplementation::readText(std::uint32_t offset, char16_t* text, int size) {
    return readStoredText(m_id, offset, text, size);
}

std::uint32_t CPKVDFPDAAddressPointImplementation::optionalText(int index) {
    const ByteView record = getRecordView();
    const std::size_t mask = data::recordField(m_id, kPDAMaskField);
    const auto bits = record.read<std::uint8_t>(mask);
    if (!bits || ((*bits >> index) & 1) == 0) return 0;
    const int below = std::popcount(static_cast<unsigned>(*bits & ((1u << index) - 1)));
    const std::size_t at = mask + 1 + kReferenceSize * static_cast<std::size_t>(below);
    return record.at(at, kReferenceSize) != nullptr ? readUInt24(record, at) : 0;
}

HRESULT CPKVDFPDAAddressPointImplementation::getHouseNumber(char16_t* text, int size) {
    const ByteView record = getRecordView();
    const std::size_t at = data::recordField(m_id, kPDAHouseNumberField);
    return readText(record.at(at, kReferenceSize) ? readUInt24(record, at) : 0, text, size);
}

HRESULT CPKVDFPDAAddressPointImplementation::getExtraText(char16_t* text, int size) {
    return readText(optionalText(kExtraText), text, size);
}

HRESULT CPKVDFPDAAddressPointImplementation::getStoredStreetName(char16_t* text, int size) {
    return readText(optionalText(kStreetText), text, size);
}

HRESULT CPKVDFPDAAddressPointImplementation::getStreetName(char16_t* text, int size) {
    const std::uint32_t street = optionalText(kStreetText);
    if (street != 0) {
        readText(street, text, size);
        return S_OK;
    }
    if (text != nullptr && size > 0) text[0] = 0;
    return roadNameText(getRoadId(), text, size);
}

data::IDObject_t CPKVDFPDAAddressPointImplementation::getRoadId() {
    return storedReference(getRecordView(), data::recordField(m_id, kPDARoadField), m_id);
}

// K3 address point.

const data::CPObjectImplementationClass* CPK3AddressPointImpl::getImplementationClass() {
    return &CPK3AddressPointImplClass::instance();
}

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
    return static_cast<geometry::CPPointGeometry*>(CPK3PointImpl::getGeometry(nullptr));
}

const SPK3AddressPointRecord& CPK3AddressPointImpl::getDecoded() {
    decodeOnce(m_decoded, [this] {
        const ByteView bytes = k3Fields(*this);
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
        if (!numbers) return;
        std::uint32_t name = 0, count = 0;
        const int first = readVarUInt(*numbers, name);
        const auto rest = first > 0 ? numbers->from(static_cast<std::size_t>(first)) : std::nullopt;
        const int second = rest ? readVarUInt(*rest, count) : 0;
        if (second == 0) return;  // a damaged header names nothing
        m_values.name = name;
        m_values.count = count;
        m_values.referencesAt = kK3NameFirstField + static_cast<std::size_t>(first + second);
    });
    return m_values;
}

HRESULT CPK3AddressPointNameImpl::getText(char16_t* text, int size) {
    return readStoredText(m_id, getDecoded().name, text, size);
}

HRESULT CPK3AddressPointNameImpl::getAddressPoints(CPObjectArray& points) {
    const SPK3AddressPointNameRecord& values = getDecoded();
    const ByteView bytes = k3Fields(*this);
    for (std::uint32_t i = 0; i < values.count; ++i) {
        const data::IDObject_t id = storedReference(bytes, values.referencesAt + kReferenceSize * i, m_id);
        CPSmartPtr<CPObject> point;
        const HRESULT fetched = id == data::kNullObjectId ? E_FAIL : fetchObject(id, &point);
        if (fetched != S_OK) return fetched;
        if (!point) return E_FAIL;
        points.add(point);
    }
    return S_OK;
}

}  // namespace features
