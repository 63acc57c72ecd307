/*
 * Reads route-number objects from two record layouts and sorts lists of their texts. The compact
 * class reads each field from the record whenever it is asked, while the K3 class decodes its
 * variable-length header once and answers from that copy. Names in both go through readText, which
 * turns a string-table offset into characters and fails on an empty result. sortRouteNumberTexts
 * works without the objects: it reads strings by file index and offset, builds a key for each and
 * leaves the comparison to compareRouteNumbers.
 */
#include "features/route_number.h"

#include "data/kvdf_cache.h"
#include "data/kvdf_regular_implementation.h"
#include "data/object_cache.h"
#include "data/packed_coords.h"
#include "features/object_fetch.h"
#include "features/record_decoders.h"
#include "features/route_number_order.h"
#include "geometry/point_geometry.h"

#include <algorithm>
#include <vector>

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDARouteNumberImplementation, CPKVDFPDARouteNumberImplementationClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPK3RouteNumberImpl, CPK3RouteNumberImplClass,
                                          data::CPK3ComplexImpl::CPK3ComplexImplClass)

namespace {

// Offsets of fields in a compact record. field() passes them through data::recordField together
// with the object id, so they are not to be used as raw positions.
constexpr std::size_t kNameField = 3;
constexpr std::size_t kSecondTextField = 6;
constexpr std::size_t kBoundsField = 12;
// Bytes in one packed grid point. The second corner of the box starts this far after the first: 12
// + 5 = 17, so the box ends with byte 21.
constexpr std::size_t kGridPointSize = 5;
// Route-number texts are short; longer ones are cut.
constexpr int kSortTextCapacity = 129;

// Success is judged by the buffer alone: still empty after the read means E_FAIL. A null or
// zero-length buffer is refused before anything is written.
HRESULT readText(data::IDObject_t id, std::uint32_t offset, char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    // Without this, a read that writes nothing would leave the caller's old text to pass for a
    // result.
    text[0] = 0;
    data::CPKVDFCache::readObjectString(id, text, static_cast<int>(maxLength), offset);
    return text[0] != 0 ? S_OK : E_FAIL;
}

}  // namespace

// Compact records.

const data::CPObjectImplementationClass* CPKVDFPDARouteNumberImplementation::getImplementationClass() {
    return &CPKVDFPDARouteNumberImplementationClass::instance();
}

HRESULT CPKVDFPDARouteNumberImplementation::queryInterface(std::uint16_t classId, void** out) {
    return queryStorageFirst(classId, out, {kClassKVDFPDARouteNumber});
}

// The view runs from the field to the end of the record, not just over the field. An offset past
// the end gives an empty view, so readers must check the length.
ByteView CPKVDFPDARouteNumberImplementation::field(std::size_t offset) {
    return getRecordView().from(data::recordField(m_id, offset)).value_or(ByteView());
}

// Both corners are decoded before either is written, so a failed call leaves min and max as they
// were. Either pointer may be null if only one corner is wanted.
HRESULT CPKVDFPDARouteNumberImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    data::CPKVDFCache* cache = data::CPKVDFCache::fromObjectId(m_id);
    const ByteView box = field(kBoundsField);
    geometry::CPPOINT a{}, b{};
    // Packed points need the grid from the file's parameter record to become coordinates, so there
    // is no answer without it.
    if (cache == nullptr || cache->getParameterRecord() == nullptr) return E_FAIL;
    const data::SPGrid grid = data::gridOf(cache->getParameterRecord());
    if (!data::decodeGridPoint(box, grid, a) ||
        !data::decodeGridPoint(box.from(kGridPointSize).value_or(ByteView()), grid, b)) {
        return E_FAIL;
    }
    if (min != nullptr) *min = geometry::CPPointGeometry(a);
    if (max != nullptr) *max = geometry::CPPointGeometry(b);
    return S_OK;
}

HRESULT CPKVDFPDARouteNumberImplementation::getName(char16_t* text, unsigned maxLength) {
    return readText(m_id, readUInt24(field(kNameField), 0), text, maxLength);
}

HRESULT CPKVDFPDARouteNumberImplementation::getSecondText(char16_t* text, unsigned maxLength) {
    return readText(m_id, readUInt24(field(kSecondTextField), 0), text, maxLength);
}

int CPKVDFPDARouteNumberImplementation::getComponentCount() { return getComplexElementCount(); }

// Any failure to fetch the element comes back as an empty pointer, so callers test the result and
// get no error code.
CPSmartPtr<CPObject> CPKVDFPDARouteNumberImplementation::getComponent(int index) {
    CPSmartPtr<CPObject> component;
    if (base::failed(getComplexElement(index, &component))) return {};
    return component;
}

HRESULT CPKVDFPDARouteNumberImplementation::getAdminUnit(CPSmartPtr<CPAdminUnitAlike>* out) {
    *out = nullptr;
    return E_FAIL;
}

// K3 records.

void SPK3RouteNumberHeader::decode(ByteView record, std::size_t start, std::uint8_t fileIndex) {
    *this = {};
    // All fields have just been reset, so each early return below leaves a header without
    // components. Values read before the return stay: a unit reference survives when the lengths
    // after it cannot be read.
    const auto header = record.read<std::uint8_t>(start);
    if (!header) return;
    std::size_t at = start + 1;
    if (*header & 1) {
        const std::uint8_t* reference = record.at(at, kReferenceSize);
        if (reference == nullptr) return;
        unit = data::unpackObjectId(reference, fileIndex);
        at += kReferenceSize;
    }
    // Each length has two bits, so a value takes at most three bytes. For header byte 0x35 bit 0
    // is set, and the lengths are 2, 2 and 1: a unit reference, two two-byte text offsets and a
    // one-byte count.
    const int lengths[3] = {(*header >> 1) & 3, (*header >> 3) & 3, (*header >> 5) & 3};
    std::uint32_t* values[3] = {&name, &second, &componentCount};
    if (!readUIntsOfLengths(record, at, lengths, values)) {
        componentCount = 0;
        return;
    }
    // The sum is made in 64 bits so that a large count cannot wrap round and pass. Only the
    // components are dropped here; the unit and both text offsets remain usable.
    if (at + std::uint64_t{kReferenceSize} * componentCount > record.size()) {
        componentCount = 0;  // the references run past the record
        return;
    }
    // Counted from the start of the record, not from `start`, because getComponent adds it to
    // getRecord().
    componentsAt = static_cast<std::uint32_t>(at);
}

const data::CPObjectImplementationClass* CPK3RouteNumberImpl::getImplementationClass() {
    return &CPK3RouteNumberImplClass::instance();
}

HRESULT CPK3RouteNumberImpl::queryInterface(std::uint16_t classId, void** out) {
    return queryStorageFirst(classId, out, {kClassK3RouteNumber});
}

// The methods here read the header through this call and not through m_header, which holds only
// defaults until the first decoding.
const SPK3RouteNumberHeader& CPK3RouteNumberImpl::getHeader() {
    decodeOnce(m_decoded, [this] {
        m_header.decode(getRecordView(), data::recordField(m_id, 0),
                        static_cast<std::uint8_t>(data::fileIndexOf(m_id)));
    });
    return m_header;
}

HRESULT CPK3RouteNumberImpl::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    return CPK3SpatialObjectImpl::getBounds(min, max);
}

HRESULT CPK3RouteNumberImpl::getName(char16_t* text, unsigned maxLength) {
    return readText(m_id, getHeader().name, text, maxLength);
}

HRESULT CPK3RouteNumberImpl::getSecondText(char16_t* text, unsigned maxLength) {
    return readText(m_id, getHeader().second, text, maxLength);
}

int CPK3RouteNumberImpl::getComponentCount() { return static_cast<int>(getHeader().componentCount); }

CPSmartPtr<CPObject> CPK3RouteNumberImpl::getComponent(int index) {
    const SPK3RouteNumberHeader& header = getHeader();
    const std::uint8_t* record = getRecord();
    // A record whose references do not fit has a count of 0, so this test also stops componentsAt
    // from being used when it was never set.
    if (index < 0 || static_cast<std::uint32_t>(index) >= header.componentCount || record == nullptr) return {};
    CPSmartPtr<CPObject> component;
    if (base::failed(getMemberObject(&component, 0, record + header.componentsAt, index))) return {};
    return component;
}

HRESULT CPK3RouteNumberImpl::getAdminUnit(CPSmartPtr<CPAdminUnitAlike>* out) {
    *out = nullptr;
    const data::IDObject_t id = getHeader().unit;
    CPSmartPtr<CPObject> unit = data::fetchObjectById(id);
    if (!unit) return E_FAIL;
    registerCachedRegionOfId(id);
    void* answer = nullptr;
    // The void pointer carries no type, so the cast below must name the very type that
    // queryInterface stores for this class id.
    if (base::failed(unit->queryInterface(kClassAdminUnitAlike, &answer)) || answer == nullptr) return E_FAIL;
    *out = static_cast<CPAdminUnitAlike*>(answer);
    return S_OK;
}

// The order of route-number texts.

HRESULT sortRouteNumberTexts(base::CPArray<base::SPTextId>& texts) {
    if (texts.getSize() < 2) return S_OK;
    struct Keyed {
        SPRouteNumberSortItem key;
        base::SPTextId text;
    };
    std::vector<Keyed> items;
    items.reserve(texts.getSize());
    for (std::uint32_t i = 0; i < texts.getSize(); ++i) {
        const base::SPTextId& text = texts[i];
        // The 24-bit offset is stored in two parts: low 0x2345 and high 0x01 give 0x12345.
        const std::uint32_t offset = text.index.getLow() | (static_cast<std::uint32_t>(text.index.getHigh()) << 16);
        // The key starts as all zero. Offset 0 keeps it that way, and compareRouteNumbers puts
        // number 0 behind the rest.
        Keyed item{SPRouteNumberSortItem(), text};
        if (offset != 0) {
            char16_t buffer[kSortTextCapacity] = {};
            data::CPKVDFCache::readString(text.kind, buffer, kSortTextCapacity, offset);
            // Guarantees an end for fromText whatever the read wrote; at most 128 characters count
            // towards the key.
            buffer[kSortTextCapacity - 1] = 0;
            item.key = SPRouteNumberSortItem::fromText(buffer);
        }
        items.push_back(item);
    }
    // Texts with equal keys keep their incoming order: "A4" and "A4a" both read as letter A,
    // number 4.
    std::stable_sort(items.begin(), items.end(),
                     [](const Keyed& a, const Keyed& b) { return compareRouteNumbers(a.key, b.key) < 0; });
    for (std::uint32_t i = 0; i < texts.getSize(); ++i) texts[i] = items[i].text;
    return S_OK;
}

}  // namespace features
