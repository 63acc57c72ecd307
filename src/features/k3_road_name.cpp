/*
 * Decodes a road-name record with fields of variable length, where each offset depends on the
 * lengths before it. The header is worked out once and then serves the texts, the components and
 * the listed objects. Components are fetched one at a time under a count limited by the record's
 * size, while the listed objects are fetched in one pass that ends at the first failure. The
 * administrative unit has a fixed place and is read without the header.
 */
#include "features/k3_road_name.h"

#include "data/kvdf_cache.h"
#include "data/kvdf_regular_implementation.h"
#include "features/object_fetch.h"
#include "features/record_decoders.h"

#include <algorithm>

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPK3RoadNameImpl, CPK3RoadNameImplClass,
                                          data::CPK3ComplexImpl::CPK3ComplexImplClass)

namespace {

constexpr std::size_t kHeaderField = 0;
constexpr std::size_t kUnitField = 1;
constexpr std::size_t kFirstField = 4;

}  // namespace

const data::CPObjectImplementationClass* CPK3RoadNameImpl::getImplementationClass() {
    return &CPK3RoadNameImplClass::instance();
}

HRESULT CPK3RoadNameImpl::queryInterface(std::uint16_t classId, void** out) {
    return queryStorageFirst(classId, out, {kClassK3RoadName});
}

ByteView CPK3RoadNameImpl::fields() {
    return getRecordView().from(data::recordField(m_id, kHeaderField)).value_or(ByteView());
}

const SPK3RoadNameHeader& CPK3RoadNameImpl::getHeader() {
    decodeOnce(m_decoded, [this] {
        const ByteView bytes = fields();
        const int header = bytes.read<std::uint8_t>(kHeaderField).value_or(0);
        // A header byte of 0x56 gives a = 2 and b, m and k = 1: the name offset lies at 4, the
        // second text's at 6, the component count at 7 and the components at 8. With two
        // components the listed count follows at 8 + 2 * kReferenceSize, and the listed references
        // one byte later.
        const int a = header & 3, b = (header >> 2) & 3, m = (header >> 4) & 3, k = (header >> 6) & 3;
        std::size_t at = kFirstField;
        m_header.name = readUIntOfLength(bytes, at, a);
        at += a;
        m_header.secondText = readUIntOfLength(bytes, at, b);
        at += b;
        m_header.componentCount = readUIntOfLength(bytes, at, m);
        at += m;
        m_header.componentsAt = at;
        at += kReferenceSize * m_header.componentCount;
        m_header.listedCount = readUIntOfLength(bytes, at, k);
        m_header.listedAt = at + k;
    });
    return m_header;
}

HRESULT CPK3RoadNameImpl::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    return CPK3SpatialObjectImpl::getBounds(min, max);
}

HRESULT CPK3RoadNameImpl::readText(std::uint32_t offset, char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    // The buffer is emptied first so that a read that brings nothing shows as an empty text and
    // becomes E_FAIL.
    text[0] = 0;
    data::CPKVDFCache::readObjectString(m_id, text, static_cast<int>(maxLength), offset);
    return text[0] != 0 ? S_OK : E_FAIL;
}

HRESULT CPK3RoadNameImpl::getName(char16_t* text, unsigned maxLength) {
    return readText(getHeader().name, text, maxLength);
}

HRESULT CPK3RoadNameImpl::getSecondText(char16_t* text, unsigned maxLength) {
    return readText(getHeader().secondText, text, maxLength);
}

int CPK3RoadNameImpl::getComponentCount() {
    const SPK3RoadNameHeader& header = getHeader();
    // A count that runs past the record counts only the references that are there.
    const std::size_t size = fields().size();
    // The comparison keeps the unsigned subtraction from wrapping when the components would start
    // beyond the record. The division rounds down, so a reference only partly present is not
    // counted.
    const std::size_t room = size > header.componentsAt ? (size - header.componentsAt) / kReferenceSize : 0;
    return static_cast<int>(std::min<std::size_t>(header.componentCount, room));
}

CPSmartPtr<CPObject> CPK3RoadNameImpl::getComponent(int index) {
    // This check also guards the pointer arithmetic below: an index under the count means that its
    // whole reference lies inside the record.
    if (index < 0 || index >= getComponentCount()) return {};
    CPSmartPtr<CPObject> component;
    const std::uint8_t* references = fields().data() + getHeader().componentsAt;
    // A failed fetch gives the same empty pointer as an index out of range, so callers cannot tell
    // the two apart.
    if (base::failed(getMemberObject(&component, 0, references, index))) return {};
    return component;
}

HRESULT CPK3RoadNameImpl::getListedObjects(CPObjectArray& list) {
    const SPK3RoadNameHeader& header = getHeader();
    const ByteView bytes = fields();
    for (std::uint32_t i = 0; i < header.listedCount; ++i) {
        const data::IDObject_t id = storedReference(bytes, header.listedAt + kReferenceSize * i, m_id);
        CPSmartPtr<CPObject> object;
        // A null id, a failed fetch and a fetch without an object all end the walk with E_FAIL.
        // Objects added before that stay in the list, which is not emptied at the start either.
        if (id == data::kNullObjectId || base::failed(fetchObject(id, &object)) || !object) return E_FAIL;
        list.add(object);
    }
    return S_OK;
}

HRESULT CPK3RoadNameImpl::getAdminUnit(CPSmartPtr<CPAdminUnitAlike>* out) {
    *out = nullptr;
    const ByteView bytes = fields();
    // A record too short to hold the whole reference is an error, while a stored null reference
    // means there is no unit and succeeds. Callers must therefore test the pointer even after
    // S_OK.
    if (bytes.at(kUnitField, kReferenceSize) == nullptr) return E_FAIL;
    const data::IDObject_t id = storedReference(bytes, kUnitField, m_id);
    if (id == data::kNullObjectId) return S_OK;
    CPSmartPtr<CPObject> unit;
    if (base::failed(fetchObject(id, &unit)) || !unit) return E_FAIL;
    registerCachedRegionOfId(id);
    void* answer = nullptr;
    // The fetched object has to offer the administrative-unit interface; one of another class is
    // refused here, before the cast.
    if (base::failed(unit->queryInterface(kClassAdminUnitAlike, &answer)) || answer == nullptr) return E_FAIL;
    *out = static_cast<CPAdminUnitAlike*>(answer);
    return S_OK;
}

}  // namespace features
