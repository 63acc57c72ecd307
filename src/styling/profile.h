#pragma once

// A profile is the complete styling of one map view: for every object type a
// default presentation, presentations of single feature codes and of
// attribute types. It resolves the presentation that applies to a feature
// code and attribute type and tells its subscribers when a presentation changes.

#include <cstdint>
#include <string>
#include <vector>

#include "base/containers/position.h"
#include "base/containers/rb_tree.h"
#include "base/containers/ref_count.h"
#include "styling/presentation.h"

namespace styling {

inline constexpr std::uint16_t kClassProfile = 210;

/// Profile result codes.
inline constexpr HRESULT kErrNoProfile = base::resultCode(0xC0042701u);
inline constexpr HRESULT kErrProfileWithoutId = base::resultCode(0xC0042702u);

/// The end of an iteration over a profile's entries.
inline constexpr HRESULT kIterationEnd = base::S_FALSE;

class CPProfile;

/// Told of every change of a profile's presentations.
class CPProfileChangeSubscriber {
public:
    virtual void profileChanged() = 0;
    virtual void objectTypeChanged(WORD type) { (void)type; }
    virtual ~CPProfileChangeSubscriber() = default;
};

/// The presentation of one attribute type.
class CPAttributeTypePresentation : public base::CPRefCount {
public:
    CPAttributeTypePresentation() = default;
    explicit CPAttributeTypePresentation(CPProfile* owner) : m_owner(owner) {}
    ~CPAttributeTypePresentation() override = default;

    static HRESULT create(base::CPSmartPtr<CPAttributeTypePresentation>& out);
    HRESULT clone(base::CPSmartPtr<CPAttributeTypePresentation>& out) const;

    WORD getID() const { return m_id; }
    void setID(WORD id) { m_id = id; }
    HRESULT getPresentation(base::CPSmartPtr<CPPresentation>& out) const;
    void setPresentation(const base::CPSmartPtr<CPPresentation>& presentation) { m_presentation = presentation; }
    CPPresentation* presentation() const { return m_presentation.get(); }
    void setProfile(CPProfile* owner);

    HRESULT readXML(const base::CPXMLTag* tag, CPProfile* owner, std::string& why);
    HRESULT writeXML(base::CPXMLTag** out) const;
    HRESULT serialize(base::CPArchive& archive);

private:
    CPProfile* m_owner = nullptr;
    WORD m_id = 0;
    base::CPSmartPtr<CPPresentation> m_presentation;
};

using CPAttributePresentationMap = base::CRBTree<WORD, base::CPSmartPtr<CPAttributeTypePresentation>>;

/// The presentation of one feature code (bit 15 included) with its own
/// attribute presentations.
class CPFeatureCodePresentation : public base::CPRefCount {
public:
    CPFeatureCodePresentation() = default;
    ~CPFeatureCodePresentation() override = default;

    static HRESULT create(base::CPSmartPtr<CPFeatureCodePresentation>& out);
    HRESULT clone(base::CPSmartPtr<CPFeatureCodePresentation>& out) const;

    WORD getID() const { return m_code; }
    void setID(WORD code) { m_code = code; }
    HRESULT getThreshold(UINT* out) const;
    void setThreshold(UINT threshold) { m_threshold = threshold; }
    HRESULT getPresentation(base::CPSmartPtr<CPPresentation>& out) const;
    void setPresentation(const base::CPSmartPtr<CPPresentation>& presentation) { m_presentation = presentation; }
    /// Attribute 0 is the entry's own presentation; another attribute that of
    /// its attribute entry, E_FAIL (out untouched) without one.
    HRESULT getPresentation(const WORD* attribute, base::CPSmartPtr<CPPresentation>& out) const;

    HRESULT addAttributePresentation(const WORD* id, const base::CPSmartPtr<CPAttributeTypePresentation>& entry);
    HRESULT removeAttributePresentation(const WORD* id);
    HRESULT getFirstAttributePresentation(base::CPPosition& position,
                                          base::CPSmartPtr<CPAttributeTypePresentation>& out) const;
    HRESULT getNextAttributePresentation(base::CPPosition& position,
                                         base::CPSmartPtr<CPAttributeTypePresentation>& out) const;

    void setProfile(CPProfile* owner);
    /// Sets the visibility of its presentation and of its attribute presentations.
    void setVisibility(int visibility);

    HRESULT readXML(const base::CPXMLTag* tag, CPProfile* owner, std::string& why);
    HRESULT writeXML(base::CPXMLTag** out) const;
    HRESULT serialize(base::CPArchive& archive);

private:
    friend class CPObjectTypePresentation;

    CPProfile* m_owner = nullptr;
    WORD m_code = 0;
    std::uint32_t m_reserved = 0;
    UINT m_threshold = 0;
    base::CPSmartPtr<CPPresentation> m_presentation;
    CPAttributePresentationMap m_attributes;
};

/// Everything a profile holds for one object type.
class CPObjectTypePresentation : public base::CPRefCount {
public:
    CPObjectTypePresentation() = default;
    explicit CPObjectTypePresentation(CPProfile* owner) : m_owner(owner) {}
    CPObjectTypePresentation(CPProfile* owner, WORD id, const base::CPSmartPtr<CPPresentation>& presentation);
    ~CPObjectTypePresentation() override = default;

    virtual HRESULT clone(base::CPSmartPtr<CPObjectTypePresentation>& out) const;
    /// 1 when the map holds an entry for the full code, else 0.
    virtual int hasFeatureCodePresentation(WORD code) const;

    WORD getID() const { return m_id; }
    void setID(WORD id) { m_id = id; }
    HRESULT getPresentation(base::CPSmartPtr<CPPresentation>& out) const;
    void setPresentation(const base::CPSmartPtr<CPPresentation>& presentation) { m_presentation = presentation; }
    /// The presentation that applies inside this type; E_FAIL for an
    /// attribute that neither the feature-code entry nor the type knows.
    HRESULT getPresentation(const WORD* featureCode, const WORD* attribute,
                            base::CPSmartPtr<CPPresentation>& out) const;

    /// 0 with the entry, or 1 with out empty.
    HRESULT findFeatureCodePresentation(WORD code, base::CPSmartPtr<CPFeatureCodePresentation>& out) const;
    HRESULT addFeatureCodePresentation(WORD code, const base::CPSmartPtr<CPFeatureCodePresentation>& entry);
    HRESULT removeFeatureCodePresentation(const WORD* code);
    HRESULT addAttributePresentation(WORD id, const base::CPSmartPtr<CPAttributeTypePresentation>& entry);
    HRESULT removeAttributePresentation(const WORD* id);
    HRESULT getFirstFeatureCodePresentation(base::CPPosition& position,
                                            base::CPSmartPtr<CPFeatureCodePresentation>& out) const;
    HRESULT getNextFeatureCodePresentation(base::CPPosition& position,
                                           base::CPSmartPtr<CPFeatureCodePresentation>& out) const;
    HRESULT getFirstAttributePresentation(base::CPPosition& position,
                                          base::CPSmartPtr<CPAttributeTypePresentation>& out) const;
    HRESULT getNextAttributePresentation(base::CPPosition& position,
                                         base::CPSmartPtr<CPAttributeTypePresentation>& out) const;

    void setProfile(CPProfile* owner);
    /// Visibility 2 for every feature-code entry.
    void resetVisibilities();

    HRESULT readXML(const base::CPXMLTag* tag, CPProfile* owner, std::string& why);
    HRESULT writeXML(base::CPXMLTag** out) const;
    HRESULT serialize(base::CPArchive& archive);

private:
    /// Points of interest: every code without bit 15 gets a twin with it,
    /// unless the type holds an entry for that code already.
    void addVariantTwins();

    CPProfile* m_owner = nullptr;
    WORD m_id = 0;
    std::uint32_t m_reserved = 0;
    base::CPSmartPtr<CPPresentation> m_presentation;
    base::CRBTree<WORD, base::CPSmartPtr<CPFeatureCodePresentation>> m_featureCodes;
    CPAttributePresentationMap m_attributes;
};

class CPProfile : public base::CPRefCount, public base::CPSerializableObject {
public:
    CPProfile() = default;
    ~CPProfile() override = default;

    /// 1 when the entry of the code's object type holds an entry for the full code.
    virtual int hasFeatureCodePresentation(WORD featureCode) const;
    std::uint16_t getClassId() const override { return kClassProfile; }
    HRESULT serialize(base::CPArchive& archive) override;

    /// The presentation that applies to the code and attribute. E_FAIL (out
    /// untouched) when the catalogue does not know the code or the profile has
    /// no entry for its object type; 0 otherwise, also when nothing applies.
    HRESULT getPresentation(const WORD* featureCode, const WORD* attribute,
                            base::CPSmartPtr<CPPresentation>& out) const;
    HRESULT getFeatureCodePresentation(const WORD* featureCode, base::CPSmartPtr<CPFeatureCodePresentation>& out) const;
    /// 0 with the entry, or 1 with out empty.
    HRESULT findObjectTypePresentation(WORD type, base::CPSmartPtr<CPObjectTypePresentation>& out) const;
    HRESULT getFirstObjectTypePresentation(base::CPPosition& position,
                                           base::CPSmartPtr<CPObjectTypePresentation>& out) const;
    HRESULT getNextObjectTypePresentation(base::CPPosition& position,
                                          base::CPSmartPtr<CPObjectTypePresentation>& out) const;
    /// Makes this profile the entry's owner, then inserts it; a present entry stays.
    HRESULT addObjectTypePresentation(WORD type, const base::CPSmartPtr<CPObjectTypePresentation>& entry);
    HRESULT removeObjectTypePresentation(const WORD* type);

    WORD getID() const { return m_gdbClassID; }
    void setID(WORD id) { m_gdbClassID = id; }
    HRESULT isProfileOf(const WORD* id, bool* out) const;
    HRESULT clone(base::CPSmartPtr<CPProfile>& out) const;

    void beginUpdate();
    void endUpdate();
    void notifyChanged();
    void notifyTypeChanged(WORD type);
    int isModified() const { return m_modified; }
    void resetFeatureCodeVisibilities();
    /// Subscribers stay until the profile is destroyed; they must outlive it
    /// or be the profile's owner.
    void subscribe(CPProfileChangeSubscriber* subscriber) { m_subscribers.push_back(subscriber); }
    /// Removes every entry of a subscriber that goes away before the profile.
    void unsubscribe(CPProfileChangeSubscriber* subscriber) { std::erase(m_subscribers, subscriber); }

    /// Reads an element "profile"; the profile counts as updating meanwhile
    /// and is neither updating nor modified afterwards.
    HRESULT readXML(const base::CPXMLTag* tag, std::string& why);
    HRESULT writeXML(base::CPXMLTag** out) const;

private:
    /// Marks the end of a read from a file: nothing pending, nothing modified.
    void finishRead();

    WORD m_gdbClassID = 0;
    base::CRBTree<WORD, base::CPSmartPtr<CPObjectTypePresentation>> m_objectTypes;
    std::vector<CPProfileChangeSubscriber*> m_subscribers;
    std::int32_t m_updating = 0;
    std::int32_t m_pending = 0;
    std::int32_t m_modified = 0;
};

}  // namespace styling
