#pragma once

// A road reached while collecting the links ahead of the vehicle: the road,
// its two end points and the texts it carries. A road joins the set only at
// an end of a road already in it and only when it carries on one of the
// vehicle's road's names or numbers, so the collection follows the road the
// driver is on and not every road that crosses it.

#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "config/small_types.h"
#include "data/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace routing {

class CPFCRoadInfo {
public:
    /// The record of the road the element belongs to; an empty record when the road cannot be had.
    static CPFCRoadInfo of(const kernel::SPObjectRef& element);

    /// Adds a street name or road number unless the record holds it already.
    void addName(const std::u16string& name);
    /// Whether the two roads carry at least one name or number in common.
    bool sharesNameWith(const CPFCRoadInfo& other) const;
    /// Whether the point is the road's first or last point.
    bool isEnd(std::int32_t x, std::int32_t y) const;
    const std::vector<std::u16string>& getNames() const { return m_names; }

private:
    base::CPSmartPtr<data::CPObject> m_road;
    base::CPPOINT m_first{}, m_last{};
    bool m_hasEnds = false;
    // The texts, not their references: a data file may file one street's name under several references.
    std::vector<std::u16string> m_names;
};

}  // namespace routing
