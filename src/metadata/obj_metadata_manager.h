#pragma once

// The catalogue of object types and feature codes: which object type each
// feature code belongs to, the metadata of each code and type, and the
// category groups of the selection lists. One process-wide instance, filled
// at start-up and then only read.

#include "base/containers/position.h"
#include "base/containers/rb_tree.h"
#include "base/io/file.h"
#include "metadata/object_metadata.h"

namespace metadata {

/// Bit 15 of a feature code marks a variant of the code.
inline constexpr WORD kFeatureCodeVariantBit = 0x8000;

class CPObjMetadataManager {
public:
    CPObjMetadataManager() = default;
    virtual ~CPObjMetadataManager();
    CPObjMetadataManager(const CPObjMetadataManager&) = delete;
    CPObjMetadataManager& operator=(const CPObjMetadataManager&) = delete;

    /// The type of code & 0x7FFF; kErrMetadataUnknown (type untouched) when unmapped.
    HRESULT getObjectTypeOfFeatureCode(WORD code, WORD* type) const;
    HRESULT getObjectTypeMetadata(WORD type, CPObjectTypeMetadata** out) const;
    /// The entry of the unmasked code in its type's list.
    HRESULT getFeatureCodeMetadata(WORD code, CPFeatureCodeMetadata** out) const;
    HRESULT getAttributeTypeMetadata(WORD type, WORD attribute, CPAttributeTypeMetadata** out) const;
    HRESULT getCategoryGroup(WORD id, CPCatGroupMetadata** out) const;

    /// Walks the object types in ascending id: the first position, then each
    /// call hands out the entry at the position and moves it on (null at the end).
    base::CPPosition getFirstObjectType() const { return m_objectTypes.getFirstPosition(); }
    HRESULT getNextObjectType(base::CPPosition& position, CPObjectTypeMetadata** out) const;
    base::CPPosition getFirstCategoryGroup() const { return m_categoryGroups.getFirstPosition(); }
    HRESULT getNextCategoryGroup(base::CPPosition& position, CPCatGroupMetadata** out) const;

    /// The map's result: kErrKeyExists when the id is present (the caller keeps ownership).
    HRESULT addObjectType(WORD id, CPObjectTypeMetadata* type);
    /// The map's result; ownership passes on success.
    HRESULT addCategoryGroup(WORD id, CPCatGroupMetadata* group);
    /// Appends the entry to the list of the code's type.
    HRESULT addFeatureCode(CPFeatureCodeMetadata* entry, WORD code);
    /// Removes the code's entry from its type's list; the code stays mapped.
    HRESULT removeFeatureCode(WORD code);
    HRESULT mapFeatureCode(WORD type, WORD code);
    HRESULT unmapFeatureCode(WORD code);
    /// Maps the first code of first..last that has no metadata; E_FAIL when all have.
    HRESULT allocateFeatureCode(WORD type, WORD first, WORD last, WORD* out);
    /// Maps every code listed under the type to it, keeping earlier mappings.
    void mapFeatureCodesOf(const CPObjectTypeMetadata& type);
    /// Destroys every object type and category group; the feature-code map is kept.
    void clear();

    /// The XML form: E_POINTER for a null file, else the first error of the
    /// parser or of an element; what was read before an error stays.
    [[nodiscard]] HRESULT loadXML(base::CPFile* file);
    /// E_FAIL when a fixed text is written short.
    [[nodiscard]] HRESULT saveXML(base::CPFile* file) const;
    /// The archive form; empties the catalogue (also its feature-code map)
    /// first. A damaged or short archive gives its error code.
    [[nodiscard]] HRESULT loadArchive(base::CPFile* file);
    [[nodiscard]] HRESULT saveArchive(base::CPFile* file) const;
    /// What was wrong with the last file that failed to load; empty after a success.
    const std::string& getLoadError() const { return m_loadError; }

private:
    base::CRBTree<WORD, WORD> m_featureCodes;
    base::CRBTree<WORD, CPObjectTypeMetadata*> m_objectTypes;
    base::CRBTree<WORD, CPCatGroupMetadata*> m_categoryGroups;
    std::string m_loadError;
};

/// The catalogue, created on first use.
CPObjMetadataManager* getObjMetadataManager();
/// Frees the catalogue (kernel shut-down); the next use creates an empty one.
void releaseObjMetadataManager();

}  // namespace metadata
