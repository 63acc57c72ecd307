/*
 * Answers for road names straight from the stored record. Each call takes a fresh view of the
 * bytes and shifts the field offset for the record's revision, so no decoded value is kept between
 * calls. Texts come from the string table, while references are completed with the name's own file
 * index and turned into objects through the object cache. The compact variant shares these steps
 * and differs in its class ids, the decoding of the bounding box and the place of the listed
 * objects.
 */
#include "features/kvdf_road_name.h"

#include "data/kvdf_cache.h"
#include "data/kvdf_regular_implementation.h"
#include "data/object_cache.h"
#include "data/packed_coords.h"
#include "features/object_fetch.h"
#include "features/record_decoders.h"

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFRoadNameImplementation, CPKVDFRoadNameImplementationClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDARoadNameImplementation, CPKVDFPDARoadNameImplementationClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)

namespace {

// These are the offsets of the later revision. None is used raw: each passes through field(),
// which adds the shift of the earlier one.
constexpr std::size_t kNameTextField = 3;
constexpr std::size_t kSecondTextField = 6;
constexpr std::size_t kUnitField = 9;
constexpr std::size_t kBoundsField = 12;

}  // namespace

const data::CPObjectImplementationClass* CPKVDFRoadNameImplementation::getImplementationClass() {
    return &CPKVDFRoadNameImplementationClass::instance();
}

HRESULT CPKVDFRoadNameImplementation::queryInterface(std::uint16_t classId, void** out) {
    return queryStorageFirst(classId, out);
}

std::size_t CPKVDFRoadNameImplementation::field(std::size_t offset) { return data::recordField(m_id, offset); }

void CPKVDFRoadNameImplementation::readString(std::uint32_t offset, char16_t* text, int maxLength) {
    data::CPKVDFCache::readObjectString(m_id, text, maxLength, offset);
}

// Without a cache this fails; otherwise the cache's own result is passed on. Callers that need the
// object also test the pointer.
HRESULT CPKVDFRoadNameImplementation::fetch(data::IDObject_t id, CPSmartPtr<CPObject>* out) {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return E_FAIL;
    return cache->getObject(&id, out);
}

void CPKVDFRoadNameImplementation::keepRegion(data::IDObject_t id) { registerCachedRegionOfId(id); }

// The text is cleared before the record is looked at, because readString reports no result: an
// empty buffer afterwards is the only sign that nothing was read. A stored empty text therefore
// also gives E_FAIL.
HRESULT CPKVDFRoadNameImplementation::readText(std::size_t offset, char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    text[0] = 0;
    const ByteView record = getRecordBytes();
    if (record.at(field(offset), kReferenceSize) == nullptr) return E_FAIL;
    readString(readUInt24(record, field(offset)), text, static_cast<int>(maxLength));
    return text[0] != 0 ? S_OK : E_FAIL;
}

HRESULT CPKVDFRoadNameImplementation::getName(char16_t* text, unsigned maxLength) {
    return readText(kNameTextField, text, maxLength);
}

HRESULT CPKVDFRoadNameImplementation::getSecondText(char16_t* text, unsigned maxLength) {
    return readText(kSecondTextField, text, maxLength);
}

// The four numbers lie side by side, so with the field at 12 they start at 12, 16, 20 and 24. All
// are read before either corner is written: a record that ends early leaves both outputs
// unchanged. Either pointer may be null when the caller wants one corner.
HRESULT CPKVDFRoadNameImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    const ByteView record = getRecordBytes();
    const std::size_t at = field(kBoundsField);
    const auto minX = record.read<std::int32_t>(at), minY = record.read<std::int32_t>(at + 4);
    const auto maxX = record.read<std::int32_t>(at + 8), maxY = record.read<std::int32_t>(at + 12);
    if (!minX || !minY || !maxX || !maxY) return E_FAIL;
    if (min != nullptr) *min = geometry::CPPointGeometry(*minX, *minY);
    if (max != nullptr) *max = geometry::CPPointGeometry(*maxX, *maxY);
    return S_OK;
}

// Stored references carry no file index, so they can only name objects of the same data file as
// the road name.
data::IDObject_t CPKVDFRoadNameImplementation::reference(ByteView bytes, std::size_t at) {
    const std::uint8_t* stored = bytes.at(at, kReferenceSize);
    if (stored == nullptr) return data::kNullObjectId;
    return data::unpackObjectId(stored, static_cast<unsigned char>(data::fileIndexOf(m_id)));
}

int CPKVDFRoadNameImplementation::getComponentCount() { return getComplexElementCount(); }

// A null id and a failed fetch both give an empty pointer, so the caller must test each component
// before using it.
CPSmartPtr<CPObject> CPKVDFRoadNameImplementation::getComponent(int index) {
    const data::IDObject_t id = getComplexElementId(index);
    CPSmartPtr<CPObject> component;
    if (id == data::kNullObjectId || base::failed(fetch(id, &component))) return {};
    return component;
}

HRESULT CPKVDFRoadNameImplementation::getAdminUnit(CPSmartPtr<CPAdminUnitAlike>* out) {
    *out = nullptr;
    const ByteView record = getRecordBytes();
    // The range is tested apart from reference(), which answers null both for a field outside the
    // record and for a stored 0. Here the first is a failure and the second means that the name
    // has no unit: S_OK with a null out.
    if (record.at(field(kUnitField), kReferenceSize) == nullptr) return E_FAIL;
    const data::IDObject_t id = reference(record, field(kUnitField));
    if (id == data::kNullObjectId) return S_OK;
    CPSmartPtr<CPObject> unit;
    if (base::failed(fetch(id, &unit)) || !unit) return E_FAIL;
    // The region is marked only once the unit has really been fetched.
    keepRegion(id);
    void* answer = nullptr;
    if (base::failed(unit->queryInterface(kClassAdminUnitAlike, &answer)) || answer == nullptr) return E_FAIL;
    *out = static_cast<CPAdminUnitAlike*>(answer);
    return S_OK;
}

HRESULT CPKVDFRoadNameImplementation::getListedObjects(CPObjectArray& list) {
    // Only the offset field is shifted for the revision; positions inside the list count from the
    // list's own start. A name without a list succeeds and adds nothing.
    const ByteView listed = SPRelPtr8::get(getRecordBytes(), field(listedObjectsField()));
    if (listed.empty()) return S_OK;
    const int count = listed.read<std::uint16_t>(0).value_or(0);
    for (int i = 0; i < count; ++i) {
        // The entries follow the two count bytes, so entry 2 starts at 2 + 3 * 2 = 8.
        const data::IDObject_t id = reference(listed, 2 + kReferenceSize * static_cast<std::size_t>(i));
        CPSmartPtr<CPObject> object;
        // One bad entry ends the walk with E_FAIL, but the objects added before it stay in the
        // caller's list.
        if (id == data::kNullObjectId || base::failed(fetch(id, &object)) || !object) return E_FAIL;
        list.add(object);
    }
    return S_OK;
}

// Compact family.

const data::CPObjectImplementationClass* CPKVDFPDARoadNameImplementation::getImplementationClass() {
    return &CPKVDFPDARoadNameImplementationClass::instance();
}

HRESULT CPKVDFPDARoadNameImplementation::queryInterface(std::uint16_t classId, void** out) {
    if (classId == kClassKVDFPDARoadName) {
        *out = static_cast<data::CPKVDFObjectImplementation*>(this);
        return S_OK;
    }
    return CPKVDFRoadNameImplementation::queryInterface(classId, out);
}

// Packed points mean nothing without the grid of their data file, so the file's cache and its
// parameter record must be there first.
HRESULT CPKVDFPDARoadNameImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    data::CPKVDFCache* cache = data::CPKVDFCache::fromObjectId(m_id);
    if (cache == nullptr || cache->getParameterRecord() == nullptr) return E_FAIL;
    const data::SPGrid grid = data::gridOf(cache->getParameterRecord());
    const ByteView record = getRecordBytes();
    const auto first = record.from(field(kBoundsField));
    // Each packed point takes 5 bytes: the corners fill bytes 12-16 and 17-21, which puts the
    // listed-objects offset at 22. The 5 is added after field(), so the revision shift is applied
    // once.
    const auto second = record.from(field(kBoundsField) + 5);
    geometry::CPPOINT low;
    geometry::CPPOINT high;
    // Both corners must decode before an output is written, so a failure never leaves half a box.
    if (!first || !second || !data::decodeGridPoint(*first, grid, low) || !data::decodeGridPoint(*second, grid, high)) {
        return E_FAIL;
    }
    if (min != nullptr) *min = geometry::CPPointGeometry(low.x, low.y);
    if (max != nullptr) *max = geometry::CPPointGeometry(high.x, high.y);
    return S_OK;
}

}  // namespace features
