#pragma once

// A data-file object class for the readers' tests: it answers the 32-bit
// value at record byte 1 (byte 3 in the earlier revision, behind the table
// index) and counts how many of it were made.

#include "../support/record_object.h"
#include "data/kvdf_cache.h"
#include "kvdf_test_file.h"

namespace kvdftest {

inline constexpr std::uint16_t kRecordObjectClassId = 2001;

class RecordObject : public testsupport::RecordOnlyObject {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(RecordObjectClass, kRecordObjectClassId, RecordObject);

    RecordObject() { ++made(); }
    const data::CPObjectImplementationClass* getImplementationClass() override {
        return &RecordObjectClass::instance();
    }
    /// The value stored in the record; -1 when the record cannot be read.
    std::int64_t value() {
        data::CPKVDFCache* cache = data::CPKVDFCache::fromObjectId(m_id);
        const std::size_t shift = cache && cache->getLayout().early ? 2 : 0;
        const auto v = getRecordView().read<std::int32_t>(1 + shift);
        return v ? *v : -1;
    }
    static int& made() {
        static int count = 0;
        return count;
    }
};

/// A record holding one value: a marker byte and the 32-bit value; the
/// earlier revision puts the feature-code table index first.
inline Bytes valueRecord(bool early, std::int32_t value, std::uint16_t tableIndex = 0) {
    Bytes record;
    std::size_t at = 0;
    if (early) {
        put16(record, 0, tableIndex);
        at = 2;
    }
    put8(record, at, 0x7E);
    put32(record, at + 1, static_cast<std::uint32_t>(value));
    put32(record, at + 5, 0);
    return record;
}

}  // namespace kvdftest
