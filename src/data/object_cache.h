#pragma once

// The data-set manager: the one object through which the rest of the system
// reaches map objects. It keeps the registered caches in priority order and
// in a table by file index, routes every object request by the id's file
// index, runs queries over all caches, keeps the implementation descriptors,
// tells its subscribers about changes, converts between metres and map units
// and attaches the data sets under the data root at kernel start.

#include "base/containers/array.h"
#include "base/containers/rb_tree.h"
#include "base/containers/ref_count.h"
#include "base/coords/coord_converter.h"
#include "base/coords/d_point.h"
#include "base/coords/spatial_reference.h"
#include "config/kernel_config.h"
#include "data/cache.h"
#include "data/cache_manager.h"
#include "data/object.h"
#include "data/object_collection.h"
#include "data/object_subscriber.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace data {

class CPRoadGraph;

/// One data-set folder slot.
struct SPDataSetFolder {
    int relative;
    /// The folder name under the data root; slot 0 holds the data root itself.
    std::u16string folder;
    std::u16string displayName;
    int found;
    int enabled;
};

inline constexpr int kDataSetFolderCount = 14;
inline constexpr int kDeviceDataSetFolderCount = 13;

/// The device application's chooser of data sets; the manager keeps the
/// pointer and does not own it.
class IPDataSetChooser {
public:
    virtual int showSlots(SPDataSetFolder* slots, int count) = 0;
    /// May change the enabled flags; returns the number of enabled slots.
    virtual int chooseSlots(SPDataSetFolder* slots, int count) = 0;
    virtual int finish(SPDataSetFolder* slots, int count) = 0;

protected:
    ~IPDataSetChooser() = default;
};

/// What the manager needs of the data-file cache to attach data sets; the
/// data-file cache installs it at start (`setDataFileHooks`).
struct SPDataFileHooks {
    /// Creates, opens and registers the cache of one map data file.
    HRESULT (*registerDataFile)(const char16_t* path, int fileIndex) = nullptr;
    /// Maps a file as a data file through a temporary cache; on success the
    /// file's metres per unit.
    HRESULT (*probeDataFile)(const char16_t* path, double* metresPerUnit) = nullptr;
    /// Reads the data root's scale bands once per process.
    int (*loadDataIni)(const char16_t* folder) = nullptr;
    /// Clears the region-usage map at shut-down.
    void (*clearRegionUsage)() = nullptr;
};
void setDataFileHooks(const SPDataFileHooks& hooks);

/// How the road graph singleton is made and deleted; the road graph installs it.
struct SPRoadGraphHooks {
    /// Creates and starts the graph (split when the flag is 1). On failure the
    /// creator has told the user and asked the application to quit.
    HRESULT (*createRoadGraph)(int split, CPRoadGraph** out) = nullptr;
    void (*deleteRoadGraph)(CPRoadGraph* graph) = nullptr;
};
void setRoadGraphHooks(const SPRoadGraphHooks& hooks);
/// The hooks as they stand, so that a scope that replaces them can put them back.
SPRoadGraphHooks getRoadGraphHooks();

/// Shows a message to the user (title, text, topmost); the application
/// installs it, until then messages go to the standard error stream.
using DataMessageHook = void (*)(const char16_t* title, const char16_t* text, bool topmost);
void setDataMessageHook(DataMessageHook hook);

class CPObjectCache {
public:
    CPObjectCache();
    ~CPObjectCache();
    CPObjectCache(const CPObjectCache&) = delete;
    CPObjectCache& operator=(const CPObjectCache&) = delete;

    // Caches and classes.
    HRESULT addCache(CPCache* cache);
    HRESULT removeCache(CPCache* cache);
    HRESULT removeDataFile(int fileIndex);
    CPCache* getCache(int fileIndex) const;
    const base::CPArray<CPCache*>& getCaches() const { return m_caches; }
    int freeCacheIndex() const;
    HRESULT registerImplementationClass(const CPObjectImplementationClass* descriptor);
    /// The descriptor registered under a class id, or null.
    const CPObjectImplementationClass* findImplementationClass(std::uint16_t classId) const;

    // Objects.
    HRESULT getObject(const IDObject_t* id, base::CPSmartPtr<CPObject>* out);
    HRESULT getObjectRegion(const base::CPSmartPtr<CPObject>& object, base::CPSmartPtr<CPObjectCollection>* out);
    HRESULT getObjectByReference(SPObjectReference reference);
    HRESULT createObject(std::uint16_t classId, base::CPSmartPtr<CPObject>* out, std::uint16_t parameter,
                         const IDObject_t* id);
    HRESULT addObject(const base::CPSmartPtr<CPObject>& object);
    HRESULT removeObject(const base::CPSmartPtr<CPObject>& object);
    bool isFeatureCodeUsed(std::uint16_t code);

    // Queries: each runs over the caches in priority order and appends.
    HRESULT getObjectsInView(const base::SPDRect& view, std::uint32_t scaleDenominator, CPCollectionArray& result,
                             FeatureCodeFilter filter, int* count);
    HRESULT getObjectsInRect(const base::SPDRect& rect, CPCollectionArray& result);
    HRESULT getObjectsByLayer(int layer, const base::SPDRect& rect, CPCollectionArray& result);
    HRESULT getObjectsInRectFiltered(const base::SPDRect& rect, CPCollectionArray& result, FeatureCodeFilter filter);
    HRESULT getObjectsInRectCounted(const base::SPDRect& rect, CPCollectionArray& result, FeatureCodeFilter filter,
                                    int* count);
    HRESULT getExtent(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max);
    int hasNoExtent();

    // Units and coordinates.
    double metersToUnits(double metres) const { return metres / m_metresPerUnit; }
    double unitsToMeters(double units) const { return units * m_metresPerUnit; }
    HRESULT getMetresPerUnit(double* out);
    /// Takes the first cache's answer into the manager; without one answers
    /// 0.005 (as a single-precision value) and stores nothing.
    double updateMetresPerUnit();
    double getStoredMetresPerUnit() const { return m_metresPerUnit; }
    void setStoredMetresPerUnit(double metresPerUnit) { m_metresPerUnit = metresPerUnit; }
    base::CPCoordConverter* getCoordConverter();
    base::CPSmartPtr<base::CPSpatialReferenceSystem> getSpatialReferenceSystem();
    HRESULT extensionRequest(std::uint32_t first, std::uint32_t second);
    void reloadAll();

    // Subscribers.
    HRESULT subscribe(CPObjectSubscriber* subscriber);
    HRESULT unsubscribe(CPObjectSubscriber* subscriber);
    HRESULT notifyBeginUpdate();
    HRESULT notifyEndUpdate();
    HRESULT notifyObjectModified(const base::CPSmartPtr<CPObject>& object,
                                 const base::CPSmartPtr<CPObjectCollection>& collection, std::uint16_t propertyId);
    HRESULT notifyObjectChanged(const base::CPSmartPtr<CPObject>& object,
                                const base::CPSmartPtr<CPObjectCollection>& collection);
    HRESULT notifyObjectAdded(const base::CPSmartPtr<CPObject>& object,
                              const base::CPSmartPtr<CPObjectCollection>& collection);
    HRESULT notifyObjectRemoved(const base::CPSmartPtr<CPObject>& object,
                                const base::CPSmartPtr<CPObjectCollection>& collection);
    HRESULT notifyCollectionRemoved(const base::CPSmartPtr<CPObjectCollection>& collection);
    HRESULT notifyCollectionAdded(const base::CPSmartPtr<CPObjectCollection>& collection);
    HRESULT notifyCacheAdded(CPCache* cache);
    HRESULT notifyCacheRemoved(CPCache* cache);
    /// Finds the object's collection first; E_FAIL (nobody told) without one.
    HRESULT notifyObjectChangedByObject(const base::CPSmartPtr<CPObject>& object);

    // Data sets.
    HRESULT attachDataSets(const char16_t* dataRoot);
    HRESULT attachSearchIndexes(const char16_t* dataRoot);
    /// The slot table; returns the number of enabled slots.
    int getDataSetFolders(SPDataSetFolder** out);
    const char16_t* getDataRoot() const { return m_dataRoot.empty() ? nullptr : m_dataRoot.c_str(); }
    const char16_t* getCurrentDataSetFolder() const;
    void setCurrentDataSetFolder(const char16_t* folder);
    /// The region bit table of an attached data file (1024 words), or null.
    std::uint32_t* getRegionTable(int fileIndex) const;
    int getDataSetId() const { return m_dataSetId; }
    /// The street-word mode that the search words of the first attached data
    /// file were cut with: the mode stored in its search index, 0 (all street
    /// words) when the file has no index or none is attached.
    int getStreetWordMode();

    /// The configuration's draw sets, kept for the data-file caches: the
    /// array is the caller's and must outlive the attached data.
    void setDrawSets(const kernel::SPDrawSet* drawSets, std::uint32_t count) {
        m_drawSets = drawSets;
        m_drawSetCount = drawSets ? count : 0;
    }
    const kernel::SPDrawSet* getDrawSets() const { return m_drawSets; }
    std::uint32_t getDrawSetCount() const { return m_drawSetCount; }
    void setDataSetChooser(IPDataSetChooser* chooser) { m_chooser = chooser; }

    static HRESULT readDataFileHeader(const char16_t* path, int* dataSetId, int* fileIndex);
    static HRESULT checkDataFileTrailer(const char16_t* path);

    // Cache descriptor files.
    CPKVDFCacheManager& getDataFileDescriptors() { return m_dataFileDescriptors; }
    CPQSICacheManager& getSearchIndexDescriptors() { return m_searchIndexDescriptors; }
    HRESULT readDataFileDescriptor(const char16_t* folder);
    [[nodiscard]] HRESULT writeDataFileDescriptor(const char16_t* folder);
    HRESULT readSearchIndexDescriptor(const char16_t* folder);
    [[nodiscard]] HRESULT writeSearchIndexDescriptor(const char16_t* folder);
    SPCacheInfo* findDataFileInfo(const char16_t* path);

    /// Device build: the manager's lock, taken by the route calculation and
    /// the nearest-road searches around their data reads.
    void lockData() { m_lock.lock(); }
    void unlockData() { m_lock.unlock(); }

    /// Kernel shut-down work before the manager is deleted; the last failure
    /// of a cache's shut-down.
    HRESULT shutdownAll();

private:
    std::u16string slotPath(int slot) const;
    HRESULT probeSlot(int slot);
    HRESULT attachFolder(const std::u16string& path);
    HRESULT attachSearchIndexFolder(const std::u16string& path);
    void allocateRegionTables();

    std::vector<CPObjectSubscriber*> m_subscribers;
    base::CRBTree<std::uint16_t, const CPObjectImplementationClass*> m_implementations;
    base::CPArray<CPCache*> m_caches;
    CPCache* m_table[kFileIndexCount] = {};
    CPKVDFCacheManager m_dataFileDescriptors;
    CPQSICacheManager m_searchIndexDescriptors;
    int m_dataSetId = -1;
    double m_metresPerUnit = 0.0;
    std::map<int, std::uint32_t*> m_regionTables;
    std::vector<void*> m_regionTableBlocks;
    std::u16string m_dataRoot;
    /// The first data file that an attach registered; empty before.
    std::u16string m_firstDataFile;
    const kernel::SPDrawSet* m_drawSets = nullptr;
    std::uint32_t m_drawSetCount = 0;
    IPDataSetChooser* m_chooser = nullptr;
    std::recursive_mutex m_lock;
};

/// The manager, created on first use; always S_OK.
HRESULT getObjectCache(CPObjectCache** out);
/// The manager, created on first use.
CPObjectCache* objectCache();
/// The manager when it exists, else null; never creates it.
CPObjectCache* existingObjectCache();
/// The object with the id from the manager (created on first use); null for the null id and for an id that no
/// data set knows.
base::CPSmartPtr<CPObject> fetchObjectById(IDObject_t id);
/// Metres in map units and back by the existing manager's unit; unchanged while there is none.
double metresToMapUnits(double metres);
double mapUnitsToMetres(double units);
/// Kernel shut-down: shuts every cache down, deletes the road graph and the manager.
HRESULT destroyObjectCache();

/// Looks for split ("*.mkvg") or single ("*.kvg") road graph files in the
/// enabled data-set folders; sets and returns the split flag.
int detectSplitRoadGraph(const char16_t* dataRoot);
int getSplitRoadGraphFlag();
/// The road graph singleton, created on the first call.
HRESULT getRoadGraph(CPRoadGraph** out);
/// Deletes the road graph singleton through its hooks; the next
/// `getRoadGraph` creates it anew.
void releaseRoadGraph();

}  // namespace data
