#pragma once

// The base of the caches that keep their objects in memory, in a list of
// regions of their own (the memory cache and the user-data cache), with the
// queries that only walk that list. A place of the list may be empty. Such a
// cache has no extent and reads no data file; the rectangle and the filter of
// a query are not looked at.

#include "base/error.h"
#include "data/cache.h"

#include <cstdint>
#include <vector>

namespace data {

template <class Region>
class CPRegionListCache : public CPCache {
public:
    using CPCache::CPCache;

    /// Every region that holds an object of the code.
    HRESULT getObjectsByFeatureCode(std::uint16_t code, CPCollectionArray& result) override {
        for (const auto& region : m_regions)
            if (region && region->hasFeatureCode(code)) result.add(collection(region));
        return base::S_OK;
    }
    /// Every region that holds objects, written at the running count.
    HRESULT getObjectsInRectCounted(const base::SPDRect&, CPCollectionArray& result, FeatureCodeFilter,
                                    int* count) override {
        for (const auto& region : m_regions) {
            if (!region || region->getCount() == 0) continue;
            result.setAtGrow(static_cast<std::uint32_t>(*count), collection(region));
            ++*count;
        }
        return base::S_OK;
    }
    HRESULT getObjectsInRect(const base::SPDRect&, CPCollectionArray& result) override { return getRegions(result); }
    /// Every region that holds objects.
    HRESULT getRegions(CPCollectionArray& result) override {
        for (const auto& region : m_regions)
            if (region && region->getCount() > 0) result.add(collection(region));
        return base::S_OK;
    }
    HRESULT getExtent(geometry::CPPointGeometry*, geometry::CPPointGeometry*) override { return base::E_FAIL; }
    /// 1 when a region holds the code.
    int hasFeatureCode(std::uint16_t code) override {
        for (const auto& region : m_regions)
            if (region && region->hasFeatureCode(code)) return 1;
        return 0;
    }
    int getFileKind() override { return 0; }

protected:
    /// The sum of the regions' counts of the code.
    int countInRegions(std::uint16_t code) const {
        int total = 0;
        for (const auto& region : m_regions)
            if (region) total += region->getFeatureCodeCount(code);
        return total;
    }
    static base::CPSmartPtr<CPObjectCollection> collection(const base::CPSmartPtr<Region>& region) {
        return base::CPSmartPtr<CPObjectCollection>(region.get());
    }

    std::vector<base::CPSmartPtr<Region>> m_regions;
};

}  // namespace data
