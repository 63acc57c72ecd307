#pragma once

// The entries of the object metadata catalogue: feature codes, attribute
// types, object types, the aggregates and categories of selection lists and
// the groups of categories. Names are owned UTF-16 copies; an entry owns its
// children and frees them with itself.

#include "base/containers/array.h"
#include "base/io/archive.h"
#include "base/io/xml_tag.h"
#include "base/result.h"

#include <cstdint>
#include <memory>
#include <string>

namespace metadata {

using base::HRESULT;
using WORD = std::uint16_t;
using UINT = unsigned;

/// Catalogue result codes.
inline constexpr HRESULT kErrMetadataIndex = base::resultCode(0xC0042600u);
inline constexpr HRESULT kErrMetadataUnknown = base::resultCode(0xC0042602u);
inline constexpr HRESULT kErrMetadataNoGroup = base::resultCode(0xC0042605u);
inline constexpr HRESULT kErrMetadataCategoryIndex = base::resultCode(0xC0042606u);

/// Serial class ids of the entries.
inline constexpr std::uint16_t kClassObjectTypeMetadata = 608;
inline constexpr std::uint16_t kClassCatGroupMetadata = 609;
inline constexpr std::uint16_t kClassCategoryMetadata = 610;
inline constexpr std::uint16_t kClassAttributeTypeMetadata = 611;
inline constexpr std::uint16_t kClassFeatureCodeAggregateMetadata = 612;
inline constexpr std::uint16_t kClassFeatureCodeMetadata = 613;

/// The object type of points of interest (also the class id of their interface).
inline constexpr WORD kObjectTypePOI = 369;

/// Presentation types of object and attribute types.
enum : std::int32_t { kPresentationPoint = 0, kPresentationLine = 1, kPresentationArea = 2, kPresentationText = 3 };

/// An owned zero-terminated UTF-16 text, absent until set.
class CPMetadataName {
public:
    const char16_t* get() const { return m_text.get(); }
    void set(const char16_t* text);
    bool isEmpty() const { return !m_text; }

private:
    std::unique_ptr<char16_t[]> m_text;
};

/// Feature codes from 20001 to 20999 are kept in the archive form of the
/// catalogue and the profiles but never written to their XML forms.
inline constexpr bool isLeftOutOfXml(WORD code) { return code >= 20001 && code <= 20999; }

/// The base of the six entries. Each reads itself from its XML element
/// (`readXML`, which empties the entry first and names what is wrong in `why`
/// when the element lacks something taken by position), builds its element
/// (`writeXML`) and moves its archive body (`serialize`).
class CPMetadataEntry : public base::CPSerializableObject {
public:
    virtual HRESULT readXML(const base::CPXMLTag* tag, std::string& why) = 0;
    /// Builds the element into *out; an element that was there is freed.
    virtual HRESULT writeXML(base::CPXMLTag** out) const = 0;
};

class CPFeatureCodeMetadata : public CPMetadataEntry {
public:
    std::uint16_t getClassId() const override { return kClassFeatureCodeMetadata; }
    HRESULT serialize(base::CPArchive& archive) override;
    HRESULT readXML(const base::CPXMLTag* tag, std::string& why) override;
    HRESULT writeXML(base::CPXMLTag** out) const override;
    static HRESULT create(CPFeatureCodeMetadata** out);

    WORD getFeatureCode() const { return m_code; }
    void setFeatureCode(WORD code) { m_code = code; }
    /// The display name; null when none was given.
    const char16_t* getName() const { return m_name.get(); }
    HRESULT getName(const char16_t** out) const;
    void setName(const char16_t* name) { m_name.set(name); }
    int getShowState() const { return m_showState; }
    void setShowState(int state) { m_showState = state; }
    int getUserDefined() const { return m_userDefined; }
    void setUserDefined(int userDefined) { m_userDefined = userDefined; }

private:
    WORD m_code = 0xFFFF;
    CPMetadataName m_name;
    std::int32_t m_showState = 1;
    std::int32_t m_userDefined = 0;
};

class CPAttributeTypeMetadata : public CPMetadataEntry {
public:
    CPAttributeTypeMetadata() = default;
    CPAttributeTypeMetadata(const char16_t* name, WORD typeId, std::int32_t presentationType);
    std::uint16_t getClassId() const override { return kClassAttributeTypeMetadata; }
    HRESULT serialize(base::CPArchive& archive) override;
    HRESULT readXML(const base::CPXMLTag* tag, std::string& why) override;
    HRESULT writeXML(base::CPXMLTag** out) const override;
    static HRESULT create(CPAttributeTypeMetadata** out);

    const char16_t* getName() const { return m_name.get(); }
    void setName(const char16_t* name) { m_name.set(name); }
    WORD getTypeID() const { return m_typeId; }
    std::int32_t getPresentationType() const { return m_presentationType; }

private:
    CPMetadataName m_name;
    WORD m_typeId = 0;
    std::int32_t m_presentationType = kPresentationPoint;
};

class CPObjectTypeMetadata : public CPMetadataEntry {
public:
    CPObjectTypeMetadata() = default;
    CPObjectTypeMetadata(std::int32_t presentationType, WORD typeId);
    ~CPObjectTypeMetadata() override;
    CPObjectTypeMetadata(const CPObjectTypeMetadata&) = delete;
    CPObjectTypeMetadata& operator=(const CPObjectTypeMetadata&) = delete;
    std::uint16_t getClassId() const override { return kClassObjectTypeMetadata; }
    HRESULT serialize(base::CPArchive& archive) override;
    HRESULT readXML(const base::CPXMLTag* tag, std::string& why) override;
    HRESULT writeXML(base::CPXMLTag** out) const override;
    static HRESULT create(CPObjectTypeMetadata** out);

    HRESULT getTypeID(WORD* out) const;
    HRESULT getName(const char16_t** out) const;
    HRESULT getPresentationType(std::int32_t* out) const;
    HRESULT getShowState(int* out) const;
    HRESULT setShowState(const int* state);
    WORD getTypeID() const { return m_typeId; }
    const char16_t* getName() const { return m_name.get(); }
    void setName(const char16_t* name) { m_name.set(name); }

    HRESULT getAttributeCount(UINT* out) const;
    /// kErrMetadataIndex and null for an index not below the count.
    HRESULT getAttribute(UINT index, CPAttributeTypeMetadata** out) const;
    /// Appends; ownership passes to the type.
    HRESULT addAttribute(CPAttributeTypeMetadata* attribute, int* index);
    HRESULT getFeatureCodeCount(UINT* out) const;
    /// kErrMetadataIndex and null for an index not below the count.
    HRESULT getFeatureCode(UINT index, CPFeatureCodeMetadata** out) const;
    /// Appends; ownership passes to the type.
    HRESULT addFeatureCode(CPFeatureCodeMetadata* code, int* index);
    /// Destroys the entry and removes it; E_FAIL when the list does not hold it.
    HRESULT removeFeatureCode(CPFeatureCodeMetadata* code);
    void clear();

private:
    CPMetadataName m_name;
    WORD m_typeId = 0xFFFF;
    std::int32_t m_presentationType = kPresentationPoint;
    base::CPArray<CPAttributeTypeMetadata*> m_attributes;
    base::CPArray<CPFeatureCodeMetadata*> m_featureCodes;
    std::int32_t m_showState = 1;
};

/// One entry of a category: a single code without a name of its own, or a
/// named group of codes shown as one.
class CPFeatureCodeAggregateMetadata : public CPMetadataEntry {
public:
    CPFeatureCodeAggregateMetadata() = default;
    explicit CPFeatureCodeAggregateMetadata(WORD code);
    std::uint16_t getClassId() const override { return kClassFeatureCodeAggregateMetadata; }
    HRESULT serialize(base::CPArchive& archive) override;
    HRESULT readXML(const base::CPXMLTag* tag, std::string& why) override;
    HRESULT writeXML(base::CPXMLTag** out) const override;

    HRESULT getFeatureCodes(base::CPArray<WORD>** out);
    /// The own name; else the catalogue name of the first code (0 and out
    /// untouched when the catalogue does not know it); E_FAIL without codes.
    HRESULT getName(const char16_t** out) const;
    void setName(const char16_t* name) { m_name.set(name); }

private:
    CPMetadataName m_name;
    base::CPArray<WORD> m_codes;
};

class CPCategoryMetadata : public CPMetadataEntry {
public:
    CPCategoryMetadata() = default;
    CPCategoryMetadata(WORD id, WORD objectTypeId, const char16_t* name);
    ~CPCategoryMetadata() override;
    CPCategoryMetadata(const CPCategoryMetadata&) = delete;
    CPCategoryMetadata& operator=(const CPCategoryMetadata&) = delete;
    std::uint16_t getClassId() const override { return kClassCategoryMetadata; }
    HRESULT serialize(base::CPArchive& archive) override;
    HRESULT readXML(const base::CPXMLTag* tag, std::string& why) override;
    HRESULT writeXML(base::CPXMLTag** out) const override;

    WORD getID() const { return m_id; }
    WORD getObjTypeID() const { return m_objectTypeId; }
    const char16_t* getName() const { return m_name.get(); }
    HRESULT getAggregates(base::CPArray<CPFeatureCodeAggregateMetadata*>** out);
    HRESULT getFeatureCodes(base::CPArray<WORD>** out);
    /// Appends the code and a single-code aggregate of it.
    HRESULT addFeatureCode(WORD code);
    /// Inserts the code and a single-code aggregate at the index.
    HRESULT insertFeatureCode(int index, WORD code);
    /// Appends a named aggregate; ownership passes to the category.
    HRESULT addAggregate(CPFeatureCodeAggregateMetadata* aggregate);
    /// Removes each of the aggregate's codes once from the code array, then
    /// destroys the aggregate; E_FAIL when the category does not hold it.
    HRESULT removeAggregate(CPFeatureCodeAggregateMetadata* aggregate);
    void clear();

private:
    base::CPArray<CPFeatureCodeAggregateMetadata*> m_aggregates;
    WORD m_id = 0;
    WORD m_objectTypeId = 0;
    CPMetadataName m_name;
    base::CPArray<WORD> m_featureCodes;
};

class CPCatGroupMetadata : public CPMetadataEntry {
public:
    CPCatGroupMetadata() = default;
    explicit CPCatGroupMetadata(WORD id) : m_id(id) {}
    ~CPCatGroupMetadata() override;
    CPCatGroupMetadata(const CPCatGroupMetadata&) = delete;
    CPCatGroupMetadata& operator=(const CPCatGroupMetadata&) = delete;
    std::uint16_t getClassId() const override { return kClassCatGroupMetadata; }
    HRESULT serialize(base::CPArchive& archive) override;
    HRESULT readXML(const base::CPXMLTag* tag, std::string& why) override;
    HRESULT writeXML(base::CPXMLTag** out) const override;
    static HRESULT create(CPCatGroupMetadata** out);

    WORD getID() const { return m_id; }
    HRESULT getCategoryCount(UINT* out) const;
    /// kErrMetadataCategoryIndex and null for an index not below the count.
    HRESULT getCategory(UINT index, CPCategoryMetadata** out) const;
    HRESULT addCategory(CPCategoryMetadata* category, int* index);
    HRESULT removeCategory(CPCategoryMetadata* category);
    void clear();

private:
    WORD m_id = 0xFFFF;
    base::CPArray<CPCategoryMetadata*> m_categories;
};

/// Enters the creators of the six entry classes in the class factory table.
void registerMetadataClasses();

}  // namespace metadata
