#pragma once

// The cache of objects that exist only in memory (GPS fixes, route
// calculators, neighbourhoods, crossroads, search results, drawn shapes). It
// hands out object ids at one of the in-memory file indexes, keeps its objects
// in regions of 511 slots, lets regions expire after a lifetime and can write
// itself to and read itself from an archive stream.

#include "base/containers/rb_tree.h"
#include "base/io/archive.h"
#include "data/memory_object_implementation.h"
#include "data/memory_region_collection.h"
#include "data/region_list_cache.h"

#include <cstdint>
#include <vector>

namespace data {

/// The feature code whose purge runs only at every 500th call.
inline constexpr std::uint16_t kFrequentPurgeFeatureCode = 14911;
inline constexpr int kFrequentPurgeInterval = 500;

class CPMemoryCache : public CPRegionListCache<CPMemoryRegionCollection> {
public:
    explicit CPMemoryCache(int fileIndex);
    ~CPMemoryCache() override;

    HRESULT getObjectsByLayer(int layer, const base::SPDRect& rect, CPCollectionArray& result) override;
    HRESULT getObjectsByFeatureCodes(const base::CPArray<std::uint16_t>& codes, CPCollectionArray& result) override;
    /// Keeps memory-object descriptors, and answers E_FAIL in every case so
    /// that the manager goes on offering the descriptor.
    HRESULT registerImplementationClass(const CPObjectImplementationClass* descriptor) override;
    HRESULT getObject(const IDObject_t* id, base::CPSmartPtr<CPObject>* out) override;
    HRESULT getObjectRegion(const base::CPSmartPtr<CPObject>& object,
                            base::CPSmartPtr<CPObjectCollection>* out) override;
    int getFeatureCodeCount(std::uint16_t code) override;
    HRESULT createObject(std::uint16_t classId, base::CPSmartPtr<CPObject>* out, std::uint16_t value,
                         const IDObject_t* id) override;
    HRESULT addObject(const base::CPSmartPtr<CPObject>& object) override;
    HRESULT removeObject(const base::CPSmartPtr<CPObject>& object) override;
    /// Deletes the singleton and forgets it.
    HRESULT shutdown() override;
    int getPriority() override { return kPriorityMemory; }
    /// Stores region 1 with the next slot number, or replaces the stored
    /// objects by those of the archive.
    virtual void serialize(base::CPArchive& archive);

    /// Drops the unused objects of a code from expired regions; stillUsed
    /// counts those that others still hold.
    HRESULT purgeExpired(std::uint16_t featureCode, int* stillUsed);

    bool isSerializing() const { return m_serializing; }
    int getNextSlot() const { return m_nextSlot; }
    int getCurrentRegion() const { return m_currentRegion; }
    CPMemoryRegionCollection* getRegion(int region) const;

private:
    [[nodiscard]] HRESULT openRegion();
    HRESULT assignId(IDObject_t* id);
    /// The memory implementation of an object and its descriptor's class id, or null.
    CPMemoryObjectImplementation* memoryPart(const base::CPSmartPtr<CPObject>& object) const;
    void dropRegion(int region);
    void storeTo(base::CPArchive& archive);
    void loadFrom(base::CPArchive& archive);
    void purgeDevice(std::uint16_t featureCode, int* stillUsed);

    bool m_serializing = false;
    base::CRBTree<std::uint16_t, const CPObjectImplementationClass*> m_implementations;
    int m_nextSlot = 1;
    int m_currentRegion = 0;
    int m_purgeCounter = 0;
};

/// Creates the singleton at a free in-memory file index and registers it.
HRESULT initMemoryCache();
/// The singleton; E_FAIL when it was not created.
HRESULT getMemoryCache(CPMemoryCache** out);

}  // namespace data
