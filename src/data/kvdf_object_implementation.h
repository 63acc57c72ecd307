#pragma once

// The implementation base of objects read in place from a memory-mapped map
// data file: the object id and a pointer to the object's record inside the
// mapping. When the file is mapped again at another address, every cached
// object's record pointer is moved by the same distance.

#include "base/codec/byte_view.h"
#include "data/object_implementation.h"

#include <cstdint>

namespace data {

class CPKVDFObjectImplementation : public CPObjectImplementation {
public:
    DATA_IMPLEMENTATION_CLASS(CPKVDFObjectImplementationClass, kClassKVDFObjectImplementation);

    const CPObjectImplementationClass* getImplementationClass() override;
    CPKVDFObjectImplementation* asKVDFImplementation() final { return this; }
    /// True for an object that only stands in for one stored elsewhere; the
    /// region deletes it once it has handed out the object it leads to.
    virtual bool isForwarder() = 0;

    void init(const std::uint8_t* record, IDObject_t id) {
        m_record = record;
        m_id = id;
    }
    IDObject_t getObjectId() const { return m_id; }
    /// Makes sure the object's data file is mapped (without the data-access
    /// lock) and returns the record pointer; null when the file cannot be
    /// mapped.
    const std::uint8_t* getRecord();
    /// The bytes from the record on, inside the mapping or its region's copy;
    /// empty when the record cannot be had.
    base::ByteView getRecordView();
    /// The 16-bit value at the target of the relative offset at record byte
    /// 1 (one byte later in the earlier revision); 0 without a target.
    std::uint16_t getIndirectWord();
    /// The record pointer as it stands, without making sure the file is mapped.
    const std::uint8_t* getRecordPointer() const { return m_record; }
    /// Moves the record pointer by delta bytes.
    void relocate(std::ptrdiff_t delta) { m_record += delta; }

protected:
    IDObject_t m_id = kNullObjectId;
    const std::uint8_t* m_record = nullptr;
};

}  // namespace data
