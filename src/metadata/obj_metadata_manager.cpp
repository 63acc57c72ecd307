/*
 * Resolves feature codes in two steps: one tree gives the type id of a code, a second gives the
 * entry of that type, and the entry's own list is then scanned for the code. The code map and the
 * lists are filled separately, so a code must be mapped before addFeatureCode can place its entry,
 * while mapFeatureCodesOf derives mappings from a list already filled. Category groups sit in a
 * third tree that the code lookups don't use. Entries handed out stay owned by the catalogue.
 */
#include "metadata/obj_metadata_manager.h"

#include "base/error.h"

namespace metadata {

using base::E_FAIL;
using base::S_OK;

namespace {

// Null both before the first request and after a release, so either state leads to a new instance
// on the next request.
CPObjMetadataManager* g_manager = nullptr;

}  // namespace

CPObjMetadataManager* getObjMetadataManager() {
    if (!g_manager) g_manager = new CPObjMetadataManager();
    return g_manager;
}

// Pointers to the catalogue or its entries obtained earlier dangle after this. A second call does
// nothing, because deleting null has no effect.
void releaseObjMetadataManager() {
    delete g_manager;
    g_manager = nullptr;
}

CPObjMetadataManager::~CPObjMetadataManager() { clear(); }

HRESULT CPObjMetadataManager::getObjectTypeOfFeatureCode(WORD code, WORD* type) const {
    WORD found = 0;
    // Masking bit 15 gives a variant the type of its base code: 0x8123 is looked up as 0x0123.
    if (base::failed(m_featureCodes.lookup(static_cast<WORD>(code & 0x7FFF), found))) return kErrMetadataUnknown;
    *type = found;
    return S_OK;
}

HRESULT CPObjMetadataManager::getObjectTypeMetadata(WORD type, CPObjectTypeMetadata** out) const {
    CPObjectTypeMetadata* entry = nullptr;
    if (base::failed(m_objectTypes.lookup(type, entry))) {
        *out = nullptr;
        return kErrMetadataUnknown;
    }
    *out = entry;
    return S_OK;
}

// The map lookup uses the full code too, so 0x8123 is found only if it has a mapping of its own,
// even when 0x0123 is mapped.
HRESULT CPObjMetadataManager::getFeatureCodeMetadata(WORD code, CPFeatureCodeMetadata** out) const {
    *out = nullptr;
    WORD type = 0;
    if (base::failed(m_featureCodes.lookup(code, type))) return kErrMetadataUnknown;
    CPObjectTypeMetadata* entry = nullptr;
    // addObjectType stores its pointer unchecked, so an id can be present with a null entry; both
    // cases count as unknown.
    if (base::failed(m_objectTypes.lookup(type, entry)) || !entry) return kErrMetadataUnknown;
    UINT count = 0;
    base::ignoreResult(
        entry->getFeatureCodeCount(&count),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    for (UINT i = 0; i < count; ++i) {
        CPFeatureCodeMetadata* candidate = nullptr;
        base::ignoreResult(entry->getFeatureCode(i, &candidate),
                           "a miss leaves the output empty, which the lines below test");
        // The lists accept duplicates, and the first entry with the code wins.
        if (candidate && candidate->getFeatureCode() == code) {
            *out = candidate;
            return S_OK;
        }
    }
    return kErrMetadataUnknown;
}

// Scans the attribute list of the type in order and hands out the first match, which the type
// keeps owning.
HRESULT CPObjMetadataManager::getAttributeTypeMetadata(WORD type, WORD attribute, CPAttributeTypeMetadata** out) const {
    *out = nullptr;
    CPObjectTypeMetadata* entry = nullptr;
    if (base::failed(m_objectTypes.lookup(type, entry)) || !entry) return kErrMetadataUnknown;
    UINT count = 0;
    base::ignoreResult(entry->getAttributeCount(&count), "a count only reads the list size, and answers S_OK");
    for (UINT i = 0; i < count; ++i) {
        CPAttributeTypeMetadata* candidate = nullptr;
        base::ignoreResult(entry->getAttribute(i, &candidate),
                           "a miss leaves the output empty, which the lines below test");
        if (candidate && candidate->getTypeID() == attribute) {
            *out = candidate;
            return S_OK;
        }
    }
    return kErrMetadataUnknown;
}

HRESULT CPObjMetadataManager::getCategoryGroup(WORD id, CPCatGroupMetadata** out) const {
    CPCatGroupMetadata* group = nullptr;
    if (base::failed(m_categoryGroups.lookup(id, group))) {
        *out = nullptr;
        return kErrMetadataNoGroup;
    }
    *out = group;
    return S_OK;
}

HRESULT CPObjMetadataManager::getNextObjectType(base::CPPosition& position, CPObjectTypeMetadata** out) const {
    if (position.isNull()) return E_FAIL;
    // getNextKey moves the position on, so the copy is needed to read the value of the entry just
    // passed. With ids 3 and 7, the first call gives entry 3 and leaves the position at 7, the
    // second gives entry 7 and leaves null, and a third returns E_FAIL without touching the
    // output.
    const base::CPPosition current = position;
    WORD key = 0;
    base::ignoreResult(m_objectTypes.getNextKey(position, key),
                       "the walk ends on the position or count it keeps, not on this answer");
    return m_objectTypes.getValueAt(current, *out);
}

HRESULT CPObjMetadataManager::getNextCategoryGroup(base::CPPosition& position, CPCatGroupMetadata** out) const {
    if (position.isNull()) return E_FAIL;
    const base::CPPosition current = position;
    WORD key = 0;
    base::ignoreResult(m_categoryGroups.getNextKey(position, key),
                       "the walk ends on the position or count it keeps, not on this answer");
    return m_categoryGroups.getValueAt(current, *out);
}

// The id is not compared with the entry's own type id, yet mapFeatureCodesOf maps codes to the
// latter, so the two must agree for lookups by code to reach the entry. After success clear()
// deletes the entry, so it must come from new.
HRESULT CPObjMetadataManager::addObjectType(WORD id, CPObjectTypeMetadata* type) {
    return m_objectTypes.insert(id, type);
}

HRESULT CPObjMetadataManager::addCategoryGroup(WORD id, CPCatGroupMetadata* group) {
    return m_categoryGroups.insert(id, group);
}

// The code only selects the owning type; later lookups go by the entry's own code, so both should
// be equal. On an error return the entry has not been taken and still belongs to the caller.
HRESULT CPObjMetadataManager::addFeatureCode(CPFeatureCodeMetadata* entry, WORD code) {
    WORD type = 0;
    if (base::failed(m_featureCodes.lookup(code, type))) return kErrMetadataUnknown;
    CPObjectTypeMetadata* owner = nullptr;
    if (base::failed(m_objectTypes.lookup(type, owner)) || !owner) return kErrMetadataUnknown;
    return owner->addFeatureCode(entry, nullptr);
}

HRESULT CPObjMetadataManager::removeFeatureCode(WORD code) {
    WORD type = 0;
    if (base::failed(m_featureCodes.lookup(code, type))) return kErrMetadataUnknown;
    CPObjectTypeMetadata* owner = nullptr;
    if (base::failed(m_objectTypes.lookup(type, owner)) || !owner) return kErrMetadataUnknown;
    CPFeatureCodeMetadata* entry = nullptr;
    // Fails with E_FAIL when the code is mapped but its type lists no entry for it. On success the
    // owner deletes the entry, so pointers to it held elsewhere become invalid.
    if (base::failed(getFeatureCodeMetadata(code, &entry)) || !entry) return E_FAIL;
    return owner->removeFeatureCode(entry);
}

// The map is keyed by code, hence the swapped arguments. An existing mapping is not replaced; to
// move a code to another type, unmap it first.
HRESULT CPObjMetadataManager::mapFeatureCode(WORD type, WORD code) { return m_featureCodes.insert(code, type); }

// The entry stays in its type's list, but getFeatureCodeMetadata can't reach it until the code is
// mapped again.
HRESULT CPObjMetadataManager::unmapFeatureCode(WORD code) { return m_featureCodes.remove(code); }

HRESULT CPObjMetadataManager::allocateFeatureCode(WORD type, WORD first, WORD last, WORD* out) {
    // Counted in a wider type so that a range ending at 0xFFFF does not wrap to 0.
    for (std::uint32_t code = first; code <= last; ++code) {
        CPFeatureCodeMetadata* entry = nullptr;
        // A code counts as taken only once its entry can be found, so add the entry before
        // allocating again from the same range. If 0x8000 has an entry, the range 0x8000 to 0x8002
        // yields 0x8001. A range with first above last ends in E_FAIL.
        if (base::failed(getFeatureCodeMetadata(static_cast<WORD>(code), &entry))) {
            *out = static_cast<WORD>(code);
            return mapFeatureCode(type, static_cast<WORD>(code));
        }
    }
    return E_FAIL;
}

// Reads the list as it stands, so codes added to the type later need their own mapping. If type 9
// lists codes 5 and 6 and 5 already belongs to type 4, the result is 5 to 4 and 6 to 9.
void CPObjMetadataManager::mapFeatureCodesOf(const CPObjectTypeMetadata& type) {
    UINT count = 0;
    base::ignoreResult(
        type.getFeatureCodeCount(&count),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    for (UINT i = 0; i < count; ++i) {
        CPFeatureCodeMetadata* entry = nullptr;
        base::ignoreResult(type.getFeatureCode(i, &entry),
                           "a miss leaves the output empty, which the lines below test");
        // A code already listed under an earlier type keeps that mapping.
        if (entry)
            base::ignoreResult(m_featureCodes.insert(entry->getFeatureCode(), type.getTypeID()),
                               "a code already listed under an earlier type keeps that first mapping");
    }
}

void CPObjMetadataManager::clear() {
    for (auto pos = m_objectTypes.getFirstPosition(); !pos.isNull();) {
        const base::CPPosition current = pos;
        WORD key = 0;
        base::ignoreResult(m_objectTypes.getNextKey(pos, key),
                           "the walk ends on the position or count it keeps, not on this answer");
        // Only the entry is freed here; the tree node stays in place, so the walk can go on.
        delete m_objectTypes.valueAt(current);
    }
    for (auto pos = m_categoryGroups.getFirstPosition(); !pos.isNull();) {
        const base::CPPosition current = pos;
        WORD key = 0;
        base::ignoreResult(m_categoryGroups.getNextKey(pos, key),
                           "the walk ends on the position or count it keeps, not on this answer");
        delete m_categoryGroups.valueAt(current);
    }
    // Emptying the trees drops the pointers just freed; without it the next clear(), such as the
    // destructor's, would delete them again.
    m_objectTypes.removeAll();
    m_categoryGroups.removeAll();
}

}  // namespace metadata
