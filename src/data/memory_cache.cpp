/*
 * Keeps objects in memory, grouped into numbered regions of a cache that is registered with the
 * object cache. createObject makes an object of a registered class and gives it an id composed of
 * region number, slot and file index; addObject, getObject and removeObject use that id to find
 * the region again. Slots come from one current region, and a new region opens when they run out
 * or that region is dropped. Purging takes objects out by feature code and drops regions left
 * empty. serialize writes or reads region 1 between two notices to subscribers.
 */
#include "data/memory_cache.h"

#include <memory>

#include "base/error.h"
#include "data/data_errors.h"
#include "data/data_flavour.h"
#include "data/object_cache.h"
#include "platform/os/clock.h"

namespace data {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;

namespace {

// Set by initMemoryCache once the cache is registered, and cleared by the destructor, so it does
// not outlive the object.
CPMemoryCache* g_memoryCache = nullptr;

IDObject_t idOf(CPObject* object) {
    // The id is preset, so an object that writes none counts as having the null id.
    IDObject_t id = kNullObjectId;
    object->getId(&id);
    return id;
}

bool isStoredObject(CPObject* object) {
    void* part = nullptr;
    if (base::failed(object->queryInterface(kClassMemoryObjectImplementation, &part)) || !part) {
        // An object without the memory part cannot be asked whether it is stored, so the load that
        // calls this ends with an exception.
        base::throwError(kErrForeignObject, 0);
    }
    return static_cast<CPMemoryObjectImplementation*>(part)->isStored();
}

}  // namespace

HRESULT initMemoryCache() {
    registerMemoryRegionClass();
    // A second call keeps the existing cache and answers S_OK.
    if (!g_memoryCache) {
        // Every file index of the memory range taken: a cache the manager does not
        // hold would lose every object added to it, so the start is told instead.
        auto made = std::make_unique<CPMemoryCache>(objectCache()->freeCacheIndex());
        // Until addCache succeeds the cache belongs to the unique_ptr, so a refusal deletes it and
        // leaves g_memoryCache null.
        if (const HRESULT hr = objectCache()->addCache(made.get()); base::failed(hr)) return hr;
        g_memoryCache = made.release();
    }
    return S_OK;
}

HRESULT getMemoryCache(CPMemoryCache** out) {
    *out = g_memoryCache;
    return g_memoryCache ? S_OK : E_FAIL;
}

CPMemoryCache::CPMemoryCache(int fileIndex) : CPRegionListCache(fileIndex) {}

CPMemoryCache::~CPMemoryCache() {
    // A cache deleted by its own shut-down must not stay behind in the manager's tables.
    CPObjectCache* cache = existingObjectCache();
    // The comparison matters for a cache that was refused: another cache may sit under the same
    // index and must stay there.
    if (cache && cache->getCache(m_fileIndex) == this)
        base::ignoreResult(cache->removeCache(this), "teardown: nothing is left to undo when letting go fails");
    if (g_memoryCache == this) g_memoryCache = nullptr;
}

CPMemoryRegionCollection* CPMemoryCache::getRegion(int region) const {
    // Region numbers start at 1 and index 0 stays empty. A dropped region also gives null, so
    // callers test the result.
    if (region <= 0 || static_cast<std::size_t>(region) >= m_regions.size()) return nullptr;
    return m_regions[static_cast<std::size_t>(region)].get();
}

// ---------------------------------------------------------------- queries

HRESULT CPMemoryCache::getObjectsByLayer(int, const base::SPDRect&, CPCollectionArray&) { return S_OK; }

HRESULT CPMemoryCache::getObjectsByFeatureCodes(const base::CPArray<std::uint16_t>& codes, CPCollectionArray& result) {
    for (const auto& region : m_regions) {
        if (!region) continue;
        for (std::uint32_t i = 0; i < codes.getSize(); ++i) {
            // A region is offered once per matching code: with codes {3, 5} and a region holding
            // both, add is called twice.
            if (region->hasFeatureCode(codes[i])) result.add(CPSmartPtr<CPObjectCollection>(region.get()));
        }
    }
    return S_OK;
}

HRESULT CPMemoryCache::registerImplementationClass(const CPObjectImplementationClass* descriptor) {
    // Only memory implementation classes enter the table. createObject and memoryPart look classes
    // up there, so an object of a class not in it can be neither made nor added.
    if (descriptor->isKindOf(&CPMemoryObjectImplementation::CPMemoryObjectImplementationClass::instance())) {
        base::ignoreResult(m_implementations.insert(static_cast<std::uint16_t>(descriptor->getClassId()), descriptor),
                           "a class offered twice keeps the descriptor offered first");
    }
    return E_FAIL;
}

HRESULT CPMemoryCache::getObject(const IDObject_t* id, CPSmartPtr<CPObject>* out) {
    if (fileIndexOf(*id) != m_fileIndex) return E_FAIL;
    // The id names the region directly, and only that region is walked.
    CPMemoryRegionCollection* region = getRegion(objectIdLayout().regionOf(*id));
    if (!region) return E_FAIL;
    for (int i = 0; i < region->getCount(); ++i) {
        CPSmartPtr<CPObject> object;
        base::ignoreResult(region->getAt(i, &object),
                           "the walk ends on the position or count it keeps, not on this answer");
        if (idOf(object.get()) == *id) {
            *out = object;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CPMemoryCache::getObjectRegion(const CPSmartPtr<CPObject>& object, CPSmartPtr<CPObjectCollection>* out) {
    *out = nullptr;
    if (!object) return E_FAIL;
    const IDObject_t id = idOf(object.get());
    // An id of another file must not be looked up here, because its region number could match one
    // of ours by chance.
    CPMemoryRegionCollection* region =
        fileIndexOf(id) == m_fileIndex ? getRegion(objectIdLayout().regionOf(id)) : nullptr;
    if (!region) return E_FAIL;
    SPCollectionPos iterator;
    // Searching by feature code narrows the walk to objects that could match; the id then decides.
    base::ignoreResult(region->findFirstOfFeatureCode(&iterator, object->getFeatureCode()),
                       "the search answers S_OK and leaves the position at 0 when no object has the code");
    // Positions count from 1, which leaves 0 free to mean the end.
    while (iterator.position != 0) {
        CPSmartPtr<CPObject> candidate;
        if (base::failed(region->getNextOfFeatureCode(&iterator, &candidate))) break;
        if (candidate && idOf(candidate.get()) == id) {
            *out = region;
            return S_OK;
        }
    }
    return E_FAIL;
}

int CPMemoryCache::getFeatureCodeCount(std::uint16_t code) { return countInRegions(code); }

// ---------------------------------------------------------------- objects

HRESULT CPMemoryCache::openRegion() {
    // 0 stands for no gap found, which works because index 0 is not a region.
    std::size_t number = 0;
    for (std::size_t i = 1; i < m_regions.size(); ++i) {
        // Numbers of dropped regions are used again first: with regions 1 and 3 alive, the new one
        // becomes 2.
        if (!m_regions[i]) {
            number = i;
            break;
        }
    }
    if (number == 0) {
        // The size counts the empty index 0, so the highest number given out is kRegionNumberLimit
        // - 1.
        if (m_regions.size() >= static_cast<std::size_t>(kRegionNumberLimit)) return E_FAIL;
        // An empty vector gives number 1 and grows to size 2; a vector of size 4 without gaps
        // gives number 4.
        number = m_regions.empty() ? 1 : m_regions.size();
        m_regions.resize(number + 1);
    }
    m_regions[number] =
        new CPMemoryRegionCollection(static_cast<int>(number), dataFlavour().memoryRegionLifetimeMs, m_fileIndex);
    m_currentRegion = static_cast<int>(number);
    return S_OK;
}

HRESULT CPMemoryCache::assignId(IDObject_t* id) {
    // Slot 1 is the sign that a new region is needed. When opening fails the slot stays 1, so the
    // next call tries again.
    if (m_nextSlot == 1 && base::failed(openRegion())) return E_FAIL;
    if (m_currentRegion == 0) return E_FAIL;
    *id = objectIdLayout().compose(m_currentRegion, m_nextSlot, m_fileIndex);
    // After the last slot the counter returns to 1, which makes the next call open a region. A
    // slot once given out is used up even if the object is not made after all.
    m_nextSlot = m_nextSlot == kSlotsPerRegion ? 1 : m_nextSlot + 1;
    return S_OK;
}

HRESULT CPMemoryCache::createObject(std::uint16_t classId, CPSmartPtr<CPObject>* out, std::uint16_t value,
                                    const IDObject_t* id) {
    const CPObjectImplementationClass* descriptor = nullptr;
    // The class is checked before an id is assigned, so an unknown class costs no slot.
    if (base::failed(m_implementations.lookup(classId, descriptor)) || !descriptor) return E_FAIL;
    // A missing id and a null id are treated alike: both get a fresh one. An id from the caller is
    // taken as it is, and addObject later checks its file index and region.
    IDObject_t newId = id ? *id : kNullObjectId;
    if (newId == kNullObjectId && base::failed(assignId(&newId))) return E_FAIL;
    CPObjectImplementation* implementation = nullptr;
    if (base::failed(descriptor->createInstance(&implementation)) || !implementation) return E_FAIL;
    // The descriptor creates through the general base type; an instance without the memory part
    // cannot take an id through init, so it is deleted here.
    auto* memory = dynamic_cast<CPMemoryObjectImplementation*>(implementation);
    if (!memory) {
        delete implementation;
        return E_FAIL;
    }
    // The id and value are set before the object is handed out. The object is not in a region yet;
    // that is the work of addObject.
    memory->init(newId, value);
    return implementation->getInterface(out);
}

CPMemoryObjectImplementation* CPMemoryCache::memoryPart(const CPSmartPtr<CPObject>& object) const {
    if (!object) return nullptr;
    void* part = nullptr;
    // Null covers three cases: no object, an object of another kind, and a memory object whose
    // class this cache does not know. addObject and removeObject refuse all of them.
    if (base::failed(object->queryInterface(kClassMemoryObjectImplementation, &part)) || !part) return nullptr;
    auto* memory = static_cast<CPMemoryObjectImplementation*>(part);
    const CPObjectImplementationClass* descriptor = nullptr;
    const auto classId = static_cast<std::uint16_t>(memory->getImplementationClass()->getClassId());
    if (base::failed(m_implementations.lookup(classId, descriptor))) return nullptr;
    return memory;
}

HRESULT CPMemoryCache::addObject(const CPSmartPtr<CPObject>& object) {
    if (!memoryPart(object)) return E_FAIL;
    const IDObject_t id = idOf(object.get());
    if (fileIndexOf(id) != m_fileIndex) return E_FAIL;
    CPMemoryRegionCollection* region = getRegion(objectIdLayout().regionOf(id));
    // The region must still exist: an object whose region was dropped after its id was assigned is
    // refused, and no region is opened for it.
    if (!region) return E_FAIL;
    base::ignoreResult(region->addObject(object), "the object was checked above, and a region refuses only a null one");
    // The time is recorded for the region as a whole, and purgeExpired asks the region, not the
    // object, whether it has expired.
    region->setLastAddition(platform::tickCount());
    // The notice follows the insertion, so a subscriber that looks the object up finds it.
    base::ignoreResult(objectCache()->notifyObjectAdded(object, CPSmartPtr<CPObjectCollection>(region)),
                       "a notice to subscribers, whose handling is their own");
    return S_OK;
}

void CPMemoryCache::dropRegion(int region) {
    // The vector keeps its length, because the index is the region number inside the ids of living
    // objects. Only the cache's own reference goes; callers that still use the region hold
    // another.
    m_regions[static_cast<std::size_t>(region)] = nullptr;
    // The slots still to be handed out belonged to the dropped region: the
    // next object opens a new one.
    if (region == m_currentRegion) m_nextSlot = 1;
}

HRESULT CPMemoryCache::removeObject(const CPSmartPtr<CPObject>& object) {
    if (!memoryPart(object)) return E_FAIL;
    const IDObject_t id = idOf(object.get());
    const int number = objectIdLayout().regionOf(id);
    CPMemoryRegionCollection* region = fileIndexOf(id) == m_fileIndex ? getRegion(number) : nullptr;
    // An object whose region is not here counts as removed already, so the answer is S_OK.
    if (!region) return S_OK;
    // dropRegion may release the cache's reference, and the notice below still needs the region.
    const CPSmartPtr<CPObjectCollection> held(region);
    if (base::succeeded(region->removeObject(object))) {
        if (region->getCount() == 0) dropRegion(number);
        base::ignoreResult(objectCache()->notifyObjectRemoved(object, held),
                           "a notice to subscribers, whose handling is their own");
    }
    return S_OK;
}

HRESULT CPMemoryCache::shutdown() {
    // The cache must come from new, and the caller may not touch it afterwards. The destructor
    // takes it out of the object cache.
    delete this;
    return S_OK;
}

// ---------------------------------------------------------------- expiry

HRESULT CPMemoryCache::purgeExpired(std::uint16_t featureCode, int* stillUsed) {
    // The data flavour chooses between two rules: purgeDevice ignores age, while the rest of this
    // method touches expired regions only.
    if (dataFlavour().purgesMemoryByFeatureCode) {
        purgeDevice(featureCode, stillUsed);
        return S_OK;
    }
    if (featureCode == kFrequentPurgeFeatureCode) {
        // For this one code most calls only count. With an interval of 10, nine calls return at
        // once, leaving stillUsed as it was, and the tenth does the work.
        if (++m_purgeCounter < kFrequentPurgeInterval) return S_OK;
        m_purgeCounter = 0;
    }
    *stillUsed = 0;
    const std::uint32_t now = platform::tickCount();
    for (std::size_t number = 1; number < m_regions.size(); ++number) {
        // The copy keeps the region alive after dropRegion has emptied its place in the vector.
        const CPSmartPtr<CPMemoryRegionCollection> region = m_regions[number];
        if (!region || !region->hasExpired(now)) continue;
        // Walking backwards is needed because a removal shifts the later objects: taking out index
        // 4 leaves 0 to 3 in place.
        for (int i = region->getCount() - 1; i >= 0; --i) {
            CPSmartPtr<CPObject> object;
            base::ignoreResult(region->getAt(i, &object),
                               "the walk ends on the position or count it keeps, not on this answer");
            if (object->getFeatureCode() != featureCode) continue;
            // The region and this walk hold one reference each.
            if (object->getRefCount() < 3) {
                region->removeCounted(static_cast<std::size_t>(i));
            } else {
                // Somebody else still holds this object, so it stays in its region and is reported
                // to the caller.
                ++*stillUsed;
            }
        }
        // A region that keeps objects of other codes, or objects in use, stays.
        if (region->getCount() == 0) dropRegion(static_cast<int>(number));
    }
    return S_OK;
}

void CPMemoryCache::purgeDevice(std::uint16_t featureCode, int* stillUsed) {
    *stillUsed = 0;
    // The array holds references, so a region dropped below lives until this method returns.
    CPCollectionArray regions;
    base::ignoreResult(getObjectsByFeatureCode(featureCode, regions),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    for (std::uint32_t r = 0; r < regions.getSize(); ++r) {
        auto* region = static_cast<CPMemoryRegionCollection*>(regions[r].get());
        SPCollectionPos iterator;
        base::ignoreResult(region->findFirstOfFeatureCode(&iterator, featureCode),
                           "the search answers S_OK and leaves the position at 0 when no object has the code");
        // The position counts from 1 and getAt from 0: position 3 reads index 2.
        int position = iterator.position;
        while (position != 0 && position <= region->getCount()) {
            CPSmartPtr<CPObject> object;
            base::ignoreResult(region->getAt(position - 1, &object),
                               "the walk ends on the position or count it keeps, not on this answer");
            if (object->getFeatureCode() != featureCode) {
                // Objects of other codes are stepped over one by one.
                ++position;
                continue;
            }
            // The region and this walk account for two references, so a third means use elsewhere.
            // Such an object is counted but still leaves the region, unlike in purgeExpired.
            if (object->getRefCount() > 2) ++*stillUsed;
            // The loop does not step forward itself after a removal; it goes on from the position
            // that removeAt leaves.
            base::ignoreResult(region->removeAt(&position), "the position lies inside the region, as the loop tests");
        }
        if (region->getCount() == 0) dropRegion(region->getRegionNumber());
    }
}

// ---------------------------------------------------------------- archive form

void CPMemoryCache::serialize(base::CPArchive& archive) {
    CPObjectCache* cache = objectCache();
    base::ignoreResult(cache->notifyBeginUpdate(), "a notice to subscribers, whose handling is their own");
    // The flag and the begin notice both have to be undone on each way out, so the catch block
    // repeats the two closing steps before passing the exception on.
    m_serializing = true;
    try {
        if (archive.isStoring()) {
            storeTo(archive);
        } else {
            loadFrom(archive);
        }
    } catch (...) {
        m_serializing = false;
        base::ignoreResult(cache->notifyEndUpdate(), "a notice to subscribers, whose handling is their own");
        throw;
    }
    m_serializing = false;
    base::ignoreResult(cache->notifyEndUpdate(), "a notice to subscribers, whose handling is their own");
}

void CPMemoryCache::storeTo(base::CPArchive& archive) {
    // The order is next slot, presence flag, then region 1 if there is one; loadFrom reads the
    // same order.
    archive << static_cast<std::int32_t>(m_nextSlot);
    CPMemoryRegionCollection* first = getRegion(1);
    archive << (first != nullptr);
    // The cast selects the archive's form for serializable objects, which matches the base pointer
    // that loadFrom reads into.
    if (first) archive << static_cast<base::CPSerializableObject*>(first);
}

void CPMemoryCache::loadFrom(base::CPArchive& archive) {
    CPObjectCache* cache = objectCache();
    std::int32_t nextSlot = 1;
    archive >> nextSlot;
    for (const CPSmartPtr<CPMemoryRegionCollection>& region : m_regions) {
        if (!region) continue;
        // The notices take a collection reference, made once per region here.
        const CPSmartPtr<CPObjectCollection> held(region.get());
        for (int i = region->getCount() - 1; i >= 0; --i) {
            CPSmartPtr<CPObject> object;
            base::ignoreResult(region->getAt(i, &object),
                               "the walk ends on the position or count it keeps, not on this answer");
            // Only stored objects are announced as removed. The others go without a notice when
            // the regions are cleared below.
            if (!isStoredObject(object.get())) continue;
            // The object leaves the region before its notice goes out; the local pointer keeps it
            // alive for the subscribers.
            region->removeCounted(static_cast<std::size_t>(i));
            base::ignoreResult(cache->notifyObjectRemoved(object, held),
                               "a notice to subscribers, whose handling is their own");
        }
    }
    m_regions.clear();
    // Until a region is read back the next object opens a new one, so that a
    // load that fails half way leaves a cache that still takes objects.
    m_currentRegion = 0;
    m_nextSlot = 1;
    bool present = false;
    archive >> present;
    // An archive without a region leaves the cache empty, and the slot it carried is not used.
    if (!present) return;
    registerMemoryRegionClass();
    // Starting from null makes the delete in the catch block harmless when the archive fails
    // before it has set the pointer.
    base::CPSerializableObject* read = nullptr;
    try {
        archive >> read;
    } catch (...) {
        delete read;
        throw;
    }
    // From here the smart pointer owns the region. If the cast fails it holds nothing, so the
    // object read is deleted by hand before the throw.
    CPSmartPtr<CPMemoryRegionCollection> loaded(dynamic_cast<CPMemoryRegionCollection*>(read));
    if (!loaded) {
        delete read;
        base::throwError(kErrForeignObject, 0);
    }
    // freeCacheIndex may have given this cache another index than the one that wrote the archive.
    loaded->setFileIndex(m_fileIndex);
    CPSmartPtr<CPMemoryRegionCollection> region(new CPMemoryRegionCollection(1, 0, m_fileIndex));
    // Size 2 gives the empty index 0 and region 1, the layout that getRegion and openRegion
    // expect.
    m_regions.resize(2);
    m_regions[1] = region;
    m_currentRegion = 1;
    // A slot outside 1 to kSlotsPerRegion is replaced by 1. With 0 read, the next assignId finds
    // slot 1, calls openRegion, and since region 1 is taken the new objects go into region 2.
    m_nextSlot = nextSlot >= 1 && nextSlot <= kSlotsPerRegion ? nextSlot : 1;
    // The objects pass one by one into the cache's own region, each followed by its notice. The
    // region that was read only lends them and is released at the end.
    for (int i = 0; i < loaded->getCount(); ++i) {
        CPSmartPtr<CPObject> object;
        base::ignoreResult(loaded->getAt(i, &object),
                           "the walk ends on the position or count it keeps, not on this answer");
        base::ignoreResult(region->addObject(object),
                           "the loaded region holds the objects it read, and a region refuses only a null one");
        base::ignoreResult(cache->notifyObjectAdded(object, CPSmartPtr<CPObjectCollection>(region.get())),
                           "a notice to subscribers, whose handling is their own");
    }
}

}  // namespace data
