/*
 * Decodes the packed offset table of a region and keeps the region's created objects by slot. The
 * constructor turns the stored steps into running offsets and sizes the slot array, which can grow
 * later. An object counts as foreign when the region in its id differs from the region the caller
 * passes in. The release operations drop foreign objects freely, but let the reference count
 * decide about the region's own, so callers must pass the region this index belongs to.
 */
#include "data/object_index.h"

#include "data/kvdf_object_implementation.h"

#include <bit>
#include <cstring>

namespace data {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;

namespace {

/// Reads fields of up to 32 bits, low bit first, from bit 0 of a table on.
/// It takes a byte only when the next field needs it, so a table whose
/// fields the caller has checked to lie in the bytes is never read past.
class CPBitFields {
public:
    explicit CPBitFields(const std::uint8_t* bytes) : m_bytes(bytes) {}
    std::uint32_t next(int width) {
        while (m_held < width) {
            // Fewer than 32 bits are held when a byte is added, so the 64-bit window cannot
            // overflow.
            m_window |= static_cast<std::uint64_t>(m_bytes[m_next++]) << m_held;
            m_held += 8;
        }
        // The mask is built in 64 bits because a width of 32 would make a 32-bit shift undefined.
        const auto value = static_cast<std::uint32_t>(m_window & ((std::uint64_t{1} << width) - 1));
        m_window >>= width;
        m_held -= width;
        return value;
    }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_next = 0;
    std::uint64_t m_window = 0;
    int m_held = 0;
};

}  // namespace

// Reads the 14-bit header, a 9-bit count and a 5-bit step width, both stored less one, giving 1 to
// 512 entries and 1 to 32 bits. The size is the header plus count steps, rounded up to whole
// bytes: 3 entries of 10 bits take 14 + 30 = 44 bits, and (30 + 21) / 8 gives 6 bytes. A view
// shorter than that leaves the shape invalid.
CPObjectIndex::SPTableShape CPObjectIndex::shapeOf(base::ByteView objectTable) {
    SPTableShape shape;
    if (!objectTable.has(0, 2)) return shape;
    CPBitFields fields(objectTable.data());
    shape.count = static_cast<int>(fields.next(9)) + 1;
    shape.stepWidth = static_cast<int>(fields.next(5)) + 1;
    shape.tableSize = static_cast<std::uint32_t>((shape.count * shape.stepWidth + 21) / 8);
    shape.valid = objectTable.has(0, shape.tableSize);
    return shape;
}

CPObjectIndex::CPObjectIndex(base::ByteView objectTable, const SPObjectIdLayout& layout) : m_layout(layout) {
    const SPTableShape shape = shapeOf(objectTable);
    if (!shape.valid) return;
    m_count = shape.count;
    m_stepWidth = shape.stepWidth;
    m_tableSize = shape.tableSize;
    m_offsets.resize(static_cast<std::size_t>(m_count));
    // The first entry starts right behind the table, and each later one adds its step to the one
    // before. With a table of 6 bytes and steps 20 and 35 the offsets are 6, 26 and 61.
    m_offsets[0] = m_tableSize;
    // Each field is cut from eight bytes read at its first byte, while eight bytes lie in the table; a field
    // is at most 32 bits from bit 0 to 7 of its first byte, so the eight bytes always hold it whole.
    const std::uint8_t* bytes = objectTable.data();
    const std::size_t size = objectTable.size();
    const std::uint64_t mask = (std::uint64_t{1} << m_stepWidth) - 1;
    std::uint64_t bit = 14;  // after the count and the width
    std::uint32_t offset = m_tableSize;
    int s = 1;
    for (; s < m_count && bit / 8 + 8 <= size; ++s, bit += static_cast<std::uint64_t>(m_stepWidth)) {
        std::uint64_t window = 0;
        std::memcpy(&window, bytes + bit / 8, sizeof window);
        if constexpr (std::endian::native == std::endian::big) window = __builtin_bswap64(window);
        offset += static_cast<std::uint32_t>((window >> (bit % 8)) & mask);
        m_offsets[static_cast<std::size_t>(s)] = offset;
    }
    // Near the end of the view an eight-byte read would run past it, so the remaining steps are
    // read byte by byte, after dropping the bits of the first byte that belong to earlier fields.
    if (s < m_count) {
        CPBitFields fields(bytes + bit / 8);
        (void)fields.next(static_cast<int>(bit % 8));
        for (; s < m_count; ++s) {
            offset += fields.next(m_stepWidth);
            m_offsets[static_cast<std::size_t>(s)] = offset;
        }
    }
    // One element more than the count, because slots are numbered from 1.
    m_objects.resize(static_cast<std::size_t>(m_count) + 1);
    m_valid = true;
}

// Compares only the region bits of the id. In the PC layout id 0x60305 is region 3, slot 3, file
// 5, so it is foreign to region 4 but not to region 3. If getId leaves the id unset, the region is
// 0.
bool CPObjectIndex::isForeign(CPObject* object, int region) const {
    IDObject_t id = kNullObjectId;
    object->getId(&id);
    return m_layout.regionOf(id) != region;
}

HRESULT CPObjectIndex::relocate(int region, std::ptrdiff_t delta) {
    for (CPSmartPtr<CPObject>& element : m_objects) {
        if (!element) continue;
        void* implementation = nullptr;
        // This is required of foreign objects too, since it comes before the region test. A
        // failure ends the loop with the objects of earlier slots already relocated.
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

// The slot must not be negative; set checks that first. The reference points into m_objects, so do
// not keep it across a call that may grow the array.
CPSmartPtr<CPObject>& CPObjectIndex::getOrGrow(int slot) {
    if (slot >= getSize()) m_objects.resize(static_cast<std::size_t>(slot) + 1);
    return m_objects[static_cast<std::size_t>(slot)];
}

// The range includes last, and one that does not fit the array finds nothing. The pointers written
// to out carry no reference of their own, so they last only as long as something else holds the
// objects.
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

// Empties the foreign slots of the range even when the answer is 0; own objects stay in place in
// either case. An own object with 2 references still counts as free, one with 3 does not.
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

// Not a pure query: foreign objects are dropped along the way. The limit is stricter than in
// releaseOwnRange, as an own object may have no reference besides the one held here.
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
    // A foreign object is let go whatever its count, and an empty slot succeeds as well.
    if (element && !isForeign(element.get(), region) && element->getRefCount() > 2) return E_FAIL;
    element = nullptr;
    return S_OK;
}

HRESULT CPObjectIndex::releaseAll(int region) {
    for (std::size_t slot = 1; slot < m_objects.size(); ++slot) {
        CPSmartPtr<CPObject>& element = m_objects[slot];
        // Stops at the first own object still held elsewhere, with earlier slots already emptied.
        // canReleaseAll applies the same limit without dropping own objects.
        if (element && !isForeign(element.get(), region) && element->getRefCount() > 1) return E_FAIL;
        element = nullptr;
    }
    return S_OK;
}

}  // namespace data
