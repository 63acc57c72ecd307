#pragma once

// The live objects of one region of a data file by slot number (1-based;
// element 0 is unused), and the region's decoded table of record offsets.
//
// The offset table is bit-packed from bit 0 of its first byte: 9 bits hold
// N - 1 (N objects, 1 to 512), 5 bits hold w - 1 (step width w, 1 to 32),
// then N - 1 fields of w bits. Its size in bytes, (N * w + 21) / 8, is also
// the offset of slot 1; slot s + 1 lies the s-th field further on.

#include "base/codec/byte_view.h"
#include "base/containers/ref_count.h"
#include "data/object.h"

#include <cstdint>
#include <vector>

namespace data {

class CPObjectIndex {
public:
    /// What the first bytes of an offset table say of it, read without
    /// decoding its fields: the object count, the step width and the table's
    /// size. `valid` is false when the table does not fit the bytes given.
    struct SPTableShape {
        bool valid = false;
        int count = 0;
        int stepWidth = 0;
        std::uint32_t tableSize = 0;
    };
    static SPTableShape shapeOf(base::ByteView objectTable);

    /// Decodes the offset table at the start of the region's object table.
    /// A table that does not fit the bytes given leaves the index invalid,
    /// with no offsets.
    CPObjectIndex(base::ByteView objectTable, const SPObjectIdLayout& layout = kPcObjectIdLayout);
    virtual ~CPObjectIndex() = default;
    CPObjectIndex(const CPObjectIndex&) = delete;
    CPObjectIndex& operator=(const CPObjectIndex&) = delete;

    /// Moves the record pointer of every cached object of the region by
    /// delta bytes; E_FAIL at an object that is no data-file object.
    virtual HRESULT relocate(int region, std::ptrdiff_t delta);

    bool isValid() const { return m_valid; }
    int getObjectCount() const { return m_count; }
    int getStepWidth() const { return m_stepWidth; }
    std::uint32_t getTableSize() const { return m_tableSize; }
    /// The record offset of a slot (1-based), counted from the start of the object table.
    std::uint32_t getRecordOffset(int slot) const { return m_offsets[static_cast<std::size_t>(slot - 1)]; }
    /// The number of elements of the object array (slots plus the unused element 0).
    int getSize() const { return static_cast<int>(m_objects.size()); }

    /// The element, or an empty pointer beyond the array.
    base::CPSmartPtr<CPObject> get(int slot) const;
    HRESULT set(int slot, CPObject* object);
    HRESULT clear(int slot);
    /// Grows the array up to the slot and hands out the element.
    base::CPSmartPtr<CPObject>& getOrGrow(int slot);
    /// Writes the objects of other regions held in first..last to out (at
    /// most capacity); returns their number, also stored in count.
    int collectForeign(int region, int first, int last, CPObject** out, int capacity, int* count);
    /// Clears the objects of other regions in first..last; 1 when every own
    /// object there is held by nobody but the index and the caller.
    int releaseOwnRange(int region, int first, int last);
    /// Clears the objects of other regions; 1 when every own object is held
    /// by the index alone.
    int canReleaseAll(int region);
    HRESULT releaseAt(int region, int slot);
    /// Clears from slot 1 on; stops with E_FAIL at an own object held by others.
    HRESULT releaseAll(int region);

private:
    bool isForeign(CPObject* object, int region) const;

    std::vector<base::CPSmartPtr<CPObject>> m_objects;
    int m_count = 0;
    int m_stepWidth = 0;
    std::uint32_t m_tableSize = 0;
    std::vector<std::uint32_t> m_offsets;
    SPObjectIdLayout m_layout;
    bool m_valid = false;
};

}  // namespace data
