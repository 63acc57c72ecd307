/*
 * Keeps one region's user objects in a vector indexed by slot, with an object count and per-code
 * counts beside it. An object's id decides its slot, and adding or emptying a slot changes the
 * vector and both counts together. Walks hand a position back and forth: a slot number for
 * objects, a one-based list index for feature codes, and 0 for the end. Stored objects report
 * their own changes from here to the subscribers and then to the cache.
 */
#include "data/rw_cache.h"

#include "data/object_cache.h"
#include "geometry/point_geometry.h"

#include <algorithm>

namespace data {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;

namespace {

constexpr SPObjectIdLayout kLayout = kPcObjectIdLayout;

}  // namespace

// ---------------------------------------------------------------- implementation base

DATA_DEFINE_IMPLEMENTATION_CLASS(CPRWObjectImplementation, CPRWObjectImplementationClass, CPObjectImplementationClass)

const CPObjectImplementationClass* CPRWObjectImplementation::getImplementationClass() {
    return &CPRWObjectImplementationClass::instance();
}

// Answers success because CPRWCollection::writeText stops at the first object that fails.
HRESULT CPRWObjectImplementation::writeText(base::CPDiskFile&) { return S_OK; }
HRESULT CPRWObjectImplementation::writeClassText(base::CPDiskFile&) { return S_OK; }

HRESULT CPRWObjectImplementation::serialize(base::CPArchive& archive) {
    if (archive.isStoring()) {
        archive << static_cast<std::uint32_t>(m_id) << m_nType;
    } else {
        // The local fixes the read at 32 bits, matching the cast used when storing, whatever the
        // width of IDObject_t.
        std::uint32_t id = 0;
        archive >> id >> m_nType;
        m_id = id;
    }
    return S_OK;
}

// An unattached object stays silent, so its fields can be filled in before it is added without a
// notice or a save.
void CPRWObjectImplementation::notifyModified() {
    if (!m_bAttached) return;
    CPSmartPtr<CPObject> object;
    base::ignoreResult(getInterface(&object), "a stored object answers itself, and S_OK");
    base::ignoreResult(objectCache()->notifyObjectChangedByObject(object),
                       "a notice to subscribers, whose handling is their own");
    CPRWCache* cache = nullptr;
    if (base::succeeded(getRWCache(&cache))) cache->setModified();
}

// The region's counts move before the subscribers are told, so one that asks for them in its
// handler sees the new state. The notice carries the old code, which the object may no longer
// hold.
void CPRWObjectImplementation::notifyFeatureCodeChanged(std::uint16_t oldCode, std::uint16_t newCode) {
    if (!m_bAttached) return;
    CPRWCache* cache = nullptr;
    if (base::failed(getRWCache(&cache))) return;
    CPRWCollection* region = cache->getRegion(kLayout.regionOf(m_id));
    if (region) region->moveFeatureCode(oldCode, newCode);
    CPSmartPtr<CPObject> object;
    base::ignoreResult(getInterface(&object), "a stored object answers itself, and S_OK");
    base::ignoreResult(objectCache()->notifyObjectModified(object, CPSmartPtr<CPObjectCollection>(region), oldCode),
                       "a notice to subscribers, whose handling is their own");
    cache->setModified();
}

// ---------------------------------------------------------------- feature-code counts

void CPFeatureCodeCounts::changeOne(std::uint16_t code, int delta) {
    const auto it = std::find_if(m_counts.begin(), m_counts.end(), [&](const auto& p) { return p.first == code; });
    if (it == m_counts.end()) {
        if (delta > 0) m_counts.emplace_back(code, delta);
        return;
    }
    it->second += delta;
    if (it->second <= 0) m_counts.erase(it);
}

// An object with code 0x8005 counts under both 0x8005 and 5. With a second object of code 5,
// count(5) is 2 and count(0x8005) is 1, which agrees with what CPRWCollection::matches finds.
void CPFeatureCodeCounts::change(std::uint16_t code, int delta) {
    changeOne(code, delta);
    if (code & kSharedFeatureCodeBit) changeOne(static_cast<std::uint16_t>(code & 0x7FFF), delta);
}

int CPFeatureCodeCounts::count(std::uint16_t code) const {
    for (const auto& [c, n] : m_counts) {
        if (c == code) return n;
    }
    return 0;
}

// ---------------------------------------------------------------- collection

CPRWCollection::CPRWCollection(int fileIndex, int region) : m_region(region) {
    setFileIndex(fileIndex);
    m_slots.reserve(20);
}

// A wanted code with the shared bit must be equal; one without it ignores the object's bit. Wanted
// 5 finds 5 and 0x8005, wanted 0x8005 finds only 0x8005.
bool CPRWCollection::matches(std::uint16_t objectCode, std::uint16_t wanted) {
    if (wanted & kSharedFeatureCodeBit) return objectCode == wanted;
    return (objectCode & 0x7FFF) == wanted;
}

CPObject* CPRWCollection::at(int slot) const {
    if (slot < 1 || slot > static_cast<int>(m_slots.size())) return nullptr;
    return m_slots[static_cast<std::size_t>(slot - 1)].get();
}

int CPRWCollection::occupiedFrom(int slot) const {
    for (int s = std::max(slot, 1); s <= static_cast<int>(m_slots.size()); ++s) {
        if (m_slots[static_cast<std::size_t>(s - 1)]) return s;
    }
    return 0;
}

int CPRWCollection::getFirstPosition() { return occupiedFrom(1); }

// The position moves on to the next occupied slot before returning. With slots 1 and 3 filled,
// position 1 yields the first object and becomes 3, then yields the second and becomes 0.
HRESULT CPRWCollection::getNext(int* position, CPSmartPtr<CPObject>* out) {
    CPObject* object = at(*position);
    if (!object) {
        *position = 0;
        return E_FAIL;
    }
    *out = object;
    *position = occupiedFrom(*position + 1);
    return S_OK;
}

HRESULT CPRWCollection::getNextOfFeatureCode(SPCollectionPos* iterator, CPSmartPtr<CPObject>* out) {
    for (int slot = iterator->position; slot != 0; slot = occupiedFrom(slot + 1)) {
        CPObject* object = at(slot);
        if (object && matches(object->getFeatureCode(), iterator->featureCode)) {
            *out = object;
            // Looking ahead to the next match lets the caller see from position 0 that this object
            // was the last.
            int next = occupiedFrom(slot + 1);
            while (next && !matches(at(next)->getFeatureCode(), iterator->featureCode)) next = occupiedFrom(next + 1);
            iterator->position = next;
            return S_OK;
        }
    }
    iterator->position = 0;
    return E_FAIL;
}

// Answers S_OK even when nothing matches; position 0 is the sign of that.
HRESULT CPRWCollection::findFirstOfFeatureCode(SPCollectionPos* iterator, std::uint16_t featureCode) {
    iterator->featureCode = featureCode;
    int slot = occupiedFrom(1);
    while (slot && !matches(at(slot)->getFeatureCode(), featureCode)) slot = occupiedFrom(slot + 1);
    iterator->position = slot;
    return S_OK;
}

HRESULT CPRWCollection::removeSlot(int slot) {
    CPObject* object = at(slot);
    if (!object) return E_FAIL;
    // Lowers the code the object has now, so a stored object whose code changes must go through
    // moveFeatureCode, or the counts drift.
    m_codes.change(object->getFeatureCode(), -1);
    --m_count;
    m_slots[static_cast<std::size_t>(slot - 1)] = nullptr;
    return S_OK;
}

HRESULT CPRWCollection::removeAt(int* position) {
    if (*position == 0) return E_FAIL;
    return removeSlot(*position);
}

int CPRWCollection::getFirstFeatureCodePosition() { return m_codes.empty() ? 0 : 1; }

std::uint16_t CPRWCollection::getNextFeatureCode(int* position) {
    const auto& entries = m_codes.entries();
    if (*position < 1 || *position > static_cast<int>(entries.size())) {
        *position = 0;
        return 0;
    }
    const std::uint16_t code = entries[static_cast<std::size_t>(*position - 1)].first;
    *position = *position < static_cast<int>(entries.size()) ? *position + 1 : 0;
    return code;
}

// Gives the extent of the whole map data, not of this region's objects. Without one it still
// answers S_OK, with valid false and all coordinates -1.
HRESULT CPRWCollection::getExtent(CPRECT* out, bool* valid) {
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    if (base::failed(objectCache()->getExtent(&min, &max))) {
        *out = {-1, -1, -1, -1};
        *valid = false;
        return S_OK;
    }
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    HRESULT hr = min.getX(&x0);
    hr = base::firstFailure(hr, min.getY(&y0));
    hr = base::firstFailure(hr, max.getX(&x1));
    hr = base::firstFailure(hr, max.getY(&y1));
    if (base::failed(hr)) return hr;
    *out = {x0, y0, x1, y1};
    *valid = true;
    return S_OK;
}

HRESULT CPRWCollection::removeObject(const CPSmartPtr<CPObject>& object) {
    // Only the slot part of the id is used, so the caller must already have chosen the region.
    IDObject_t id = 0;
    object->getId(&id);
    return removeSlot(kLayout.slotOf(id));
}

HRESULT CPRWCollection::addObject(const CPSmartPtr<CPObject>& object) {
    IDObject_t id = 0;
    object->getId(&id);
    const int slot = kLayout.slotOf(id);
    // Slot 0 cannot hold an object, since position 0 means the end of a walk.
    if (slot < 1) return E_FAIL;
    if (slot > static_cast<int>(m_slots.size())) m_slots.resize(static_cast<std::size_t>(slot));
    auto& held = m_slots[static_cast<std::size_t>(slot - 1)];
    // The old object has to leave through removeSlot, or it would stay in m_count and in the code
    // counts after being replaced.
    if (held) base::ignoreResult(removeSlot(slot), "the slot holds an object, as tested, so removing it cannot fail");
    held = object;
    ++m_count;
    m_codes.change(object->getFeatureCode(), 1);
    return S_OK;
}

// Going from 0x8005 to 5 lowers both entries and raises 5 again, so only 0x8005 loses one. The
// object count stays as it is.
void CPRWCollection::moveFeatureCode(std::uint16_t oldCode, std::uint16_t newCode) {
    m_codes.change(oldCode, -1);
    m_codes.change(newCode, 1);
}

HRESULT CPRWCollection::writeText(base::CPDiskFile& file) {
    for (const auto& object : m_slots) {
        if (!object) continue;
        void* part = nullptr;
        if (base::failed(object->queryInterface(kClassRWObjectImplementation, &part)) || !part) continue;
        const HRESULT hr = static_cast<CPRWObjectImplementation*>(part)->writeText(file);
        if (base::failed(hr)) return hr;
    }
    return S_OK;
}

}  // namespace data
