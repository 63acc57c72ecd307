/*
 * Runs the data caches behind one manager, which keeps them sorted by priority for questions put
 * to all of them and in a table by file index for questions about one object, whose id names its
 * file. Attaching a data root probes the folder slots, settles which are enabled, registers their
 * data files through hooks and then allocates region tables. Search indexes and the road graph
 * flag depend on the enabled slots, so they come after that. Manager, slot table and road graph
 * are globals shared by the free functions. destroyObjectCache shuts the caches down before it
 * deletes the manager.
 */
#include "data/object_cache.h"

#include "base/memory/mapped_block.h"
#include "data/data_flavour.h"
#include "data/data_revision.h"
#include "data/object_implementation.h"
#include "data/street_type_words.h"
#include "geometry/point_geometry.h"
#include "platform/os/file.h"
#include "platform/os/mapping.h"
#include "platform/os/text.h"

#include <algorithm>
#include <cstdio>

namespace data {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;

namespace {

constexpr char16_t kMessageTitle[] = u"WendarPlus";
constexpr char16_t kDamagedDataMessage[] = u"Uszkodzona baza danych KVDF.\r\nAplikacja zostanie zamknięta";
constexpr char16_t kInvalidDataSetMessage[] = u"Nieprawidłowy zestaw danych.\r\nAplikacja zostanie zamknięta";
// A data file must end in these four bytes; checkDataFileTrailer compares them, which can reveal a
// file that was cut short.
constexpr char kTrailer[4] = {'M', 'J', 'B', 'M'};
// A file with fewer bytes than this is refused with E_UNEXPECTED before a field is read from it.
constexpr std::uint32_t kDataFileHeaderSize = 411;
constexpr std::size_t kDataSetIdOffset = 66;
constexpr std::size_t kFileIndexOffset = 70;
constexpr std::uint32_t kRegionTableWords = 1024;  // 32768 bits, one per region number
constexpr float kFallbackMetresPerUnit = 0.005f;
/// The byte of a search index header that holds the street-word mode its words were cut with.
constexpr std::size_t kStreetWordModeOffset = 326;

CPObjectCache* g_objectCache = nullptr;
SPDataFileHooks g_dataFileHooks;
SPRoadGraphHooks g_roadGraphHooks;
DataMessageHook g_messageHook = nullptr;
std::u16string g_currentDataSetFolder;
// Tells a folder that was set to empty text from one that is not set, for which the getter answers
// null.
bool g_hasCurrentDataSetFolder = false;
int g_splitRoadGraph = 0;
// Made by getRoadGraph on first use and given back through the delete hook by releaseRoadGraph.
CPRoadGraph* g_roadGraph = nullptr;

// Slot 0 is the data root itself, and attachDataSets fills in its folder; a first field of 1 marks
// a folder below the root. The order of the rows matters, since attachDataSets tests slots 0, 1
// and 2 by number.
SPDataSetFolder g_slots[kDataSetFolderCount] = {
    {0, u"", u"Domyślna mapa", 0, 0}, {1, u"PL", u"Polska", 0, 0},    {1, u"EU", u"Europa", 0, 0},
    {1, u"D1", u"D1", 0, 0},          {1, u"D2", u"D2", 0, 0},        {1, u"D3", u"D3", 0, 0},
    {1, u"D4", u"D4", 0, 0},          {1, u"D5", u"D5", 0, 0},        {1, u"D6", u"D6", 0, 0},
    {1, u"D7", u"D7", 0, 0},          {1, u"D8", u"D8", 0, 0},        {1, u"D9", u"D9", 0, 0},
    {1, u"D0", u"D0", 0, 0},          {1, u"DX", u"POI z GPX", 0, 0},
};

// Loops index g_slots up to this number, so a flavour may not give more than kDataSetFolderCount.
int slotCount() { return dataFlavour().dataSetFolderCount; }

// Without a hook the text goes to the error stream and topmost has no effect.
void showMessage(const char16_t* text, bool topmost) {
    if (g_messageHook) {
        g_messageHook(kMessageTitle, text, topmost);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", platform::toUtf8(kMessageTitle).c_str(), platform::toUtf8(text).c_str());
}

std::u16string withBackslash(std::u16string path) {
    if (path.empty() || path.back() != u'\\') path += u'\\';
    return path;
}

// With root C:\Map, slot 1 gives C:\Map\PL and slot 0 gives the root unchanged, without an added
// backslash.
std::u16string slotPathOf(const std::u16string& root, int slot) {
    if (slot == 0 || !g_slots[slot].relative) return root;
    return withBackslash(root) + g_slots[slot].folder;
}

bool folderHolds(const std::u16string& folder, const char16_t* pattern) {
    platform::FileFinder finder;
    platform::FileInfo info;
    return finder.first(withBackslash(folder) + pattern, info) == platform::ERROR_SUCCESS;
}

/// Reads count bytes from the start of a file; false when the file cannot be opened.
bool readFileStart(const char16_t* path, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& got) {
    platform::File file;
    if (file.open(path, platform::FileAccess::Read, platform::FileDisposition::OpenExisting) !=
        platform::ERROR_SUCCESS) {
        return false;
    }
    got = 0;
    // A read may deliver fewer bytes than asked, so it is repeated until count is reached, nothing
    // more comes or an error occurs. The answer is still true then, and the caller must compare
    // got with what it needs.
    while (got < count) {
        std::uint32_t done = 0;
        if (file.read(buffer + got, count - got, done) != platform::ERROR_SUCCESS || done == 0) break;
        got += done;
    }
    return true;
}

}  // namespace

void setDataFileHooks(const SPDataFileHooks& hooks) { g_dataFileHooks = hooks; }
void setRoadGraphHooks(const SPRoadGraphHooks& hooks) { g_roadGraphHooks = hooks; }
SPRoadGraphHooks getRoadGraphHooks() { return g_roadGraphHooks; }
void setDataMessageHook(DataMessageHook hook) { g_messageHook = hook; }

// Creates the manager on the first call, so asking for it has a side effect; code that must not
// bring it into being uses existingObjectCache.
HRESULT getObjectCache(CPObjectCache** out) {
    if (!g_objectCache) g_objectCache = new CPObjectCache();
    *out = g_objectCache;
    return S_OK;
}

CPObjectCache* objectCache() {
    CPObjectCache* cache = nullptr;
    base::ignoreResult(getObjectCache(&cache), "the cache manager is made on first use and always answered");
    return cache;
}

CPObjectCache* existingObjectCache() { return g_objectCache; }

// The null id, a file index without a cache and a failed lookup all give a null pointer.
base::CPSmartPtr<CPObject> fetchObjectById(IDObject_t id) {
    base::CPSmartPtr<CPObject> object;
    if (id == kNullObjectId || base::failed(objectCache()->getObject(&id, &object))) return nullptr;
    return object;
}

HRESULT destroyObjectCache() {
    if (!g_objectCache) return S_OK;
    // The global still points to the manager while the caches shut down, so one that asks for it
    // meets this manager and does not start a new one. After the delete, the next getObjectCache
    // makes a fresh manager.
    const HRESULT hr = g_objectCache->shutdownAll();
    delete g_objectCache;
    g_objectCache = nullptr;
    return hr;
}

// Without a manager the number is passed through as it is, and none is made just to convert it.
double metresToMapUnits(double metres) {
    const CPObjectCache* cache = existingObjectCache();
    return cache ? cache->metersToUnits(metres) : metres;
}

double mapUnitsToMetres(double units) {
    const CPObjectCache* cache = existingObjectCache();
    return cache ? cache->unitsToMeters(units) : units;
}

CPObjectCache::CPObjectCache() = default;

CPObjectCache::~CPObjectCache() {
    // shutdownAll empties this list after freeing its blocks, so they are not freed twice when it
    // ran first.
    for (void* block : m_regionTableBlocks) base::freeMappedBlock(block);
}

HRESULT CPObjectCache::shutdownAll() {
    if (g_dataFileHooks.clearRegionUsage) g_dataFileHooks.clearRegionUsage();
    HRESULT result = S_OK;
    // A cache may delete itself in its shut-down; walk a copy of the list.
    const base::CPArray<CPCache*> caches(m_caches);
    for (std::uint32_t i = 0; i < caches.getSize(); ++i) {
        // One cache's failure does not stop the rest; the last failing result is the one returned.
        const HRESULT hr = caches[i]->shutdown();
        if (base::failed(hr)) result = hr;
    }
    releaseRoadGraph();
    g_currentDataSetFolder.clear();
    g_hasCurrentDataSetFolder = false;
    for (void* block : m_regionTableBlocks) base::freeMappedBlock(block);
    m_regionTableBlocks.clear();
    m_dataFileDescriptors.clear();
    m_caches.removeAll();
    std::fill(std::begin(m_table), std::end(m_table), nullptr);
    // The tables in this map point into the blocks freed above, so its entries must go as well.
    m_regionTables.clear();
    m_implementations.removeAll();
    m_subscribers.clear();
    return result;
}

// ---------------------------------------------------------------- caches and classes

HRESULT CPObjectCache::addCache(CPCache* cache) {
    noteDataChanged();
    const int index = cache->getFileIndex();
    // A cache needs a file index in range that is still free. Refusing here, before the list is
    // touched, keeps list and table in step.
    if (index < 0 || index >= kFileIndexCount || m_table[index]) return E_FAIL;
    const int priority = cache->getPriority();
    // Finds the place after all caches of lower or equal priority: with 1, 3, 3 in the list, a 2
    // goes to index 1 and another 3 to index 3. Caches of equal priority are thus asked in the
    // order they were added.
    std::uint32_t at = 0;
    while (at < m_caches.getSize() && m_caches[at]->getPriority() <= priority) ++at;
    m_caches.insertAt(at, cache);
    m_table[index] = cache;
    // Classes registered before this cache came are offered to it now, so caches and classes may
    // be registered in either order.
    for (auto pos = m_implementations.getFirstPosition(); !pos.isNull();) {
        // getNextKey moves pos on, so the entry's own position is kept for valueAt.
        const base::CPPosition current = pos;
        std::uint16_t key = 0;
        base::ignoreResult(m_implementations.getNextKey(pos, key),
                           "the walk ends on the position or count it keeps, not on this answer");
        base::ignoreResult(cache->registerImplementationClass(m_implementations.valueAt(current)),
                           "each cache takes the classes of its own kind and refuses the rest");
    }
    return S_OK;
}

// Takes the cache out of list and table but does not delete it; that is left to the caller, as in
// removeDataFile.
HRESULT CPObjectCache::removeCache(CPCache* cache) {
    noteDataChanged();
    const std::int32_t at = m_caches.find(cache);
    if (at < 0) return E_FAIL;
    m_caches.removeAt(static_cast<std::uint32_t>(at));
    const int index = cache->getFileIndex();
    // The slot is cleared only if it holds this very cache, so another one at the same index is
    // left in place.
    if (index >= 0 && index < kFileIndexCount && m_table[index] == cache) m_table[index] = nullptr;
    return S_OK;
}

HRESULT CPObjectCache::removeDataFile(int fileIndex) {
    CPCache* cache = getCache(fileIndex);
    // An index without a cache counts as already removed.
    if (!cache) return S_OK;
    // Subscribers are told while the cache is still registered and alive, so they can look it up
    // and drop what they hold from it.
    base::ignoreResult(notifyCacheRemoved(cache), "a notice to subscribers, whose handling is their own");
    base::ignoreResult(removeCache(cache), "teardown: nothing is left to undo when letting go fails");
    // Clears the slot even if removeCache refused, since the cache is deleted next and the table
    // must not keep its address.
    m_table[fileIndex] = nullptr;
    delete cache;
    return S_OK;
}

CPCache* CPObjectCache::getCache(int fileIndex) const {
    // The index can come straight out of an object id, so a value outside the table gives null
    // rather than a read past its end.
    if (fileIndex < 0 || fileIndex >= kFileIndexCount) return nullptr;
    return m_table[fileIndex];
}

int CPObjectCache::freeCacheIndex() const {
    for (int index = kFirstMemoryFileIndex; index < kFileIndexCount; ++index) {
        if (!m_table[index]) return index;
    }
    // With every in-memory index taken, the last one is returned although it is in use; addCache
    // then refuses it, and that is where a caller learns of it.
    return kFileIndexCount - 1;
}

HRESULT CPObjectCache::registerImplementationClass(const CPObjectImplementationClass* descriptor) {
    // Kept before it is offered, so that addCache can hand it to caches that come later.
    base::ignoreResult(m_implementations.insert(static_cast<std::uint16_t>(descriptor->getClassId()), descriptor),
                       "a class offered twice keeps the descriptor offered first");
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) {
        // S_OK means the cache claims the class and ends the round. The memory cache answers
        // E_FAIL by contract even when it keeps a descriptor, so later caches are still offered
        // it.
        if (m_caches[i]->registerImplementationClass(descriptor) == S_OK) break;
    }
    return S_OK;
}

const CPObjectImplementationClass* CPObjectCache::findImplementationClass(std::uint16_t classId) const {
    const CPObjectImplementationClass* descriptor = nullptr;
    return base::succeeded(m_implementations.lookup(classId, descriptor)) ? descriptor : nullptr;
}

// ---------------------------------------------------------------- objects

HRESULT CPObjectCache::getObject(const IDObject_t* id, CPSmartPtr<CPObject>* out) {
    // The id itself carries the file index, so one table lookup finds the cache and the others are
    // not asked.
    CPCache* cache = getCache(fileIndexOf(*id));
    return cache ? cache->getObject(id, out) : E_FAIL;
}

HRESULT CPObjectCache::getObjectRegion(const CPSmartPtr<CPObject>& object, CPSmartPtr<CPObjectCollection>* out) {
    if (!object) return E_FAIL;
    IDObject_t id = kNullObjectId;
    object->getId(&id);
    CPCache* cache = getCache(fileIndexOf(id));
    return cache ? cache->getObjectRegion(object, out) : E_FAIL;
}

HRESULT CPObjectCache::getObjectByReference(SPObjectReference reference) {
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) {
        if (m_caches[i]->getObjectByReference(reference) == S_OK) return S_OK;
    }
    return E_FAIL;
}

HRESULT CPObjectCache::createObject(std::uint16_t classId, CPSmartPtr<CPObject>* out, std::uint16_t parameter,
                                    const IDObject_t* id) {
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) {
        // Caches are asked in priority order and the first to succeed makes the object; whatever
        // success code it gave becomes S_OK.
        if (base::succeeded(m_caches[i]->createObject(classId, out, parameter, id))) return S_OK;
    }
    return E_FAIL;
}

// The object must have its id before the call, since the id's file index picks the cache that
// takes it.
HRESULT CPObjectCache::addObject(const CPSmartPtr<CPObject>& object) {
    if (!object) return E_FAIL;
    IDObject_t id = kNullObjectId;
    object->getId(&id);
    CPCache* cache = getCache(fileIndexOf(id));
    return cache ? cache->addObject(object) : E_FAIL;
}

HRESULT CPObjectCache::removeObject(const CPSmartPtr<CPObject>& object) {
    if (!object) return E_FAIL;
    IDObject_t id = kNullObjectId;
    object->getId(&id);
    CPCache* cache = getCache(fileIndexOf(id));
    return cache ? cache->removeObject(object) : E_FAIL;
}

bool CPObjectCache::isFeatureCodeUsed(std::uint16_t code) {
    // The sum is wider than the int each cache answers, so large counts do not overflow it.
    long long total = 0;
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) total += m_caches[i]->getFeatureCodeCount(code);
    return total > 0;
}

// ---------------------------------------------------------------- queries

HRESULT CPObjectCache::getObjectsInView(const base::SPDRect& view, std::uint32_t scaleDenominator,
                                        CPCollectionArray& result, FeatureCodeFilter filter, int* count) {
    // Stays S_OK when no cache passes the tests, so an empty result is not an error.
    HRESULT last = S_OK;
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) {
        CPCache* cache = m_caches[i];
        geometry::CPPointGeometry min;
        geometry::CPPointGeometry max;
        bool meetsView = true;  // a source without an extent counts as degenerate
        if (base::succeeded(cache->getExtent(&min, &max))) {
            const base::SPDRect extent(base::SPDPoint(min.x(), min.y()), base::SPDPoint(max.x(), max.y()));
            // A degenerate extent cannot show whether the source lies in view, so such a source is
            // searched rather than skipped.
            meetsView = extent.isDegenerate() || extent.intersects(view);
        }
        const SPCacheProperties& properties = cache->getProperties();
        // The lower bound is exclusive and the upper inclusive: with 10000 and 50000, a
        // denominator of 10000 is out and 50000 is in. The casts turn a maxScale of -1 into
        // 4294967295, which sets no upper limit.
        const bool inScale = static_cast<std::uint32_t>(properties.minScale) < scaleDenominator &&
                             static_cast<std::uint32_t>(properties.maxScale) >= scaleDenominator;
        if (!meetsView || !inScale) {
            // A cache that is passed over is told so, since it would otherwise not hear of this
            // request.
            cache->notUsedForRequest();
            continue;
        }
        last = cache->getObjectsInRectCounted(view, result, filter, count);
        if (base::failed(last)) return last;
    }
    return last;
}

// The caches share one result, so when one of them fails the array may already hold what earlier
// ones found.
HRESULT CPObjectCache::getObjectsInRect(const base::SPDRect& rect, CPCollectionArray& result) {
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) {
        const HRESULT hr = m_caches[i]->getObjectsInRect(rect, result);
        if (base::failed(hr)) return hr;
    }
    return S_OK;
}

HRESULT CPObjectCache::getObjectsByLayer(int layer, const base::SPDRect& rect, CPCollectionArray& result) {
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) {
        const HRESULT hr = m_caches[i]->getObjectsByLayer(layer, rect, result);
        if (base::failed(hr)) return hr;
    }
    return S_OK;
}

HRESULT CPObjectCache::getObjectsInRectFiltered(const base::SPDRect& rect, CPCollectionArray& result,
                                                FeatureCodeFilter filter) {
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) {
        const HRESULT hr = m_caches[i]->getObjectsInRectFiltered(rect, result, filter);
        if (base::failed(hr)) return hr;
    }
    return S_OK;
}

HRESULT CPObjectCache::getObjectsInRectCounted(const base::SPDRect& rect, CPCollectionArray& result,
                                               FeatureCodeFilter filter, int* count) {
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) {
        const HRESULT hr = m_caches[i]->getObjectsInRectCounted(rect, result, filter, count);
        if (base::failed(hr)) return hr;
    }
    return S_OK;
}

HRESULT CPObjectCache::getExtent(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    bool any = false;
    const auto widen = [&](CPCache* cache) {
        geometry::CPPointGeometry lo;
        geometry::CPPointGeometry hi;
        if (base::failed(cache->getExtent(&lo, &hi))) return;
        // The first extent is copied, not merged, because min and max come in with the caller's
        // values, which are no part of the box. Later ones widen it: a left edge of 10 followed by
        // 4 ends as 4.
        if (!any) {
            base::ignoreResult(min->setPoint(&lo), "fails only for a missing point or when memory runs out");
            base::ignoreResult(max->setPoint(&hi), "fails only for a missing point or when memory runs out");
            any = true;
            return;
        }
        base::ignoreResult(min->setX(std::min(min->x(), lo.x())), "a setter of a plain value, which cannot fail");
        base::ignoreResult(min->setY(std::min(min->y(), lo.y())), "a setter of a plain value, which cannot fail");
        base::ignoreResult(max->setX(std::max(max->x(), hi.x())), "a setter of a plain value, which cannot fail");
        base::ignoreResult(max->setY(std::max(max->y(), hi.y())), "a setter of a plain value, which cannot fail");
    };
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) {
        // Caches of file kind 0 set the extent among themselves; the second pass takes in the
        // others when none of those has one. Without an extent anywhere, min and max stay
        // untouched.
        if (m_caches[i]->getFileKind() == 0) widen(m_caches[i]);
    }
    if (!any) {
        for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) widen(m_caches[i]);
    }
    return any ? S_OK : E_FAIL;
}

// Answers 1 also when there are no caches at all.
int CPObjectCache::hasNoExtent() {
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) {
        geometry::CPPointGeometry lo;
        geometry::CPPointGeometry hi;
        if (base::succeeded(m_caches[i]->getExtent(&lo, &hi))) return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- units and coordinates

HRESULT CPObjectCache::getMetresPerUnit(double* out) {
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) {
        if (base::succeeded(m_caches[i]->getMetresPerUnit(out))) return S_OK;
    }
    return E_FAIL;
}

double CPObjectCache::updateMetresPerUnit() {
    double value = 0.0;
    if (base::succeeded(getMetresPerUnit(&value))) {
        m_metresPerUnit = value;
        return value;
    }
    // The fallback is returned but not stored, so m_metresPerUnit keeps what a probe or an earlier
    // call gave it.
    return static_cast<double>(kFallbackMetresPerUnit);
}

// The first cache in priority order that has a converter decides; null when none has.
base::CPCoordConverter* CPObjectCache::getCoordConverter() {
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) {
        if (base::CPCoordConverter* converter = m_caches[i]->getCoordConverter()) return converter;
    }
    return nullptr;
}

CPSmartPtr<base::CPSpatialReferenceSystem> CPObjectCache::getSpatialReferenceSystem() {
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) {
        CPSmartPtr<base::CPSpatialReferenceSystem> system = m_caches[i]->getSpatialReferenceSystem();
        if (system) return system;
    }
    return {};
}

HRESULT CPObjectCache::extensionRequest(std::uint32_t first, std::uint32_t second) {
    HRESULT answer = E_FAIL;
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) {
        const HRESULT hr = m_caches[i]->extensionRequest(first, second);
        // An answer of 1 (S_FALSE) counts as not handled. All caches are asked, and the last other
        // answer stands: 1, S_OK, 1 gives S_OK, while 1 from each leaves E_FAIL.
        if (hr != 1) answer = hr;
    }
    return answer;
}

void CPObjectCache::reloadAll() {
    noteDataChanged();
    for (std::uint32_t i = 0; i < m_caches.getSize(); ++i) m_caches[i]->reload();
}

// ---------------------------------------------------------------- subscribers

HRESULT CPObjectCache::subscribe(CPObjectSubscriber* subscriber) {
    // The pointer is kept as given, without a look for repeats: one subscribed twice is told twice
    // and must unsubscribe twice. It has to unsubscribe before it is destroyed.
    m_subscribers.push_back(subscriber);
    return S_OK;
}

HRESULT CPObjectCache::unsubscribe(CPObjectSubscriber* subscriber) {
    const auto it = std::find(m_subscribers.begin(), m_subscribers.end(), subscriber);
    if (it == m_subscribers.end()) return E_FAIL;
    m_subscribers.erase(it);
    return S_OK;
}

// A subscriber may subscribe or unsubscribe while it is told; every call walks a copy.
#define DATA_TELL_SUBSCRIBERS(CALL)                                           \
    do {                                                                      \
        const std::vector<CPObjectSubscriber*> subscribers(m_subscribers);    \
        for (CPObjectSubscriber * subscriber : subscribers) subscriber->CALL; \
        return S_OK;                                                          \
    } while (false)

// Because the round walks a copy, a subscriber that is removed during it can still be called, so
// it must stay alive until the round ends. The macro contains the return, and what subscribers
// make of the call does not reach the caller.
HRESULT CPObjectCache::notifyBeginUpdate() { DATA_TELL_SUBSCRIBERS(beginUpdate()); }
HRESULT CPObjectCache::notifyEndUpdate() { DATA_TELL_SUBSCRIBERS(endUpdate()); }
HRESULT CPObjectCache::notifyObjectModified(const CPSmartPtr<CPObject>& object,
                                            const CPSmartPtr<CPObjectCollection>& collection,
                                            std::uint16_t propertyId) {
    DATA_TELL_SUBSCRIBERS(objectModified(object, collection, propertyId));
}
HRESULT CPObjectCache::notifyObjectChanged(const CPSmartPtr<CPObject>& object,
                                           const CPSmartPtr<CPObjectCollection>& collection) {
    DATA_TELL_SUBSCRIBERS(objectChanged(object, collection));
}
HRESULT CPObjectCache::notifyObjectAdded(const CPSmartPtr<CPObject>& object,
                                         const CPSmartPtr<CPObjectCollection>& collection) {
    DATA_TELL_SUBSCRIBERS(objectAdded(object, collection));
}
HRESULT CPObjectCache::notifyObjectRemoved(const CPSmartPtr<CPObject>& object,
                                           const CPSmartPtr<CPObjectCollection>& collection) {
    DATA_TELL_SUBSCRIBERS(objectRemoved(object, collection));
}
HRESULT CPObjectCache::notifyCollectionRemoved(const CPSmartPtr<CPObjectCollection>& collection) {
    DATA_TELL_SUBSCRIBERS(collectionRemoved(collection));
}
HRESULT CPObjectCache::notifyCollectionAdded(const CPSmartPtr<CPObjectCollection>& collection) {
    DATA_TELL_SUBSCRIBERS(collectionAdded(collection));
}
HRESULT CPObjectCache::notifyCacheAdded(CPCache* cache) { DATA_TELL_SUBSCRIBERS(cacheAdded(cache)); }
HRESULT CPObjectCache::notifyCacheRemoved(CPCache* cache) { DATA_TELL_SUBSCRIBERS(cacheRemoved(cache)); }

#undef DATA_TELL_SUBSCRIBERS

HRESULT CPObjectCache::notifyObjectChangedByObject(const CPSmartPtr<CPObject>& object) {
    CPSmartPtr<CPObjectCollection> collection;
    // When no region is found for the object nobody is told, since the notice carries both.
    if (base::failed(getObjectRegion(object, &collection))) return E_FAIL;
    return notifyObjectChanged(object, collection);
}

// ---------------------------------------------------------------- data sets

int CPObjectCache::getDataSetFolders(SPDataSetFolder** out) {
    *out = g_slots;
    // The caller gets the live table, not a copy, so changes made to it are seen by
    // attachSearchIndexes and detectSplitRoadGraph. Slots beyond the flavour's count are not
    // counted.
    int enabled = 0;
    for (int slot = 0; slot < slotCount(); ++slot) enabled += g_slots[slot].enabled ? 1 : 0;
    return enabled;
}

const char16_t* CPObjectCache::getCurrentDataSetFolder() const {
    // The pointer refers to the stored string and holds good until the folder is set again or the
    // manager is shut down.
    return g_hasCurrentDataSetFolder ? g_currentDataSetFolder.c_str() : nullptr;
}

void CPObjectCache::setCurrentDataSetFolder(const char16_t* folder) {
    g_hasCurrentDataSetFolder = folder != nullptr;
    g_currentDataSetFolder = folder ? folder : u"";
}

// Null both for a file that was not registered and for one whose table has not been allocated.
std::uint32_t* CPObjectCache::getRegionTable(int fileIndex) const {
    const auto it = m_regionTables.find(fileIndex);
    return it == m_regionTables.end() ? nullptr : it->second;
}

std::u16string CPObjectCache::slotPath(int slot) const { return slotPathOf(m_dataRoot, slot); }

HRESULT CPObjectCache::readDataFileHeader(const char16_t* path, int* dataSetId, int* fileIndex) {
    *dataSetId = -1;
    *fileIndex = -1;
    std::uint8_t header[kDataFileHeaderSize];
    std::uint32_t got = 0;
    if (!readFileStart(path, header, kDataFileHeaderSize, got)) return E_FAIL;
    // A short file is told apart from one that cannot be opened; both outputs are still -1 in
    // either case.
    if (got < kDataFileHeaderSize) return base::E_UNEXPECTED;
    const base::ByteView view(header, kDataFileHeaderSize);
    *dataSetId = *view.read<std::int32_t>(kDataSetIdOffset);
    *fileIndex = *view.read<std::int32_t>(kFileIndexOffset);
    return S_OK;
}

HRESULT CPObjectCache::checkDataFileTrailer(const char16_t* path) {
    platform::File file;
    if (file.open(path, platform::FileAccess::Read, platform::FileDisposition::OpenExisting) !=
        platform::ERROR_SUCCESS) {
        return E_FAIL;
    }
    std::uint64_t size = 0;
    // The size test comes first, because a seek of 4 bytes back from the end needs a file of at
    // least 4 bytes.
    if (file.size(size) != platform::ERROR_SUCCESS || size < sizeof(kTrailer)) return E_FAIL;
    if (file.seek(-static_cast<std::int64_t>(sizeof(kTrailer)), platform::SeekOrigin::End) != platform::ERROR_SUCCESS) {
        return E_FAIL;
    }
    char tail[sizeof(kTrailer)] = {};
    std::uint32_t done = 0;
    // The byte count is checked too, since a read may succeed with fewer bytes and leave zeros in
    // tail.
    if (file.read(tail, sizeof(tail), done) != platform::ERROR_SUCCESS || done != sizeof(tail)) return E_FAIL;
    return std::equal(std::begin(tail), std::end(tail), std::begin(kTrailer)) ? S_OK : E_FAIL;
}

// Judges a slot by the first matching file in its folder. Found with enabled at 0 means that a
// file is there but the probe hook refused it or is not set; that still returns S_OK.
HRESULT CPObjectCache::probeSlot(int slot) {
    if (slot < 0 || slot >= kDataSetFolderCount) return E_FAIL;
    SPDataSetFolder& entry = g_slots[slot];
    platform::FileFinder finder;
    platform::FileInfo info;
    const std::u16string folder = withBackslash(slotPath(slot));
    const platform::Error error = finder.first(folder + u"*.kvd?", info);
    if (error != platform::ERROR_SUCCESS || info.size == 0) {
        entry.found = 0;
        entry.enabled = 0;
        // An empty file comes with no system error to pass on, so it is reported as not found.
        return base::fromWin32(error != platform::ERROR_SUCCESS ? error : platform::ERROR_FILE_NOT_FOUND);
    }
    entry.found = 1;
    double metresPerUnit = 0.0;
    const std::u16string path = folder + info.name;
    if (g_dataFileHooks.probeDataFile && base::succeeded(g_dataFileHooks.probeDataFile(path.c_str(), &metresPerUnit))) {
        // Each successful probe overwrites the scale, so after a round over the slots the last one
        // that passed has set it.
        m_metresPerUnit = metresPerUnit;
        entry.enabled = 1;
    } else {
        entry.enabled = 0;
    }
    return S_OK;
}

HRESULT CPObjectCache::attachDataSets(const char16_t* dataRoot) {
    // The hook gets the root before the slots are counted and probed, so settings it loads can
    // still affect both.
    if (dataRoot && dataRoot[0] && g_dataFileHooks.loadDataIni) g_dataFileHooks.loadDataIni(dataRoot);
    if (!dataRoot || !dataRoot[0]) return E_FAIL;
    m_dataRoot = dataRoot;
    g_slots[0].folder = m_dataRoot;
    const int count = slotCount();
    for (int slot = 0; slot < count; ++slot)
        base::ignoreResult(probeSlot(slot),
                           "a slot without data files is marked not found, which the lines below test");
    bool otherEnabled = false;
    for (int slot = 1; slot < count; ++slot) otherEnabled = otherEnabled || g_slots[slot].enabled;
    // The root may be used without a successful probe, but just when it holds a file and no
    // subfolder is enabled.
    if (!otherEnabled && g_slots[0].found) g_slots[0].enabled = 1;

    if (dataFlavour().choosesDataSets) {
        int enabled = 0;
        for (int slot = 0; slot < count; ++slot) enabled += g_slots[slot].enabled ? 1 : 0;
        if (m_chooser) {
            // The chooser works on the live table and may change what is enabled, so its own count
            // replaces the one taken here.
            m_chooser->showSlots(g_slots, count);
            enabled = m_chooser->chooseSlots(g_slots, count);
            m_chooser->finish(g_slots, count);
        }
        if (enabled <= 0) return E_FAIL;
        // An enabled root would make the code below attach it alone. With slots 0 and 1 enabled,
        // slot 0 is dropped and the subfolder is attached; with 0 and 3, the root stays and slot 3
        // is not attached.
        if (enabled > 1 && (g_slots[1].enabled || g_slots[2].enabled)) g_slots[0].enabled = 0;
    }

    if (g_slots[0].enabled) {
        setCurrentDataSetFolder(m_dataRoot.c_str());
        return attachFolder(m_dataRoot);
    }
    for (int slot = 1; slot < count; ++slot) {
        if (!g_slots[slot].enabled) continue;
        const HRESULT hr = attachFolder(slotPath(slot));
        // Folders attached before the failure stay registered.
        if (base::failed(hr)) return hr;
    }
    return S_OK;
}

// Registers the data files of one folder. When the saved descriptor fits the folder, files it
// lists are registered with the index stored there, without a look at header or trailer; other
// files are examined one by one. A new descriptor is written at the end if the old one was not
// accepted.
HRESULT CPObjectCache::attachFolder(const std::u16string& path) {
    const bool accepted = base::succeeded(readDataFileDescriptor(path.c_str()));
    const std::u16string folder = withBackslash(path);
    platform::FileFinder finder;
    platform::FileInfo info;
    const platform::Error error = finder.first(folder + u"*.kvd?", info);
    if (error != platform::ERROR_SUCCESS) return base::fromWin32(error);

    HRESULT result = S_OK;
    bool failed = false;
    bool registered = false;
    do {
        const std::u16string file = folder + info.name;
        SPCacheInfo* entry = nullptr;
        if (accepted)
            base::ignoreResult(m_dataFileDescriptors.findInfo(file.c_str(), &entry),
                               "a miss leaves the output empty, which the lines below test");
        if (accepted && entry) {
            const int fileIndex = entry->fileIndex;
            result =
                g_dataFileHooks.registerDataFile ? g_dataFileHooks.registerDataFile(file.c_str(), fileIndex) : E_FAIL;
            if (base::succeeded(result)) {
                // The null entry marks a file that needs a table; emplace leaves a table that the
                // index already has untouched.
                m_regionTables.emplace(fileIndex, nullptr);
                if (m_firstDataFile.empty()) m_firstDataFile = file;
            }
            registered = true;
            // In a do-while loop this jumps to the condition, which steps to the next file.
            continue;
        }
        int dataSetId = -1;
        int fileIndex = -1;
        if (base::failed(readDataFileHeader(file.c_str(), &dataSetId, &fileIndex))) {
            failed = true;
            break;
        }
        // Damage ends the whole attachment with its own message, and the direct return keeps the
        // second message from following.
        if (base::failed(checkDataFileTrailer(file.c_str()))) {
            showMessage(kDamagedDataMessage, false);
            return E_FAIL;
        }
        // The first examined file sets the data set, and the member keeps it for later folders.
        // With ids 7, 7 and 9, the third file is skipped; a folder with nothing but skipped files
        // ends as an invalid set.
        if (m_dataSetId == -1) m_dataSetId = dataSetId;
        if (dataSetId != m_dataSetId) {
            result = S_OK;
            continue;
        }
        result = g_dataFileHooks.registerDataFile ? g_dataFileHooks.registerDataFile(file.c_str(), fileIndex) : E_FAIL;
        if (base::failed(result)) {
            failed = true;
            break;
        }
        m_regionTables.emplace(fileIndex, nullptr);
        if (m_firstDataFile.empty()) m_firstDataFile = file;
        registered = true;
    } while (finder.next(info) == platform::ERROR_SUCCESS);

    if (failed || !registered) {
        showMessage(kInvalidDataSetMessage, true);
        return E_FAIL;
    }
    // The descriptor only spares the next start a look at every file: one that cannot be written is made again then.
    if (!accepted) (void)writeDataFileDescriptor(path.c_str());
    // Runs after the loop so that all tables still missing come out of one block.
    allocateRegionTables();
    return result;
}

void CPObjectCache::allocateRegionTables() {
    std::uint32_t missing = 0;
    for (const auto& [index, table] : m_regionTables) missing += table ? 0 : 1;
    if (missing == 0) return;
    // One table takes 1024 * 4 = 4096 bytes, so three missing ones ask for 12288. If no memory is
    // given, the entries stay null and the next call tries again.
    auto* block = static_cast<std::uint32_t*>(base::allocMappedBlock(missing * kRegionTableWords * 4));
    if (!block) return;
    m_regionTableBlocks.push_back(block);
    std::uint32_t slice = 0;
    for (auto& [index, table] : m_regionTables) {
        // Tables handed out earlier keep their address; slice counts just the new ones, so the
        // block is filled without gaps.
        if (table) continue;
        table = block + slice * kRegionTableWords;
        ++slice;
    }
}

HRESULT CPObjectCache::attachSearchIndexes(const char16_t* dataRoot) {
    const std::u16string root = dataRoot ? dataRoot : u"";
    // Uses the enabled marks that attachDataSets left, so it must run after it. An enabled root is
    // again the one folder used.
    if (g_slots[0].enabled) {
        base::ignoreResult(attachSearchIndexFolder(root),
                           "a folder without search indexes attaches none; the data set works without them");
        return S_OK;
    }
    for (int slot = 0; slot < slotCount(); ++slot) {
        if (g_slots[slot].enabled)
            base::ignoreResult(attachSearchIndexFolder(slotPathOf(root, slot)),
                               "a folder without search indexes attaches none; the data set works without them");
    }
    return S_OK;
}

HRESULT CPObjectCache::attachSearchIndexFolder(const std::u16string& path) {
    if (path.empty()) return E_FAIL;
    HRESULT result = readSearchIndexDescriptor(path.c_str());
    // A descriptor that fits replaces the scan below, and no index file is opened.
    if (base::succeeded(result)) return result;
    result = S_OK;
    const std::u16string folder = withBackslash(path);
    platform::FileFinder finder;
    platform::FileInfo info;
    for (platform::Error error = finder.first(folder + u"*.qsi", info); error == platform::ERROR_SUCCESS;
         error = finder.next(info)) {
        const std::u16string file = folder + info.name;
        platform::File handle;
        platform::FileMapping mapping;
        platform::MappedView view;
        // Each step runs when the one before it succeeded, so mapError holds the first failure.
        platform::Error mapError =
            handle.open(file, platform::FileAccess::Read, platform::FileDisposition::OpenExisting);
        if (mapError == platform::ERROR_SUCCESS) mapError = mapping.create(handle, platform::MapProtection::ReadOnly);
        if (mapError == platform::ERROR_SUCCESS) mapError = view.map(mapping, 0, 0, false);
        if (mapError != platform::ERROR_SUCCESS) {
            // One index that cannot be mapped ends the scan, and no descriptor is written for a
            // partial list.
            result = base::fromWin32(mapError);
            break;
        }
        // The mapping objects belong to this pass of the loop, so makeInfo has to take what it
        // needs from the bytes now.
        m_searchIndexDescriptors.makeInfo(file.c_str(), base::ByteView(view.data(), view.size()));
    }
    // As the data-file descriptor: without it the next start looks at every index again.
    if (base::succeeded(result)) (void)writeSearchIndexDescriptor(path.c_str());
    return result;
}

HRESULT CPObjectCache::readDataFileDescriptor(const char16_t* folder) {
    const HRESULT hr = m_dataFileDescriptors.read(descriptorPath(folder, CPKVDFCacheManager::kFileName).c_str());
    if (base::failed(hr)) return hr;
    // Reading is not enough: checkFolder must accept the folder too, or attachFolder falls back on
    // the files themselves.
    return m_dataFileDescriptors.checkFolder(folder);
}

HRESULT CPObjectCache::writeDataFileDescriptor(const char16_t* folder) {
    // When isLoaded answers true nothing is written, and that counts as success.
    if (m_dataFileDescriptors.isLoaded()) return S_OK;
    return m_dataFileDescriptors.write(descriptorPath(folder, CPKVDFCacheManager::kFileName).c_str());
}

HRESULT CPObjectCache::readSearchIndexDescriptor(const char16_t* folder) {
    const HRESULT hr = m_searchIndexDescriptors.read(descriptorPath(folder, CPQSICacheManager::kFileName).c_str());
    if (base::failed(hr)) return hr;
    return m_searchIndexDescriptors.checkFolder(folder);
}

HRESULT CPObjectCache::writeSearchIndexDescriptor(const char16_t* folder) {
    if (m_searchIndexDescriptors.isLoaded()) return S_OK;
    return m_searchIndexDescriptors.write(descriptorPath(folder, CPQSICacheManager::kFileName).c_str());
}

// Relies on attachFolder having noted the first data file and on attachSearchIndexes having filled
// the descriptors; when either is lacking, the mode is kStreetWordsAll.
int CPObjectCache::getStreetWordMode() {
    if (m_firstDataFile.empty()) return kStreetWordsAll;
    // The search index of a data file is the file of the same name with the extension "qsi".
    const std::size_t dot = m_firstDataFile.rfind(u'.');
    const std::size_t slash = m_firstDataFile.rfind(u'\\');
    // A dot before the last backslash belongs to a folder name, as in C:\Map.v2\poland, and starts
    // no extension. For C:\Map\poland.kvd the index is C:\Map\poland.qsi.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return kStreetWordsAll;
    const std::u16string index = m_firstDataFile.substr(0, dot) + u".qsi";
    SPCacheInfo* info = nullptr;
    base::ignoreResult(m_searchIndexDescriptors.findInfo(index.c_str(), &info),
                       "a miss leaves the output empty, which the lines below test");
    // The cast gives null for a null info as well as for an entry of another type, so one test
    // covers both.
    const auto* header = dynamic_cast<SPQSICacheInfo*>(info);
    return header && header->valid ? header->header[kStreetWordModeOffset] : kStreetWordsAll;
}

SPCacheInfo* CPObjectCache::findDataFileInfo(const char16_t* path) {
    SPCacheInfo* info = nullptr;
    base::ignoreResult(m_dataFileDescriptors.findInfo(path, &info),
                       "a miss leaves the output empty, which the lines below test");
    return info;
}

// ---------------------------------------------------------------- road graph

int detectSplitRoadGraph(const char16_t* dataRoot) {
    // Call this after attachDataSets has marked the slots and before getRoadGraph, which hands the
    // flag to the create hook. An enabled root leaves the flag as it was.
    if (g_slots[0].enabled) return g_splitRoadGraph;
    const std::u16string root = dataRoot ? dataRoot : u"";
    bool anyEnabled = false;
    for (int slot = 1; slot < slotCount(); ++slot) {
        if (!g_slots[slot].enabled) continue;
        anyEnabled = true;
        const std::u16string folder = slotPathOf(root, slot);
        // The first enabled folder with a graph file of either kind decides, and where both kinds
        // lie together *.mkvg wins. If no enabled folder has one, the flag keeps its earlier
        // value.
        if (folderHolds(folder, u"*.mkvg")) return g_splitRoadGraph = 1;
        if (folderHolds(folder, u"*.kvg")) return g_splitRoadGraph = 0;
    }
    if (!anyEnabled) g_splitRoadGraph = 0;
    return g_splitRoadGraph;
}

int getSplitRoadGraphFlag() { return g_splitRoadGraph; }

HRESULT getRoadGraph(CPRoadGraph** out) {
    // The flag counts when the graph is made; a later change takes effect after releaseRoadGraph.
    // A failed creation stores nothing, so the next call tries again.
    if (!g_roadGraph) {
        if (!g_roadGraphHooks.createRoadGraph) return E_FAIL;
        CPRoadGraph* graph = nullptr;
        if (base::failed(g_roadGraphHooks.createRoadGraph(g_splitRoadGraph, &graph)) || !graph) return E_FAIL;
        g_roadGraph = graph;
    }
    *out = g_roadGraph;
    return S_OK;
}

void releaseRoadGraph() {
    if (g_roadGraph && g_roadGraphHooks.deleteRoadGraph) g_roadGraphHooks.deleteRoadGraph(g_roadGraph);
    // Clearing the pointer lets the next getRoadGraph build a new graph and makes a second release
    // do nothing.
    g_roadGraph = nullptr;
}

}  // namespace data
