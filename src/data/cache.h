#pragma once

// A source of map objects: one per memory-mapped data file, the memory cache
// and the user-data cache. The data-set manager asks it for objects by id, by
// rectangle, by layer or by feature code, lets it create, add and remove
// objects and learns its extent, scale range, unit and coordinate system.

#include "base/containers/array.h"
#include "base/containers/ref_count.h"
#include "base/coords/coord_converter.h"
#include "base/coords/d_point.h"
#include "base/coords/spatial_reference.h"
#include "base/text/cp_string.h"
#include "data/object.h"
#include "data/object_collection.h"

#include <cstdint>

namespace data {

/// Facts of a source, 28 bytes when stored (seven 32-bit values in this order).
struct SPCacheProperties {
    std::int32_t firstFlag = 1;
    /// Set by the data-file cache from its file kind and index.
    std::int32_t secondValue = 0;
    /// GDI character set of the source's texts.
    std::int32_t charset = 238;
    /// Code page of the source's narrow texts.
    std::int32_t codePage = 1250;
    std::int32_t thirdFlag = 1;
    /// A view query uses the source when minScale < scale denominator <= maxScale.
    std::int32_t minScale = 0;
    std::int32_t maxScale = 2147483647;
};
static_assert(sizeof(SPCacheProperties) == 28);

/// A tagged reference: kind 2 carries an object id in value.
struct SPObjectReference {
    std::uint32_t kind = 0;
    std::uint32_t value = 0;
    base::CPSmartPtr<CPObject>* out = nullptr;
};
inline constexpr std::uint32_t kReferenceKindObjectId = 2;

/// Feature-code filter of the counted rectangle query: indexed by feature
/// code, non-zero for the wanted codes.
using FeatureCodeFilter = const int*;

/// Order keys of the registered caches.
inline constexpr int kPriorityUserData = 10;
inline constexpr int kPriorityMemory = 20;
inline constexpr int kPriorityDataFile = 40;

class CPCache {
public:
    explicit CPCache(int fileIndex) : m_fileIndex(fileIndex) {}
    virtual ~CPCache() = default;
    CPCache(const CPCache&) = delete;
    CPCache& operator=(const CPCache&) = delete;

    int getFileIndex() const { return m_fileIndex; }
    SPCacheProperties& getProperties() { return m_properties; }
    const SPCacheProperties& getProperties() const { return m_properties; }

    virtual HRESULT getObjectsByLayer(int layer, const base::SPDRect& rect, CPCollectionArray& result) = 0;
    virtual HRESULT getObjectsByFeatureCodes(const base::CPArray<std::uint16_t>& codes, CPCollectionArray& result) = 0;
    virtual HRESULT getObjectsByFeatureCode(std::uint16_t code, CPCollectionArray& result) = 0;
    /// Writes the collections at result[count], result[count + 1], ... and advances count.
    virtual HRESULT getObjectsInRectCounted(const base::SPDRect& rect, CPCollectionArray& result,
                                            FeatureCodeFilter filter, int* count) = 0;
    /// The base ignores the filter and answers `getObjectsInRect`.
    virtual HRESULT getObjectsInRectFiltered(const base::SPDRect& rect, CPCollectionArray& result,
                                             FeatureCodeFilter filter);
    virtual HRESULT getObjectsInRect(const base::SPDRect& rect, CPCollectionArray& result) = 0;
    /// Every non-empty collection of the source.
    virtual HRESULT getRegions(CPCollectionArray& result) = 0;
    virtual HRESULT getExtent(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) = 0;
    /// S_OK when the cache keeps the descriptor for its family, else E_FAIL.
    virtual HRESULT registerImplementationClass(const CPObjectImplementationClass* descriptor) = 0;
    /// The base answers E_FAIL and leaves out untouched.
    virtual HRESULT getObject(const IDObject_t* id, base::CPSmartPtr<CPObject>* out);
    /// The base answers E_FAIL.
    virtual HRESULT getObjectByReference(SPObjectReference reference);
    virtual HRESULT getObjectRegion(const base::CPSmartPtr<CPObject>& object,
                                    base::CPSmartPtr<CPObjectCollection>* out) = 0;
    virtual int hasFeatureCode(std::uint16_t code) = 0;
    virtual int getFeatureCodeCount(std::uint16_t code) = 0;
    /// A new object of one of the source's implementation classes; a null id
    /// asks the source to assign one.
    virtual HRESULT createObject(std::uint16_t classId, base::CPSmartPtr<CPObject>* out, std::uint16_t parameter,
                                 const IDObject_t* id) = 0;
    virtual HRESULT addObject(const base::CPSmartPtr<CPObject>& object) = 0;
    virtual HRESULT removeObject(const base::CPSmartPtr<CPObject>& object) = 0;
    virtual HRESULT objectOperationA(void* argument);
    virtual HRESULT objectOperationB(void* argument);
    /// Called once at kernel shut-down.
    virtual HRESULT shutdown() = 0;
    /// Told during a view query that the source lies outside the view or its scale range.
    virtual int notUsedForRequest();
    virtual int getPriority() = 0;
    virtual HRESULT getMetresPerUnit(double* out);
    /// A converter owned by the cache, or null.
    virtual base::CPCoordConverter* getCoordConverter();
    virtual base::CPSmartPtr<base::CPSpatialReferenceSystem> getSpatialReferenceSystem();
    /// 1 means not handled.
    virtual HRESULT extensionRequest(std::uint32_t first, std::uint32_t second);
    virtual int reload();
    virtual int remap(base::CPString* report);
    virtual int unmap(base::CPString* report);
    virtual int map(base::CPString* report);
    /// The kind byte of the source's data-file header; 0 for normal map data.
    virtual int getFileKind() = 0;

protected:
    int m_fileIndex;
    SPCacheProperties m_properties;
};

}  // namespace data
