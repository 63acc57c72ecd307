#pragma once

// A region of the memory cache: up to 511 objects in insertion order, the
// number of objects per feature code, and a lifetime after which the region
// may be purged. Its archive form (serial class id 153) is the number of
// stored objects followed by those objects.

#include "base/containers/array.h"
#include "base/io/archive.h"
#include "data/object_collection.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace data {

inline constexpr std::uint16_t kClassMemoryRegionCollection = 153;
/// Lifetime of a region opened by object creation, in milliseconds.
inline constexpr std::int32_t kMemoryRegionLifetimeMs = 1500000;

class CPMemoryRegionCollection : public CPObjectCollection, public base::CPSerializableObject {
public:
    CPMemoryRegionCollection() = default;
    CPMemoryRegionCollection(int region, std::int32_t lifetimeMs, int fileIndex);

    int getFirstPosition() override;
    HRESULT getNextOfFeatureCode(SPCollectionPos* iterator, base::CPSmartPtr<CPObject>* out) override;
    HRESULT getNext(int* position, base::CPSmartPtr<CPObject>* out) override;
    HRESULT removeAt(int* position) override;
    using CPObjectCollection::findFirstOfFeatureCode;
    HRESULT findFirstOfFeatureCode(SPCollectionPos* iterator, std::uint16_t featureCode) override;
    int getFirstFeatureCodePosition() override;
    std::uint16_t getNextFeatureCode(int* position) override;
    /// (-1, -1, -1, -1) and not valid: memory objects have no region extent.
    HRESULT getExtent(CPRECT* out, bool* valid) override;
    int getRegionKey() override;

    int getCount() const { return static_cast<int>(m_objects.size()); }
    /// Removes the first object with an equal id; E_FAIL when none.
    HRESULT removeObject(const base::CPSmartPtr<CPObject>& object);
    int hasFeatureCode(std::uint16_t code) const;
    int getFeatureCodeCount(std::uint16_t code) const;
    HRESULT addObject(const base::CPSmartPtr<CPObject>& object);
    HRESULT getAt(int index, base::CPSmartPtr<CPObject>* out) const;
    /// Removes the object at the index from the objects (the counts stay).
    HRESULT removeAtIndex(int index);

    std::uint16_t getClassId() const override { return kClassMemoryRegionCollection; }
    HRESULT serialize(base::CPArchive& archive) override;

    int getRegionNumber() const { return m_region; }
    std::int32_t getLifetime() const { return m_lifetimeMs; }
    std::uint32_t getLastAddition() const { return m_lastAddition; }
    void setLastAddition(std::uint32_t tick) { m_lastAddition = tick; }
    /// True when the lifetime is 0, nothing was added yet, or more than the
    /// lifetime has passed since the last addition (tick counts wrap).
    bool hasExpired(std::uint32_t now) const;

    /// Removes the object at the index and decrements its code's count.
    void removeCounted(std::size_t index);

private:
    void countDown(std::uint16_t code);

    int m_region = 0;
    std::vector<base::CPSmartPtr<CPObject>> m_objects;
    std::vector<std::pair<std::uint16_t, std::int32_t>> m_featureCodes;
    std::int32_t m_lifetimeMs = 0;
    std::uint32_t m_lastAddition = 0;
};

/// Enters the region's creator in the class factory table.
void registerMemoryRegionClass();

}  // namespace data
