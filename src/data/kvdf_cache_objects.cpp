// The objects of a data file: its regions, the feature-code table that names
// their classes, the process-wide implementation classes and their
// registration, fetching and removing objects by id, and the in-place peeks
// that answer from a record without making its object.

#include "data/kvdf_cache.h"

#include "data/data_access_lock.h"
#include "data/kvdf_cache_internal.h"
#include "data/kvdf_object_implementation.h"
#include "data/kvdf_regular_implementation.h"

#include <algorithm>

namespace data {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;

// The pointer stays null until registerImplementationClass makes the array, so a reader must test
// the table itself before it indexes it. As a function-local static it exists from the first call
// on, whatever the order in which other statics are initialised.
std::unique_ptr<const CPObjectImplementationClass* []>& implementationTable() {
    static std::unique_ptr<const CPObjectImplementationClass*[]> table;
    return table;
}

// Regions.

HRESULT CPKVDFCache::getRegion(int number, CPSmartPtr<CPProxyRegion>* out) {
    // This step does not map the file; getRegionMapped is the variant that maps first. The true is
    // what sets it apart from findRegion, which passes false.
    return m_regions.getRegion(number, out, true);
}

HRESULT CPKVDFCache::getRegionMapped(int number, CPSmartPtr<CPProxyRegion>* out) {
    *out = nullptr;
    const HRESULT hr = ensureMapped();
    if (base::failed(hr)) return hr;
    return getRegion(number, out);
}

// A miss is not an error here: the answer is S_OK in every case, and the caller has to test the
// output pointer.
HRESULT CPKVDFCache::findRegion(int number, CPSmartPtr<CPProxyRegion>* out) {
    *out = nullptr;
    if (!m_regions.isLoaded()) return S_OK;
    const HRESULT hr = m_regions.getRegion(number, out, false);
    if (base::failed(hr)) *out = nullptr;
    return S_OK;
}

CPSmartPtr<CPProxyRegion> CPKVDFCache::getRegionPtr(int number) {
    CPSmartPtr<CPProxyRegion> region;
    base::ignoreResult(getRegionMapped(number, &region), "a miss leaves the output empty, which the lines below test");
    return region;
}

// Feature codes.

int CPKVDFCache::getFeatureCodeTableCount() const {
    if (m_featureCodes.size() < 2) return 0;
    // The count is stored low byte first: bytes 03 01 give 3 + 256 = 259 entries.
    return m_featureCodes[0] | (m_featureCodes[1] << 8);
}

bool CPKVDFCache::getFeatureCodeEntry(int index, std::uint16_t* code, std::uint16_t* classId) const {
    if (index < 0 || index >= getFeatureCodeTableCount()) return false;
    const ByteView table(m_featureCodes.data(), m_featureCodes.size());
    // Entries of 8 bytes follow the 16-bit count, so entry 3 begins at 2 + 24 = 26, its class id
    // at 28 and its object count at 30. The reads are dereferenced without a test and rely on the
    // table holding 2 + 8 * count bytes.
    const std::size_t at = 2 + 8 * static_cast<std::size_t>(index);
    if (code) *code = *table.read<std::uint16_t>(at);
    if (classId) *classId = *table.read<std::uint16_t>(at + 2);
    return true;
}

// A plain scan that works in whatever order the entries stand, unlike the bisection in
// getFeatureCodeCount.
int CPKVDFCache::hasFeatureCode(std::uint16_t code) {
    const int count = getFeatureCodeTableCount();
    for (int i = 0; i < count; ++i) {
        std::uint16_t entry = 0;
        getFeatureCodeEntry(i, &entry, nullptr);
        if (entry == code) return 1;
    }
    return 0;
}

int CPKVDFCache::getFeatureCodeCount(std::uint16_t code) {
    const int count = getFeatureCodeTableCount();
    if (count == 0) return 0;
    // Bisection, which needs the entries sorted by ascending code. Entries from hi on have a
    // larger code, and lo is the last candidate. Looking for 30 in 10, 20, 30, 40: mid 2 moves lo
    // to 2, mid 3 moves hi to 3, and entry 2 is compared. The empty table was answered above
    // because codeAt(0) would have no entry to read.
    int lo = 0, hi = count;
    auto codeAt = [&](int i) {
        std::uint16_t c = 0;
        getFeatureCodeEntry(i, &c, nullptr);
        return c;
    };
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (code < codeAt(mid)) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    if (codeAt(lo) != code) return 0;
    const ByteView table(m_featureCodes.data(), m_featureCodes.size());
    return static_cast<int>(*table.read<std::uint32_t>(2 + 8 * static_cast<std::size_t>(lo) + 4));
}

// Classes and objects.

HRESULT CPKVDFCache::registerImplementationClass(const CPObjectImplementationClass* descriptor) {
    // Other kinds are refused here because createImplementation can use only what
    // asKVDFImplementation accepts.
    if (!descriptor || !descriptor->isKindOf(&CPKVDFObjectImplementation::CPKVDFObjectImplementationClass::instance()))
        return E_FAIL;
    auto& classes = implementationTable();
    if (!classes) {
        // One slot for each 16-bit class id, so indexing with a std::uint16_t needs no range
        // check.
        classes.reset(new const CPObjectImplementationClass*[65536]);
        std::fill_n(classes.get(), 65536, nullptr);
    }
    // The pointer is stored, not the descriptor, which must therefore outlive its use through the
    // table. A second registration under the same id replaces the first.
    classes[static_cast<std::uint16_t>(descriptor->getClassId())] = descriptor;
    return S_OK;
}

HRESULT CPKVDFCache::getObject(const IDObject_t* id, CPSmartPtr<CPObject>* out) {
    if (!id || !out) return E_FAIL;
    if (fileIndexOf(*id) != m_fileIndex) return E_FAIL;
    // Mapping comes before the guard below, since ensureMapped takes the data-access lock itself;
    // a file already indexed skips that step.
    if (!isIndexed()) {
        const HRESULT hr = ensureMapped();
        if (base::failed(hr)) return hr;
    }
    // One lock for the whole lookup: fetching by id is the hottest path of the layer.
    CPDataLockGuard guard(dataAccessMutex());
    // peek hands out a bare pointer without a reference, usable only while the lock is held. When
    // the region has to be fetched instead, made keeps it alive until the return.
    CPProxyRegion* region = m_regions.peek(regionOfId(*id));
    CPSmartPtr<CPProxyRegion> made;
    if (!region) {
        if (base::failed(getRegion(regionOfId(*id), &made)) || !made) return E_FAIL;
        region = made.get();
    }
    return region->getObjectMapped(slotOfId(*id), out);
}

HRESULT CPKVDFCache::getObjectByReference(SPObjectReference reference) {
    if (reference.kind != kReferenceKindObjectId || !reference.out) return E_FAIL;
    const IDObject_t id = reference.value;
    // Every failure is flattened to E_FAIL, so a mapping error cannot be told from an unknown
    // object.
    return base::failed(getObject(&id, reference.out)) ? E_FAIL : S_OK;
}

HRESULT CPKVDFCache::getObjectRegion(const CPSmartPtr<CPObject>& object, CPSmartPtr<CPObjectCollection>* out) {
    // Cleared before the arguments are tested, so that a null object also leaves the output empty.
    if (out) *out = nullptr;
    if (!object || !out) return E_FAIL;
    HRESULT hr = ensureMapped();
    if (base::failed(hr)) return hr;
    IDObject_t id = kNullObjectId;
    object->getId(&id);
    CPSmartPtr<CPProxyRegion> region;
    hr = getRegion(regionOfId(id), &region);
    // Success without a region is turned into E_FAIL; S_OK thus means that the output is set.
    if (base::failed(hr) || !region) return base::failed(hr) ? hr : E_FAIL;
    *out = CPSmartPtr<CPObjectCollection>(region.get());
    return S_OK;
}

// Objects exist only as records of the file, so creating and adding one both fail whatever the
// arguments.
HRESULT CPKVDFCache::createObject(std::uint16_t, CPSmartPtr<CPObject>*, std::uint16_t, const IDObject_t*) {
    return E_FAIL;
}

HRESULT CPKVDFCache::addObject(const CPSmartPtr<CPObject>&) { return E_FAIL; }

HRESULT CPKVDFCache::removeObject(const CPSmartPtr<CPObject>& object) {
    void* implementation = nullptr;
    // The query serves only as a test that the object has a data-file implementation; the pointer
    // it yields is not used further.
    if (!object || base::failed(object->queryInterface(kClassKVDFObjectImplementation, &implementation)) ||
        !implementation)
        return E_FAIL;
    IDObject_t id = kNullObjectId;
    object->getId(&id);
    CPSmartPtr<CPProxyRegion> region;
    if (base::failed(getRegion(regionOfId(id), &region)) || !region) return E_FAIL;
    // removeAt is given a position one above the slot number: slot 5 is passed as 6.
    int position = slotOfId(id) + 1;
    return region->removeAt(&position);
}

bool CPKVDFCache::lookupRun(IDObject_t id, SPLastRun* run) {
    const int number = regionOfId(id);
    const int slot = slotOfId(id);
    // Neighbouring ids mostly fall into the same run, so the last one found is tried first. Its
    // slots are half-open: firstSlot 10 with count 5 covers 10 to 14. Feature code 0 marks the
    // memory as empty.
    if (m_lastRun.featureCode != 0 && m_lastRun.region == number && slot >= m_lastRun.firstSlot &&
        slot < m_lastRun.firstSlot + m_lastRun.count) {
        *run = m_lastRun;
        return true;
    }
    // Only a region already made has runs to look in; it is looked at under the lock without a reference.
    if (!m_regions.isLoaded()) return false;
    CPDataLockGuard guard(dataAccessMutex());
    CPProxyRegion* region = m_regions.peek(number);
    if (!region) return false;
    for (const SPFeatureRun& r : region->getFeatureRuns()) {
        if (slot < r.firstSlot || slot >= r.firstSlot + r.count) continue;
        SPLastRun found;
        found.featureCode = r.featureCode;
        if (!getFeatureCodeEntry(r.tableIndex, nullptr, &found.classId)) {
            // The earlier revision names the table entry in each record.
            bool ghost = false;
            const auto record = region->recordOfSlot(slot, &ghost);
            const auto index = record ? record->read<std::uint16_t>(0) : std::nullopt;
            // An unresolved table index gives class id 0, but the run still counts as found, so
            // the feature code can be answered.
            if (!index || !getFeatureCodeEntry(*index, nullptr, &found.classId)) found.classId = 0;
        }
        found.firstSlot = r.firstSlot;
        found.count = r.count;
        found.region = number;
        m_lastRun = found;
        *run = found;
        return true;
    }
    return false;
}

// Neither maps the file nor makes a region: the answer is 0 until the region of the id has been
// made. Callers that need the class fetch the region first, as peekStoredReference does.
std::uint16_t CPKVDFCache::classIdOf(IDObject_t id) {
    SPLastRun run;
    return lookupRun(id, &run) ? run.classId : 0;
}

// Maps the file where needed, but mapping alone makes no region, so an id whose region was not yet
// fetched still gives 0.
std::uint16_t CPKVDFCache::featureCodeOf(IDObject_t id) {
    if (m_bNeedsOpen)
        base::ignoreResult(
            ensureMapped(),
            "a file that cannot be mapped has no regions, so no run is found and the code answered is 0");
    SPLastRun run;
    return lookupRun(id, &run) ? run.featureCode : 0;
}

// An id whose file index has no cache gives 0, the same answer as an object without a run.
std::uint16_t CPKVDFCache::getClassIdOf(IDObject_t id) {
    CPKVDFCache* cache = fromObjectId(id);
    return cache ? cache->classIdOf(id) : 0;
}

std::uint16_t CPKVDFCache::getFeatureCodeOf(IDObject_t id) {
    CPKVDFCache* cache = fromObjectId(id);
    return cache ? cache->featureCodeOf(id) : 0;
}

bool CPKVDFCache::peekStoredReference(IDObject_t id, std::uint16_t classId, std::size_t offset, IDObject_t* out) {
    CPKVDFCache* cache = fromObjectId(id);
    if (!cache || !out) return false;
    if (!cache->isIndexed() && base::failed(cache->ensureMapped())) return false;
    // classIdOf may take this lock again further down, through lookupRun, so the lock has to allow
    // re-entry by the thread that holds it.
    CPDataLockGuard guard(dataAccessMutex());
    if (cache->m_layout->early) return false;
    // Without the class the fetch would fail: let it say so.
    const auto& classes = implementationTable();
    if (!classes || !classes[classId]) return false;
    CPProxyRegion* region = cache->m_regions.peek(cache->regionOfId(id));
    CPSmartPtr<CPProxyRegion> made;
    if (!region) {
        if (base::failed(cache->getRegion(cache->regionOfId(id), &made)) || !made) return false;
        region = made.get();
    }
    // The class comes from the runs of the region, known once the region is.
    if (cache->classIdOf(id) != classId) return false;
    const int slot = cache->slotOfId(id);
    // Slots count from 1, so 0 is no object.
    if (slot < 1 || slot > kSlotsPerRegion) return false;
    // The index that a fetch would make spares decoding the object table again for every slot.
    region->createIndex();
    bool ghost = false;
    const auto record = region->recordOfSlot(slot, &ghost);
    if (!record || record->empty() || ghost) return false;
    // Only a record of the mapping outlives a region released on return.
    const ByteView mapping = cache->getMapping();
    if (!mapping.data() || record->data() < mapping.data() || record->data() >= mapping.data() + mapping.size())
        return false;
    // The range test above keeps this offset below the size of the mapping, which is why the
    // result is dereferenced directly.
    const ByteView bytes = *mapping.from(static_cast<std::size_t>(record->data() - mapping.data()));
    // A stored reference has three bytes and no file index. The index of the asking id is put in,
    // so a reference always leads to an object of the same file.
    const std::uint8_t* stored = bytes.at(offset, 3);
    *out = stored ? unpackObjectId(stored, static_cast<unsigned char>(fileIndexOf(id))) : kNullObjectId;
    return true;
}

// Table entry 0 names the class of ghosts, as in createImplementation. The answer depends on the
// classes registered so far and can change with a later registration.
bool CPKVDFCache::makesGhosts() const {
    std::uint16_t classId = 0;
    if (!getFeatureCodeEntry(0, nullptr, &classId)) return false;
    const auto& classes = implementationTable();
    return classes && classes[classId] != nullptr;
}

bool CPKVDFCache::ghostsForwardByReference() const {
    std::uint16_t classId = 0;
    if (!getFeatureCodeEntry(0, nullptr, &classId)) return false;
    const auto& classes = implementationTable();
    // Descriptors are compared by address: another class registered under the same id gives false
    // here, although makesGhosts gives true.
    return classes && classes[classId] == &CPKVDFGhostImplementation::CPKVDFGhostImplementationClass::instance();
}

// The class id comes from the record in the earlier revision, from table entry 0 for a ghost, and
// otherwise from the region's runs. The output stays null unless every step succeeds.
HRESULT CPKVDFCache::createImplementation(const std::uint8_t* record, IDObject_t id, bool ghost,
                                          CPKVDFObjectImplementation** out) {
    *out = nullptr;
    std::uint16_t classId = 0;
    if (m_layout->early) {
        // Every record of the earlier revision begins with its table index.
        const ByteView bytes = viewOfRecord(id, record);
        const auto index = bytes.read<std::uint16_t>(0);
        if (!index || !getFeatureCodeEntry(*index, nullptr, &classId)) return E_FAIL;
    } else if (ghost) {
        if (!getFeatureCodeEntry(0, nullptr, &classId)) return E_FAIL;
    } else {
        // Without a run this is 0, and the call then fails unless a class is registered under id
        // 0.
        classId = classIdOf(id);
    }
    auto& classes = implementationTable();
    const CPObjectImplementationClass* descriptor = classes ? classes[classId] : nullptr;
    if (!descriptor) return E_FAIL;
    CPObjectImplementation* made = nullptr;
    if (base::failed(descriptor->createInstance(&made)) || !made) return E_FAIL;
    CPKVDFObjectImplementation* implementation = made->asKVDFImplementation();
    if (!implementation) {
        // Nothing else owns the new instance yet, so it is deleted here when it is of the wrong
        // kind.
        delete made;
        return E_FAIL;
    }
    implementation->init(record, id);
    *out = implementation;
    return S_OK;
}

}  // namespace data
