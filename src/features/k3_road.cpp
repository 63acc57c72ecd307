/*
 * Reads a road record through a header that is decoded once and gives the offsets for the text,
 * reference and geometry getters. The referenced name objects are fetched anew on each call:
 * getRoadName tries only the first reference, while getRouteNumbers walks through them and keeps
 * the route numbers. An unreadable header byte counts as zero, which leaves a road without
 * references.
 */
#include "features/k3_road.h"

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

DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPK3RoadImpl, CPK3RoadImplClass, data::CPK3LineImpl::CPK3LineImplClass)

namespace {

constexpr std::size_t kHeaderField = 0;
constexpr std::size_t kAttributeField = 1;
constexpr std::size_t kFirstField = 2;

}  // namespace

const data::CPObjectImplementationClass* CPK3RoadImpl::getImplementationClass() {
    return &CPK3RoadImplClass::instance();
}

HRESULT CPK3RoadImpl::queryInterface(std::uint16_t classId, void** out) { return queryStorageFirst(classId, out); }

// The offsets in the header count from the start of this view, so the difference between revisions
// stays inside this method. The view is empty when the record does not reach its first field.
ByteView CPK3RoadImpl::fields() {
    // The earlier revision starts the record's fields two bytes later.
    return getRecordView().from(data::recordField(m_id, kHeaderField)).value_or(ByteView());
}

const SPK3RoadHeader& CPK3RoadImpl::getHeader() {
    decodeOnce(m_decoded, [this] {
        const ByteView bytes = fields();
        const int header = bytes.read<std::uint8_t>(kHeaderField).value_or(0);
        // A header byte of 0x26 gives a = 2, b = 1 and two references: the first text offset lies
        // at 2, the second at 4, the references at 5 and the geometry at 5 + 2 * kReferenceSize.
        const int a = header & 3, b = (header >> 2) & 3;
        m_header.referenceCount = header >> 4;
        m_header.side1 = readUIntOfLength(bytes, kFirstField, a);
        m_header.side2 = readUIntOfLength(bytes, kFirstField + a, b);
        m_header.referencesAt = kFirstField + a + b;
        m_header.geometryAt = m_header.referencesAt + kReferenceSize * m_header.referenceCount;
        if (hasGeometryLength()) {
            std::uint32_t length = 0;
            // The length stands before the line, so geometryAt moves past its bytes to the line
            // itself. When no length can be read, used is 0 and afterGeometryAt stays 0, meaning
            // that nothing follows.
            const int used = readVarUInt(bytes.from(m_header.geometryAt).value_or(ByteView()), length);
            m_header.geometryAt += static_cast<std::size_t>(used);
            m_header.afterGeometryAt = used != 0 ? m_header.geometryAt + length : 0;
        }
    });
    return m_header;
}

int CPK3RoadImpl::attributes() { return fields().read<std::uint8_t>(kAttributeField).value_or(0); }

const std::uint8_t* CPK3RoadImpl::lineBlock() {
    const std::size_t at = getHeader().geometryAt;
    const ByteView bytes = fields();
    // A line that would start at or beyond the end of the record gives null instead of a pointer
    // outside it.
    return at < bytes.size() ? bytes.data() + at : nullptr;
}

data::IDObject_t CPK3RoadImpl::reference(int index) {
    const SPK3RoadHeader& header = getHeader();
    // The index is not checked against the reference count here; getRoadName and getRouteNumbers
    // keep it below that count.
    return storedReference(fields(), header.referencesAt + kReferenceSize * static_cast<std::size_t>(index), m_id);
}

geometry::CPGeometry* CPK3RoadImpl::getGeometry() { return CPK3LineImpl::getGeometry(lineBlock()); }

HRESULT CPK3RoadImpl::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    // The result is not needed; the call makes sure the header is decoded before the base method
    // runs.
    getHeader();
    return CPK3LineImpl::getBounds(min, max);
}

geometry::CPPolylineGeometry* CPK3RoadImpl::getPolyline() {
    return static_cast<geometry::CPPolylineGeometry*>(getGeometry());
}

HRESULT CPK3RoadImpl::getHouseNumbersSide1(char16_t* text, int maxLength) {
    if (text == nullptr || maxLength <= 0) return E_FAIL;
    // Clearing the text first lets the test at the end tell whether anything was read, since the
    // result of the read itself is not looked at.
    text[0] = 0;
    data::CPKVDFCache::readObjectString(m_id, text, maxLength, getHeader().side1);
    return text[0] != 0 ? S_OK : E_FAIL;
}

HRESULT CPK3RoadImpl::getHouseNumbersSide2(char16_t* text, int maxLength) {
    if (text == nullptr || maxLength <= 0) return E_FAIL;
    text[0] = 0;
    data::CPKVDFCache::readObjectString(m_id, text, maxLength, getHeader().side2);
    return text[0] != 0 ? S_OK : E_FAIL;
}

// Any reference counts, so a road with route numbers alone also answers 1 while getRoadName gives
// E_FAIL for it.
int CPK3RoadImpl::hasName() { return getHeader().referenceCount > 0 ? 1 : 0; }

HRESULT CPK3RoadImpl::getRoadName(CPSmartPtr<CPObject>* out) {
    *out = nullptr;
    if (getHeader().referenceCount == 0) return E_FAIL;
    const data::IDObject_t id = reference(0);
    if (id == data::kNullObjectId) return E_FAIL;
    CPSmartPtr<CPObject> name;
    const HRESULT fetched = fetchObject(id, &name);
    if (base::failed(fetched)) return fetched;
    if (!name) return E_FAIL;
    registerCachedRegionOfId(id);
    CPRoadName* roadName = asRoadName(name.get());
    // A road without a street name has a route number as its first reference, which must not pass
    // as the name.
    if (roadName == nullptr || roadName->isRouteNumber() != 0) return E_FAIL;
    *out = name;
    return S_OK;
}

HRESULT CPK3RoadImpl::getRoadNames(CPObjectArray& list) {
    CPSmartPtr<CPObject> name;
    const HRESULT hr = getRoadName(&name);
    if (base::failed(hr)) return hr;
    // The name is appended and the list is not emptied first, unlike in getRouteNumbers.
    list.add(name);
    return S_OK;
}

HRESULT CPK3RoadImpl::getRouteNumbers(CPObjectArray& list) {
    list.removeAll();
    const int count = getHeader().referenceCount;
    // The walk starts at 0 because the first reference may already be a route number; a street
    // name there is dropped by the isRouteNumber test.
    for (int i = 0; i < count; ++i) {
        const data::IDObject_t id = reference(i);
        CPSmartPtr<CPObject> number;
        // A reference cut off by the record's end is as unfetchable as a damaged one.
        const HRESULT fetched = id == data::kNullObjectId ? E_FAIL : fetchObject(id, &number);
        // Numbers added before the failure remain in the list, so a failed call can leave a
        // partial result.
        if (base::failed(fetched)) return fetched;
        if (!number) continue;
        registerCachedRegionOfId(id);
        CPRoadName* name = asRoadName(number.get());
        if (name != nullptr && name->isRouteNumber() != 0) list.add(number);
    }
    return S_OK;
}

}  // namespace features
