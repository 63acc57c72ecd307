#include "data/object_index.h"

#include "data/kvdf_object_implementation.h"

namespace data {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;

namespace {

/// A field of n bits at bit position p, low bit first. The bits are taken
/// from a 64-bit window at byte p / 8, so that fields up to 32 bits wide
/// keep their high bits whatever p mod 8 is (a 32-bit window would cut
/// fields wider than 25 bits). Bytes past the end read as 0; the caller
/// checks that the whole table lies inside the view.
std::uint32_t readBits(base::ByteView bytes, std::uint32_t position, int width) {
    std::uint64_t window = 0;
    for (std::uint32_t i = 0; i < 8; ++i) {
        const auto byte = bytes.read<std::uint8_t>(position / 8 + i);
        window |= static_cast<std::uint64_t>(byte.value_or(0)) << (8 * i);
    }
    const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
    return static_cast<std::uint32_t>((window >> (position % 8)) & mask);
}

}  // namespace

CPObjectIndex::CPObjectIndex(base::ByteView objectTable, const SPObjectIdLayout& layout) : m_layout(layout) {
    if (!objectTable.has(0, 2)) return;
    const int count = static_cast<int>(readBits(objectTable, 0, 9)) + 1;
    const int width = static_cast<int>(readBits(objectTable, 9, 5)) + 1;
    const std::uint32_t tableSize = static_cast<std::uint32_t>((count * width + 21) / 8);
    if (!objectTable.has(0, tableSize)) return;
    m_count = count;
    m_stepWidth = width;
    m_tableSize = tableSize;
    m_offsets.resize(static_cast<std::size_t>(count));
    m_offsets[0] = tableSize;
    std::uint32_t position = 14;
    for (int s = 1; s < count; ++s) {
        m_offsets[static_cast<std::size_t>(s)] =
            m_offsets[static_cast<std::size_t>(s - 1)] + readBits(objectTable, position, width);
        position += static_cast<std::uint32_t>(width);
    }
    m_objects.resize(static_cast<std::size_t>(count) + 1);
    m_valid = true;
}

bool CPObjectIndex::isForeign(CPObject* object, int region) const {
    IDObject_t id = kNullObjectId;
    object->getId(&id);
    return m_layout.regionOf(id) != region;
}

HRESULT CPObjectIndex::relocate(int region, std::ptrdiff_t delta) {
    for (CPSmartPtr<CPObject>& element : m_objects) {
        if (!element) continue;
        void* implementation = nullptr;
        if (base::failed(element->queryInterface(kClassKVDFObjectImplementation, &implementation)) || !implementation) {
            return E_FAIL;
        }
        if (!isForeign(element.get(), region))
            static_cast<CPKVDFObjectImplementation*>(implementation)->relocate(delta);
    }
    return S_OK;
}

CPSmartPtr<CPObject> CPObjectIndex::get(int slot) const {
    if (slot < 0 || slot >= getSize()) return {};
    return m_objects[static_cast<std::size_t>(slot)];
}

HRESULT CPObjectIndex::set(int slot, CPObject* object) {
    if (slot < 0) return E_FAIL;
    getOrGrow(slot) = object;
    return S_OK;
}

HRESULT CPObjectIndex::clear(int slot) {
    if (slot < 0 || slot >= getSize()) return E_FAIL;
    m_objects[static_cast<std::size_t>(slot)] = nullptr;
    return S_OK;
}

CPSmartPtr<CPObject>& CPObjectIndex::getOrGrow(int slot) {
    if (slot >= getSize()) m_objects.resize(static_cast<std::size_t>(slot) + 1);
    return m_objects[static_cast<std::size_t>(slot)];
}

int CPObjectIndex::collectForeign(int region, int first, int last, CPObject** out, int capacity, int* count) {
    int found = 0;
    if (first >= 0 && last + 1 <= getSize()) {
        for (int slot = first; slot <= last && found < capacity; ++slot) {
            CPObject* object = m_objects[static_cast<std::size_t>(slot)].get();
            if (object && isForeign(object, region)) out[found++] = object;
        }
    }
    if (count) *count = found;
    return found;
}

int CPObjectIndex::releaseOwnRange(int region, int first, int last) {
    if (first < 0 || last + 1 > getSize()) return 0;
    int allFree = 1;
    for (int slot = first; slot <= last; ++slot) {
        CPSmartPtr<CPObject>& element = m_objects[static_cast<std::size_t>(slot)];
        if (!element) continue;
        if (isForeign(element.get(), region)) {
            element = nullptr;
        } else if (element->getRefCount() > 2) {
            allFree = 0;
        }
    }
    return allFree;
}

int CPObjectIndex::canReleaseAll(int region) {
    int allFree = 1;
    for (CPSmartPtr<CPObject>& element : m_objects) {
        if (!element) continue;
        if (isForeign(element.get(), region)) {
            element = nullptr;
        } else if (element->getRefCount() > 1) {
            allFree = 0;
        }
    }
    return allFree;
}

HRESULT CPObjectIndex::releaseAt(int region, int slot) {
    if (slot < 0 || slot >= getSize()) return E_FAIL;
    CPSmartPtr<CPObject>& element = m_objects[static_cast<std::size_t>(slot)];
    if (element && !isForeign(element.get(), region) && element->getRefCount() > 2) return E_FAIL;
    element = nullptr;
    return S_OK;
}

HRESULT CPObjectIndex::releaseAll(int region) {
    for (std::size_t slot = 1; slot < m_objects.size(); ++slot) {
        CPSmartPtr<CPObject>& element = m_objects[slot];
        if (element && !isForeign(element.get(), region) && element->getRefCount() > 1) return E_FAIL;
        element = nullptr;
    }
    return S_OK;
}

}  // namespace data
