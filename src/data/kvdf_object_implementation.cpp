#include "data/kvdf_object_implementation.h"

#include "data/kvdf_cache.h"
#include "data/kvdf_layout.h"

namespace data {

using base::ByteView;

DATA_DEFINE_IMPLEMENTATION_CLASS(CPKVDFObjectImplementation, CPKVDFObjectImplementationClass,
                                 CPObjectImplementationClass)

const CPObjectImplementationClass* CPKVDFObjectImplementation::getImplementationClass() {
    return &CPKVDFObjectImplementationClass::instance();
}

const std::uint8_t* CPKVDFObjectImplementation::getRecord() {
    // A file that cannot be mapped again leaves the pointer where the old view was: null tells the reader that
    // the record cannot be had now, so that it neither reads there nor takes the record for damaged.
    if (base::failed(CPKVDFCache::ensureDataFileMapped(fileIndexOf(m_id)))) return nullptr;
    return m_record;
}

ByteView CPKVDFObjectImplementation::getRecordView() {
    CPKVDFCache* cache = CPKVDFCache::fromObjectId(m_id);
    if (!cache || base::failed(cache->ensureMappedUnlocked())) return {};
    return cache->viewOfRecord(m_id, m_record);
}

std::uint16_t CPKVDFObjectImplementation::getIndirectWord() {
    const ByteView record = getRecordView();
    CPKVDFCache* cache = CPKVDFCache::fromObjectId(m_id);
    const std::size_t field = 1 + (cache ? cache->getLayout().recordShift : 0);
    const auto target = followOffset16(record, field);
    if (!target) return 0;
    return record.read<std::uint16_t>(*target).value_or(0);
}

}  // namespace data
