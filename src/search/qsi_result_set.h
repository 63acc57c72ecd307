#pragma once

// The results of a search: records that name a found object by id with its
// texts and score, in groups by a 16-bit group number (the object's feature
// code, or 0 when the level does not group) and, inside a group, by an
// unsigned key (the distance from the neighbourhood or route, 0 without).
// Groups and keys ascend; a result whose key equals others goes before them.

#include "base/containers/ref_count.h"
#include "base/result.h"
#include "base/text/cp_string.h"
#include "data/object.h"

#include <cstdint>
#include <map>

namespace device {

using base::HRESULT;

/// One result: the object and what the lists show of it.
struct CPGUIDKey {
    data::IDObject_t id = 0;
    std::uint16_t score = 0;
    /// Ordering hint 1 to 10, from the last digit of a feature code.
    std::int32_t priority = 0;
    base::CPString name;
    base::CPString text;
    base::CPString postcode;

    /// The object fetched from the data-set manager; null for id 0 or an
    /// object that can no longer be fetched.
    base::CPSmartPtr<data::CPObject> getObject() const;
};

/// Why a call of `add` may drop its answer: it is given a key, and then always files the record.
inline constexpr const char* kAddWithKeyCannotFail = "a record given with its key is always filed";

class CPQSIResultSet {
public:
    using Group = std::multimap<std::uint32_t, CPGUIDKey>;

    CPQSIResultSet() = default;
    virtual ~CPQSIResultSet() = default;

    /// Files a copy of the record under the low 15 bits of the group value;
    /// fails only when no key is given.
    HRESULT add(std::uint32_t groupValue, const std::uint32_t* key, const CPGUIDKey& record);
    /// Entries whose object can be fetched, over all groups.
    int getCount() const;
    void clear() { m_groups.clear(); }
    int getGroupCount() const { return static_cast<int>(m_groups.size()); }
    /// Groups ascending; inside each, entries by ascending key.
    const std::map<std::uint16_t, Group>& getGroups() const { return m_groups; }
    /// Every entry in reading order.
    template <class F>
    void forEach(F&& f) const {
        for (const auto& [group, entries] : m_groups)
            for (const auto& [key, record] : entries) f(group, key, record);
    }

private:
    std::map<std::uint16_t, Group> m_groups;
};

}  // namespace device
