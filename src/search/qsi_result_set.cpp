/*
 * Files search results in ordered groups and fetches their objects again by id through the object
 * cache. Counting tries such a fetch for each record, so it costs more than reading a size and can
 * answer less than was filed.
 */
#include "search/qsi_result_set.h"

#include "data/object_cache.h"

namespace device {

base::CPSmartPtr<data::CPObject> CPGUIDKey::getObject() const {
    base::CPSmartPtr<data::CPObject> object;
    data::CPObjectCache* manager = nullptr;
    if (id == 0 || base::failed(data::getObjectCache(&manager)) || !manager) return object;
    const data::IDObject_t key = id;
    if (base::failed(manager->getObject(&key, &object))) object = nullptr;
    return object;
}

HRESULT CPQSIResultSet::add(std::uint32_t groupValue, const std::uint32_t* key, const CPGUIDKey& record) {
    if (!key) return base::E_POINTER;
    // The mask drops the top bit, so 0x8123 and 0x0123 share group 0x0123.
    Group& group = m_groups[static_cast<std::uint16_t>(groupValue & 0x7FFF)];
    // The hint at the first equal key puts the new entry before the equal ones.
    group.emplace_hint(group.lower_bound(*key), *key, record);
    return base::S_OK;
}

int CPQSIResultSet::getCount() const {
    int count = 0;
    forEach([&](std::uint16_t, std::uint32_t, const CPGUIDKey& record) {
        if (record.getObject()) ++count;
    });
    return count;
}

}  // namespace device
