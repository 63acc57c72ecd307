/*
 * Implements the catalogue's entries as a tree of ownership: object types own their attributes and
 * feature-code entries, groups own categories, and categories own aggregates. The lists hold plain
 * pointers, so destructors call clear(), and deleting a parent frees everything below it. Small
 * list helpers carry the shared rules for adding, finding and removing owned entries. Aggregates
 * store only code numbers and ask the process-wide manager for a name when they have none
 * themselves.
 */
#include "metadata/object_metadata.h"

#include "metadata/obj_metadata_manager.h"

#include <algorithm>
#include <string_view>

namespace metadata {

using base::E_FAIL;
using base::S_OK;

namespace {

// Emptying the list after the deletes makes a repeated call harmless, which matters because
// clear() can run before the destructor runs it again.
template <class T>
void destroyAll(base::CPArray<T*>& items) {
    for (std::uint32_t i = 0; i < items.getSize(); ++i) delete items[i];
    items.removeAll();
}

// Compares addresses, not contents, so an equal copy of an entry is not found.
template <class T>
int indexOf(const base::CPArray<T*>& items, const T* item) {
    for (std::uint32_t i = 0; i < items.getSize(); ++i) {
        if (items[i] == item) return static_cast<int>(i);
    }
    return -1;
}

/// Appends an entry that the list then owns; its place goes to `index` when asked for.
template <class T>
HRESULT appendOwned(base::CPArray<T*>& items, T* item, int* index) {
    const int at = static_cast<int>(items.add(item));
    if (index) *index = at;
    return S_OK;
}

/// Takes an owned entry out of the list and deletes it; E_FAIL, nothing deleted, when the list does not hold it.
template <class T>
HRESULT removeOwned(base::CPArray<T*>& items, T* item) {
    const int at = indexOf(items, item);
    if (at < 0) return E_FAIL;
    // The index is already known, so the freed pointer is not needed again. Only one slot is
    // removed, so an entry may be listed just once; a second slot would keep pointing at freed
    // memory.
    delete item;
    items.removeAt(static_cast<std::uint32_t>(at));
    return S_OK;
}

// The caller supplies the error code, which lets types and groups report different ones from the
// same check. With two items, index 2 is already outside. The null output on a miss is what the
// manager's scans test for.
template <class T>
HRESULT itemAt(const base::CPArray<T*>& items, UINT index, T** out, HRESULT outside) {
    if (index >= items.getSize()) {
        *out = nullptr;
        return outside;
    }
    *out = items[index];
    return S_OK;
}

}  // namespace

// Null removes the name altogether, while an empty string is stored as a buffer holding just the
// terminator.
void CPMetadataName::set(const char16_t* text) {
    if (!text) {
        m_text.reset();
        return;
    }
    const std::u16string_view view(text);
    // One extra unit holds the terminator, so a three-unit name takes four.
    auto copy = std::make_unique<char16_t[]>(view.size() + 1);
    std::copy(view.begin(), view.end(), copy.get());
    copy[view.size()] = 0;
    // The old buffer is released only after the copy is complete, so the text may point into the
    // current name.
    m_text = std::move(copy);
}

// The caller owns the new entry until a type's addFeatureCode takes it over.
HRESULT CPFeatureCodeMetadata::create(CPFeatureCodeMetadata** out) {
    *out = new CPFeatureCodeMetadata();
    return S_OK;
}

// Hands out a pointer to the stored text, not a copy; it must not be used after the name is set
// again or the entry is destroyed.
HRESULT CPFeatureCodeMetadata::getName(const char16_t** out) const {
    *out = m_name.get();
    return S_OK;
}

CPAttributeTypeMetadata::CPAttributeTypeMetadata(const char16_t* name, WORD typeId, std::int32_t presentationType)
    : m_typeId(typeId), m_presentationType(presentationType) {
    // The text is copied, so the caller's buffer need not outlive the call.
    m_name.set(name);
}

HRESULT CPAttributeTypeMetadata::create(CPAttributeTypeMetadata** out) {
    *out = new CPAttributeTypeMetadata();
    return S_OK;
}

CPObjectTypeMetadata::CPObjectTypeMetadata(std::int32_t presentationType, WORD typeId)
    : m_typeId(typeId), m_presentationType(presentationType) {}

CPObjectTypeMetadata::~CPObjectTypeMetadata() { clear(); }

HRESULT CPObjectTypeMetadata::create(CPObjectTypeMetadata** out) {
    *out = new CPObjectTypeMetadata();
    return S_OK;
}

HRESULT CPObjectTypeMetadata::getTypeID(WORD* out) const {
    *out = m_typeId;
    return S_OK;
}
HRESULT CPObjectTypeMetadata::getName(const char16_t** out) const {
    *out = m_name.get();
    return S_OK;
}
HRESULT CPObjectTypeMetadata::getPresentationType(std::int32_t* out) const {
    *out = m_presentationType;
    return S_OK;
}
HRESULT CPObjectTypeMetadata::getShowState(int* out) const {
    *out = m_showState;
    return S_OK;
}
// The value is copied during the call; the pointer must not be null.
HRESULT CPObjectTypeMetadata::setShowState(const int* state) {
    m_showState = *state;
    return S_OK;
}

HRESULT CPObjectTypeMetadata::getAttributeCount(UINT* out) const {
    *out = m_attributes.getSize();
    return S_OK;
}
HRESULT CPObjectTypeMetadata::getAttribute(UINT index, CPAttributeTypeMetadata** out) const {
    return itemAt(m_attributes, index, out, kErrMetadataIndex);
}
// The type owns the attribute from here on and deletes it in clear(); the index pointer may be
// null.
HRESULT CPObjectTypeMetadata::addAttribute(CPAttributeTypeMetadata* attribute, int* index) {
    return appendOwned(m_attributes, attribute, index);
}
HRESULT CPObjectTypeMetadata::getFeatureCodeCount(UINT* out) const {
    *out = m_featureCodes.getSize();
    return S_OK;
}
HRESULT CPObjectTypeMetadata::getFeatureCode(UINT index, CPFeatureCodeMetadata** out) const {
    return itemAt(m_featureCodes, index, out, kErrMetadataIndex);
}
// Only extends the list. The manager finds the entry by code only if the code is also mapped,
// through mapFeatureCode or mapFeatureCodesOf.
HRESULT CPObjectTypeMetadata::addFeatureCode(CPFeatureCodeMetadata* code, int* index) {
    return appendOwned(m_featureCodes, code, index);
}
HRESULT CPObjectTypeMetadata::removeFeatureCode(CPFeatureCodeMetadata* code) {
    return removeOwned(m_featureCodes, code);
}
// Frees the listed entries but leaves the id, name, presentation type and show state as they were.
void CPObjectTypeMetadata::clear() {
    destroyAll(m_attributes);
    destroyAll(m_featureCodes);
}

CPFeatureCodeAggregateMetadata::CPFeatureCodeAggregateMetadata(WORD code) { m_codes.add(code); }

// Gives access to the live array, so changes made through it alter the aggregate itself, including
// which code supplies its fallback name.
HRESULT CPFeatureCodeAggregateMetadata::getFeatureCodes(base::CPArray<WORD>** out) {
    *out = &m_codes;
    return S_OK;
}

// A name of its own comes first; otherwise the first code supplies one, so codes 0x0123 and 0x0124
// give the name of 0x0123. The output is not written when there are no codes or the manager
// doesn't know the first one, so set it to null before the call.
HRESULT CPFeatureCodeAggregateMetadata::getName(const char16_t** out) const {
    if (!m_name.isEmpty()) {
        *out = m_name.get();
        return S_OK;
    }
    if (m_codes.isEmpty()) return E_FAIL;
    CPFeatureCodeMetadata* entry = nullptr;
    if (base::succeeded(getObjMetadataManager()->getFeatureCodeMetadata(m_codes[0], &entry)) && entry) {
        *out = entry->getName();
    }
    return S_OK;
}

CPCategoryMetadata::CPCategoryMetadata(WORD id, WORD objectTypeId, const char16_t* name)
    : m_id(id), m_objectTypeId(objectTypeId) {
    m_name.set(name);
}

CPCategoryMetadata::~CPCategoryMetadata() { clear(); }

HRESULT CPCategoryMetadata::getAggregates(base::CPArray<CPFeatureCodeAggregateMetadata*>** out) {
    *out = &m_aggregates;
    return S_OK;
}
HRESULT CPCategoryMetadata::getFeatureCodes(base::CPArray<WORD>** out) {
    *out = &m_featureCodes;
    return S_OK;
}
// Records the code twice, in the plain list and as an aggregate of its own, so that both views of
// the category show it.
HRESULT CPCategoryMetadata::addFeatureCode(WORD code) {
    m_featureCodes.add(code);
    m_aggregates.add(new CPFeatureCodeAggregateMetadata(code));
    return S_OK;
}
HRESULT CPCategoryMetadata::insertFeatureCode(int index, WORD code) {
    // Checked before the cast, which would turn -1 into 4294967295.
    if (index < 0) return base::E_INVALIDARG;
    m_featureCodes.insertAt(static_cast<std::uint32_t>(index), code);
    // The same index fits both lists only while they run in parallel, which holds as long as they
    // are filled by addFeatureCode and insertFeatureCode alone.
    m_aggregates.insertAt(static_cast<std::uint32_t>(index), new CPFeatureCodeAggregateMetadata(code));
    return S_OK;
}
// Takes ownership of the aggregate but does not copy its codes into m_featureCodes.
HRESULT CPCategoryMetadata::addAggregate(CPFeatureCodeAggregateMetadata* aggregate) {
    m_aggregates.add(aggregate);
    return S_OK;
}
HRESULT CPCategoryMetadata::removeAggregate(CPFeatureCodeAggregateMetadata* aggregate) {
    // Tested first so that an aggregate from another category can't strip codes from this one.
    if (indexOf(m_aggregates, aggregate) < 0) return E_FAIL;
    base::CPArray<WORD>* codes = nullptr;
    base::ignoreResult(aggregate->getFeatureCodes(&codes),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    for (std::uint32_t i = 0; i < codes->getSize(); ++i) {
        // Removes one occurrence for each code of the aggregate and skips codes the list lacks: 5,
        // 6, 7 with an aggregate of 5 and 7 leaves 6.
        const std::int32_t found = m_featureCodes.find((*codes)[i]);
        if (found >= 0) m_featureCodes.removeAt(static_cast<std::uint32_t>(found));
    }
    // Has to come last, because codes points into the aggregate that is deleted here.
    return removeOwned(m_aggregates, aggregate);
}
void CPCategoryMetadata::clear() {
    m_featureCodes.removeAll();
    destroyAll(m_aggregates);
}

CPCatGroupMetadata::~CPCatGroupMetadata() { clear(); }

HRESULT CPCatGroupMetadata::create(CPCatGroupMetadata** out) {
    *out = new CPCatGroupMetadata();
    return S_OK;
}
HRESULT CPCatGroupMetadata::getCategoryCount(UINT* out) const {
    *out = m_categories.getSize();
    return S_OK;
}
// Reports its own error code for a bad index, distinct from the one object types use. The category
// handed out remains owned by the group.
HRESULT CPCatGroupMetadata::getCategory(UINT index, CPCategoryMetadata** out) const {
    return itemAt(m_categories, index, out, kErrMetadataCategoryIndex);
}
HRESULT CPCatGroupMetadata::addCategory(CPCategoryMetadata* category, int* index) {
    return appendOwned(m_categories, category, index);
}
// Deleting the category also frees its aggregates through its destructor; E_FAIL means the group
// doesn't hold it and nothing was freed.
HRESULT CPCatGroupMetadata::removeCategory(CPCategoryMetadata* category) { return removeOwned(m_categories, category); }
void CPCatGroupMetadata::clear() { destroyAll(m_categories); }

// Ties each class id to a function that builds a default object, ignoring its argument. This must
// run before objects are requested by these ids, and a further class created by id needs its own
// registration.
void registerMetadataClasses() {
    base::registerClassCreator(kClassObjectTypeMetadata,
                               [](void*) -> base::CPSerializableObject* { return new CPObjectTypeMetadata(); });
    base::registerClassCreator(kClassCatGroupMetadata,
                               [](void*) -> base::CPSerializableObject* { return new CPCatGroupMetadata(); });
    base::registerClassCreator(kClassCategoryMetadata,
                               [](void*) -> base::CPSerializableObject* { return new CPCategoryMetadata(); });
    base::registerClassCreator(kClassAttributeTypeMetadata,
                               [](void*) -> base::CPSerializableObject* { return new CPAttributeTypeMetadata(); });
    base::registerClassCreator(kClassFeatureCodeAggregateMetadata, [](void*) -> base::CPSerializableObject* {
        return new CPFeatureCodeAggregateMetadata();
    });
    base::registerClassCreator(kClassFeatureCodeMetadata,
                               [](void*) -> base::CPSerializableObject* { return new CPFeatureCodeMetadata(); });
}

}  // namespace metadata
