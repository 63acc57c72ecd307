/*
 * Keeps a region's objects in a vector and, beside it, a list of feature codes with the number of
 * objects of each. Adding raises a count and counted removal lowers it, so questions about codes
 * are answered without walking the objects. Walks use positions that start at 1, with 0 for the
 * end; a step hands out the current entry and moves the position on. Archiving goes through the
 * objects' memory implementation, and loading puts objects back through the same addObject.
 */
#include "data/memory_region_collection.h"

#include "base/error.h"
#include "data/memory_object_implementation.h"

#include <algorithm>

namespace data {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;

namespace {

IDObject_t idOf(CPObject* object) {
    IDObject_t id = kNullObjectId;
    object->getId(&id);
    return id;
}

// Null when the object has no memory implementation. The cast from void* adjusts nothing, so
// queryInterface must store the address of the CPMemoryObjectImplementation part itself, which in
// a CPMemoryFeature differs from that of its Interface part.
CPMemoryObjectImplementation* memoryPart(CPObject* object) {
    void* part = nullptr;
    if (base::failed(object->queryInterface(kClassMemoryObjectImplementation, &part))) return nullptr;
    return static_cast<CPMemoryObjectImplementation*>(part);
}

}  // namespace

CPMemoryRegionCollection::CPMemoryRegionCollection(int region, std::int32_t lifetimeMs, int fileIndex)
    : m_region(region), m_lifetimeMs(lifetimeMs) {
    setFileIndex(fileIndex);
}

int CPMemoryRegionCollection::getFirstPosition() { return m_objects.empty() ? 0 : 1; }

HRESULT CPMemoryRegionCollection::getNextOfFeatureCode(SPCollectionPos* iterator, CPSmartPtr<CPObject>* out) {
    const int position = iterator->position;
    if (position <= 0 || static_cast<std::size_t>(position) > m_objects.size()) {
        iterator->position = 0;
        return E_FAIL;
    }
    *out = m_objects[static_cast<std::size_t>(position - 1)];
    // Looks ahead for the next object of the code before returning, so the position is 0 as soon
    // as the last match is handed out. With codes 5, 7, 5 and position 1, the scan starts at index
    // 1, finds index 2 and stores position 3.
    iterator->position = 0;
    for (std::size_t i = static_cast<std::size_t>(position); i < m_objects.size(); ++i) {
        if (m_objects[i]->getFeatureCode() == iterator->featureCode) {
            iterator->position = static_cast<int>(i) + 1;
            break;
        }
    }
    return S_OK;
}

HRESULT CPMemoryRegionCollection::getNext(int* position, CPSmartPtr<CPObject>* out) {
    if (*position <= 0 || static_cast<std::size_t>(*position) > m_objects.size()) {
        *position = 0;
        return E_FAIL;
    }
    *out = m_objects[static_cast<std::size_t>(*position - 1)];
    *position = static_cast<std::size_t>(*position) < m_objects.size() ? *position + 1 : 0;
    return S_OK;
}

// The position stays as it is and then names the object that followed; after the last object is
// removed it is out of range, and getNext answers E_FAIL.
HRESULT CPMemoryRegionCollection::removeAt(int* position) {
    if (*position <= 0 || static_cast<std::size_t>(*position) > m_objects.size()) return E_FAIL;
    removeCounted(static_cast<std::size_t>(*position - 1));
    return S_OK;
}

HRESULT CPMemoryRegionCollection::findFirstOfFeatureCode(SPCollectionPos* iterator, std::uint16_t featureCode) {
    iterator->featureCode = featureCode;
    iterator->position = 0;
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if (m_objects[i]->getFeatureCode() == featureCode) {
            iterator->position = static_cast<int>(i) + 1;
            break;
        }
    }
    return S_OK;
}

int CPMemoryRegionCollection::getFirstFeatureCodePosition() { return m_featureCodes.empty() ? 0 : 1; }

std::uint16_t CPMemoryRegionCollection::getNextFeatureCode(int* position) {
    if (*position <= 0 || static_cast<std::size_t>(*position) > m_featureCodes.size()) {
        *position = 0;
        return 0;
    }
    const std::uint16_t code = m_featureCodes[static_cast<std::size_t>(*position - 1)].first;
    *position = static_cast<std::size_t>(*position) < m_featureCodes.size() ? *position + 1 : 0;
    return code;
}

HRESULT CPMemoryRegionCollection::getExtent(CPRECT* out, bool* valid) {
    *out = CPRECT{-1, -1, -1, -1};
    *valid = false;
    return S_OK;
}

int CPMemoryRegionCollection::getRegionKey() { return makeRegionKey(getFileIndex(), m_region); }

void CPMemoryRegionCollection::countDown(std::uint16_t code) {
    const auto it = std::find_if(m_featureCodes.begin(), m_featureCodes.end(),
                                 [code](const auto& entry) { return entry.first == code; });
    if (it == m_featureCodes.end()) return;
    // A code leaves the list when its count reaches 0, because hasFeatureCode tests for presence
    // and does not look at the number.
    if (--it->second <= 0) m_featureCodes.erase(it);
}

void CPMemoryRegionCollection::removeCounted(std::size_t index) {
    // This copy of the pointer keeps the object alive past the erase, so that its feature code can
    // still be read for the count.
    const CPSmartPtr<CPObject> object = m_objects[index];
    m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(index));
    countDown(object->getFeatureCode());
}

HRESULT CPMemoryRegionCollection::removeObject(const CPSmartPtr<CPObject>& object) {
    const IDObject_t id = idOf(object.get());
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if (idOf(m_objects[i].get()) == id) {
            removeCounted(i);
            return S_OK;
        }
    }
    return E_FAIL;
}

int CPMemoryRegionCollection::hasFeatureCode(std::uint16_t code) const {
    return std::any_of(m_featureCodes.begin(), m_featureCodes.end(),
                       [code](const auto& entry) { return entry.first == code; })
               ? 1
               : 0;
}

int CPMemoryRegionCollection::getFeatureCodeCount(std::uint16_t code) const {
    for (const auto& [entryCode, count] : m_featureCodes) {
        if (entryCode == code) return count;
    }
    return 0;
}

// The feature code is read here and again at removal; it must not change in between, or the wrong
// count is lowered. The tick of the last addition is left to the caller, through setLastAddition,
// and until it is set hasExpired answers true.
HRESULT CPMemoryRegionCollection::addObject(const CPSmartPtr<CPObject>& object) {
    if (!object) return E_FAIL;
    m_objects.push_back(object);
    const std::uint16_t code = object->getFeatureCode();
    for (auto& [entryCode, count] : m_featureCodes) {
        if (entryCode == code) {
            ++count;
            return S_OK;
        }
    }
    m_featureCodes.emplace_back(code, 1);
    return S_OK;
}

HRESULT CPMemoryRegionCollection::getAt(int index, CPSmartPtr<CPObject>* out) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_objects.size()) return E_FAIL;
    *out = m_objects[static_cast<std::size_t>(index)];
    return S_OK;
}

HRESULT CPMemoryRegionCollection::removeAtIndex(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_objects.size()) return E_FAIL;
    m_objects.erase(m_objects.begin() + index);
    return S_OK;
}

bool CPMemoryRegionCollection::hasExpired(std::uint32_t now) const {
    if (m_lifetimeMs == 0 || m_lastAddition == 0) return true;
    // Unsigned subtraction keeps the age right across a wrap: an addition at 4294967196 and a now
    // of 100 give 200 ms.
    return now - m_lastAddition > static_cast<std::uint32_t>(m_lifetimeMs);
}

// Moves objects only: region number, lifetime and last addition are not in the stream, so loading
// leaves those three as they were. Loaded objects are added behind those already present.
HRESULT CPMemoryRegionCollection::serialize(base::CPArchive& archive) {
    if (archive.isStoring()) {
        // The count goes ahead of the objects, so the ones to store are gathered first; counting
        // objects that are then left out would make the reader ask for too many.
        std::vector<CPMemoryObjectImplementation*> stored;
        for (const CPSmartPtr<CPObject>& object : m_objects) {
            CPMemoryObjectImplementation* part = memoryPart(object.get());
            if (part && part->isStored()) stored.push_back(part);
        }
        archive << static_cast<std::uint32_t>(stored.size());
        for (CPMemoryObjectImplementation* part : stored) archive << static_cast<base::CPSerializableObject*>(part);
        return S_OK;
    }
    std::uint32_t count = 0;
    archive >> count;
    for (std::uint32_t i = 0; i < count; ++i) {
        base::CPSerializableObject* read = nullptr;
        try {
            archive >> read;
        } catch (base::CPException* error) {
            // Exceptions arrive as pointers, and the handler that takes one must delete it. An
            // object that fails to load uses up one of the count, and the loop tries the next.
            delete error;
            delete read;
            continue;
        }
        auto* part = dynamic_cast<CPMemoryObjectImplementation*>(read);
        CPSmartPtr<CPObject> object;
        if (!part || base::failed(part->getInterface(&object)) || !object) {
            delete read;
            continue;
        }
        base::ignoreResult(addObject(object), "the object was checked above, and a region refuses only a null one");
    }
    return S_OK;
}

void registerMemoryRegionClass() {
    base::registerClassCreator(kClassMemoryRegionCollection,
                               [](void*) -> base::CPSerializableObject* { return new CPMemoryRegionCollection(); });
}

}  // namespace data
