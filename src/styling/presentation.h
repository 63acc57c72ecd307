#pragma once

// Presentations say how one kind of map object is drawn: the drawing style
// object (by its graphics library id), the drawing priority, the visibility
// and the scale limits. Scales are scale denominators (the N of 1 : N) as
// unsigned 32-bit values; a larger N is a smaller map scale.

#include <cstdint>
#include <string>

#include "base/containers/array.h"
#include "base/containers/ref_count.h"
#include "base/io/archive.h"
#include "base/io/xml_tag.h"
#include "base/result.h"

namespace styling {

using base::HRESULT;
using WORD = std::uint16_t;
using UINT = unsigned;

class CPProfile;

inline constexpr std::uint16_t kClassOrdinaryPresentation = 208;
inline constexpr std::uint16_t kClassScaleDependantPresentation = 209;
inline constexpr std::uint16_t kClassPresentation = 211;

/// Visibility values.
inline constexpr int kVisibilityHidden = 0;
inline constexpr int kVisibilityAlways = 1;
inline constexpr int kVisibilityByScale = 2;

class CPPresentation : public base::CPRefCount, public base::CPSerializableObject {
public:
    ~CPPresentation() override = default;

    /// A new presentation of the same kind (see each kind for what it keeps).
    virtual HRESULT clone(base::CPSmartPtr<CPPresentation>& out) const = 0;
    /// The presentation to draw at the scale; out is emptied first. With
    /// `force` set a hidden presentation is given out as well.
    virtual HRESULT getPresentationAtScale(const UINT* scale, base::CPSmartPtr<CPPresentation>& out, int force) = 0;
    virtual HRESULT getDefaultPresentation(base::CPSmartPtr<CPPresentation>& out) = 0;
    virtual HRESULT getNearestPresentation(const UINT* scale, base::CPSmartPtr<CPPresentation>& out) = 0;
    /// Builds the element "presentation" into *out (an element there is freed).
    virtual HRESULT writeXML(base::CPXMLTag** out) const = 0;
    /// Stores the value and reports a change to the owning profile.
    virtual void setVisibility(int visibility);
    virtual int getVisibility() const { return m_visibility; }
    virtual CPProfile* getProfile() const { return m_owner; }
    /// Itself when the id is its own class id, else null.
    virtual CPPresentation* castTo(WORD classId);
    /// The largest upper bound of the scale ranges; E_FAIL when there is none.
    virtual HRESULT getMaxScale(int* out) const;

    std::uint16_t getClassId() const override = 0;

    UINT getThreshold() const { return m_threshold; }
    void setThreshold(UINT threshold) { m_threshold = threshold; }
    /// Sets the owner only; the owner is not a reference.
    virtual void setProfile(CPProfile* owner) { m_owner = owner; }

    /// Reads an element "presentation" of either kind (told by its first
    /// attribute) with the given owner. On malformed input `why` names the fault.
    static HRESULT readXML(const base::CPXMLTag* tag, CPProfile* owner, base::CPSmartPtr<CPPresentation>& out,
                           std::string& why);
    /// Reads one presentation object record (class 208 or 209); throws the
    /// archive's exception on damage, as every archive read does.
    static base::CPSmartPtr<CPPresentation> readRecord(base::CPArchive& archive, CPProfile* owner);
    static void writeRecord(base::CPArchive& archive, CPPresentation* presentation);

protected:
    CPPresentation() = default;
    CPPresentation(const CPPresentation& other)
        : base::CPRefCount(other),
          base::CPSerializableObject(other),
          m_visibility(other.m_visibility),
          m_threshold(other.m_threshold),
          m_owner(other.m_owner) {}

    std::int32_t m_visibility = kVisibilityAlways;
    UINT m_threshold = 0;
    CPProfile* m_owner = nullptr;
};

/// One drawing style for every scale.
class CPOrdinaryPresentation : public CPPresentation {
public:
    CPOrdinaryPresentation() = default;
    CPOrdinaryPresentation(const CPOrdinaryPresentation&) = default;

    static HRESULT create(CPProfile* owner, const int* glObjID, base::CPSmartPtr<CPPresentation>& out);

    HRESULT clone(base::CPSmartPtr<CPPresentation>& out) const override;
    HRESULT getPresentationAtScale(const UINT* scale, base::CPSmartPtr<CPPresentation>& out, int force) override;
    HRESULT getDefaultPresentation(base::CPSmartPtr<CPPresentation>& out) override;
    HRESULT getNearestPresentation(const UINT* scale, base::CPSmartPtr<CPPresentation>& out) override;
    HRESULT writeXML(base::CPXMLTag** out) const override;
    std::uint16_t getClassId() const override { return kClassOrdinaryPresentation; }
    HRESULT serialize(base::CPArchive& archive) override;

    int getGLObjID() const { return m_glObjID; }
    void setGLObjID(int id) { m_glObjID = id; }
    int getPriority() const { return m_priority; }
    void setPriority(int priority) { m_priority = priority; }

    /// Reads the attributes priority, glObjID and visibility by position.
    HRESULT readXML(const base::CPXMLTag* tag, std::string& why);

private:
    std::int32_t m_glObjID = 0;
    std::int32_t m_priority = 0;
};

/// One scale range of a scale-dependent presentation. The bounds may be
/// given in either order; both ends belong to the range.
class CPPresentationScale {
public:
    CPPresentationScale() = default;
    /// The copy gets its own new ordinary presentation with the same values.
    CPPresentationScale(const CPPresentationScale& other);
    CPPresentationScale& operator=(const CPPresentationScale& other);
    CPPresentationScale(CPPresentationScale&& other) noexcept = default;
    CPPresentationScale& operator=(CPPresentationScale&& other) noexcept = default;
    virtual ~CPPresentationScale() = default;

    static HRESULT create(CPPresentationScale** out);

    UINT getScaleFrom() const { return m_from; }
    void setScaleFrom(UINT scale) { m_from = scale; }
    UINT getScaleTo() const { return m_to; }
    void setScaleTo(UINT scale) { m_to = scale; }
    bool contains(const UINT* scale) const;
    /// E_FAIL (out untouched) when the range has no presentation.
    HRESULT getPresentation(base::CPSmartPtr<CPPresentation>& out) const;
    /// Only the ordinary kind is kept; another kind leaves the range empty.
    void setPresentation(const base::CPSmartPtr<CPPresentation>& presentation);
    CPOrdinaryPresentation* presentation() const { return m_presentation.get(); }

private:
    UINT m_from = 0;
    UINT m_to = 0;
    base::CPSmartPtr<CPOrdinaryPresentation> m_presentation;
};

/// A list of scale ranges, each with its own ordinary presentation.
class CPScaleDependantPresentation : public CPPresentation {
public:
    CPScaleDependantPresentation() = default;

    static HRESULT create(CPProfile* owner, base::CPSmartPtr<CPScaleDependantPresentation>& out);

    /// Keeps owner, visibility and copies of the ranges; the threshold is not kept.
    HRESULT clone(base::CPSmartPtr<CPPresentation>& out) const override;
    HRESULT getPresentationAtScale(const UINT* scale, base::CPSmartPtr<CPPresentation>& out, int force) override;
    HRESULT getDefaultPresentation(base::CPSmartPtr<CPPresentation>& out) override;
    HRESULT getNearestPresentation(const UINT* scale, base::CPSmartPtr<CPPresentation>& out) override;
    HRESULT writeXML(base::CPXMLTag** out) const override;
    HRESULT getMaxScale(int* out) const override;
    std::uint16_t getClassId() const override { return kClassScaleDependantPresentation; }
    HRESULT serialize(base::CPArchive& archive) override;
    /// Also gives the presentations of the ranges the owner.
    void setProfile(CPProfile* owner) override;
    /// Appends a pointer to every range, in order, for changing them in place.
    virtual HRESULT getScales(base::CPArray<CPPresentationScale*>& out);

    /// Inserts a copy at the front of the list.
    HRESULT insertScale(const CPPresentationScale& scale);
    HRESULT removeScale(int index);
    UINT getScaleCount() const { return m_scales.getSize(); }

    HRESULT readXML(const base::CPXMLTag* tag, std::string& why);

private:
    base::CPArray<CPPresentationScale> m_scales;
};

/// Enters the creators of the presentation and profile classes in the class
/// factory table; called once at program start.
void registerPresentationClasses();

}  // namespace styling
